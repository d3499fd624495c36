// The Relay processor on a real hub block in this process: what it publishes and when, relay
// number changes and destruction giving entries back, the gain it takes from the hub (limits,
// values that are not numbers, the ramp), the smoothing hand-over and its link status.
#include "relay/RelayProcessor.h"

#include "common/BuildSwitches.h"
#include "platform/Platform.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
// At 48 kHz the 40 ms gain ramp takes 1920 samples and the 3 s loudness window 144000; the sample
// counts in the tests below are derived from this rate.
constexpr double rate = 48000.0;
// Must not be 0: a header whose ownerId is 0 counts as released, and the relay then applies no
// gain.
constexpr std::uint32_t fakeOwner = 0xabcdef01;

// The fixture opens the same block that the relays under test use, so a test can play the analyser
// by writing to it and check what a relay wrote. Relays are locals of the test bodies and are
// destroyed before probe, so they release their entries while the block is still open here.
struct Hub : testing::Test
{
    RelayHubLink probe;
    // Points into what probe has opened and must not be used after probe closes.
    RelayHubBlock* block = nullptr;
    juce::MidiBuffer midi;

    void SetUp() override
    {
        // These checks are fatal, so gtest skips the test body when one fails and no test runs on
        // a null or invalid block.
        ASSERT_TRUE (probe.open());
        block = probe.getView();
        ASSERT_TRUE (RelayHubLink::isValid (block));
        wipe();
    }

    // Every test starts from a ready block with no analyser and no entries.
    void wipe()
    {
        // The cast to void* is there because the entries contain atomics, for which compilers warn
        // about a plain memset. These are unsynchronised writes, so no relay may be publishing
        // meanwhile.
        std::memset (static_cast<void*> (block->groups), 0, sizeof (block->groups));
        block->header.gainsActive = 0;
        block->header.ownerId = 0;
        // 0 is not a valid smoothing code, so a relay falls back to its own 0.7.
        block->header.smoothingCode = 0.0f;
        block->header.ownerHeartbeatMs = 0;
        block->header.analyserHeartbeatMs = 0;
        block->header.magic = relayhub::magicReady;
    }

    // What an analyser with the Auto-Mixer on keeps fresh in the header.
    void driveGains()
    {
        // A heartbeat 2001 ms old already counts as gone, so this has to be called shortly before
        // the block that should pick up the gain.
        const auto now = platform::tickCountMs();
        block->header.analyserHeartbeatMs = now;
        block->header.ownerId = fakeOwner;
        block->header.ownerHeartbeatMs = now;
        block->header.gainsActive = 1;
    }

    // Takes a zero-based group, while relay numbers start at 1: relay 3 is looked up in group 2.
    // Returns null before the first claim and after a release. The pointer leads into the shared
    // block, so it can still be read after the relay is destroyed.
    RelayEntry* entryOf (const DravenelRelayProcessor& relay, int group)
    {
        for (auto& entry : block->groups[group].entries)
            if (entry.instanceId == relay.instanceId && entry.state.load() == relayhub::entryLive)
                return &entry;
        return nullptr;
    }

    // Prepares the relay but processes nothing, so it holds no entry until the test has fed it
    // 1024 samples.
    std::unique_ptr<DravenelRelayProcessor> makeRelay (int slot = 1, const juce::String& name = "Track")
    {
        auto relay = std::make_unique<DravenelRelayProcessor>();
        relay->setSlot (slot);
        relay->setTrackName (name);
        relay->prepareToPlay (rate, 512);
        return relay;
    }

    // Feeds one single block, also for counts above the 512 samples the relay was prepared for.
    // The buffer is filled afresh on each call because the relay applies its gain in place.
    void run (DravenelRelayProcessor& relay, int numSamples, float value = 0.25f)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);
        relay.processBlock (buffer, midi);
    }

    // A 997 Hz sine of amplitude 0.5 on both channels: -6.02 LUFS after BS.1770.
    void runSine (DravenelRelayProcessor& relay, int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = 0.5f * (float) std::sin (sinePhase);
            sinePhase += juce::MathConstants<double>::twoPi * 997.0 / rate;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        relay.processBlock (buffer, midi);
    }
    // Carried from call to call so that consecutive blocks join into one sine; a restart would add
    // a click and with it energy away from 997 Hz.
    double sinePhase = 0.0;

    // The gain the Relay applies, one value per sample, read from a block of ones.
    std::vector<float> gainsApplied (DravenelRelayProcessor& relay, int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, numSamples);
        relay.processBlock (buffer, midi);
        // Reads the left channel alone. With an input of ones the output sample is the gain
        // itself.
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples };
    }
};

TEST_F (Hub, FirstHopClaimsAnEntryAndPublishesEverything)
{
    auto relay = makeRelay (3, "Kick");
    // One sample short of the 1024 sample hop; the single sample fed below completes it.
    run (*relay, 1023);
    EXPECT_EQ (entryOf (*relay, 2), nullptr) << "nothing before the first hop";
    EXPECT_EQ (relay->lastPublishMs.load(), 0u);

    const auto before = platform::tickCountMs();
    run (*relay, 1);
    auto* entry = entryOf (*relay, 2);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry, &block->groups[2].entries[0]);
    EXPECT_STREQ (entry->name, "Kick");
    EXPECT_EQ (entry->sampleRate, rate);
    EXPECT_GE (entry->heartbeatMs, before);
    EXPECT_EQ (entry->heartbeatMs, relay->lastPublishMs.load());
    // -120 is the reading until 3 s have been measured.
    EXPECT_EQ (entry->loudnessLufs, -120.0f);
    EXPECT_EQ (entry->gainDb, 0.0f);
    EXPECT_EQ (std::memcmp (entry->spectrum, relay->smoothedSpectrum.data(), sizeof entry->spectrum), 0);
    EXPECT_GT (entry->spectrum[0], 0.0f);
    EXPECT_FALSE (relay->groupFull.load());

    // Later hops carry the loudness and the latest spectrum into the same entry. A hop publishes
    // the loudness measured up to the block before it, so the last block repeats the one before.
    runSine (*relay, 3 * 48000);
    // 1024 + 144000 samples leave the hop counter at 640 (145024 = 141 * 1024 + 640). These 512
    // cross one hop and leave 128, so the final 1024 cross exactly one more, and that hop
    // publishes the loudness read in between.
    runSine (*relay, 512);
    const float loudness = relay->shortTermLufs.load();
    runSine (*relay, 1024);
    EXPECT_EQ (entryOf (*relay, 2), entry);
    EXPECT_NEAR (entry->loudnessLufs, loudness, 0.01);
    EXPECT_NEAR (entry->loudnessLufs, 20.0 * std::log10 (0.5), 0.1);
    EXPECT_EQ (std::memcmp (entry->spectrum, relay->smoothedSpectrum.data(), sizeof entry->spectrum), 0);
}

TEST_F (Hub, NameChangesReachTheEntryButNotWhileTheNameIsLocked)
{
    auto relay = makeRelay (1, "Bass");
    run (*relay, 1024);
    auto* entry = entryOf (*relay, 0);
    ASSERT_NE (entry, nullptr);
    EXPECT_STREQ (entry->name, "Bass");

    relay->setTrackName (juce::String::repeatedString ("z", 70));
    run (*relay, 1024);
    // The name field holds 64 bytes, so 70 letters are cut to 63 plus the terminator. strnlen
    // keeps the read inside the field even if the terminator were missing.
    EXPECT_EQ (std::string (entry->name, strnlen (entry->name, 64)), std::string (63, 'z'));

    {
        // The lock is held by the very thread that runs the block. SpinLock is not re-entrant, so
        // a publish that waited for it instead of only trying would hang here.
        const juce::SpinLock::ScopedLockType held (relay->trackNameLock);
        relay->trackNameUtf8 = { 'N', 'e', 'w' };
        run (*relay, 1024);
        EXPECT_EQ (entry->name[0], 'z') << "the publish skips the name while it is being changed";
    }
    // The skipped name is not lost: the next hop that gets the lock copies it.
    run (*relay, 1024);
    EXPECT_STREQ (entry->name, "New");
}

TEST_F (Hub, ChangingTheRelayNumberFreesTheOldEntryAtOnce)
{
    auto relay = makeRelay (2);
    run (*relay, 1024);
    auto* old = entryOf (*relay, 1);
    ASSERT_NE (old, nullptr);

    // No block is processed between this call and the checks, so the release has to happen inside
    // setSlot itself.
    relay->setSlot (6);
    EXPECT_EQ (old->state.load(), relayhub::entryFree);
    EXPECT_EQ (old->instanceId, 0u);
    EXPECT_EQ (entryOf (*relay, 5), nullptr) << "the new group is claimed at the next hop";

    run (*relay, 1024);
    EXPECT_NE (entryOf (*relay, 5), nullptr);

    // The same through a state load: relay 6 to relay 3.
    juce::ValueTree state ("RelayState");
    state.setProperty ("slot", 3, nullptr);
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    state.writeToStream (out);
    relay->setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_EQ (entryOf (*relay, 5), nullptr);
    EXPECT_EQ (block->groups[5].entries[0].state.load(), relayhub::entryFree);

    // Selecting the same number keeps the entry.
    run (*relay, 1024);
    auto* current = entryOf (*relay, 2);
    ASSERT_NE (current, nullptr);
    relay->setSlot (3);
    EXPECT_EQ (entryOf (*relay, 2), current);
}

TEST_F (Hub, DestructionGivesTheEntryBack)
{
    auto relay = makeRelay (8);
    run (*relay, 1024);
    auto* entry = entryOf (*relay, 7);
    ASSERT_NE (entry, nullptr);
    relay.reset();
    EXPECT_EQ (entry->state.load(), relayhub::entryFree);
}

// The audio thread may read the old relay number, the message thread free the old entry, and the
// publish then claim a fresh entry in the old group: a track listed twice, one frozen.
TEST_F (Hub, PublishingWhileTheRelayNumberChangesLeavesNoEntryBehind)
{
    auto relay = makeRelay (2);
    // Copied because the last check looks for this id after the relay has been destroyed.
    const auto id = relay->instanceId;
    const auto entriesOfRelay = [&] (int group)
    {
        int n = 0;
        // Counts every state other than free, unlike entryOf, so an entry abandoned halfway
        // through a claim is found too.
        for (auto& entry : block->groups[group].entries)
            n += (entry.instanceId == id && entry.state.load() != relayhub::entryFree) ? 1 : 0;
        return n;
    };

    std::vector<float> spectrum (relayhub::spectrumBins, 0.0f);
    std::atomic<bool> switching { true };
    std::atomic<int> publishes { 0 };
    std::thread audio (
        [&]
        {
            while (switching.load())
            {
                // Calls the publish directly instead of through processBlock, so each turn of the
                // loop is a publish rather than one in 1024 samples.
                relay->publishToHub (spectrum.data());
                publishes.fetch_add (1);
            }
        });
    while (publishes.load() == 0)
        std::this_thread::yield();
    // Many thousands of switches, and enough publishes that many of them race a switch.
    for (int i = 0; i < 100000 || publishes.load() < 100000; ++i)
        relay->setSlot (2 + i % 2);
    switching = false;
    // The entries are counted after the join, when no publish can change them any more.
    audio.join();

    const int current = relay->slot.load() - 1;
    for (int g = 0; g < relayhub::numGroups; ++g)
    {
        if (g != current)
        {
            EXPECT_EQ (entriesOfRelay (g), 0) << "relay " << g + 1;
        }
    }
    // One entry if a publish followed the last switch, none if the switch came last and freed it.
    EXPECT_LE (entriesOfRelay (current), 1);

    relay.reset();
    for (int g = 0; g < relayhub::numGroups; ++g)
        EXPECT_EQ (entriesOfRelay (g), 0) << "relay " << g + 1 << " after destruction";
}

TEST_F (Hub, NinthRelayFindsTheGroupFullAndTakesTheFirstEntryFreed)
{
    std::vector<std::unique_ptr<DravenelRelayProcessor>> relays;
    for (int i = 0; i < 9; ++i)
    {
        relays.push_back (makeRelay (3, "Track " + juce::String (i)));
        // The entry is claimed at this first hop and the lowest free one is taken, so relay i ends
        // up in entry i. A group has eight, which leaves none for the ninth.
        run (*relays.back(), 1024);
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (entryOf (*relays[(size_t) i], 2), &block->groups[2].entries[i]) << i;
    EXPECT_EQ (entryOf (*relays[8], 2), nullptr);
    EXPECT_TRUE (relays[8]->groupFull.load());

    // Without a fresh analyser heartbeat the status would be noAnalyser, whatever the group looks
    // like.
    block->header.analyserHeartbeatMs = platform::tickCountMs();
    EXPECT_EQ (relays[8]->getLinkStatus(), RelayLinkStatus::groupFull);
    EXPECT_EQ (relays[0]->getLinkStatus(), RelayLinkStatus::linked);

    relays[5].reset();
    // A relay that found its group full tries again at its next hop, with no need to select the
    // number again.
    run (*relays[8], 1024);
    EXPECT_EQ (entryOf (*relays[8], 2), &block->groups[2].entries[5]);
    EXPECT_FALSE (relays[8]->groupFull.load());
    EXPECT_EQ (relays[8]->getLinkStatus(), RelayLinkStatus::linked);
}

TEST_F (Hub, LinkStatusFollowsTheAnalyserAndThePublishes)
{
    auto relay = makeRelay();
    EXPECT_EQ (relay->getLinkStatus(), RelayLinkStatus::noAnalyser);
    block->header.analyserHeartbeatMs = platform::tickCountMs();
    EXPECT_EQ (relay->getLinkStatus(), RelayLinkStatus::notPlaying);
    run (*relay, 1024);
    EXPECT_EQ (relay->getLinkStatus(), RelayLinkStatus::linked);

    // The analyser is fresh and the relay has published, so this also shows that a missing hub
    // outranks the other states.
    block->header.magic = 0;
    EXPECT_EQ (relay->getLinkStatus(), RelayLinkStatus::noHub);
    // Made ready again so that the noHub below can come from the closed link alone.
    block->header.magic = relayhub::magicReady;

    DravenelRelayProcessor closed;
    closed.hubLink.close();
    EXPECT_EQ (closed.getLinkStatus(), RelayLinkStatus::noHub);
}

// The gain from the hub, which a Relay applies only with the Auto-Mixer switched on (these cases
// run in the test program built that way).
struct HubGains : Hub
{
    void SetUp() override
    {
        if (!autoMixerEnabled)
            GTEST_SKIP() << "for the build with the Auto-Mixer switched on";
        Hub::SetUp();
    }
};

// As shipped, a hub that says in every way an analyser drives the gains (another process can
// forge one) leaves the audio bit for bit as it came, whatever gain it holds.
TEST_F (Hub, AsShippedNoHubContentChangesTheAudio)
{
    if (autoMixerEnabled)
        GTEST_SKIP() << "for the build with the Auto-Mixer switched off";

    auto relay = makeRelay (4);
    run (*relay, 1024);
    auto* entry = entryOf (*relay, 3);
    ASSERT_NE (entry, nullptr);

    juce::AudioBuffer<float> input (2, 2400), audio (2, 2400);
    for (int i = 0; i < 2400; ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, 0.5f * (float) std::sin (0.01 * i + ch));
    for (const float hubDb : { 12.0f, -12.0f, 4.0f, 40.0f, -0.5f })
    {
        SCOPED_TRACE (hubDb);
        driveGains();
        entry->gainDb = hubDb;
        audio.makeCopyOf (input);
        relay->processBlock (audio, midi);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (
                std::memcmp (audio.getReadPointer (ch), input.getReadPointer (ch), 2400 * sizeof (float)), 0);
    }
    EXPECT_EQ (relay->gainRamp.current, 1.0f);
}

TEST_F (HubGains, GainFromTheHubIsLimitedAndRampedOver40Ms)
{
    struct Case
    {
        const char* name;
        float hubDb;
        float appliedDb;
    };
    const Case cases[] = {
        { "+6 dB", 6.0f, 6.0f },
        { "+20 dB is limited to +12", 20.0f, 12.0f },
        { "-30 dB is limited to -12", -30.0f, -12.0f },
        { "-12 dB", -12.0f, -12.0f },
        { "NaN is no gain", std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { "+inf is no gain", std::numeric_limits<float>::infinity(), 0.0f },
        { "-inf is no gain", -std::numeric_limits<float>::infinity(), 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        wipe();
        auto relay = makeRelay (4);
        run (*relay, 1024);
        auto* entry = entryOf (*relay, 3);
        ASSERT_NE (entry, nullptr);

        driveGains();
        entry->gainDb = c.hubDb;
        const float target = std::pow (10.0f, c.appliedDb / 20.0f);
        const auto gains = gainsApplied (*relay, 2400);

        if (c.appliedDb == 0.0f)
        {
            for (float g : gains)
                ASSERT_EQ (g, 1.0f);
            continue;
        }
        EXPECT_NEAR (gains[0], 1.0 + (target - 1.0) / 1920.0, 1e-6) << "one step on the first sample";
        EXPECT_NEAR (gains[959], 1.0 + (target - 1.0) / 2.0, 1e-4);
        EXPECT_NE (gains[1918], target);
        EXPECT_NEAR (gains[1919], target, 1e-6 * target) << "the target on the 1920th sample";
        for (int i = 1920; i < 2400; ++i)
            ASSERT_EQ (gains[(size_t) i], gains[1919]);
    }
}

TEST_F (HubGains, GainStopsWhenTheOwnerGoesAndTheTrackRampsBackToUnity)
{
    auto relay = makeRelay (1);
    run (*relay, 1024);
    auto* entry = entryOf (*relay, 0);
    ASSERT_NE (entry, nullptr);
    driveGains();
    entry->gainDb = -6.0f;
    gainsApplied (*relay, 1920);
    EXPECT_EQ (relay->gainRamp.current, std::pow (10.0f, -6.0f * 0.05f));

    struct Case
    {
        const char* name;
        void (*leave) (RelayHubHeader&);
    };
    const Case cases[] = {
        { "gains switched off", [] (RelayHubHeader& h) { h.gainsActive = 0; } },
        { "owner released", [] (RelayHubHeader& h) { h.ownerId = 0; } },
        { "owner heartbeat 2001 ms old",
            [] (RelayHubHeader& h) { h.ownerHeartbeatMs = platform::tickCountMs() - 2001; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        driveGains();
        gainsApplied (*relay, 1920);
        ASSERT_NE (relay->gainRamp.current, 1.0f);

        c.leave (block->header);
        const auto gains = gainsApplied (*relay, 2000);
        EXPECT_GT (gains[0], relay->gainRamp.target - 1.0f);
        EXPECT_LT (gains[0], 1.0f);
        EXPECT_EQ (gains[1919], 1.0f);
        EXPECT_EQ (gains[1999], 1.0f);
    }
}

TEST_F (Hub, SmoothingComesFromTheAnalyser)
{
    auto relay = makeRelay();
    // The code is the smoothing plus 1, which keeps a zeroed header apart from a smoothing of 0:
    // 1.95 gives 0.95 and 1.0 gives 0. 1.9901 is limited to 0.99. Codes below 1, 2.0 and NaN give
    // the default 0.7.
    const std::pair<float, float> cases[] = {
        { 1.5f, 0.5f },
        { 1.0f, 0.0f },
        { 1.9901f, 0.99f },
        { 1.95f, 0.95f },
        { 2.0f, 0.7f },
        { 0.5f, 0.7f },
        { 0.0f, 0.7f },
        { -1.5f, 0.7f },
        { std::numeric_limits<float>::quiet_NaN(), 0.7f },
    };
    for (const auto& [code, smoothing] : cases)
    {
        SCOPED_TRACE (code);
        block->header.smoothingCode = code;
        EXPECT_NEAR (relay->hubSmoothing(), smoothing, 1e-6);
    }

    // With smoothing 0 every hop shows the latest frame alone: a constant c reads 2c in bin 0.
    block->header.smoothingCode = 1.0f;
    // Four hops, the last of them with the 4096 sample ring full: 2 * 0.25 = 0.5. Any smoothing
    // above 0 would mix in the earlier, partly filled frames.
    run (*relay, 4096, 0.25f);
    EXPECT_NEAR (relay->smoothedSpectrum[0], 0.5f, 1e-5);
}

TEST_F (Hub, RandomBytesInTheBlockNeverCrashOrReachTheAudioAsABadGain)
{
    // A fixed seed, so a failing round comes back with the same bytes on the next run.
    std::mt19937 random (77);
    auto* bytes = reinterpret_cast<unsigned char*> (block);
    const float maxGain = std::pow (10.0f, 12.0f / 20.0f);

    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE (round);
        auto relay = makeRelay (int (random() % 8) + 1);
        run (*relay, 1024);

        // Overwrites header and entries alike. The step of 4 matches the memcpy below, which
        // copies 4 bytes even where the generator's result type is wider.
        for (std::size_t i = 0; i < sizeof (RelayHubBlock); i += 4)
        {
            const auto word = random();
            std::memcpy (bytes + i, &word, 4);
        }
        // Without the ready mark the relay would treat the hub as missing, and the random entries
        // would go untested.
        block->header.magic = relayhub::magicReady;
        // Half the rounds get a valid owner, so that the random gains are really taken up; the
        // others keep the random header.
        if (random() % 2 == 0)
            driveGains();
        // Our own id in a few entries, live, with random gains (NaN and infinities included).
        auto& group = block->groups[relay->slot.load() - 1];
        for (auto& entry : group.entries)
            if (random() % 3 == 0)
            {
                entry.instanceId = relay->instanceId;
                entry.state = relayhub::entryLive;
            }

        const auto gains = gainsApplied (*relay, 2048);
        for (float g : gains)
        {
            ASSERT_TRUE (std::isfinite (g));
            // +12 dB is a factor of about 3.98; the small margin allows for rounding in the ramp.
            ASSERT_LE (g, maxGain * 1.0001f);
            ASSERT_GE (g, 0.0f);
        }
        (void) relay->getLinkStatus();
        relay->setSlot (int (random() % 8) + 1);
        relay.reset(); // releases whatever it holds

        // Comes after the relay has released into the random block. The next round needs free
        // entries to claim.
        wipe();
    }
}

// The audio thread never allocates: not when it claims and publishes its entry, not when a gain
// from the hub ramps in, at any block size up to the prepared one.
TEST_F (Hub, ProcessBlockNeverAllocates)
{
    auto relay = makeRelay (4, "Bass");
    runSine (*relay, 48000); // warm: the entry is claimed and every path has run once
    driveGains();
    // Set after the warm-up, so the ramp down to -6 dB runs inside the counted part.
    entryOf (*relay, 3)->gainDb = -6.0f;

    juce::AudioBuffer<float> source (2, 512), audio (2, 512);
    for (int i = 0; i < 512; ++i)
        for (int ch = 0; ch < 2; ++ch)
            source.setSample (ch, i, 0.5f * (float) std::sin (0.13 * i));

    // Everything that allocates on the test's side, such as the two buffers, has to be made before
    // this line.
    const ScopedAllocationCounter counter;
    // Each size runs through 48000 samples, which crosses at least 46 hops, so publishes are
    // counted as well as plain blocks.
    for (int blockSize : { 64, 512, 1 })
        for (int done = 0; done < 48000; done += blockSize)
        {
            // Renewed for each block because a slow run could outlast the heartbeat, and the gain
            // would then drop out.
            driveGains();
            for (int ch = 0; ch < 2; ++ch)
                audio.copyFrom (ch, 0, source, ch, 0, blockSize);
            // Refers to the memory of audio instead of owning any; for two channels JUCE keeps the
            // channel pointers inside the object, so the view adds no allocation of its own.
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, blockSize);
            relay->processBlock (view, midi);
        }
    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_NE (entryOf (*relay, 3), nullptr);
}
} // namespace
