/*
 * Checks the dynamics meter from its pure conversions up to its painted pixels. Levels go in
 * through setMeters and setLoudness, once per feed, and the tests read back the ballistic values,
 * the held readouts, the layout and the texts, then render the view and inspect colours at places
 * the layout computes. Time exists here only as a number of feeds, so the tests count feeds
 * instead of waiting. Clicks depend on a paint having happened first. The last part replays whole
 * feed histories, because the picture depends on all that was fed before.
 */
#include "views/DynamicsMeter.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/PanelPainters.h"
#include "tests/support/RepaintProbe.h"
#include "tests/views/MeterViewSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using meterviews::countColour;
using meterviews::infinity;
using meterviews::notANumber;
using meterviews::paintView;
using meterviews::pressAt;
using testimages::save;
using namespace meterviews::expected;

namespace
{
// Inverse of the conversion under test for levels inside its range, so that tests can state levels
// in dB: -20 dB becomes a gain of 0.1.
float dbToGain (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

// Gives both channels the same levels. A level of -90 dB is a tiny positive gain, not zero, and
// still lands on the meter's floor.
void feed (DynamicsMeter& meter, int times, float peakDb, float rmsDb)
{
    for (int i = 0; i < times; ++i)
        meter.setMeters (dbToGain (peakDb), dbToGain (peakDb), dbToGain (rmsDb), dbToGain (rmsDb));
}

/** Pixels with a channel above 0x90: text, not the dark bar backgrounds, zones or guides. */
int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The strongest channel decides, not the brightness, so saturated text such as orange
            // counts as well as pale text.
            count += std::max ({ p.getRed(), p.getGreen(), p.getBlue() }) > 0x90 ? 1 : 0;
        }
    return count;
}

// Tells a number that leaked through formatting from the meter's own word for silence. Just the
// whole text "-INF" is allowed: "-inf" in small letters, or "INF" inside a longer headline, counts
// as a leak.
bool containsNonFinite (const juce::String& text)
{
    return text.containsIgnoreCase ("nan") || (text.containsIgnoreCase ("inf") && text != "-INF");
}
} // namespace

// Zero, negative and NaN gains must not reach the logarithm's undefined results: they read as the
// floor of -90 dB, and huge gains stop at the ceiling.
TEST (DynamicsConversions, GainToDb)
{
    struct Case
    {
        float x, db;
    };
    // The pair 3.1623e-5 and 3.2e-5 straddles the floor: the first is -90 dB to within the
    // tolerance, the second is 20 log10 (3.2e-5) = -89.897 dB and must not be clamped.
    const Case cases[] = { { 0.0f, -90.0f }, { -1.0f, -90.0f }, { notANumber, -90.0f }, { -infinity, -90.0f },
        { 1.0f, 0.0f }, { 0.5f, -6.0206f }, { 1.5f, 3.5218f }, { 1e-6f, -90.0f }, { 3.1623e-5f, -90.0f },
        { 3.2e-5f, -89.897f }, { 1000.0f, 60.0f }, { 2000.0f, 66.0206f }, { 1e6f, 120.0f },
        { 1e30f, dynamics::ceilingDb }, { infinity, dynamics::ceilingDb } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_NEAR (dynamics::gainToDb (c.x), c.db, 1e-3f);
    }
}

// The bar spans 48 dB linearly, so the fraction is (dB + 48) / 48 held to 0..1: -6 dB gives 42 /
// 48 = 0.875 and -18 dB gives 30 / 48 = 0.625.
TEST (DynamicsConversions, DbToBarFraction)
{
    struct Case
    {
        float db, fraction;
    };
    // Both ends are tried at the limit and beyond it. NaN has to come out as an empty bar, since a
    // NaN fraction would spoil the geometry computed from it.
    const Case cases[] = { { -48.0f, 0.0f }, { -90.0f, 0.0f }, { 0.0f, 1.0f }, { 6.0f, 1.0f },
        { -24.0f, 0.5f }, { -6.0f, 0.875f }, { -18.0f, 0.625f }, { notANumber, 0.0f }, { infinity, 1.0f },
        { -infinity, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.db);
        EXPECT_FLOAT_EQ (dynamics::dbToBarFraction (c.db), c.fraction);
    }
}

// Positive levels carry a plus sign, while anything that rounds to zero has no sign at all, so
// -0.04 must not appear as "-0.0".
TEST (DynamicsConversions, FormatBarDb)
{
    struct Case
    {
        float db;
        const char* text;
    };
    // -89.95 and -89.94 mark where "-INF" ends. The 0.25 pair fixes the rounding of halves away
    // from zero on both sides, and infinity shows as a finite number.
    const Case cases[] = { { -90.0f, "-INF" }, { -89.95f, "-INF" }, { -89.94f, "-89.9" }, { 0.0f, "0.0" },
        { -0.04f, "0.0" }, { 0.04f, "0.0" }, { 0.25f, "+0.3" }, { -0.25f, "-0.3" }, { 0.4f, "+0.4" },
        { -12.0f, "-12.0" }, { 3.5218f, "+3.5" }, { notANumber, "-INF" }, { -infinity, "-INF" },
        { 66.0206f, "+66.0" }, { 120.0f, "+120.0" }, { infinity, "+200.0" }, { 1e30f, "+200.0" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.db);
        EXPECT_EQ (dynamics::formatBarDb (c.db), c.text);
    }
}

TEST (DynamicsConversions, LevelsTheProcessorMeasuresAreShownWhole)
{
    // The processor measures samples up to 1,000,000 (120 dBFS); its loudness and true peak then
    // reach past 120. Such values are shown as they are; only garbage stops at the ceiling.
    DynamicsMeter meter;
    // Held readouts change only on a refresh, so a full refresh period has to be fed before they
    // can be read.
    for (int i = 0; i < dynamics::readoutRefreshFeeds; ++i)
        meter.setMeters (2000.0f, 1e6f, 0.0f, 0.0f);
    EXPECT_EQ (dynamics::formatBarDb (meter.getHeldPeakDb (0)), "+66.0");
    EXPECT_EQ (dynamics::formatBarDb (meter.getHeldPeakDb (1)), "+120.0");

    // The arguments are momentary, short-term, integrated, range and true peak. Five different
    // numbers make a mix-up between the getters visible.
    meter.setLoudness (100.0f, 110.5f, 95.0f, 12.0f, 126.3f);
    EXPECT_EQ (dynamics::formatLufs (meter.getMomentaryLufs()), "100.0");
    EXPECT_EQ (dynamics::formatLufs (meter.getShortTermLufs()), "110.5");
    EXPECT_EQ (dynamics::formatLufs (meter.getIntegratedLufs()), "95.0");
    EXPECT_EQ (dynamics::formatLufs (meter.getTruePeakDbtp()), "126.3");
    EXPECT_EQ (dynamics::headroomHeadline (meter.getTruePeakDbtp()), "!! TIGHTEN  126.3 DBTP");
}

TEST (DynamicsBallistics, SilenceStaysAtTheFloor)
{
    DynamicsMeter meter;
    // Twenty-five feeds pass two readout refreshes, so the held values are checked after being
    // rewritten with silence and not just in their initial state.
    for (int i = 0; i < 25; ++i)
        meter.setMeters (0.0f, 0.0f, 0.0f, 0.0f);
    for (const int c : { 0, 1 })
    {
        EXPECT_EQ (meter.getPeakDb (c), -90.0f);
        EXPECT_EQ (meter.getRmsDb (c), -90.0f);
        EXPECT_EQ (dynamics::formatBarDb (meter.getHeldPeakDb (c)), "-INF");
        EXPECT_EQ (dynamics::formatBarDb (meter.getHeldRmsDb (c)), "-INF");
    }
}

// The rise has no smoothing, while the fall is a constant 26 / 30 = 0.8667 dB per feed, whatever
// the distance to the new level.
TEST (DynamicsBallistics, PeakJumpsUpAndFalls26DbIn30Feeds)
{
    DynamicsMeter meter;
    // The channels get different peaks, so one channel's value showing up in the other would fail
    // here.
    meter.setMeters (1.0f, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ (meter.getPeakDb (0), 0.0f);
    EXPECT_NEAR (meter.getPeakDb (1), -6.0206f, 1e-3f);

    for (int k = 1; k <= 30; ++k)
    {
        meter.setMeters (0.0f, 0.0f, 0.0f, 0.0f);
        // Checking each step, not just the last, tells a straight fall in dB from a curve that
        // happens to meet it after 30 feeds.
        EXPECT_NEAR (meter.getPeakDb (0), -0.8666667f * static_cast<float> (k), 1e-4f) << k;
    }
    EXPECT_NEAR (meter.getPeakDb (0), -26.0f, 1e-3f);

    // Another 100 feeds would take the peak to about -112.7 dB; the floor has to stop it at
    // exactly -90.
    for (int k = 0; k < 100; ++k)
        meter.setMeters (0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (meter.getPeakDb (0), -90.0f);

    // A louder peak during the fall takes over at once.
    meter.setMeters (dbToGain (-20.0f), 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (meter.getPeakDb (0), -20.0f, 1e-3f);
}

// Each feed covers 0.3 of the distance left, measured in dB and not in gain.
TEST (DynamicsBallistics, RmsMovesThirtyPercentPerFeed)
{
    DynamicsMeter meter;
    // From the floor toward -10 dB: -90 + 0.3 * 80 = -66, then -66 + 0.3 * 56 = -49.2, and so on,
    // each step shorter than the last.
    const float expected[] = { -66.0f, -49.2f, -37.44f, -29.208f };
    for (const auto e : expected)
    {
        feed (meter, 1, -90.0f, -10.0f);
        EXPECT_NEAR (meter.getRmsDb (0), e, 1e-3f);
        EXPECT_NEAR (meter.getRmsDb (1), e, 1e-3f);
    }
}

// The numbers in the readout strip are held so that they stay legible; the bars keep moving
// between the refreshes.
TEST (DynamicsBallistics, ReadoutsRefreshEveryTenFeeds)
{
    DynamicsMeter meter;
    // Feeds 1..10 with peaks rising to -3 dB at feed 6, then falling.
    const float peaks[] = { -40, -30, -20, -10, -6, -3, -12, -24, -36, -48 };
    for (int i = 0; i < 10; ++i)
    {
        // Runs before each feed, the tenth included, so it proves that the first nine leave the
        // readout at its initial floor.
        EXPECT_EQ (meter.getHeldPeakDb (0), -90.0f) << "before feed " << i + 1;
        meter.setMeters (dbToGain (peaks[i]), 0.0f, dbToGain (-20.0f), 0.0f);
        // The counter wraps to 0 on the tenth feed, the one that refreshes the readouts.
        EXPECT_EQ (meter.getTickCount(), (i + 1) % 10);
    }
    EXPECT_NEAR (meter.getHeldPeakDb (0), -3.0f, 1e-3f);    // highest of the ten feeds
    EXPECT_EQ (meter.getHeldRmsDb (0), meter.getRmsDb (0)); // RMS at that moment
    EXPECT_EQ (meter.getHeldPeakDb (1), -90.0f);

    const auto held = meter.getHeldPeakDb (0);
    // Nine feeds bring the counter to 9, one short of the next refresh, although the level has
    // been far louder than the held one since the first of them.
    for (int i = 0; i < 9; ++i)
        meter.setMeters (dbToGain (-1.0f), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (meter.getHeldPeakDb (0), held); // nothing changes between refreshes
    // The refreshing feed is itself silent, yet the readout shows -1 dB: the highest level of the
    // period counts, not the last one.
    meter.setMeters (0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (meter.getHeldPeakDb (0), -1.0f, 1e-3f);
}

// The held peak is collected from the levels fed in, not from the falling peak tick. A single loud
// feed at the start of a period must survive to the refresh.
TEST (DynamicsBallistics, FullScalePeakReadsZeroThenMinusInfinity)
{
    DynamicsMeter meter;
    meter.setMeters (1.0f, 1.5f, 0.0f, 0.0f);
    for (int i = 0; i < 9; ++i)
        meter.setMeters (0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (dynamics::formatBarDb (meter.getHeldPeakDb (0)), "0.0");
    EXPECT_EQ (dynamics::formatBarDb (meter.getHeldPeakDb (1)), "+3.5");
    // By now the tick has fallen for 19 feeds, to about -16.5 dB, but these ten feeds held only
    // silence, so the readout drops straight to "-INF".
    for (int i = 0; i < 10; ++i)
        meter.setMeters (0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (dynamics::formatBarDb (meter.getHeldPeakDb (0)), "-INF");
}

// Pins the rectangles of each form in pixels. Painting and clicking both use this layout, so a
// changed number here moves what the user sees and what can be clicked.
TEST (DynamicsLayout, FormsAtTheWindowsSizes)
{
    struct Case
    {
        const char* name;
        int w, h;
        bool hud, roomy, advice;
        juce::Rectangle<int> reset, adviceRow, leftBar, rightBar;
        int readoutHeight, barTop, barHeight;
    };
    // In each row the bar's height is that of its column less 18 px above it, the readout strip
    // and 2 px below: 118 - 18 - 32 - 2 = 66. In the HUD the bars have 455 px to share, and the
    // odd pixel goes to the right one. The narrow case leaves the bars no width, which must give 0
    // and not a negative number.
    const Case cases[] = {
        { "window roomy", 500, 242, false, true, true, { 328, 59, 156, 29 }, { 16, 92, 468, 18 },
            { 20, 114, 214, 118 }, { 266, 114, 214, 118 }, 32, 132, 66 },
        { "HUD window roomy", 519, 260, true, true, true, { 12, 79, 68, 20 }, { 12, 106, 495, 18 },
            { 16, 128, 227, 126 }, { 275, 128, 228, 126 }, 32, 146, 74 },
        { "compact", 500, 150, false, false, false, { 424, 11, 60, 16 }, {}, { 20, 68, 214, 72 },
            { 266, 68, 214, 72 }, 16, 86, 36 },
        { "HUD compact", 519, 150, true, false, false, { 447, 7, 60, 16 }, {}, { 16, 72, 227, 72 },
            { 275, 72, 228, 72 }, 16, 90, 36 },
        // The roomy form needs h' - 58 - 4 >= 68, the advice row h' - 58 - 26 >= 68.
        { "roomy without advice", 500, 170, false, true, false, { 328, 59, 156, 29 }, {}, { 20, 92, 214, 68 },
            { 266, 92, 214, 68 }, 16, 110, 32 },
        { "last compact", 500, 169, false, false, false, { 424, 11, 60, 16 }, {}, { 20, 68, 214, 91 },
            { 266, 68, 214, 91 }, 16, 86, 55 },
        { "narrow", 40, 150, false, false, false, { 16, 11, 8, 16 }, {}, { 20, 68, 0, 72 }, { 20, 68, 0, 72 },
            16, 86, 36 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = dynamics::layoutFor (c.w, c.h, c.hud);
        EXPECT_EQ (layout.roomy, c.roomy);
        EXPECT_EQ (layout.showAdvice, c.advice);
        EXPECT_EQ (layout.resetHit, c.reset);
        // The advice rectangle is compared only where the row is shown; in the other forms the
        // table gives no expectation for it.
        if (c.advice)
        {
            EXPECT_EQ (layout.advice, c.adviceRow);
        }
        EXPECT_EQ (layout.leftBar, c.leftBar);
        EXPECT_EQ (layout.rightBar, c.rightBar);
        EXPECT_EQ (layout.readoutHeight, c.readoutHeight);
        EXPECT_EQ (layout.barTop, c.barTop);
        EXPECT_EQ (layout.barHeight, c.barHeight);
    }
}

// Probes the heights at which one more pixel changes the form of the readout strip or the number
// of scale marks.
TEST (DynamicsLayout, ReadoutStripAndScaleMarkEdges)
{
    // Below the roomy block and the advice row the bars area is H - 124 px high.
    struct Case
    {
        int h, barsHeight, readoutHeight, barHeight, marks;
    };
    // At 94 px of bars area the readout strip doubles from 16 to 32 px, so the bar shrinks from 57
    // to 42 although the window grew. At 142 px the bar reaches 142 - 20 - 32 = 90, which brings
    // in the remaining marks.
    const Case cases[] = { { 217, 93, 16, 57, 3 }, { 218, 94, 32, 42, 3 }, { 265, 141, 32, 89, 3 },
        { 266, 142, 32, 90, 7 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.h);
        DynamicsMeter meter;
        // The meter learns its readout height while painting, so this has to come before
        // getReadoutHeight.
        paintView (meter, 500, c.h);
        const auto layout = dynamics::layoutFor (500, c.h, false);
        EXPECT_EQ (layout.bars.getHeight(), c.barsHeight);
        EXPECT_EQ (meter.getReadoutHeight(), c.readoutHeight);
        EXPECT_EQ (layout.barHeight, c.barHeight);
        int marks = 0;
        for (const int mark : { 0, -6, -12, -18, -24, -36, -48 })
            marks += dynamics::scaleMarkShown (mark, layout.barHeight) ? 1 : 0;
        EXPECT_EQ (marks, c.marks);
    }

    // A non-HUD roomy block of odd height: two 28 px rows.
    juce::Rectangle<int> area (16, 30, 468, 57);
    // The call cuts the block off the area it is given, so the area is changed as well as the
    // result returned; here the block takes all 57 px.
    const auto block = dynamics::takeLoudnessBlock (area, false, true);
    EXPECT_EQ (block.box, juce::Rectangle<int> (16, 30, 468, 57));
    // The second row starts at 30 + 28 = 58. The odd 57th pixel belongs to the box but to neither
    // row.
    EXPECT_EQ (block.resetHit, juce::Rectangle<int> (328, 58, 156, 28));
    EXPECT_EQ (area.getHeight(), 0);
}

// Chips are stacked down from the bar's top at its right end, 12 px high and 13 px apart. The
// bar's height decides between single letters, whole words and nothing.
TEST (DynamicsLayout, ZoneChipsAt30And48Pixels)
{
    // A fixed 6 px per character makes the expected boxes independent of the installed fonts. Each
    // chip is 6 px wider than its text: "P" gives 12, "PEAK" gives 30.
    const auto width = [] (const char* text) { return 6.0f * static_cast<float> (std::strlen (text)); };

    // A 30 px bar from 100 ends at 130. The third chip would span 127 to 139, so its box comes
    // back empty, which stands for not drawn.
    const auto small = dynamics::zoneChips (266, 214, 100, 30, width);
    EXPECT_STREQ (small[0].text, "P");
    EXPECT_EQ (small[0].box, juce::Rectangle<int> (266 + 214 - 3 - 12, 101, 12, 12));
    EXPECT_STREQ (small[1].text, "L");
    EXPECT_EQ (small[1].box, juce::Rectangle<int> (465, 114, 12, 12));
    EXPECT_TRUE (small[2].box.isEmpty()); // S no longer fits above the bar bottom

    const auto large = dynamics::zoneChips (266, 214, 100, 48, width);
    EXPECT_STREQ (large[0].text, "PEAK");
    EXPECT_STREQ (large[2].text, "SAFE");
    EXPECT_EQ (large[0].box, juce::Rectangle<int> (266 + 214 - 3 - 30, 101, 30, 12));
    EXPECT_EQ (large[1].box.getY(), 114);
    EXPECT_EQ (large[2].box.getY(), 127);
    EXPECT_EQ (large[2].box.getBottom(), 139);

    // In a 23 px bar even the first chip is left out, though it would end at 113, above the bottom
    // at 123.
    for (const auto& chip : dynamics::zoneChips (266, 214, 100, 23, width))
        EXPECT_TRUE (chip.box.isEmpty());
}

// Unlike the bar readouts, loudness shows no plus sign: 0.3 reads "0.3". Values that would round
// to -120 or lower read "-INF", hence the pair -119.5 and -119.4.
TEST (DynamicsLoudnessTexts, FormatLufsRangeAndTruePeakColour)
{
    struct LufsCase
    {
        float value;
        const char* text;
    };
    const LufsCase lufs[]
        = { { -120.0f, "-INF" }, { -119.5f, "-INF" }, { -119.4f, "-119.4" }, { -14.2f, "-14.2" },
              { 0.0f, "0.0" }, { 0.3f, "0.3" }, { notANumber, "-INF" }, { -infinity, "-INF" } };
    for (const auto& c : lufs)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (dynamics::formatLufs (c.value), c.text);
    }

    // A range that does not get past 0.05 counts as no range yet and shows dashes instead of a
    // misleading "0.1" or "0.0".
    EXPECT_EQ (dynamics::loudnessRangeText (0.05f), "--");
    EXPECT_EQ (dynamics::loudnessRangeText (0.06f), "0.1");
    EXPECT_EQ (dynamics::loudnessRangeText (0.0f), "--");
    EXPECT_EQ (dynamics::loudnessRangeText (7.46f), "7.5");
    EXPECT_EQ (dynamics::loudnessRangeText (notANumber), "--");

    struct ColourCase
    {
        float dbtp;
        juce::Colour colour;
    };
    // Each limit belongs to the calmer colour: exactly 0 dBTP is still gold, and exactly -1 dBTP
    // is already cream.
    const ColourCase colours[]
        = { { 0.01f, orange }, { 0.0f, gold }, { -0.99f, gold }, { -1.0f, cream }, { -120.0f, cream } };
    for (const auto& c : colours)
    {
        SCOPED_TRACE (c.dbtp);
        EXPECT_EQ (dynamics::truePeakColour (c.dbtp), c.colour);
    }
}

// The verdict is taken from the value before rounding. So -0.1 and -0.11 both display "-0.1" but
// fall on different sides of the TIGHTEN limit, and -2.99 displays "-3.0" while still being a
// CAUTION.
TEST (DynamicsLoudnessTexts, HeadroomAdviceEdges)
{
    struct Case
    {
        float dbtp;
        const char* word;
        const char* headline;
        const char* sentence;
        juce::Colour colour;
    };
    // Cases sit on or just beside each limit: -0.1 and -3.0 belong to the hotter and the calmer
    // side respectively, -12.0 is still GOOD, and from -119.5 down there is no value to judge.
    const Case cases[] = {
        { 0.3f, "TIGHTEN", "!! TIGHTEN  0.3 DBTP", "hitting the ceiling; pull down toward -6 to -3 dBTP",
            orange },
        { -0.1f, "TIGHTEN", "!! TIGHTEN  -0.1 DBTP", "hitting the ceiling; pull down toward -6 to -3 dBTP",
            orange },
        { -0.11f, "CAUTION", "! CAUTION  -0.1 DBTP", "a little hot; -6 to -3 dBTP gives mastering more room",
            gold },
        { -2.99f, "CAUTION", "! CAUTION  -3.0 DBTP", "a little hot; -6 to -3 dBTP gives mastering more room",
            gold },
        { -3.0f, "GOOD", "ok GOOD  -3.0 DBTP", "good headroom for mastering", cream },
        { -7.9f, "GOOD", "ok GOOD  -7.9 DBTP", "good headroom for mastering", cream },
        { -12.0f, "GOOD", "ok GOOD  -12.0 DBTP", "good headroom for mastering", cream },
        { -12.01f, "PLENTY", "ok PLENTY  -12.0 DBTP", "lots of headroom; mastering brings the level up",
            cream },
        { -119.4f, "PLENTY", "ok PLENTY  -119.4 DBTP", "lots of headroom; mastering brings the level up",
            cream },
        { -119.5f, "--", "--", "play audio to check mastering headroom", mute },
        { -120.0f, "--", "--", "play audio to check mastering headroom", mute },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dbtp);
        const auto advice = dynamics::headroomAdvice (c.dbtp);
        EXPECT_STREQ (advice.word, c.word);
        EXPECT_STREQ (advice.sentence, c.sentence);
        EXPECT_EQ (advice.colour, c.colour);
        EXPECT_EQ (dynamics::headroomHeadline (c.dbtp), c.headline);
    }
}

// One text to be drawn both by the stamp cache and by the framework. The cases are shared by the
// tests at scale 1 and at larger scales.
struct StampCase
{
    const char* text;
    juce::Rectangle<int> box;
    juce::Justification justification;
    // Chooses how text too long for its box is treated: shortened with an ellipsis, cut off, or
    // squeezed to fit.
    TextStampCache::Mode mode;
};

const StampCase stampCases[] = {
    { "PK -12.0", { 13, 7, 90, 15 }, juce::Justification::centred, TextStampCache::Mode::ellipsis },
    { "a long sentence that does not fit", { 5, 20, 60, 14 }, juce::Justification::centredLeft,
        TextStampCache::Mode::ellipsis },
    { "RESET", { 40, 30, 20, 10 }, juce::Justification::centred, TextStampCache::Mode::clipped },
    { "lots of headroom; mastering brings the level up", { 2, 44, 150, 18 }, juce::Justification::centredLeft,
        TextStampCache::Mode::fitted },
};

/** The case's text drawn by the framework itself, in a 170 x 70 area at `scale`. */
juce::Image drawnDirectly (const StampCase& c, const juce::Font& font, juce::Colour colour, float scale)
{
    // Rounded because 170 * 1.25 = 212.5 is no whole number of pixels. The stamped picture takes
    // its size from this one, so the two can be compared.
    return testimages::render (juce::roundToInt (170 * scale), juce::roundToInt (70 * scale),
        [&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (plotBackground);
            g.setFont (font);
            g.setColour (colour);
            // The single line and the 0.85 minimum width match what the tests pass to the cache;
            // another limit here would compare differently squeezed text.
            if (c.mode == TextStampCache::Mode::fitted)
                g.drawFittedText (c.text, c.box, c.justification, 1, 0.85f);
            else
                g.drawText (c.text, c.box, c.justification, c.mode == TextStampCache::Mode::ellipsis);
        });
}

// Covers two promises of the cache: a stamp looks like directly drawn text, and stamps that are no
// longer shown do not pile up.
TEST (TextStamps, DrawLikeTheFrameworkAndKeepOnlyWhatIsShown)
{
    const auto& cases = stampCases;
    const auto font = monoFont (10.5f, 0.06f, true);
    // Slightly transparent, so a stamp that blends its colour twice, or not at all, shows up
    // against the background.
    const juce::Colour colour (0xf2e9b94d);

    TextStampCache stamps;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto direct = drawnDirectly (c, font, colour, 1.0f);
        for (int paint = 0; paint < 2; ++paint) // made, then taken from the cache
        {
            // Announces a new paint, which is the cache's only measure of age. It has to come
            // before the draws of that paint.
            stamps.beginPaint();
            const auto stamped = testimages::render (170, 70,
                [&] (juce::Graphics& g)
                {
                    g.fillAll (plotBackground);
                    stamps.draw (g, c.text, font, colour, c.box, c.justification, c.mode, 0.85f);
                });
            // The assertion ends the test at the first wrong pixel; otherwise a shifted text could
            // report thousands of them.
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < 170; ++x)
                    ASSERT_TRUE (testimages::pixelNear (stamped, x, y, direct.getPixelAt (x, y), 2));
        }
    }

    // Stamps unused for more than two paints are dropped: the last case's, used in the last
    // paint, and the one before it, used in the paint before, are still held.
    EXPECT_EQ (stamps.size(), 2u);
    // Paint 9 is three after the third case's last use, so its stamp goes. The fourth case's stays
    // through paint 10 and goes in paint 11, even though nothing is drawn in between.
    stamps.beginPaint();
    EXPECT_EQ (stamps.size(), 1u);
    stamps.beginPaint();
    EXPECT_EQ (stamps.size(), 1u);
    stamps.beginPaint();
    EXPECT_EQ (stamps.size(), 0u);
}

// Under a scaled transform the text has to be drawn at the display's real resolution, so the cache
// passes it on and stores nothing.
TEST (TextStamps, ScaledContextsDrawLikeTheFrameworkAndNeedNoStamps)
{
    const auto font = monoFont (10.5f, 0.06f, true);
    const juce::Colour colour (0xf2e9b94d);
    TextStampCache stamps;
    for (const float scale : { 1.25f, 1.5f, 2.0f })
        for (const auto& c : stampCases)
        {
            SCOPED_TRACE (juce::String (c.text) + " at " + juce::String (scale));
            const auto direct = drawnDirectly (c, font, colour, scale);
            stamps.beginPaint();
            const auto drawn = testimages::render (direct.getWidth(), direct.getHeight(),
                [&] (juce::Graphics& g)
                {
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.fillAll (plotBackground);
                    stamps.draw (g, c.text, font, colour, c.box, c.justification, c.mode, 0.85f);
                });
            // A tolerance of 2 per channel allows for rounding in the blending but not for a
            // blurred or shifted glyph edge.
            const auto difference = testimages::difference (drawn, direct);
            EXPECT_LE (difference.largest, 2) << difference.over16 << " pixels off by more than 16";
            EXPECT_EQ (stamps.size(), 0u) << "nothing to keep";
        }
}

TEST (PaintCaches, CachedPanelIsTheHouseKitsPanel)
{
    SketchOutlineCache cache;
    // The first two are what areas of 500 x 242 and 519 x 260 leave inside a 4 px margin. The last
    // has no height, which the cached version must treat just as the kit does. One cache serves
    // all three, so an outline kept for the wrong rectangle would be noticed.
    for (const auto& rect : { juce::Rectangle<float> (4, 4, 492, 234),
             juce::Rectangle<float> (4, 4, 511, 252), juce::Rectangle<float> (4, 4, 3, 0) })
    {
        SCOPED_TRACE (rect.toString());
        const auto kit
            = testimages::render (520, 262, [&] (juce::Graphics& g) { drawSketchPanel (g, rect, 325); });
        // The first round may fill the cache and the second can draw from it. Both must equal the
        // kit's picture exactly, with no tolerance.
        for (int paint = 0; paint < 2; ++paint)
            EXPECT_TRUE (testimages::identical (kit,
                testimages::render (
                    520, 262, [&] (juce::Graphics& g) { drawCachedSketchPanel (cache, g, rect, 325); })));
    }
}

// Gives each test a new meter whose reset requests are counted instead of acted on.
class DynamicsPaint : public ::testing::Test
{
protected:
    DynamicsMeter meter;
    int resets = 0;

    void SetUp() override
    {
        meter.onReset = [this] { ++resets; };
    }

    void click (int x, int y)
    {
        // Calls the handler directly, without a window or the message loop, so the click's effect
        // is complete on return.
        meter.mouseDown (pressAt (meter, static_cast<float> (x), static_cast<float> (y)));
    }
};

// Paints both forms in both modes and looks for the expected colours at positions taken from the
// layout, so the test follows a layout change as long as painting does too.
TEST_F (DynamicsPaint, FormsNormalAndHud)
{
    struct Case
    {
        const char* name;
        bool hud;
        int w, h;
        juce::Colour background;
    };
    const Case cases[] = {
        { "dynamics_window_roomy", false, meterviews::windowPanelWidth, meterviews::windowPanelHeight,
            plotBackground },
        { "dynamics_window_hud_roomy", true, meterviews::hudDynamicsWidth, meterviews::hudPanelHeight,
            windowBackground },
        { "dynamics_compact", false, 500, 150, plotBackground },
        { "dynamics_hud_compact", true, 519, 150, windowBackground },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new meter for each case, so that no level glides over from the one before. Forty feeds
        // bring the RMS to within 0.0001 dB of its target, as 0.7 to the 40th power is below
        // 0.000001.
        DynamicsMeter m;
        m.setHudMode (c.hud);
        // Left: RMS -12 dB (gold body), peaks at -8 dB; right: RMS -3 dB (orange body).
        for (int i = 0; i < 40; ++i)
            m.setMeters (dbToGain (-8.0f), dbToGain (-1.0f), dbToGain (-12.0f), dbToGain (-3.0f));
        m.setLoudness (-10.0f, -14.2f, -16.0f, 7.5f, 0.3f);
        const auto image = paintView (m, c.w, c.h);
        save (c.hud ? meterviews::onWindow (image) : image, c.name);

        const auto layout = dynamics::layoutFor (c.w, c.h, c.hud);
        EXPECT_EQ (m.getResetBounds(), layout.resetHit);
        // Near the left edge the normal form paints its panel, while the HUD form leaves the pixel
        // transparent for the window behind it.
        EXPECT_EQ (image.getPixelAt (6, c.h / 2).getAlpha() > 0, !c.hud);

        // Bars: background with the PEAK zone's tint at the top, the body's colour low down, the
        // peak tick at -8 dB.
        const int b = layout.barTop + layout.barHeight;
        const int lx = layout.leftBar.getCentreX(), rx = layout.rightBar.getCentreX();
        EXPECT_TRUE (testimages::pixelNear (
            image, lx, layout.barTop + 2, c.background.overlaidWith (juce::Colour (0x12f5793a)), 3));
        EXPECT_TRUE (testimages::pixelNear (image, lx, b - 3, gold));
        EXPECT_TRUE (testimages::pixelNear (image, rx, b - 3, orange));
        // In the compact form the bar runs from 86 to 122, and -8 dB is 40 / 48 of its 36 px, so
        // the tick is at row 122 - 30 = 92. The body at -12 dB starts at row 95, so gold at 92 can
        // only be the tick.
        const auto q = dynamics::dbToBarFraction (-8.0f) * static_cast<float> (layout.barHeight);
        const auto tickRow = static_cast<int> (std::floor (static_cast<float> (b) - q));
        EXPECT_TRUE (testimages::pixelNear (image, lx, tickRow, gold, 3));
        // Two rows higher there must be no gold, which proves a thin tick and not a body reaching
        // up to the peak.
        EXPECT_FALSE (testimages::pixelNear (image, lx, tickRow - 2, gold, 40));

        // The short-term loudness stands in gold, the true peak (0.3 dBTP) in orange.
        const auto block = layout.loudness.box;
        // Text is anti-aliased and its glyph shapes may vary, so the test asks for a handful of
        // pixels near the colour and not for exact positions.
        EXPECT_GT (countColour (image, block, gold, 40), 10);
        EXPECT_GT (countColour (image, block, orange, 40), 10);
        if (layout.showAdvice)
        {
            EXPECT_GT (countColour (image, layout.advice, orange, 40), 10); // !! TIGHTEN
        }
    }
}

TEST_F (DynamicsPaint, ScaledPaintsDrawTheirTextsLikeTheFramework)
{
    // Stamps are images of one pixel per unit: pasted on a scaled display they would blur.
    struct Case
    {
        const char* name;
        bool hud;
        int w, h;
    };
    const Case cases[] = {
        { "roomy", false, meterviews::windowPanelWidth, meterviews::windowPanelHeight },
        { "hud roomy", true, meterviews::hudDynamicsWidth, meterviews::hudPanelHeight },
        { "compact", false, 500, 150 },
    };
    for (const auto& c : cases)
        for (const float scale : { 1.25f, 1.5f, 2.0f })
        {
            SCOPED_TRACE (juce::String (c.name) + " " + juce::String (scale));
            DynamicsMeter m;
            m.setHudMode (c.hud);
            for (int i = 0; i < 40; ++i)
                m.setMeters (dbToGain (-8.0f), dbToGain (-1.0f), dbToGain (-12.0f), dbToGain (-3.0f));
            m.setLoudness (-10.0f, -14.2f, -16.0f, 7.5f, 0.3f);
            // Both pictures come from the same meter with no feed in between, so only the way of
            // drawing can make them differ.
            const auto image = meterviews::paintViewScaled (m, c.w, c.h, scale, true);
            const auto expected = meterviews::paintViewScaled (m, c.w, c.h, scale, false);
            const auto difference = testimages::difference (image, expected);
            EXPECT_LE (difference.largest, 2) << difference.over16 << " pixels off by more than 16";
            if (scale == 2.0f && !c.hud)
                save (image, juce::String ("dynamics_x2_") + c.name);
        }
}

// Looks for the guide lines in the picture itself on both sides of the 90 px limit. The meter has
// been fed nothing, so neither a body nor a tick covers them.
TEST_F (DynamicsPaint, ScaleMarksAt89And90Pixels)
{
    for (const int h : { 265, 266 })
    {
        SCOPED_TRACE (h);
        const auto image = paintView (meter, 500, h);
        save (image, "dynamics_scale_" + juce::String (h));
        const auto layout = dynamics::layoutFor (500, h, false);
        // A quarter of the way into the left bar.
        const int x = layout.leftBar.getX() + layout.leftBar.getWidth() / 4;
        for (const int mark : { -6, -12, -24, -36 })
        {
            SCOPED_TRACE (mark);
            const int y = dynamics::scaleMarkY (mark, layout.barTop, layout.barHeight);
            // Red above 0x2c separates a guide line from the darker bar behind it.
            const bool guide = image.getPixelAt (x, y).getRed() > 0x2c;
            EXPECT_EQ (guide, layout.barHeight >= 90);
        }
        // The -18 dB line is drawn at both heights, unlike the four above, so a paint without any
        // guides cannot pass at 89 px.
        EXPECT_GT (
            image.getPixelAt (x, dynamics::scaleMarkY (-18, layout.barTop, layout.barHeight)).getRed(), 0x2c);
    }
}

// The assist names the zones in words for those who cannot tell the colours apart. One bar's
// labels are enough, so the left one stays free of them.
TEST_F (DynamicsPaint, ZoneWordsOnlyOnTheRightBarWithAssist)
{
    struct Case
    {
        int h, barHeight;
        bool assist;
    };
    for (const auto& c : { Case { 144, 30, true }, Case { 162, 48, true }, Case { 162, 48, false } })
    {
        SCOPED_TRACE (juce::String (c.h) + (c.assist ? " assist" : ""));
        DynamicsMeter m;
        m.setCbAssist (c.assist);
        const auto image = paintView (m, 500, c.h);
        save (image, "dynamics_zone_words_" + juce::String (c.barHeight) + (c.assist ? "" : "_off"));

        const auto layout = dynamics::layoutFor (500, c.h, false);
        ASSERT_EQ (layout.barHeight, c.barHeight);
        // Narrows a bar's column to the level area, because the texts above and below it would
        // also count as bright pixels.
        const auto levels = [&layout] (juce::Rectangle<int> bar)
        { return bar.withY (layout.barTop).withHeight (layout.barHeight); };
        // The chips' words are the only bright pixels inside the bars; SAFE's sits in the lower part.
        EXPECT_EQ (brightPixels (image, levels (layout.leftBar)), 0);
        EXPECT_EQ (brightPixels (image, levels (layout.rightBar)) > 0, c.assist);
        EXPECT_EQ (countColour (image, levels (layout.rightBar), orange, 60) > 0, c.assist);
        // The third chip starts 27 px below the bar's top, so trimming 27 rows removes the first
        // two. What is bright below that is the third word, which a 30 px bar has no room for.
        EXPECT_EQ (brightPixels (image, levels (layout.rightBar).withTrimmedTop (27)) > 0,
            c.assist && c.barHeight >= 48);
    }
}

TEST_F (DynamicsPaint, AdviceRowWithoutValue)
{
    // -120 is shown as no value. The advice must then appear in the muted colour, with no orange
    // that could be taken for a warning.
    meter.setLoudness (-120.0f, -120.0f, -120.0f, 0.0f, -120.0f);
    const auto image = paintView (meter, 500, 242);
    save (image, "dynamics_no_loudness");
    const auto layout = dynamics::layoutFor (500, 242, false);
    EXPECT_EQ (countColour (image, layout.advice, orange, 30), 0);
    EXPECT_EQ (countColour (image, layout.loudness.box, orange, 30), 0);
    EXPECT_GT (countColour (image, layout.advice, mute, 60), 10);
}

// Boxes include their left and top edges but not the right and bottom ones: with x = 424 and a
// width of 60, a click at 483 resets and one at 484 does not.
TEST_F (DynamicsPaint, ResetOnEachPlacementAndItsEdges)
{
    struct Case
    {
        const char* name;
        int w, h;
        bool hud;
        int x, y;
        bool resets;
    };
    const Case cases[] = {
        // RESET box in the compact header: (424, 11, 60, 16).
        { "header left top", 500, 150, false, 424, 11, true },
        { "header inside", 500, 150, false, 483, 26, true },
        { "header right edge", 500, 150, false, 484, 15, false },
        { "header bottom edge", 500, 150, false, 450, 27, false },
        { "header left of it", 500, 150, false, 423, 15, false },
        { "header above it", 500, 150, false, 450, 10, false },
        // HUD roomy: its own RESET row, box (12, 79, 68, 20).
        { "HUD row left top", 519, 260, true, 12, 79, true },
        { "HUD row inside", 519, 260, true, 79, 98, true },
        { "HUD row right edge", 519, 260, true, 80, 85, false },
        { "HUD row bottom edge", 519, 260, true, 40, 99, false },
        // Non-HUD roomy: the whole third bottom cell (328, 59, 156, 29), drawn box inset.
        { "cell left top", 500, 242, false, 328, 59, true },
        { "cell outside the drawn box", 500, 242, false, 330, 61, true },
        { "cell far corner", 500, 242, false, 483, 87, true },
        { "cell right edge", 500, 242, false, 484, 70, false },
        { "cell bottom edge", 500, 242, false, 400, 88, false },
        { "true peak cell", 500, 242, false, 327, 70, false },
        { "integrated cell above", 500, 242, false, 400, 58, false },
        { "HUD compact header", 519, 150, true, 447, 7, true },
        { "bars", 500, 242, false, 100, 150, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        meter.setHudMode (c.hud);
        // The RESET box moves with the size and the mode, and the click is tested against the box
        // of the latest paint, so each case paints first.
        paintView (meter, c.w, c.h);
        resets = 0;
        click (c.x, c.y);
        EXPECT_EQ (resets, c.resets ? 1 : 0);
    }
}

// The clickable box is the one last drawn, not one worked out from the current bounds, so a click
// can hit only what the user has seen.
TEST_F (DynamicsPaint, ClicksFollowTheLastPaint)
{
    // Sets the size without painting: the same click that counts after the paint below must do
    // nothing here.
    meter.setBounds (0, 0, 500, 242);
    click (330, 61); // before the first paint there is no RESET box
    EXPECT_EQ (resets, 0);

    paintView (meter, 500, 242);
    click (330, 61);
    EXPECT_EQ (resets, 1);
    // The meter changes nothing itself; it shows the cleared values from the next feed.
    meter.setLoudness (-12.0f, -12.0f, -12.0f, 4.0f, -1.0f);
    // The click only calls the handler. If the meter cleared its own values, the integrated
    // loudness below would no longer be -12.
    click (330, 61);
    EXPECT_EQ (meter.getIntegratedLufs(), -12.0f);

    paintView (meter, 500, 150); // now compact: the box moved to the header
    resets = 0;
    // Inside the old roomy cell but outside the compact box, so of these two clicks only the
    // second may count.
    click (330, 61);
    click (430, 15);
    EXPECT_EQ (resets, 1);

    meter.onReset = nullptr;
    click (430, 15); // no handler: nothing happens
}

// Painting must not advance anything: a fall, a counter or a cache that changed the picture would
// make the second paint differ.
TEST_F (DynamicsPaint, TwoPaintsOfOneStateAreIdentical)
{
    for (const bool hud : { false, true })
    {
        meter.setHudMode (hud);
        meter.setCbAssist (true);
        // Thirteen feeds pass one refresh and go three into the next period, so the held readouts
        // and the moving bars stand at different points.
        feed (meter, 13, -2.0f, -9.0f);
        meter.setLoudness (-9.0f, -11.0f, -13.5f, 6.0f, -0.5f);
        const auto first = paintView (meter, 519, 260);
        EXPECT_TRUE (testimages::identical (first, paintView (meter, 519, 260)));
    }
}

// Feeds every pair of hostile values without resetting the meter in between, so a NaN or an
// infinity that lodged in its state would also spoil the pairs that follow.
TEST_F (DynamicsPaint, GarbageThroughEverySetter)
{
    const float values[] = { notANumber, infinity, -infinity, 1e30f, -1e30f, -5.0f };
    int picture = 0;
    for (const auto a : values)
        for (const auto b : values)
        {
            SCOPED_TRACE (juce::String (a) + " " + juce::String (b));
            // Eleven feeds are one more than a refresh period, so the garbage reaches the held
            // readouts whatever the counter stood at.
            for (int i = 0; i < 11; ++i)
                meter.setMeters (a, b, b, a);
            meter.setLoudness (a, b, a, b, a);

            for (const int c : { 0, 1 })
                for (const auto v : { meter.getPeakDb (c), meter.getRmsDb (c), meter.getHeldPeakDb (c),
                         meter.getHeldRmsDb (c) })
                {
                    EXPECT_TRUE (std::isfinite (v));
                    EXPECT_GE (v, dynamics::floorDb);
                    EXPECT_LE (v, dynamics::ceilingDb);
                    EXPECT_FALSE (containsNonFinite (dynamics::formatBarDb (v)));
                }
            for (const auto v : { meter.getMomentaryLufs(), meter.getShortTermLufs(),
                     meter.getIntegratedLufs(), meter.getTruePeakDbtp() })
            {
                EXPECT_TRUE (std::isfinite (v));
                EXPECT_FALSE (containsNonFinite (dynamics::formatLufs (v)));
                EXPECT_FALSE (containsNonFinite (dynamics::headroomHeadline (v)));
            }
            EXPECT_TRUE (std::isfinite (meter.getLraLu()));
            // A range is a width, so a negative input has to end at zero or above.
            EXPECT_GE (meter.getLraLu(), 0.0f);
            EXPECT_FALSE (containsNonFinite (dynamics::loudnessRangeText (meter.getLraLu())));

            for (const bool hud : { false, true })
            {
                meter.setHudMode (hud);
                meter.setCbAssist (!hud);
                const auto image = paintView (meter, 500, hud ? 150 : 242);
                // Saves only the fourth picture, NaN paired with infinity in the HUD form, as a
                // sample to look at.
                if (picture++ == 3)
                    save (image, "dynamics_garbage");
            }
        }

    // Sizes with no room at all still paint.
    for (const auto& size :
        { juce::Point<int> (0, 0), juce::Point<int> (10, 10), juce::Point<int> (2000, 30) })
        paintView (meter, size.x, size.y);
}

namespace
{
/** One tick's values as the window feeds them. */
struct MeterFeed
{
    // Gains, not dB: the meter converts them itself, unlike the loudness values below.
    float peak, rms; // linear, both channels
    // Already in loudness units or dBTP, in the order in which setLoudness takes them.
    float momentary, shortTerm, integrated, range, truePeak;
};

void apply (DynamicsMeter& meter, const MeterFeed& f)
{
    // The right channel is about 0.9 dB quieter, so the two bars never show the same picture while
    // there is sound.
    meter.setMeters (f.peak, f.peak * 0.9f, f.rms, f.rms * 0.9f);
    meter.setLoudness (f.momentary, f.shortTerm, f.integrated, f.range, f.truePeak);
}

// Zero gain and -120 are the values that read as "-INF", with no range to show.
const MeterFeed silentFeed { 0.0f, 0.0f, -120.0f, -120.0f, -120.0f, 0.0f, -120.0f };
// Constant levels, about -6 dB peak and -9 dB RMS, for testing that the meter comes to rest while
// sound continues.
const MeterFeed toneFeed { 0.5f, 0.35f, -14.0f, -14.5f, -15.0f, 3.0f, -6.0f };

// A repeatable stand for changing sound: it depends on the index alone, so every run feeds the
// same sequence.
MeterFeed musicFeed (int i)
{
    const auto wobble = (float) std::sin (0.7 * i);
    // The integrated loudness climbs 0.1 per feed, enough to change its one-decimal readout every
    // time. That is why each music feed must ask for a repaint, even where the wobble hardly
    // moves.
    return { 0.4f + 0.3f * wobble, 0.2f + 0.1f * wobble, -12.0f + 3.0f * wobble, -13.0f + wobble,
        -14.0f + 0.1f * (float) i, 4.0f + 0.1f * (float) i, -3.0f + 2.0f * wobble };
}
} // namespace

// In the window the meter is fed on every tick; it must repaint exactly when its picture changes,
// and the picture must stay what a freshly fed meter paints.
class DynamicsMeterRepaints : public ::testing::TestWithParam<bool>
{
};

// A missed repaint would leave an old picture on screen and a needless one costs drawing time, so
// both directions are checked for each feed.
TEST_P (DynamicsMeterRepaints, OnlyAChangedPictureRepaintsAndItMatchesAFreshPaint)
{
    const bool hud = GetParam();
    const int w = hud ? meterviews::hudDynamicsWidth : meterviews::windowPanelWidth;
    const int h = hud ? meterviews::hudPanelHeight : meterviews::windowPanelHeight;
    DynamicsMeter meter;
    meter.setHudMode (hud);
    meter.setSize (w, h);
    repaintprobe::FeedChecker checker (meter, [&] { return paintView (meter, w, h); });

    std::vector<MeterFeed> fed;
    // Wraps a feed so that it is recorded in the same call that applies it. The values are copied,
    // but the meter and the record are references, so both must outlive the returned function.
    const auto feedOf = [&meter, &fed] (MeterFeed f)
    {
        return [&meter, &fed, f]
        {
            fed.push_back (f);
            apply (meter, f);
        };
    };

    {
        SCOPED_TRACE ("silence");
        EXPECT_GE (checker.feedUntilAtRest (feedOf (silentFeed), 30), 1);
    }
    {
        SCOPED_TRACE ("a steady tone");
        const auto first = checker.feed (feedOf (toneFeed));
        EXPECT_TRUE (first.requested && first.changed);
        // The RMS body glides up and the readouts catch up within a refresh or two.
        EXPECT_GT (checker.feedUntilAtRest (feedOf (toneFeed), 200), 5);
    }
    {
        SCOPED_TRACE ("one value");
        // Starts from the tone at which the meter has just come to rest, so the one altered value
        // is the only possible reason for a repaint.
        auto same = toneFeed;
        same.momentary = -14.04f; // still reads -14.0
        const auto hidden = checker.feed (feedOf (same));
        EXPECT_FALSE (hidden.requested);
        EXPECT_FALSE (hidden.changed);
        // The readout goes from -14.0 to -13.9, the smallest step its one decimal can show.
        auto changed = toneFeed;
        changed.momentary = -13.9f;
        const auto visible = checker.feed (feedOf (changed));
        EXPECT_TRUE (visible.requested && visible.changed);
    }
    {
        SCOPED_TRACE ("music");
        for (int i = 0; i < 12; ++i)
        {
            const auto outcome = checker.feed (feedOf (musicFeed (i)));
            EXPECT_TRUE (outcome.requested && outcome.changed) << "feed " << i;
        }
    }
    {
        SCOPED_TRACE ("silence after music");
        // The peak tick falls to the floor, the RMS body below the bar's bottom, the readouts
        // to -INF: then nothing moves.
        EXPECT_GT (checker.feedUntilAtRest (feedOf (silentFeed), 300), 5);
    }

    // The whole history has to be replayed, not just the last feed: the bars, the held readouts
    // and the refresh counter all depend on earlier feeds. Equal pictures then show that no
    // partial repaint left anything behind.
    DynamicsMeter fresh;
    fresh.setHudMode (hud);
    for (const auto& f : fed)
        apply (fresh, f);
    EXPECT_TRUE (testimages::identical (paintView (fresh, w, h), checker.picture()));
}

// Runs the test once for each form, named after it: false is the window, true the HUD.
INSTANTIATE_TEST_SUITE_P (WindowAndHud, DynamicsMeterRepaints, ::testing::Bool(),
    [] (const ::testing::TestParamInfo<bool>& param) { return param.param ? "Hud" : "Window"; });
