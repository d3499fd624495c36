// computeAutoMix on a real hub block that this process writes as Relays would, garbage included.
#include "automixer/AutoMixSuggestions.h"
#include "engine/PluginProcessor.h"

#include "platform/Platform.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
using R = TrackRole;
// Index into `block->groups`, counted from 0. Some tests put a Relay into `group + 1` to check
// that a neighbouring group stays out of the plan.
constexpr int group = 2;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float maxFloat = std::numeric_limits<float>::max();

// One bin inside each analysis band at 48 kHz.
constexpr int bandBin[4] = { 5, 20, 100, 500 };

struct AutoMixPlanOnHub : testing::Test
{
    DravenelAudioProcessor analyser;
    // Points into the memory behind `analyser.hubLink`. The fixture does not free it, and it must
    // not be used once the analyser is gone.
    RelayHubBlock* block = nullptr;

    // When an assertion fails in here, GoogleTest skips the test body, so the tests use `block`
    // unchecked. The first 12 bytes stay as the link left them and the rest is zeroed. A zeroed
    // entry is not listed as a Relay, which the track counts in the tests rely on.
    void SetUp() override
    {
        block = analyser.hubLink.getView();
        ASSERT_TRUE (RelayHubLink::isValid (block)) << "the hub block could not be opened";
        // Tests share the block when they run in one process: each starts from a fresh one.
        std::memset (reinterpret_cast<char*> (block) + 12, 0, sizeof (RelayHubBlock) - 12);
    }

    // Makes entry e of the group look like a live Relay, silent in every band.
    RelayEntry& makeLive (
        int e, std::uint32_t id, const char* name, float loudness, float gain = 0.0f, int inGroup = group)
    {
        // A reference into the shared block, not a copy: callers keep it to alter single fields
        // after the entry is set up.
        auto& entry = block->groups[inGroup].entries[e];
        entry.instanceId = id;
        entry.state = relayhub::entryLive;
        entry.sampleRate = 48000.0;
        // An entry is listed only while its heartbeat is recent, so a test has to call `plan` soon
        // after this. One that is 2500 ms old is already dropped.
        entry.heartbeatMs = platform::tickCountMs();
        entry.loudnessLufs = loudness;
        entry.gainDb = gain;
        std::memset (entry.name, 0, sizeof (entry.name));
        // `strncpy` adds no terminator when the text fills the whole field. The names passed in
        // are shorter, so zeros follow them.
        std::strncpy (entry.name, name, sizeof (entry.name));
        std::fill (std::begin (entry.spectrum), std::end (entry.spectrum), 0.0f);
        return entry;
    }

    // Band levels in dB (as measured, after the gain), one bin each; -90 leaves a band silent.
    static void setBands (RelayEntry& entry, std::array<float, 4> db)
    {
        // A level of -20 dB becomes the magnitude 10^(-20/20) = 0.1. As the band has just this one
        // bin, its energy is 0.01, which reads back as -20 dB. Other bins are left alone, so the
        // entry should come fresh from `makeLive`.
        for (int b = 0; b < 4; ++b)
            entry.spectrum[bandBin[b]]
                = db[(size_t) b] <= -90.0f ? 0.0f : std::pow (10.0f, db[(size_t) b] / 20.0f);
    }

    AutoMixPlan plan (int genre = 0, const MeasuredLevels* measured = nullptr)
    {
        return computeAutoMix (analyser.getRelayTracks ((unsigned int) group), genre, measured);
    }
};

// Every list the same length and every value finite and within its range.
void expectHarmless (const AutoMixPlan& plan)
{
    // The size checks are fatal because the loop indexes all four lists with one counter. A fatal
    // failure leaves only this helper, though; the calling test carries on.
    const auto n = plan.tracks.size();
    ASSERT_EQ (plan.roles.size(), n);
    ASSERT_EQ (plan.gains.size(), n);
    ASSERT_EQ (plan.pans.size(), n);
    for (std::size_t i = 0; i < n; ++i)
    {
        SCOPED_TRACE (testing::Message() << "track " << i);
        EXPECT_TRUE (plan.roles[i] >= 0 && plan.roles[i] <= 10);
        EXPECT_TRUE (std::isfinite (plan.pans[i]) && std::abs (plan.pans[i]) <= 1.0f);
        const auto& g = plan.gains[i];
        // A NaN fails the comparison with 12 as well, so neither half of such a check can be
        // passed by a value that is not a number.
        EXPECT_TRUE (std::isfinite (g.suggestDb) && std::abs (g.suggestDb) <= 12.0f) << g.suggestDb;
        EXPECT_TRUE (std::isfinite (g.targetDb)) << g.targetDb;
        // A track without a usable level still has its place in the list, marked by this fixed
        // pair of values, so indexes keep matching `plan.tracks`.
        if (!g.valid)
        {
            EXPECT_TRUE (g.targetDb == -120.0f && g.suggestDb == 0.0f);
        }
        const auto& t = plan.tracks[i];
        EXPECT_TRUE (std::isfinite (t.loudnessLufs));
        EXPECT_TRUE (std::isfinite (t.gainDb) && std::abs (t.gainDb) <= 12.0f) << t.gainDb;
        // Fatal, so that a bad spectrum reports its first wrong bin and not up to 2048 of them.
        for (const float m : t.spectrum)
            ASSERT_TRUE (std::isfinite (m) && m >= 0.0f) << m;
    }
}

TEST_F (AutoMixPlanOnHub, NoLiveRelayGivesFourEmptyLists)
{
    makeLive (0, 11, "Kick", -10.0f, 0.0f, group + 1);
    const auto p = plan();
    EXPECT_TRUE (p.tracks.empty() && p.roles.empty() && p.gains.empty() && p.pans.empty());
}

TEST_F (AutoMixPlanOnHub, LiveTracksOfTheGroupInEntryOrder)
{
    // Entries are filled out of order to show that the list follows the entry index and not the
    // time of writing. Entries 1, 3 and 4 must be missing: one is marked free despite its fresh
    // heartbeat, one has a stale heartbeat, and one is in another group.
    makeLive (5, 55, "Lead", -12.0f);
    makeLive (0, 10, "Kick", -10.0f);
    makeLive (3, 33, "Snare", -11.0f).heartbeatMs = platform::tickCountMs() - 2500; // gone quiet
    makeLive (2, 22, "Hats", -20.0f);
    makeLive (1, 99, "Bass", -10.0f).state = relayhub::entryFree;
    makeLive (4, 44, "Vocal", -10.0f, 0.0f, group + 1);

    const auto p = plan();
    ASSERT_EQ (p.tracks.size(), 3u);
    const int entries[] = { 0, 2, 5 };
    const std::int32_t ids[] = { 10, 22, 55 };
    const int roles[] = { (int) R::kick, (int) R::hatsPerc, (int) R::lead };
    // Sides alternate over the panned tracks whatever their role: the hats come first and go left,
    // the lead comes next and goes right. The kick stays in the centre and uses up no side.
    const float pans[] = { 0.0f, -0.4f, 0.35f };
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (p.tracks[i].group, group);
        EXPECT_EQ (p.tracks[i].entryIndex, entries[i]);
        EXPECT_EQ (p.tracks[i].instanceId, ids[i]);
        EXPECT_EQ (p.roles[i], roles[i]);
        EXPECT_EQ (p.pans[i], pans[i]);
        EXPECT_TRUE (p.gains[i].valid);
    }
    expectHarmless (p);
}

TEST_F (AutoMixPlanOnHub, WorkedExample)
{
    // Both tracks share band 0 but lie 20 dB apart, too far for a masking cut, so the suggestions
    // are those of the gain rule alone. Levels -10 and -14 with targets -3 and -7 give the offset
    // (-24 + 10) / 2 = -7, hence targets of -10 and -14 and nothing to change.
    setBands (makeLive (0, 1, "Kick", -10.0f), { -10, -90, -90, -90 });
    auto& bass = makeLive (1, 2, "Sub Bass", -14.0f);
    setBands (bass, { -30, -90, -90, -90 });

    auto p = plan (0);
    EXPECT_EQ (p.roles, (std::vector<int> { (int) R::kick, (int) R::sub808 }));
    EXPECT_NEAR (p.gains[0].suggestDb, 0.0f, 1e-5f);
    EXPECT_NEAR (p.gains[1].suggestDb, 0.0f, 1e-5f);

    // Writes straight into the hub entry. The offset becomes (-30 + 10) / 2 = -10, which moves the
    // targets to -13 and -17.
    bass.loudnessLufs = -20.0f;
    p = plan (0);
    EXPECT_NEAR (p.gains[0].targetDb, -13.0f, 1e-5f);
    EXPECT_NEAR (p.gains[1].targetDb, -17.0f, 1e-5f);
    EXPECT_NEAR (p.gains[0].suggestDb, -3.0f, 1e-5f);
    EXPECT_NEAR (p.gains[1].suggestDb, 3.0f, 1e-5f);

    // Genres outside 0..2 use the House column.
    for (const int genre : { 3, -1 })
    {
        const auto other = plan (genre);
        EXPECT_EQ (other.gains[0].suggestDb, p.gains[0].suggestDb) << genre;
        EXPECT_EQ (other.gains[1].suggestDb, p.gains[1].suggestDb) << genre;
    }
}

TEST_F (AutoMixPlanOnHub, SingleTrackIsSentBackToUnityWithoutACut)
{
    // The level of -18 dB includes the gain of 5, so the track's own level is -23. With one track
    // the genre target cancels out and the shifted target is that own level: -23 + 18 = -5, which
    // brings the gain back to 0.
    setBands (makeLive (0, 1, "Pad", -18.0f, 5.0f), { -20, -20, -20, -20 });
    const auto p = plan();
    ASSERT_EQ (p.gains.size(), 1u);
    EXPECT_TRUE (p.gains[0].valid);
    EXPECT_NEAR (p.gains[0].suggestDb, -5.0f, 1e-5f);
    EXPECT_NEAR (p.gains[0].targetDb, -23.0f, 1e-5f);
}

TEST_F (AutoMixPlanOnHub, MeasuredLevelsReplaceTheRelaysOwnWhereTheyExist)
{
    makeLive (0, 0xFFFFFFF0u, "Kick", -10.0f); // an id above 2^31: compared as unsigned
    makeLive (1, 7, "Sub Bass", -14.0f);
    makeLive (2, 8, "Bass", -120.0f); // silent live, but measured

    // The id 12345 belongs to no entry, so its 0 dB must not enter the mean.
    const MeasuredLevels all { { 0xFFFFFFF0u, -10.0f }, { 7, -20.0f }, { 8, -18.0f }, { 12345, 0.0f } };
    auto p = plan (0, &all);
    // Kick -3, Sub/808 -7, Bass -4: offset = (-48 + 14) / 3.
    const float offset = -34.0f / 3.0f;
    EXPECT_NEAR (p.gains[0].suggestDb, offset - 3.0f + 10.0f, 1e-5f);
    EXPECT_NEAR (p.gains[1].suggestDb, offset - 7.0f + 20.0f, 1e-5f);
    EXPECT_NEAR (p.gains[2].suggestDb, offset - 4.0f + 18.0f, 1e-5f);

    // A map that lacks the Sub's and the Bass's ids: the Sub uses its live loudness, the Bass is silent.
    const MeasuredLevels some { { 0xFFFFFFF0u, -10.0f } };
    p = plan (0, &some);
    EXPECT_NEAR (p.gains[0].suggestDb, 0.0f, 1e-5f);
    EXPECT_NEAR (p.gains[1].suggestDb, 0.0f, 1e-5f);
    EXPECT_FALSE (p.gains[2].valid);

    // An empty map acts like a null pointer: tracks fall back on their live loudness.
    const MeasuredLevels none;
    EXPECT_NEAR (plan (0, &none).gains[1].suggestDb, 0.0f, 1e-5f);
}

TEST_F (AutoMixPlanOnHub, SilentTracksTakeNoCutButTheirBandsStillMask)
{
    // A loudness of -119 dB already counts as silent, so the sub gets no suggestion. Its band
    // level of -18 dB is still the loudest in band 0 and lies 2 dB above the kick's own -20, which
    // costs the kick 1.5 dB.
    setBands (makeLive (0, 1, "Sub", -119.0f), { -18, -90, -90, -90 });
    setBands (makeLive (1, 2, "Kick", -10.0f, 2.0f), { -18, -90, -90, -90 }); // own band level -20
    setBands (makeLive (2, 3, "Bass", -120.0f), { -90, -20, -90, -90 });

    const auto p = plan();
    EXPECT_FALSE (p.gains[0].valid);
    EXPECT_FALSE (p.gains[2].valid);
    EXPECT_EQ (p.gains[0].suggestDb, 0.0f);
    EXPECT_EQ (p.gains[0].targetDb, -120.0f);
    // The kick alone sets the offset: raw suggestion -2 (back to unity), then the cut.
    EXPECT_NEAR (p.gains[1].suggestDb, -2.0f - 1.5f, 1e-5f);
}

TEST_F (AutoMixPlanOnHub, BandsAreTheTracksOwnBeforeTheirGains)
{
    // Measured: kick -20, bass -24 in band 0. Before the gains: kick -26, bass -24.
    setBands (makeLive (0, 1, "Kick", -10.0f, 6.0f), { -20, -90, -90, -90 });
    setBands (makeLive (1, 2, "Bass", -14.0f, 0.0f), { -24, -90, -90, -90 });

    const auto p = plan();
    // The gain rule without masking: own levels -16 and -14 give the offset (-30 + 7) / 2 = -11.5
    // and suggestions of -4.5 and -1.5. If the bands were compared as measured, the kick would be
    // the louder one and the cut would fall on the bass.
    const auto raw = suggestGains ({ { (int) R::kick, -10.0f, 6.0f }, { (int) R::bass, -14.0f, 0.0f } }, 0);
    EXPECT_NEAR (p.gains[0].suggestDb, raw[0].suggestDb - 1.5f, 1e-5f) << "the kick is the quieter one";
    EXPECT_NEAR (p.gains[1].suggestDb, raw[1].suggestDb, 1e-5f);
}

TEST_F (AutoMixPlanOnHub, SuggestionsAreLimitedBeforeAndAfterTheCut)
{
    // House: Kick -3, Hats -13; 20 dB apart the raw suggestions are +15 and -15.
    setBands (makeLive (0, 1, "Kick", -30.0f), { -22, -20, -20, -20 });
    setBands (makeLive (1, 2, "Hats", -10.0f), { -20, -22, -22, -22 });

    const auto p = plan();
    EXPECT_NEAR (p.gains[0].suggestDb, 10.5f, 1e-5f) << "+15 limited to +12, then one cut";
    EXPECT_EQ (p.gains[1].suggestDb, -12.0f) << "-15 limited to -12, then -4, limited again";
}

TEST_F (AutoMixPlanOnHub, EntrySampleRateZeroIsTakenAs48kHz)
{
    // Both tracks have their energy in bin 5: band 0 at 48 kHz, band 1 at 96 kHz.
    setBands (makeLive (0, 1, "Kick", -10.0f), { -20, -90, -90, -90 });
    // Kept as a reference so that the loop can change the rate alone. At 96 kHz a bin is twice as
    // wide and bin 5 lies at about 117 Hz, in band 1, where the kick has no energy to compete
    // with.
    auto& second = makeLive (1, 2, "Sub", -10.0f);
    setBands (second, { -22, -90, -90, -90 });

    // Expected values before masking: the offset is (-20 + 10) / 2 = -5, so the sub's target is
    // -12 and its suggestion -2. The cut makes it -3.5 at the rates taken as 48 kHz.
    const auto soloKick
        = suggestGains ({ { (int) R::kick, -10.0f, 0.0f }, { (int) R::sub808, -10.0f, 0.0f } }, 0);
    for (const double rate : { 0.0, -1.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        second.sampleRate = rate;
        const float cut = rate == 96000.0 ? 0.0f : -1.5f;
        EXPECT_NEAR (plan().gains[1].suggestDb, soloKick[1].suggestDb + cut, 1e-5f);
    }
}

TEST_F (AutoMixPlanOnHub, EightTracksOfOneName)
{
    for (int e = 0; e < 8; ++e)
        setBands (makeLive (e, (std::uint32_t) (100 + e), "Pad", -20.0f), { -30, -30, -30, -30 });

    const auto p = plan();
    ASSERT_EQ (p.tracks.size(), 8u);
    // On equal levels the earliest track counts as the loudest. Each later one loses 1.5 dB in
    // four bands, 6 dB together, which the limit reduces to 4.
    for (std::size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (p.roles[i], (int) R::padChords);
        EXPECT_EQ (p.pans[i], i % 2 == 0 ? -0.6f : 0.6f);
        // Equal tracks: no gain change, but all except the first crowd it in four bands.
        EXPECT_NEAR (p.gains[i].suggestDb, i == 0 ? 0.0f : -4.0f, 1e-5f);
    }
    expectHarmless (p);
}

TEST_F (AutoMixPlanOnHub, GarbageFromTheHubCountsAsSilenceUnityAndNoEnergy)
{
    // Two sound tracks, and beside them Relays that published nonsense.
    setBands (makeLive (0, 1, "Kick", -10.0f), { -10, -90, -90, -90 });
    setBands (makeLive (1, 2, "Sub Bass", -20.0f), { -90, -10, -90, -90 });
    const float badLoudness[] = { nan, inf, -inf, -maxFloat };
    for (int e = 2; e < 6; ++e)
    {
        auto& entry = makeLive (e, (std::uint32_t) (10 + e), "", badLoudness[e - 2]);
        entry.gainDb = e % 2 == 0 ? nan : -inf;
        entry.sampleRate = e == 2 ? std::numeric_limits<double>::quiet_NaN() : 1e-300;
        for (int k = 0; k < relayhub::spectrumBins; ++k)
            entry.spectrum[k] = k % 3 == 0 ? nan : (k % 3 == 1 ? inf : -maxFloat);
    }
    // Invalid UTF-8 and a name of 64 bytes with no terminator.
    std::memcpy (block->groups[group].entries[2].name,
        "\xC3\x28\xFF\xFE"
        "Vox\xE2\x82",
        9);
    // The field is filled to its last byte, so reading the name has to stop at the field's size
    // and not at a terminator.
    std::memset (block->groups[group].entries[3].name, 'K', sizeof (RelayEntry::name));

    const auto p = plan();
    ASSERT_EQ (p.tracks.size(), 6u);
    expectHarmless (p);
    for (std::size_t i = 2; i < 6; ++i)
        EXPECT_FALSE (p.gains[i].valid) << i;
    // The keyword is found although invalid bytes stand on both sides of it.
    EXPECT_EQ (p.roles[2], (int) R::vocal);
    EXPECT_EQ (p.roles[3], (int) R::other);

    // The sound tracks get exactly what they would get alone.
    const auto alone
        = suggestGains ({ { (int) R::kick, -10.0f, 0.0f }, { (int) R::sub808, -20.0f, 0.0f } }, 0);
    // Compared exactly: the bad entries may neither shift the mean nor take part in the masking.
    EXPECT_EQ (p.gains[0].suggestDb, alone[0].suggestDb);
    EXPECT_EQ (p.gains[1].suggestDb, alone[1].suggestDb);

    // Measured values that are not finite count as silence too.
    const MeasuredLevels badMeasured { { 1, nan }, { 2, inf } };
    const auto measured = plan (0, &badMeasured);
    expectHarmless (measured);
    EXPECT_FALSE (measured.gains[0].valid || measured.gains[1].valid);
}

TEST_F (AutoMixPlanOnHub, HugeButFiniteValuesStayWithinRange)
{
    // Two levels of the largest float add up to more than a float can hold, and so does the square
    // of the spectrum bin below. Targets and suggestions must stay finite all the same.
    makeLive (0, 1, "Kick", maxFloat, -12.0f);
    makeLive (1, 2, "Bass", -118.0f, 1e30f);
    makeLive (2, 3, "Lead", maxFloat, 12.0f).spectrum[5] = maxFloat;
    const auto p = plan();
    expectHarmless (p);
    EXPECT_TRUE (p.gains[0].valid && p.gains[1].valid && p.gains[2].valid);
    EXPECT_EQ (p.tracks[1].gainDb, 12.0f) << "a gain beyond the limit counts as the limit the Relay applies";
}

TEST_F (AutoMixPlanOnHub, RandomBytesInEveryEntryStayHarmless)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random (1234);
    for (int round = 0; round < 200; ++round)
    {
        for (int e = 0; e < relayhub::entriesPerGroup; ++e)
        {
            auto& entry = makeLive (e, (std::uint32_t) random(), "", 0.0f);
            auto* bytes = reinterpret_cast<unsigned char*> (&entry.sampleRate);
            // Covers the entry from `sampleRate` to its end. The heartbeat is written again
            // afterwards because the entry has to count as live for the check on eight tracks.
            const auto payloadBytes = sizeof (RelayEntry) - offsetof (RelayEntry, sampleRate);
            for (std::size_t i = 0; i < payloadBytes; ++i)
                bytes[i] = (unsigned char) random();
            entry.heartbeatMs = platform::tickCountMs();
        }
        SCOPED_TRACE (round);
        // The genre runs from -1 to 3, which takes in one value on either side of the valid range.
        const auto p = plan ((int) (random() % 5) - 1);
        ASSERT_EQ (p.tracks.size(), 8u);
        expectHarmless (p);
        // Stops at the first bad round; the remaining ones would mostly bury its message.
        if (HasFailure())
            return;
    }
}

TEST_F (AutoMixPlanOnHub, AllocatesNothingBeyondItsResult)
{
    for (int e = 0; e < 8; ++e)
        setBands (makeLive (e, (std::uint32_t) (1 + e), "A rather long track name of sixty bytes: Vocal FX",
                      -20.0f - (float) e),
            { -20, -25, -30, -35 });
    const MeasuredLevels measured { { 1, -14.0f }, { 4, -30.0f } };
    (void) plan (0, &measured); // the keyword table is built on first use

    // The cost of the track snapshots is measured alone first, because `plan` needs the same
    // snapshots. What is left over belongs to the plan's own work, so the band and masking steps
    // must manage without the heap.
    std::size_t snapshotAllocations = 0, planAllocations = 0;
    {
        const ScopedAllocationCounter counter;
        const auto tracks = analyser.getRelayTracks (group);
        // Read while `tracks` and the counter are still in scope.
        snapshotAllocations = counter.allocations();
    }
    {
        const ScopedAllocationCounter counter;
        const auto p = plan (0, &measured);
        planAllocations = counter.allocations();
    }
    EXPECT_GT (snapshotAllocations, 8u) << "the snapshots hold their names";
    EXPECT_EQ (planAllocations, snapshotAllocations + 3)
        << "the snapshot list and the three lists of the plan";

    // Built before the counter starts, so that its own allocation is not counted.
    const std::string longName (63, 'x');
    const ScopedAllocationCounter counter;
    EXPECT_EQ (classifyTrackRole (longName), (int) R::other);
    // The name holds the word "Bass" too, yet the drum wins, with the underscore standing between
    // the two words.
    EXPECT_EQ (classifyTrackRole ("Bass_Drum and a long tail of words"), (int) R::kick);
    EXPECT_EQ (counter.allocations(), 0u);
}
} // namespace
