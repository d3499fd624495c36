// computeAutoMix on a group of real Relay processors, each in a process of its own, publishing a
// sine into one real hub block shared with the analyser of this process.
#include "automixer/AutoMixSuggestions.h"
#include "engine/PluginProcessor.h"

#include "PeerProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using R = TrackRole;

constexpr int relayNumber = 3;
constexpr int group = relayNumber - 1;

struct AutoMixOnRelays : testing::Test
{
    DravenelAudioProcessor analyser; // declared first: the Relays end before the block closes
    std::vector<std::unique_ptr<PeerProcess>> relays;
    std::vector<std::uint32_t> ids;

    void SetUp() override { ASSERT_TRUE (RelayHubLink::isValid (analyser.hubLink.getView())); }

    // Starts a Relay playing `frequency` Hz at `amplitude` and waits until it holds entry `entry`.
    std::size_t start (
        const std::string& name, double frequency, float amplitude, int entry, int relay = relayNumber)
    {
        relays.push_back (std::make_unique<PeerProcess> (HALVERNIX_AUTOMIX_TRACK_PEER,
            std::vector<std::string> {
                std::to_string (relay), name, std::to_string (frequency), std::to_string (amplitude) }));
        const auto line = relays.back()->waitForLine ("id ", 10s);
        ids.push_back (line.empty() ? 0u : (std::uint32_t) std::stoul (line.substr (3)));
        EXPECT_NE (ids.back(), 0u) << name << " did not start";
        EXPECT_EQ (relays.back()->waitForLine ("entry ", 10s), "entry " + std::to_string (entry)) << name;
        return relays.size() - 1;
    }

    // Waits until the group lists `count` Relays that all publish a loudness (after 3 s of audio).
    bool waitUntilAllPlay (std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline)
        {
            const auto tracks = analyser.getRelayTracks (group);
            if (tracks.size() == count
                && std::all_of (
                    tracks.begin(), tracks.end(), [] (auto& t) { return t.loudnessLufs > -119.0f; }))
                return true;
            std::this_thread::sleep_for (50ms);
        }
        return false;
    }
};

TEST_F (AutoMixOnRelays, GroupOfPublishingRelays)
{
    // One tone per band, and a sub crowding the kick in the lowest one (1.9 dB quieter).
    start ("Kick", 60.0, 0.5f, 0);
    start ("Sub Bass", 70.0, 0.4f, 1);
    start ("Bassline", 250.0, 0.3f, 2);
    start ("Lead Synth", 1000.0, 0.2f, 3);
    start ("Hi Hats", 6000.0, 0.2f, 4);
    start ("Vocal", 440.0, 0.3f, 0, relayNumber + 1); // another group
    ASSERT_TRUE (waitUntilAllPlay (5)) << "the Relays did not all publish a loudness";

    // With measured levels the suggestions follow from the genre table alone. House targets:
    // Kick -3, Sub/808 -7, Bass -4, Lead -8, Hats/Perc -13; offset = (-86 + 35) / 5 = -10.2.
    const MeasuredLevels measured { { ids[0], -10.0f }, { ids[1], -20.0f }, { ids[2], -16.0f },
        { ids[3], -15.0f }, { ids[4], -25.0f } };
    auto plan
        = computeAutoMix (analyser.getRelayTracks ((unsigned int) group), (int) Genre::house, &measured);
    ASSERT_EQ (plan.tracks.size(), 5u);
    EXPECT_EQ (plan.roles,
        (std::vector<int> {
            (int) R::kick, (int) R::sub808, (int) R::bass, (int) R::lead, (int) R::hatsPerc }));
    EXPECT_EQ (plan.pans, (std::vector<float> { 0.0f, 0.0f, 0.0f, -0.35f, 0.4f }));
    const float expected[] = { -3.2f, 2.8f - 1.5f, 1.8f, -3.2f, 1.8f };
    for (std::size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ ((std::uint32_t) plan.tracks[i].instanceId, ids[i]);
        EXPECT_EQ (plan.tracks[i].entryIndex, (int) i);
        EXPECT_EQ (plan.tracks[i].sampleRate, 48000.0);
        EXPECT_TRUE (plan.gains[i].valid);
        EXPECT_NEAR (plan.gains[i].suggestDb, expected[i], 1e-4f);
    }

    // On the Relays' own loudness: the targets keep the table's differences around the tracks'
    // mean level, and only the sub takes a cut.
    plan = computeAutoMix (analyser.getRelayTracks ((unsigned int) group), (int) Genre::pop, nullptr);
    ASSERT_EQ (plan.tracks.size(), 5u);
    const float popTargets[] = { -3, -7, -6, -7, -13 };
    double levelSum = 0.0, targetSum = 0.0;
    for (std::size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        const auto& g = plan.gains[i];
        EXPECT_TRUE (g.valid);
        EXPECT_NEAR (g.targetDb - plan.gains[0].targetDb, popTargets[i] - popTargets[0], 1e-4f);
        const float cut = i == 1 ? -1.5f : 0.0f;
        EXPECT_NEAR (
            g.suggestDb, std::clamp (g.targetDb - plan.tracks[i].loudnessLufs, -12.0f, 12.0f) + cut, 1e-4f);
        levelSum += plan.tracks[i].loudnessLufs;
        targetSum += g.targetDb;
    }
    EXPECT_NEAR (targetSum / 5, levelSum / 5, 1e-3);
    EXPECT_GT (plan.tracks[0].loudnessLufs, plan.tracks[1].loudnessLufs) << "the louder sine reads louder";

    // The sub's Relay closes and gives its entry back; a vocal Relay takes that first free entry
    // and is listed in its place, in entry order.
    relays[1]->signal (SIGTERM);
    EXPECT_EQ (relays[1]->waitForLine ("ended", 10s), "ended");
    start ("Lead Vox", 440.0, 0.1f, 1);
    ASSERT_TRUE (waitUntilAllPlay (5));
    plan = computeAutoMix (analyser.getRelayTracks ((unsigned int) group), (int) Genre::house, nullptr);
    EXPECT_EQ ((std::uint32_t) plan.tracks[1].instanceId, ids.back());
    EXPECT_EQ (plan.roles,
        (std::vector<int> {
            (int) R::kick, (int) R::vocal, (int) R::bass, (int) R::lead, (int) R::hatsPerc }));
    for (const auto& g : plan.gains)
        EXPECT_TRUE (g.valid && std::abs (g.suggestDb) <= 12.0f);
}
} // namespace
