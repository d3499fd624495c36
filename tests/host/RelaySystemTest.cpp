// Tracks reaching the analyser end to end: built Relay modules, hosted through VST3 in this process
// and in host processes of their own, publish into the hub; the analyser (its processor built
// from the module's own sources, so the test can list tracks and force the Auto-Mixer on) lists
// them with their names, loudness and spectra, and its gains reach the Relays' outputs.
#include "RelaySystem.h"

#include "PeerProcess.h"
#include "engine/PluginProcessor.h"
#include "hub/RelayHubProtocol.h"
#include "platform/Platform.h"
#include "tests/support/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using relaysystem::Track;

constexpr double rate = relaysystem::sampleRate;
constexpr int blockSize = relaysystem::blockSize;
constexpr int groupIndex = 2; // relay 3

const Track tracks[] = {
    { "Kick", 17, 0.5f },
    { "Bass", 85, 0.25f },
    { "Vocal \xc3\xa9t\xc3\xa9", 427, 0.1f },
};

// The analyser's short-term loudness of `track`'s signal on both channels, after 4 s.
float analyserLoudnessOf (const Track& track)
{
    DravenelAudioProcessor analyser;
    analyser.prepareToPlay (rate, blockSize);
    relaysystem::Sine sine (track);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int n = 0; n < 4 * (int) rate / blockSize; ++n)
    {
        sine.fill (buffer);
        analyser.processBlock (buffer, midi);
    }
    return analyser.shortTermLufs.load();
}

std::map<juce::String, RelayTrackSnapshot> tracksByName (DravenelAudioProcessor& analyser)
{
    std::map<juce::String, RelayTrackSnapshot> byName;
    for (auto& t : analyser.snapshotRelayTracks (groupIndex))
        byName[t.name] = t;
    return byName;
}

int peakBin (const RelayTrackSnapshot& t)
{
    return (int) (std::max_element (t.spectrum.begin(), t.spectrum.end()) - t.spectrum.begin());
}

// The analyser's listing of relay 3 against the signals its tracks play.
void expectListed (DravenelAudioProcessor& analyser, const Track* expected, std::size_t count)
{
    const auto listed = tracksByName (analyser);
    ASSERT_EQ (listed.size(), count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& track = expected[i];
        SCOPED_TRACE (track.name);
        const auto found = listed.find (juce::String::fromUTF8 (track.name));
        ASSERT_NE (found, listed.end());
        EXPECT_EQ (found->second.sampleRate, rate);
        EXPECT_EQ (peakBin (found->second), track.bin);
        EXPECT_GT (found->second.loudnessLufs, -40.0f) << "measured, not the -120 of no value";
        EXPECT_NEAR (found->second.loudnessLufs, analyserLoudnessOf (track), 0.1);
    }
}

struct RelaysInThisProcess : testing::Test
{
    DravenelAudioProcessor analyser;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> relays;
    std::vector<relaysystem::Sine> sines;
    juce::MidiBuffer midi;

    void SetUp() override
    {
        analyser.prepareToPlay (rate, blockSize);
        for (const auto& track : tracks)
        {
            relays.push_back (relaysystem::loadRelay (3, juce::String::fromUTF8 (track.name)));
            ASSERT_NE (relays.back(), nullptr);
            sines.emplace_back (track);
        }
    }

    // Every Relay plays its signal for `seconds` of audio; the analyser runs beside them, syncing
    // the hub as its editor would.
    void play (double seconds)
    {
        juce::AudioBuffer<float> buffer (2, blockSize), mix (2, blockSize);
        for (int n = 0; n < (int) (seconds * rate) / blockSize; ++n)
        {
            for (std::size_t i = 0; i < relays.size(); ++i)
            {
                sines[i].fill (buffer);
                relays[i]->processBlock (buffer, midi);
            }
            mix.clear();
            analyser.processBlock (mix, midi);
            if (n % 3 == 0)
                analyser.syncHub();
        }
    }

    // The gain relay `i` applies to each sample of the next `numSamples`, read from a block of ones.
    std::vector<float> gainsOf (std::size_t i, int numSamples)
    {
        std::vector<float> gains;
        juce::AudioBuffer<float> ones (2, blockSize);
        while ((int) gains.size() < numSamples)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, blockSize);
            relays[i]->processBlock (ones, midi);
            gains.insert (gains.end(), ones.getReadPointer (0), ones.getReadPointer (0) + blockSize);
        }
        gains.resize ((size_t) numSamples);
        return gains;
    }

    std::int32_t idOf (const char* name)
    {
        return tracksByName (analyser).at (juce::String::fromUTF8 (name)).instanceId;
    }
};

TEST_F (RelaysInThisProcess, AnalyserListsEachTrackWithItsNameLoudnessAndSpectrum)
{
    // The analyser's own module runs in the same process and serves the same hub.
    auto analyserModule = testhost::load (testhost::analyserBundle(), rate, blockSize);
    ASSERT_NE (analyserModule, nullptr);
    analyserModule->prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    analyserModule->processBlock (silence, midi);
    RelayHubLink probe;
    ASSERT_TRUE (probe.open());
    EXPECT_LE (
        platform::tickCountMs() - probe.getView()->header.analyserHeartbeatMs.load(), relayhub::aliveMs);

    play (3.5);
    expectListed (analyser, tracks, std::size (tracks));
}

TEST_F (RelaysInThisProcess, AsShippedNeitherTheAnalyserNorAForgedHubChangesTheModulesAudio)
{
    if (autoMixerEnabled)
        GTEST_SKIP() << "for the build with the Auto-Mixer switched off";
    play (0.1);
    analyser.autoMix = true; // forced on: the build switch stays off
    analyser.syncHub();
    EXPECT_FALSE (analyser.hubOwner.load());
    analyser.setRelayGain (groupIndex, idOf ("Bass"), 6.0f);

    // The hub as an analyser driving the gains would leave it, written by hand.
    RelayHubLink forger;
    ASSERT_TRUE (forger.open());
    auto& block = *forger.getView();
    for (auto& entry : block.groups[groupIndex].entries)
        relayhub::storePlain (entry.gainDb, 6.0f);
    block.header.ownerId.store (0x5eed);
    block.header.ownerHeartbeatMs.store (platform::tickCountMs());
    block.header.gainsActive.store (1);

    for (std::size_t i = 0; i < relays.size(); ++i)
        for (float g : gainsOf (i, 2048))
            ASSERT_EQ (g, 1.0f) << tracks[i].name;
}

TEST_F (RelaysInThisProcess, AutoMixerGainRampsInOver40MsAndBackToUnityWhenSwitchedOff)
{
    if (!autoMixerEnabled)
        GTEST_SKIP() << "for the build with the Auto-Mixer switched on";
    play (0.1);
    analyser.autoMix = true; // forced on: the build switch stays off
    analyser.syncHub();
    ASSERT_TRUE (analyser.hubOwner.load());

    analyser.setRelayGain (groupIndex, idOf ("Bass"), 6.0f);
    const float target = std::pow (10.0f, 6.0f * 0.05f);
    const auto gains = gainsOf (1, 2048);
    EXPECT_FLOAT_EQ (gains[0], 1.0f + (target - 1.0f) / 1920.0f) << "one step on the first sample";
    EXPECT_NEAR (gains[959], 1.0f + (target - 1.0f) / 2.0f, 1e-4);
    EXPECT_LT (gains[1918], target);
    EXPECT_EQ (gains[1919], target) << "the target exactly on the 1920th sample (40 ms)";
    EXPECT_EQ (gains[2047], target);
    for (float g : gainsOf (0, 1024))
        ASSERT_EQ (g, 1.0f) << "a track without a gain stays untouched";

    analyser.setRelayGain (groupIndex, idOf ("Kick"), -6.0f);
    analyser.setRelayGain (groupIndex, idOf (tracks[2].name), 3.0f);
    for (std::size_t i = 0; i < relays.size(); ++i)
        EXPECT_NE (gainsOf (i, 2048).back(), 1.0f) << tracks[i].name;

    // Switching the Auto-Mixer off gives up the ownership; every track ramps back to unity.
    analyser.disableAutoMix();
    for (std::size_t i = 0; i < relays.size(); ++i)
    {
        SCOPED_TRACE (tracks[i].name);
        const auto back = gainsOf (i, 2048);
        EXPECT_NE (back[0], 1.0f);
        EXPECT_NE (back[1918], 1.0f);
        EXPECT_EQ (back[1919], 1.0f);
        EXPECT_EQ (back[2047], 1.0f);
    }
}

//==============================================================================
// Relays hosted by other processes.
struct RelayHosts : testing::Test
{
    DravenelAudioProcessor analyser;
    std::vector<std::unique_ptr<PeerProcess>> hosts;

    // Starts a host process playing `count` tracks from `first` on relay 3.
    PeerProcess& startHost (const Track* first, int count)
    {
        std::vector<std::string> arguments { "--host-relays", "3" };
        for (int i = 0; i < count; ++i)
            arguments.push_back (relaysystem::describe (first[i]));
        hosts.push_back (std::make_unique<PeerProcess> (SYSTEM_TESTS_PROGRAM, arguments));
        EXPECT_EQ (hosts.back()->waitForLine ("playing", 20s), "playing");
        return *hosts.back();
    }

    // Syncs the hub every 50 ms (as the editor's timer would) until `done` holds or `limit` passes.
    template <typename Done> bool syncUntil (Done done, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            analyser.syncHub();
            if (done())
                return true;
            std::this_thread::sleep_for (50ms);
        }
        return false;
    }

    // Reads the host's reports until track `index` reports an output/input ratio of `ratio`.
    static bool waitForRatio (PeerProcess& host, int index, float ratio, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        const auto prefix = "ratio " + std::to_string (index) + " ";
        while (std::chrono::steady_clock::now() < deadline)
        {
            const auto line = host.waitForLine (prefix, 500ms);
            if (!line.empty() && std::abs (std::stof (line.substr (prefix.size())) - ratio) < 1e-4f * ratio)
                return true;
        }
        return false;
    }
};

TEST_F (RelayHosts, AnalyserListsTracksOfOtherProcessesAndItsGainsReachThem)
{
    auto& first = startHost (tracks, 2);
    auto& second = startHost (tracks + 2, 1);

    // Loudness is ready once each Relay has measured 3 s.
    ASSERT_TRUE (syncUntil (
        [this]
        {
            const auto listed = analyser.snapshotRelayTracks (groupIndex);
            return listed.size() == std::size (tracks)
                && std::all_of (
                    listed.begin(), listed.end(), [] (auto& t) { return t.loudnessLufs > -100.0f; });
        },
        10s));
    expectListed (analyser, tracks, std::size (tracks));
    if (!autoMixerEnabled)
        return; // as shipped no gain reaches a Relay, shown in this process above

    analyser.autoMix = true;
    analyser.syncHub();
    ASSERT_TRUE (analyser.hubOwner.load());
    const auto listed = tracksByName (analyser);
    analyser.setRelayGain (groupIndex, listed.at ("Bass").instanceId, 6.0f);
    analyser.setRelayGain (groupIndex, listed.at (juce::String::fromUTF8 (tracks[2].name)).instanceId, -6.0f);

    bool reached = false;
    syncUntil ([&] { return reached = waitForRatio (first, 1, std::pow (10.0f, 0.3f), 200ms); }, 5s);
    EXPECT_TRUE (reached) << "+6 dB on Bass";
    reached = false;
    syncUntil ([&] { return reached = waitForRatio (second, 0, std::pow (10.0f, -0.3f), 200ms); }, 5s);
    EXPECT_TRUE (reached) << "-6 dB on the vocal";
    EXPECT_TRUE (waitForRatio (first, 0, 1.0f, 1s)) << "Kick keeps unity";

    analyser.disableAutoMix();
    EXPECT_TRUE (waitForRatio (first, 1, 1.0f, 3s)) << "Bass back to unity";
    EXPECT_TRUE (waitForRatio (second, 0, 1.0f, 3s)) << "the vocal back to unity";
}
} // namespace
