// The suggestion engine's pure functions against their rules, with expectations worked out by hand.
#include "automixer/AutoMixSuggestions.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
using R = TrackRole;
// For values that pass through a division or a sum. Results that are exact in a float, such as
// limits and fixed cuts, are compared with `EXPECT_EQ`.
constexpr float tolerance = 1e-5f;

// The functions under test take roles as plain ints, which is what lets the tests pass numbers
// that no `TrackRole` has.
int role (TrackRole r)
{
    return (int) r;
}

// The genre targets as they stand in the Auto-Mixer's design, [role][genre].
constexpr float expectedTargets[11][3]
    = { { -7, -7, -7 }, { -3, -5, -3 }, { -6, -6, -5 }, { -13, -13, -13 }, { -4, -8, -6 }, { -8, -9, -7 },
          { -11, -11, -10 }, { -6, -3, -1 }, { -13, -11, -9 }, { -14, -14, -14 }, { -10, -10, -10 } };

TEST (SuggestGains, WorkedExample)
{
    // House targets are -3 and -7. The offset that gives them the same mean as the levels is (-24
    // + 10) / 2 = -7, so both tracks already sit on their targets.
    const auto even
        = suggestGains ({ { role (R::kick), -10.0f, 0.0f }, { role (R::sub808), -14.0f, 0.0f } }, 0);
    ASSERT_EQ (even.size(), 2u);
    EXPECT_TRUE (even[0].valid && even[1].valid);
    EXPECT_FLOAT_EQ (even[0].targetDb, -10.0f);
    EXPECT_FLOAT_EQ (even[1].targetDb, -14.0f);
    EXPECT_FLOAT_EQ (even[0].suggestDb, 0.0f);
    EXPECT_FLOAT_EQ (even[1].suggestDb, 0.0f);

    // Only the bass level changed, yet both targets move: the offset is now (-30 + 10) / 2 = -10,
    // so the kick has to come down by as much as the bass goes up.
    const auto quietBass
        = suggestGains ({ { role (R::kick), -10.0f, 0.0f }, { role (R::sub808), -20.0f, 0.0f } }, 0);
    EXPECT_FLOAT_EQ (quietBass[0].targetDb, -13.0f);
    EXPECT_FLOAT_EQ (quietBass[1].targetDb, -17.0f);
    EXPECT_FLOAT_EQ (quietBass[0].suggestDb, -3.0f);
    EXPECT_FLOAT_EQ (quietBass[1].suggestDb, 3.0f);
}

TEST (SuggestGains, TargetTableForEveryRoleAndGenre)
{
    // Checks the table entry by entry; the loops below check how roles and genres find their way
    // into it.
    for (int r = 0; r < 11; ++r)
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ (genreTargetsDb[r][g], expectedTargets[r][g]) << r << ", " << g;

    // Two tracks at one level, one of them Other: their targets differ by the table's rows. Roles
    // outside 0..10 read the Other row, genres outside 0..2 the House column.
    const int genres[] = { 0, 1, 2, 3, -1, 1000 };
    const int roles[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, 99 };
    for (const int g : genres)
    {
        for (const int r : roles)
        {
            SCOPED_TRACE (testing::Message() << "role " << r << ", genre " << g);
            const int row = r >= 0 && r <= 10 ? r : 10;
            const int column = g >= 0 && g <= 2 ? g : 0;
            // Differences are checked because the offset is common to both tracks and drops out.
            // For a kick in House the offset is (-40 + 13) / 2 = -13.5 and the targets are -16.5
            // and -23.5: 7 dB apart, as -3 and -10 are in the table.
            const auto s = suggestGains ({ { r, -20.0f, 0.0f }, { role (R::other), -20.0f, 0.0f } }, g);
            EXPECT_NEAR (s[0].targetDb - s[1].targetDb,
                expectedTargets[row][column] - expectedTargets[10][column], tolerance);
            EXPECT_NEAR (s[0].targetDb + s[1].targetDb, -40.0f, tolerance)
                << "the mean stays the tracks' mean";
        }
    }
}

TEST (SuggestGains, ShiftsTargetsToTheMeanLevelWithoutGains)
{
    // Own levels (level - gain): -16, -16, -22; House targets -3, -6, -11; offset = (-54 + 20) / 3.
    const auto s = suggestGains ({ { role (R::kick), -10.0f, 6.0f }, { role (R::snareClap), -18.0f, -2.0f },
                                     { role (R::padChords), -22.0f, 0.0f } },
        0);
    // Targets come to about -14.33, -17.33 and -22.33, and suggestions to -4.33, +0.67 and -0.33.
    const float offset = -34.0f / 3.0f;
    const float levels[] = { -10, -18, -22 }, gains[] = { 6, -2, 0 }, targets[] = { -3, -6, -11 };
    float newGainSum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (s[(size_t) i].valid);
        EXPECT_NEAR (s[(size_t) i].targetDb, offset + targets[i], tolerance);
        EXPECT_NEAR (s[(size_t) i].suggestDb, offset + targets[i] - levels[i], tolerance);
        newGainSum += s[(size_t) i].suggestDb + gains[i];
    }
    // The shifted targets have the same sum as the own levels, so the changes cancel out the
    // present gains: 1.67 - 1.33 - 0.33 = 0. This holds only while no suggestion reaches the 12 dB
    // limit.
    EXPECT_NEAR (newGainSum, 0.0f, 1e-4f) << "the new gains average 0 dB";
}

TEST (SuggestGains, SilentTracksAreLeftOutAndDoNotShiftTheOthers)
{
    // The limit itself is silent: -119 is left out while -118.99 counts. Silent tracks keep their
    // place in the result, so indexes still match the input.
    const auto s = suggestGains ({ { role (R::kick), -10.0f, 0.0f }, { role (R::bass), -119.0f, 0.0f },
                                     { role (R::sub808), -20.0f, 0.0f }, { role (R::lead), -120.0f, 3.0f },
                                     { role (R::vocal), -118.99f, 0.0f } },
        0);
    for (const int silent : { 1, 3 })
    {
        EXPECT_FALSE (s[(size_t) silent].valid);
        EXPECT_EQ (s[(size_t) silent].targetDb, -120.0f);
        EXPECT_EQ (s[(size_t) silent].suggestDb, 0.0f);
    }
    EXPECT_TRUE (s[4].valid) << "just above the silence limit counts";
    // Kick, Sub/808 and Vocal: offset = (-10 - 20 - 118.99 - (-3 - 7 - 6)) / 3.
    const double offset = (-10.0 - 20.0 + (double) -118.99f + 16.0) / 3.0;
    EXPECT_NEAR (s[0].targetDb, offset - 3.0, 1e-4);
    EXPECT_NEAR (s[2].targetDb, offset - 7.0, 1e-4);

    // With no audible track there is no mean to work from, and the result must still be the fixed
    // silent values and not a division by zero.
    const auto allSilent = suggestGains ({ { 1, -120.0f, 0.0f }, { 2, -119.0f, 5.0f } }, 1);
    for (const auto& g : allSilent)
        EXPECT_TRUE (!g.valid && g.targetDb == -120.0f && g.suggestDb == 0.0f);

    EXPECT_TRUE (suggestGains ({}, 0).empty());
}

TEST (SuggestGains, OneTrackIsSentBackToItsOwnLevel)
{
    for (const float gain : { 0.0f, 5.0f, -12.0f, 12.0f })
    {
        // The genre target cancels out for a single track, so the suggestion only undoes the
        // present gain. Gains of 12 and -12 land exactly on the limit and pass unchanged.
        const auto s = suggestGains ({ { role (R::hatsPerc), -30.0f, gain } }, 2);
        EXPECT_TRUE (s[0].valid);
        EXPECT_NEAR (s[0].suggestDb, -gain, tolerance);
        EXPECT_NEAR (s[0].targetDb, -30.0f - gain, tolerance);
    }
}

TEST (SuggestGains, SuggestionsStopAtTwelveDecibels)
{
    // 40 dB apart, same targets: raw suggestions -20 and +20.
    const auto s = suggestGains ({ { role (R::lead), -5.0f, 0.0f }, { role (R::lead), -45.0f, 0.0f } }, 0);
    EXPECT_EQ (s[0].suggestDb, -12.0f);
    EXPECT_EQ (s[1].suggestDb, 12.0f);
    EXPECT_NEAR (s[0].targetDb, -25.0f, tolerance) << "the target itself is not limited";

    // Exactly 12 passes unchanged.
    const auto edge = suggestGains ({ { role (R::lead), -8.0f, 0.0f }, { role (R::lead), -32.0f, 0.0f } }, 0);
    EXPECT_EQ (edge[0].suggestDb, -12.0f);
    EXPECT_EQ (edge[1].suggestDb, 12.0f);
}

TEST (SuggestPans, AlternateFromLeftByRole)
{
    struct Case
    {
        std::vector<int> roles;
        std::vector<float> pans;
    };
    // The side flips with each panned track, not separately for each role: in the first case hats
    // go left, the lead right, the pad left and the second hats right. Centred roles and numbers
    // outside the table give 0 and do not flip the side, as the two pads around 0 and -7 show.
    const Case cases[] = {
        { { 1, 3, 5, 6, 3 }, { 0.0f, -0.4f, 0.35f, -0.6f, 0.4f } },
        { { 8, 9, 8, 9 }, { -0.5f, 0.5f, -0.5f, 0.5f } },
        { { 0, 1, 2, 4, 7, 10, 11, -1 }, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { { 6, 0, -7, 6 }, { -0.6f, 0.0f, 0.0f, 0.6f } },
        { {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto pans = suggestPans (c.roles);
        EXPECT_EQ (pans, c.pans) << testing::PrintToString (c.roles);
    }
}

TEST (BandLevels, BinsOfEachBandAt48kHz)
{
    // One bin of magnitude 0.1 (-20 dB): it lands in the band that holds it, or in none.
    struct Case
    {
        int bin, band; // -1: in no band
    };
    // Pairs of bins on both sides of each band edge. At 48 kHz a bin is 48000 / 4096, about 11.72
    // Hz, wide. The bands take bins 1-9, 10-41, 42-212 and 213-1364 without a gap, while bin 0 and
    // those from 1365 up belong to none.
    const Case cases[] = { { 0, -1 }, { 1, 0 }, { 9, 0 }, { 10, 1 }, { 41, 1 }, { 42, 2 }, { 212, 2 },
        { 213, 3 }, { 1364, 3 }, { 1365, -1 }, { 2047, -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bin);
        std::array<float, 2048> spectrum {};
        // Energy is the square, 0.01, and 10 x log10 (0.01) = -20 dB. Bands without energy read
        // -90.
        spectrum[(size_t) c.bin] = 0.1f;
        const auto levels = bandLevelsDb (spectrum.data(), 48000.0);
        ASSERT_EQ (levels.size(), 4u);
        for (int b = 0; b < 4; ++b)
            EXPECT_NEAR (levels[(size_t) b], b == c.band ? -20.0f : -90.0f, 1e-4f) << "band " << b;
    }
}

TEST (BandLevels, SumsSquaresAndHonoursTheRate)
{
    std::array<float, 2048> spectrum {};
    spectrum[3] = 0.3f;
    spectrum[4] = 0.4f; // 0.09 + 0.16 = 0.25: -6.02 dB
    spectrum[5] = 1.0f;
    auto levels = bandLevelsDb (spectrum.data(), 48000.0);
    // Bins 3, 4 and 5 all lie in band 0 at this rate: 0.25 + 1 = 1.25, a little under +1 dB.
    EXPECT_NEAR (levels[0], 10.0f * std::log10 (1.25f), 1e-4f);

    // At 96 kHz the bins halve: band 0 is bins 1-4, so bin 5 moves into band 1.
    levels = bandLevelsDb (spectrum.data(), 96000.0);
    EXPECT_NEAR (levels[0], 10.0f * std::log10 (0.25f), 1e-4f);
    // Bin 5 is now alone in band 1 with an energy of 1, which is 0 dB.
    EXPECT_NEAR (levels[1], 0.0f, 1e-4f);

    // Rates that are not positive give four -90s; so does energy at or below 1e-12.
    for (const double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() })
        EXPECT_EQ (bandLevelsDb (spectrum.data(), rate), std::vector<float> (4, -90.0f)) << rate;
    std::array<float, 2048> faint {};
    faint[5] = 1e-6f; // a sum of 1e-12 (as near as a float gets) is not above the limit
    EXPECT_EQ (bandLevelsDb (faint.data(), 48000.0)[0], -90.0f);
    faint[7] = 1e-6f;
    // Two such bins add up to about 2e-12, or -117 dB. So -90 marks a band without usable energy
    // and is no lower bound: a computed level can fall below it.
    EXPECT_GT (bandLevelsDb (faint.data(), 48000.0)[0], -120.0f);
}

TEST (MaskingCuts, OnlyTracksWithinSixDecibelsOfTheLoudestLose)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<float>> bands;
        std::vector<float> cuts;
    };
    // In each band the loudest track keeps its level, and others at most 6 dB below it lose 1.5
    // dB, up to 4 dB over the bands. A level of -90 or less takes no cut even when it is near the
    // loudest, as -90 beside -88 shows. In "two bands each" both tracks are 4 dB down in two bands
    // and lose 2 x 1.5 = 3.
    const Case cases[] = {
        { "three in one band", { { -20 }, { -24 }, { -30 } }, { 0, -1.5f, 0 } },
        { "equal: the first keeps its level", { { -20 }, { -20 } }, { 0, -1.5f } },
        { "the loudest last", { { -26 }, { -30 }, { -20 } }, { -1.5f, 0, 0 } },
        { "exactly 6 dB below is within", { { -10 }, { -16 } }, { 0, -1.5f } },
        { "inaudible values never lose", { { -88 }, { -90 }, { -91 } }, { 0, 0, 0 } },
        { "a band where nobody plays", { { -90, -20 }, { -95, -22 } }, { 0, -1.5f } },
        { "no competition", { { -10, -90, -90, -90 }, { -90, -10, -90, -90 } }, { 0, 0 } },
        { "three bands: 4.5 stops at 4", { { -10, -10, -10, -30 }, { -12, -12, -12, -12 } }, { 0, -4.0f } },
        { "two bands each", { { -10, -14, -10, -14 }, { -14, -10, -14, -10 } }, { -3.0f, -3.0f } },
        { "one track", { { -20, -20, -20, -20 } }, { 0 } },
        { "no tracks", {}, {} },
        { "a shorter list lacks the band", { { -20, -20 }, { -20 } }, { 0, -1.5f } },
        { "a longer list's extra band is not read", { { -20 }, { -20, -20, -20 } }, { 0, -1.5f } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (maskingCuts (c.bands), c.cuts) << c.what;
}

TEST (MaskingCuts, GarbageBandValuesGiveCutsWithinRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Two infinities in one band have no usable difference, as inf - inf is NaN. The range check
    // below also fails for a NaN cut, since comparisons with NaN are false.
    const auto cuts
        = maskingCuts ({ { nan, inf, -inf, 1e30f }, { -20, inf, nan, 1e30f }, { nan, nan, nan, nan } });
    for (const float cut : cuts)
        EXPECT_TRUE (cut >= -4.0f && cut <= 0.0f) << cut;
}
} // namespace
