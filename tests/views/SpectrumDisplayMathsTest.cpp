// The shared spectrum display maths against closed-form values: band levels integrated by hand,
// note names from the equal-tempered scale, the axis maps and the dB mapping, and the grid and
// labels painted into images.
#include "views/SpectrumDisplayMaths.h"

#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double rate48k = 48000.0;
constexpr int fullBins = 2048;
constexpr double binHz48k = 48000.0 / 4096.0; // 11.71875

// Magnitudes whose squares rise linearly with the bin (m[k]^2 = k): the trapezoid rule is then
// exact, so a band's energy is the integral of x over its edges in bins.
std::vector<float> rampOfSquares (int numBins)
{
    std::vector<float> mags (static_cast<size_t> (numBins));
    for (int k = 0; k < numBins; ++k)
        mags[static_cast<size_t> (k)] = std::sqrt (static_cast<float> (k));
    return mags;
}

double rampLevel (double lo, double top)
{
    return std::sqrt ((top * top - lo * lo) / 2.0);
}

double lowEdge (double hz, double octaves)
{
    return hz / std::exp2 (octaves / 2.0) / binHz48k;
}

double highEdge (double hz, double octaves)
{
    return hz * std::exp2 (octaves / 2.0) / binHz48k;
}

void pathPoints (const juce::Path& path, int& lineTos, bool& allFinite, juce::Rectangle<float>& bounds)
{
    lineTos = 0;
    allFinite = true;
    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::lineTo)
            ++lineTos;
        if (it.elementType == juce::Path::Iterator::lineTo
            || it.elementType == juce::Path::Iterator::startNewSubPath)
            allFinite = allFinite && std::isfinite (it.x1) && std::isfinite (it.y1);
    }
    bounds = path.getBounds();
}
} // namespace

TEST (SpectrumBandLevel, FlatSpectrumWorkedExample)
{
    const std::vector<float> flat (fullBins, 1.0f);
    const float level = bandLevel (flat.data(), fullBins, rate48k, 1000.0f, 1.0f / 12.0f);
    EXPECT_NEAR (level, 2.2203f, 1e-4f);
    // Not an RMS: the energy is the band's width in bins.
    EXPECT_NEAR (level * level, 4.9297f, 1e-4f);
    // A wider band of the same flat spectrum reads higher.
    EXPECT_GT (bandLevel (flat.data(), fullBins, rate48k, 1000.0f, 1.0f / 3.0f), level);
}

TEST (SpectrumBandLevel, IntegratesOverTheBandsEdges)
{
    const auto ramp = rampOfSquares (fullBins);
    const double twelfth = 1.0 / 12.0;

    struct Case
    {
        const char* name;
        float hz;
        double octaves;
        double expected;
    };
    const Case cases[] = {
        // 82.9 to 87.8: first partial interval, whole intervals, last partial interval.
        { "several intervals", 1000.0f, twelfth,
            rampLevel (lowEdge (1000, twelfth), highEdge (1000, twelfth)) },
        // 85.03 to 85.62: inside one bin interval.
        { "one interval", 1000.0f, 0.01, rampLevel (lowEdge (1000, 0.01), highEdge (1000, 0.01)) },
        // 1981 to 2099: cut at the last bin.
        { "cut at the last bin", 23900.0f, twelfth, rampLevel (lowEdge (23900, twelfth), 2047.0) },
        // Wholly above the last bin.
        { "above the last bin", 30000.0f, twelfth, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (bandLevel (ramp.data(), fullBins, rate48k, c.hz, static_cast<float> (c.octaves)),
            c.expected, 2e-5 * std::max (1.0, c.expected));
    }
}

TEST (SpectrumBandLevel, BandBelowBinOneMovesUpAndNeverSeesDc)
{
    // 20 Hz at 96 kHz: edges 0.829 to 0.878 in bins of 23.4375 Hz, moved to 1.0 to 1.049 with the
    // same width. A huge DC bin must not count.
    const double binHz96k = 96000.0 / 4096.0;
    const double r = std::exp2 (1.0 / 24.0);
    const double lo = 20.0 / r / binHz96k;
    const double hi = 20.0 * r / binHz96k;
    ASSERT_NEAR (lo, 0.829, 1e-3);
    ASSERT_NEAR (hi, 0.878, 1e-3);

    std::vector<float> flat (fullBins, 1.0f);
    flat[0] = 1000.0f;
    EXPECT_NEAR (bandLevel (flat.data(), fullBins, 96000.0, 20.0f, 1.0f / 12.0f), std::sqrt (hi - lo), 1e-5);

    auto ramp = rampOfSquares (fullBins);
    ramp[0] = 1000.0f;
    EXPECT_NEAR (bandLevel (ramp.data(), fullBins, 96000.0, 20.0f, 1.0f / 12.0f),
        rampLevel (1.0, 1.0 + hi - lo), 1e-5);

    // 20 Hz at 48 kHz already starts above bin 1 (1.658 to 1.757) and keeps its edges.
    EXPECT_NEAR (bandLevel (ramp.data(), fullBins, rate48k, 20.0f, 1.0f / 12.0f),
        rampLevel (lowEdge (20, 1.0 / 12.0), highEdge (20, 1.0 / 12.0)), 1e-5);
}

TEST (SpectrumBandLevel, DegenerateInputsGiveZero)
{
    const std::vector<float> flat (fullBins, 1.0f);
    EXPECT_EQ (bandLevel (nullptr, fullBins, rate48k, 1000.0f, 1.0f / 12.0f), 0.0f);
    EXPECT_EQ (bandLevel (flat.data(), 0, rate48k, 1000.0f, 1.0f / 12.0f), 0.0f);
    EXPECT_EQ (bandLevel (flat.data(), 1, rate48k, 1000.0f, 1.0f / 12.0f), 0.0f);
    EXPECT_EQ (bandLevel (flat.data(), fullBins, 0.0, 1000.0f, 1.0f / 12.0f), 0.0f);
    EXPECT_EQ (bandLevel (flat.data(), fullBins, -48000.0, 1000.0f, 1.0f / 12.0f), 0.0f);
    EXPECT_EQ (
        bandLevel (flat.data(), fullBins, std::numeric_limits<double>::quiet_NaN(), 1000.0f, 1.0f / 12.0f),
        0.0f);
    EXPECT_EQ (
        bandLevel (flat.data(), fullBins, std::numeric_limits<double>::infinity(), 1000.0f, 1.0f / 12.0f),
        0.0f);
}

TEST (SpectrumBandLevel, UntrustedMagnitudesGiveFiniteLevels)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (const float bad : { nan, inf, -inf, 1e30f, FLT_MAX, -1e30f, -1.0f })
    {
        SCOPED_TRACE (bad);
        std::vector<float> mags (fullBins, bad);
        // Alone, and mixed with ordinary bins (where inf - inf appears inside an interval).
        std::vector<float> mixed (fullBins, 0.5f);
        for (size_t k = 0; k < mixed.size(); k += 3)
            mixed[k] = bad;

        for (const auto* spectrum : { &mags, &mixed })
            for (float hz = 20.0f; hz < 24000.0f; hz *= 1.07f)
            {
                const float level = bandLevel (spectrum->data(), fullBins, rate48k, hz, 1.0f / 12.0f);
                ASSERT_TRUE (std::isfinite (level)) << hz;
                ASSERT_GE (level, 0.0f) << hz;
                ASSERT_TRUE (std::isfinite (displayLevelDb (level, hz, 4.5f, 0.0f))) << hz;
            }
    }
}

TEST (SpectrumDisplayLevel, TiltAndCalibration)
{
    // Silence: 20 log10 (1e-7) = -140, + 26; the tilt is 0 at 1 kHz.
    EXPECT_NEAR (displayLevelDb (0.0f, 1000.0f, 4.5f, 0.0f), -114.0f, 1e-4f);
    EXPECT_NEAR (displayLevelDb (0.0f, 1000.0f, 6.0f, -7.5f), -121.5f, 1e-4f);
    EXPECT_NEAR (displayLevelDb (1e-9f, 1000.0f, 0.0f, 3.0f), -111.0f, 1e-4f);
    EXPECT_NEAR (
        displayLevelDb (std::numeric_limits<float>::quiet_NaN(), 1000.0f, 0.0f, 0.0f), -114.0f, 1e-4f);
    // Full scale, one octave up and two down at 4.5 dB per octave.
    EXPECT_NEAR (displayLevelDb (1.0f, 2000.0f, 4.5f, 0.0f), 30.5f, 1e-4f);
    EXPECT_NEAR (displayLevelDb (1.0f, 250.0f, 4.5f, 0.0f), 17.0f, 1e-4f);
}

TEST (SpectrumDisplayLevel, LevelToYClampsToThePlot)
{
    struct Case
    {
        float db, expectedY;
    };
    // Plot from y 10, 120 px high, floor -60: +6 at 10, -60 at 130.
    for (const auto& [db, expectedY] :
        { Case { -200.0f, 130.0f }, Case { -60.0f, 130.0f }, Case { -27.0f, 70.0f }, Case { 6.0f, 10.0f },
            Case { 20.0f, 10.0f }, Case { std::numeric_limits<float>::quiet_NaN(), 130.0f },
            Case { std::numeric_limits<float>::infinity(), 10.0f },
            Case { -std::numeric_limits<float>::infinity(), 130.0f } })
        EXPECT_FLOAT_EQ (levelToY (db, -60.0f, 10.0f, 120.0f), expectedY) << db;
}

TEST (SpectrumAxis, FrequencyAndFractionAreInverse)
{
    EXPECT_NEAR (frequencyToFraction (20.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (frequencyToFraction (20000.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (frequencyToFraction (250.0f), std::log10 (12.5f) / 3.0f, 1e-6f);
    EXPECT_NEAR (fractionToFrequency (0.5f), 20.0f * std::sqrt (1000.0f), 1e-2f);
    for (const float t : { 0.0f, 0.1f, 0.3656f, 0.6667f, 1.0f })
        EXPECT_NEAR (frequencyToFraction (fractionToFrequency (t)), t, 1e-5f);
}

TEST (SpectrumText, NoteNames)
{
    struct Case
    {
        float hz;
        const char* expected;
    };
    for (const auto& [hz, expected] :
        { Case { 440.0f, "A4" }, Case { 1000.0f, "B5" }, Case { 20.0f, "D#0" }, Case { 16.0f, "C0" },
            Case { 261.63f, "C4" }, Case { 15000.0f, "A#9" }, Case { 15.9f, "" }, Case { 16300.0f, "" },
            Case { 0.0f, "" }, Case { -440.0f, "" }, Case { std::numeric_limits<float>::quiet_NaN(), "" },
            Case { std::numeric_limits<float>::infinity(), "" } })
        EXPECT_EQ (noteName (hz), juce::String (expected)) << hz;
}

TEST (SpectrumText, ReadoutAndGridLabels)
{
    EXPECT_EQ (frequencyReadoutText (999.6f), "1000 HZ  B5");
    EXPECT_EQ (frequencyReadoutText (440.0f), "440 HZ  A4");
    EXPECT_EQ (frequencyReadoutText (2500.0f), "2.50 KHZ  D#7");
    EXPECT_EQ (frequencyReadoutText (18000.0f), "18.00 KHZ");
    EXPECT_EQ (frequencyReadoutText (20.0f), "20 HZ  D#0");

    EXPECT_EQ (formatGridLabel (6), "+6");
    EXPECT_EQ (formatGridLabel (1), "+1");
    EXPECT_EQ (formatGridLabel (0), "0");
    EXPECT_EQ (formatGridLabel (-6), "-6");
    EXPECT_EQ (formatGridLabel (-12), "-12");
}

TEST (SpectrumGrid, StepDependsOnRangeAndHeight)
{
    EXPECT_EQ (gridStepDb (-24.0f, 170.0f), 6);
    EXPECT_EQ (gridStepDb (-24.0f, 169.0f), 12);
    EXPECT_EQ (gridStepDb (-66.0f, 400.0f), 6); // a 72 dB range still takes 6 dB steps
    EXPECT_EQ (gridStepDb (-66.5f, 400.0f), 12);
    EXPECT_EQ (gridStepDb (-96.0f, 400.0f), 12);
}

TEST (SpectrumGrid, DrawsALineForEveryStepAboveTheFloor)
{
    struct Case
    {
        const char* name;
        float height;
        std::vector<int> expectedDb;
    };
    const Case cases[] = {
        { "step 6", 300.0f, { 0, -6, -12, -18, -24, -30, -36, -42, -48, -54 } },
        { "step 12", 160.0f, { 0, -12, -24, -36, -48 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const float left = 10.0f, top = 5.0f, right = 410.0f, bottom = top + c.height;
        const auto image = testimages::render (420, static_cast<int> (bottom) + 20,
            [&] (juce::Graphics& g) { paintSpectrumGrid (g, left, top, right, bottom, -60.0f, false); });
        testimages::save (image, juce::String ("grid-") + (c.height > 170 ? "step6" : "step12"));

        // Rows where the horizontal line runs: ink at a column between vertical lines.
        std::vector<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (12, y).getAlpha() > 0)
                rows.push_back (y);

        std::vector<int> expectedRows;
        for (const int db : c.expectedDb)
            expectedRows.push_back (
                static_cast<int> (levelToY (static_cast<float> (db), -60.0f, top, c.height)));
        EXPECT_EQ (rows, expectedRows);
        // Low alphas keep only a few bits of colour in a premultiplied image.
        EXPECT_TRUE (testimages::pixelNear (image, 12, expectedRows.front(), juce::Colour (0x338a7a86), 6));

        // Vertical lines at 50 Hz ... 10 kHz, none at the axis ends.
        const int y = static_cast<int> (top) + 3;
        int columns = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            columns += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ (columns, 8);
        const int x250 = static_cast<int> (left + frequencyToFraction (250.0f) * (right - left));
        EXPECT_TRUE (testimages::pixelNear (image, x250, y, juce::Colour (0x268a7a86), 6));
        EXPECT_EQ (image.getPixelAt (static_cast<int> (left), y).getAlpha(), 0);
    }
}

TEST (SpectrumGrid, LabelsSitBesideTheirLines)
{
    const auto withLabels = testimages::render (300, 340,
        [] (juce::Graphics& g) { paintSpectrumGrid (g, 10.0f, 10.0f, 290.0f, 310.0f, -60.0f, true); });
    const auto without = testimages::render (300, 340,
        [] (juce::Graphics& g) { paintSpectrumGrid (g, 10.0f, 10.0f, 290.0f, 310.0f, -60.0f, false); });
    testimages::save (withLabels, "grid-labels");

    // "-54" is drawn in the 12 px box centred on its line, starting 3 px in from the left.
    const int y54 = static_cast<int> (levelToY (-54.0f, -60.0f, 10.0f, 300.0f));
    const juce::Rectangle<int> box (13, y54 - 6, 30, 12);
    EXPECT_GT (testimages::inkIn (withLabels, box), testimages::inkIn (without, box) + 5.0);
    // No label for the +6 dB edge, where no line is drawn either.
    EXPECT_EQ (testimages::maxAlpha (withLabels, { 13, 0, 30, 8 }), 0);
}

TEST (SpectrumGrid, FrequencyLabelsEdgeAlignedStayInsideThePlot)
{
    const float left = 40.0f, right = 560.0f, bottom = 10.0f;
    const auto centred = testimages::render (
        600, 30, [&] (juce::Graphics& g) { paintFrequencyLabels (g, left, right, bottom, false); });
    const auto edge = testimages::render (
        600, 30, [&] (juce::Graphics& g) { paintFrequencyLabels (g, left, right, bottom, true); });
    testimages::save (centred, "frequency-labels-centred");
    testimages::save (edge, "frequency-labels-edge");

    const juce::Rectangle<int> leftOfPlot (0, 0, static_cast<int> (left), 30);
    const juce::Rectangle<int> rightOfPlot (static_cast<int> (right) + 1, 0, 40, 30);
    EXPECT_GT (testimages::inkIn (centred, leftOfPlot), 1.0);
    EXPECT_GT (testimages::inkIn (centred, rightOfPlot), 1.0);
    EXPECT_EQ (testimages::maxAlpha (edge, leftOfPlot), 0);
    EXPECT_EQ (testimages::maxAlpha (edge, rightOfPlot), 0);
    // Nothing above the 2 px gap under the plot; the middle labels are the same in both forms.
    EXPECT_EQ (testimages::maxAlpha (centred, { 0, 0, 600, 12 }), 0);
    const juce::Rectangle<int> middle (100, 0, 400, 30);
    EXPECT_TRUE (testimages::identical (centred.getClippedImage (middle), edge.getClippedImage (middle)));
}

TEST (SpectrumPath, OnePointPerColumnBetweenTwoAnd1024)
{
    const std::vector<float> flat (fullBins, 0.01f);
    struct Case
    {
        float width;
        int points;
    };
    for (const auto& [width, points] : { Case { 0.0f, 2 }, Case { 1.0f, 2 }, Case { 2.0f, 2 },
             Case { 500.7f, 500 }, Case { 3000.0f, 1024 } })
    {
        SCOPED_TRACE (width);
        const auto path = buildSpectrumPath (
            flat.data(), fullBins, rate48k, 4.5f, 0.0f, -60.0f, 5.0f, 10.0f, 5.0f + width, 200.0f);
        int lineTos = 0;
        bool finite = false;
        juce::Rectangle<float> bounds;
        pathPoints (path, lineTos, finite, bounds);
        EXPECT_EQ (lineTos, points + 1); // the curve's points and the corner at (right, bottom)
        EXPECT_TRUE (finite);
        EXPECT_FLOAT_EQ (bounds.getX(), 5.0f);
        EXPECT_FLOAT_EQ (bounds.getRight(), 5.0f + std::max (width, 0.0f));
        EXPECT_FLOAT_EQ (bounds.getBottom(), 200.0f);
    }
}

TEST (SpectrumPath, FollowsTheDisplayLevel)
{
    // A flat spectrum with no tilt: each point sits at its band's display level.
    const std::vector<float> flat (fullBins, 0.05f);
    const float left = 0.0f, top = 0.0f, right = 100.0f, bottom = 300.0f;
    const auto path
        = buildSpectrumPath (flat.data(), fullBins, rate48k, 0.0f, -3.0f, -60.0f, left, top, right, bottom);

    int i = 0;
    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType != juce::Path::Iterator::lineTo || i >= 100)
            continue;
        const float t = static_cast<float> (i) / 99.0f;
        const float f = fractionToFrequency (t);
        const float expected = levelToY (
            displayLevelDb (bandLevel (flat.data(), fullBins, rate48k, f, 1.0f / 12.0f), f, 0.0f, -3.0f),
            -60.0f, top, bottom - top);
        ASSERT_NEAR (it.x1, t * 100.0f, 1e-4f) << i;
        ASSERT_NEAR (it.y1, expected, 1e-4f) << i;
        ++i;
    }
    EXPECT_EQ (i, 100);
}

TEST (SpectrumPath, EveryPointIsItsBandsLevelWhateverTheSpectrum)
{
    // Wide bands are summed another way than bandLevel sums them; every point must still land on
    // its band's level: a ragged spectrum, a loud bass under a treble 140 dB down, and a NaN or an
    // infinity in one low bin (which must not spoil the bands above it).
    struct Case
    {
        const char* name;
        std::vector<float> mags;
    };
    std::vector<Case> cases { { "ragged", std::vector<float> (fullBins) },
        { "loud bass, quiet treble", std::vector<float> (fullBins, 1.0e-4f) },
        { "NaN in one low bin", std::vector<float> (fullBins, 0.02f) },
        { "infinity in one low bin", std::vector<float> (fullBins, 0.02f) } };
    for (int k = 0; k < fullBins; ++k)
        cases[0].mags[(size_t) k] = 0.001f + 0.5f * (float) ((k * 7919) % 101) / 101.0f;
    std::fill (cases[1].mags.begin(), cases[1].mags.begin() + 40, 1000.0f);
    cases[2].mags[12] = std::numeric_limits<float>::quiet_NaN();
    cases[3].mags[12] = std::numeric_limits<float>::infinity();

    const float top = 0.0f, bottom = 500.0f, floorDb = -96.0f, calibDb = 0.0f, tilt = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = buildSpectrumPath (
            c.mags.data(), fullBins, rate48k, tilt, calibDb, floorDb, 0.0f, top, 1000.0f, bottom);
        int i = 0;
        for (juce::Path::Iterator it (path); it.next();)
        {
            if (it.elementType != juce::Path::Iterator::lineTo || i >= 1000)
                continue;
            const float f = fractionToFrequency (static_cast<float> (i) / 999.0f);
            const float expected
                = levelToY (displayLevelDb (bandLevel (c.mags.data(), fullBins, rate48k, f, 1.0f / 12.0f), f,
                                tilt, calibDb),
                    floorDb, top, bottom - top);
            ASSERT_NEAR (it.y1, expected, 1e-3f) << i;
            ++i;
        }
        EXPECT_EQ (i, 1000);
    }
}

TEST (SpectrumPath, PointsAroundTheFloorKeepTheirLevel)
{
    // A flat spectrum under a tilt crosses the floor somewhere along the axis: points just above it
    // keep their own height, those below lie on it. Silence sits at the -140 dB level floor, which a
    // steep tilt lifts above a low floor at the top of the axis.
    struct Case
    {
        const char* name;
        float magnitude, tilt, calibDb, floorDb;
    };
    const Case cases[] = { { "tilted up through the floor", 1.0e-4f, 4.5f, 0.0f, -60.0f },
        { "tilted down through the floor", 1.0e-4f, -6.0f, 2.5f, -48.0f },
        { "calibrated onto the floor", 1.0e-3f, 0.0f, -9.6f, -48.0f },
        { "silence lifted over a low floor", 0.0f, 6.0f, 0.0f, -96.0f } };
    const float top = 0.0f, bottom = 500.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::vector<float> mags (fullBins, c.magnitude);
        const auto path = buildSpectrumPath (
            mags.data(), fullBins, rate48k, c.tilt, c.calibDb, c.floorDb, 0.0f, top, 1000.0f, bottom);
        int i = 0, onFloor = 0;
        for (juce::Path::Iterator it (path); it.next();)
        {
            if (it.elementType != juce::Path::Iterator::lineTo || i >= 1000)
                continue;
            const float f = fractionToFrequency (static_cast<float> (i) / 999.0f);
            const float expected
                = levelToY (displayLevelDb (bandLevel (mags.data(), fullBins, rate48k, f, 1.0f / 12.0f), f,
                                c.tilt, c.calibDb),
                    c.floorDb, top, bottom - top);
            ASSERT_NEAR (it.y1, expected, 1e-3f) << i;
            onFloor += expected == bottom ? 1 : 0;
            ++i;
        }
        EXPECT_EQ (i, 1000);
        if (c.magnitude > 0.0f)
        {
            EXPECT_TRUE (onFloor > 0 && onFloor < 1000) << onFloor;
        }
    }
}

TEST (SpectrumPath, UntrustedMagnitudesStayInsideThePlot)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float bad : { nan, inf, -inf, 1e30f, FLT_MAX, -1.0f })
    {
        SCOPED_TRACE (bad);
        std::vector<float> mags (fullBins, 0.1f);
        for (size_t k = 0; k < mags.size(); k += 2)
            mags[k] = bad;

        for (const int numBins : { 0, 1, 3, fullBins })
        {
            const auto path = buildSpectrumPath (
                mags.data(), numBins, rate48k, 4.5f, 0.0f, -60.0f, 10.0f, 20.0f, 810.0f, 420.0f);
            int lineTos = 0;
            bool finite = false;
            juce::Rectangle<float> bounds;
            pathPoints (path, lineTos, finite, bounds);
            EXPECT_TRUE (finite);
            EXPECT_TRUE (juce::Rectangle<float> (10.0f, 20.0f, 800.0f, 400.0f).contains (bounds)) << numBins;
        }
    }
}
