// Clash bands: which bands the detector flags, where the overlay shades them, the one "CLASH" word
// per run, and the tiled hatching against the hatching drawn line by line through a clip list.
#include "OverlayTestSupport.h"

#include <limits>
#include <random>

namespace
{
using namespace overlaytest;

ClashTrack relay (const std::vector<float>& mags, bool visible = true)
{
    return { mags.data(), (int) mags.size(), rate, visible, false };
}

/** The opaque orange top bar, with or without the faint cream hatch over it. */
bool isTopBar (const juce::Image& image, int x)
{
    const auto p = image.getPixelAt (x, 0);
    const auto q = image.getPixelAt (x, 1);
    const auto orange = [] (juce::Colour c)
    {
        return c.getAlpha() == 255 && c.getRed() == 0xf5 && c.getGreen() >= 0x79 && c.getGreen() <= 0x90
            && c.getBlue() >= 0x3a && c.getBlue() <= 0x5a;
    };
    return orange (p) && orange (q);
}

int flaggedCount (const ClashBands& bands)
{
    return (int) std::count (bands.begin(), bands.end(), true);
}

TEST (FindClashBands, NeedsTwoVisibleRelayTracksLoudInTheSameBand)
{
    const auto loud = flat (0.1f);
    const auto quiet = flat (1.0e-6f);
    const ClashTrack main { loud.data(), bins, rate, true, true };

    struct Case
    {
        const char* name;
        std::vector<ClashTrack> tracks;
        int flagged;
    };
    const Case cases[] = {
        { "nothing", {}, 0 },
        { "main and one relay, both loud", { main, relay (loud) }, 0 },
        { "two relays, one hidden", { relay (loud), relay (loud, false) }, 0 },
        { "two loud relays", { relay (loud), relay (loud) }, 26 },
        { "main beside two loud relays", { main, relay (loud), relay (loud) }, 26 },
        { "one loud, one quiet", { relay (loud), relay (quiet) }, 0 },
        { "a relay without an array", { relay (loud), ClashTrack { nullptr, 0, rate, true, false } }, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (flaggedCount (findClashBands (c.tracks.data(), c.tracks.size(), -24.0f, 0.0f)), c.flagged)
            << c.name;
}

TEST (FindClashBands, ALevelEqualToTheThresholdIsNotLoud)
{
    // No bins: every probe reads exactly 20 log10 (1e-7) + 26 = -114 dB plus the calibration.
    const ClashTrack empty[] = { { nullptr, 0, rate, true, false }, { nullptr, 0, rate, true, false } };
    const float unused[1] = {};
    const ClashTrack noBins[] = { { unused, 0, rate, true, false }, { unused, 0, rate, true, false } };

    EXPECT_EQ (flaggedCount (findClashBands (noBins, 2, -114.0f, 0.0f)), 0);
    EXPECT_EQ (flaggedCount (findClashBands (noBins, 2, -114.01f, 0.0f)), 26);
    EXPECT_EQ (flaggedCount (findClashBands (empty, 2, -114.01f, 0.0f)), 0); // no array: never usable

    // Within the calibration's +-24 dB a track without bins never reaches the lowest threshold.
    EXPECT_EQ (flaggedCount (findClashBands (noBins, 2, -36.0f, 24.0f)), 0);
    EXPECT_EQ (flaggedCount (findClashBands (noBins, 2, -90.01f, 24.0f)), 26);
}

TEST (FindClashBands, FlagsOnlyTheBandsBothTracksFill)
{
    // Energy from 660 to 800 Hz lies inside band 13 (632 to 825 Hz) and out of reach of the probes
    // of bands 12 and 14.
    const auto a = plateau (660.0f, 800.0f, 0.01f);
    const auto b = plateau (300.0f, 800.0f, 0.01f);
    const ClashTrack tracks[] = { relay (a), relay (b) };
    const auto bands = findClashBands (tracks, 2, -24.0f, 0.0f);
    for (int i = 0; i < clashBandCount; ++i)
        EXPECT_EQ (bands[(size_t) i], i == 13) << "band " << i;

    EXPECT_NEAR (clashBandEdgeHz (13), 632.0f, 0.5f);
    EXPECT_NEAR (clashBandEdgeHz (14), 825.0f, 0.5f);
}

/** The detector as plainly written: every probe's frequency, band level and dB worked out afresh. */
ClashBands plainClashBands (const std::vector<ClashTrack>& tracks, float thresholdDb, float calibDb)
{
    ClashBands bands {};
    const auto usable
        = [] (const ClashTrack& t) { return t.visible && !t.isMain && t.magnitudes != nullptr; };
    if (std::count_if (tracks.begin(), tracks.end(), usable) < 2)
        return bands;
    for (int b = 0; b < clashBandCount; ++b)
    {
        int loud = 0;
        for (const auto& t : tracks)
        {
            if (!usable (t))
                continue;
            for (int p = 0; p < clashProbesPerBand; ++p)
            {
                const float f = fractionToFrequency (
                    ((float) b + ((float) p + 0.5f) / (float) clashProbesPerBand) / (float) clashBandCount);
                const float level = displayLevelDb (
                    bandLevel (t.magnitudes, t.numBins, t.sampleRate, f, spectrumdisplay::curveBandOctaves),
                    f, 0.0f, calibDb);
                if (level > thresholdDb)
                {
                    ++loud;
                    break;
                }
            }
        }
        bands[(size_t) b] = loud >= 2;
    }
    return bands;
}

TEST (FindClashBands, MatchesThePlainComputationForRandomAndHostileInputs)
{
    std::mt19937 random (20);
    const auto pick = [&random] (const auto& options) { return options[random() % std::size (options)]; };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const int binCounts[] = { 0, 1, 2, 3, 17, 512, 1024, 2048, 2048 };
    const double rates[] = { 48000.0, 48000.0, 44100.0, 96000.0, 8000.0, 1.0, 0.0, -48000.0, 1.0e9,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() };
    const float oddValues[] = { nan, inf, -inf, -0.5f, 0.0f, 3.0e38f, 1.0e-30f };
    const float oddSettings[] = { nan, inf, -inf, 1.0e30f, -1.0e30f, 999.0f };
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    int cases = 0, flagged = 0;
    for (int c = 0; c < 600; ++c)
    {
        std::vector<std::vector<float>> spectra;
        std::vector<ClashTrack> tracks;
        const int count = (int) (random() % 7);
        for (int i = 0; i < count; ++i)
        {
            const int n = pick (binCounts);
            // Log-uniform magnitudes about the thresholds' levels, a few hostile values among them.
            const float scale = std::pow (10.0f, -4.0f * unit (random));
            auto& mags = spectra.emplace_back ((size_t) n);
            for (auto& m : mags)
                m = random() % 97 == 0 ? pick (oddValues) : scale * std::pow (10.0f, -2.0f * unit (random));
            tracks.push_back ({ random() % 9 == 0 ? nullptr : mags.data(), n, pick (rates), random() % 6 != 0,
                random() % 8 == 0 });
        }

        float thresholdDb = -60.0f + 60.0f * unit (random), calibDb = -24.0f + 48.0f * unit (random);
        const auto mode = random() % 5;
        if (mode == 0 && !tracks.empty())
        {
            // Exactly some probe's level: only "strictly above" tells the two apart.
            const auto& t = tracks[random() % tracks.size()];
            const float f = fractionToFrequency (unit (random));
            thresholdDb = displayLevelDb (
                bandLevel (t.magnitudes, t.numBins, t.sampleRate, f, spectrumdisplay::curveBandOctaves), f,
                0.0f, calibDb);
        }
        else if (mode == 1)
        {
            thresholdDb = random() % 2 == 0 ? pick (oddSettings) : thresholdDb;
            calibDb = random() % 2 == 0 ? pick (oddSettings) : calibDb;
        }

        const auto expected = plainClashBands (tracks, thresholdDb, calibDb);
        const auto found = findClashBands (tracks.data(), tracks.size(), thresholdDb, calibDb);
        EXPECT_EQ (found, expected) << "case " << c << ", threshold " << thresholdDb << ", calibration "
                                    << calibDb;
        ++cases;
        flagged += flaggedCount (expected);
    }
    // The inputs must reach both answers often for the comparison to mean anything.
    EXPECT_GT (flagged, 600);
    EXPECT_LT (flagged, cases * clashBandCount / 2);
}

struct ClashPaint : ::testing::Test
{
    MultiTrackOverlay overlay;

    void SetUp() override
    {
        overlay.setSize (pageWidth, pageHeight);
        plainSettings (overlay);
    }

    void feed (const std::vector<float>& a, const std::vector<float>& b, double sampleRate = rate)
    {
        overlay.clearTracks();
        addRelay (overlay, "A", a, 0xff30d158, sampleRate);
        addRelay (overlay, "B", b, 0xff3c8ce6, sampleRate);
    }

    /** The picture with and without clash marks (a threshold nothing reaches). */
    std::pair<juce::Image, juce::Image> withAndWithout()
    {
        const auto marked = paint (overlay);
        overlay.setClashThreshold (200.0f);
        const auto plain = paint (overlay);
        overlay.setClashThreshold (-24.0f);
        return { marked, plain };
    }
};

TEST_F (ClashPaint, MarksStayInsideTheFlaggedColumn)
{
    feed (plateau (660.0f, 800.0f, 0.01f), plateau (660.0f, 800.0f, 0.01f));
    const auto [marked, plain] = withAndWithout();
    testimages::save (marked, "clash-band-13");

    // Band 13 of 26 over 984 px: from round (13 * 37.85) = 492 to round (14 * 37.85) = 530.
    EXPECT_EQ (differingArea (marked, plain), juce::Rectangle<int> (492, 0, 38, pagePlot));
    for (int x = 492; x < 530; ++x)
        EXPECT_TRUE (isTopBar (marked, x)) << x;

    // Between the hatch lines (x + y = 9k) the column is the faint orange over the plot; on a line
    // the cream hatch adds on top. With energy from 700 Hz only, x = 495 lies left of the curves.
    feed (plateau (700.0f, 780.0f, 0.01f), plateau (700.0f, 780.0f, 0.01f));
    const auto [narrowMarked, narrowPlain] = withAndWithout();
    const auto base = narrowPlain.getPixelAt (495, 301);
    EXPECT_TRUE (
        testimages::pixelNear (narrowMarked, 495, 301, base.overlaidWith (juce::Colour (0x14f5793a)), 1));
    EXPECT_GT (narrowMarked.getPixelAt (495, 297).getBrightness(),
        narrowMarked.getPixelAt (495, 301).getBrightness());
}

TEST_F (ClashPaint, TiltMovesTheCurvesButNotTheBands)
{
    feed (plateau (660.0f, 800.0f, 0.01f), plateau (660.0f, 800.0f, 0.01f));
    for (const float tilt : { -6.0f, 0.0f, 6.0f })
    {
        overlay.setTilt (tilt);
        const auto [marked, plain] = withAndWithout();
        EXPECT_EQ (differingArea (marked, plain), juce::Rectangle<int> (492, 0, 38, pagePlot)) << tilt;
    }
    // Calibration does move them: 30 dB down, nothing is above -24 dB any more.
    overlay.setCalibration (-30.0f);
    const auto [marked, plain] = withAndWithout();
    EXPECT_TRUE (differingArea (marked, plain).isEmpty());
}

TEST_F (ClashPaint, OneClashWordPerRunWithTheColourBlindAssist)
{
    // Runs: bands 5 to 7 (78 to 135 Hz) and band 13, at a rate whose bins resolve the low bands.
    constexpr double fineRate = 6000.0;
    auto spectrum = plateau (78.0f, 135.0f, 0.01f, fineRate);
    const auto band13 = plateau (660.0f, 800.0f, 0.01f, fineRate);
    for (size_t k = 0; k < spectrum.size(); ++k)
        spectrum[k] += band13[k];
    feed (spectrum, spectrum, fineRate);

    const auto bands = findClashBands (overlay.makeClashInputs().data(), 2, -24.0f, 0.0f);
    ASSERT_EQ (flaggedCount (bands), 4);
    ASSERT_TRUE (bands[5] && bands[6] && bands[7] && bands[13]);

    const auto without = paint (overlay);
    overlay.setColourBlindAssist (true);
    const auto with = paint (overlay);
    testimages::save (with, "clash-words");

    // Words at the left end of each run, in (x0 + 3, ph - 14, 52, 12): x0 = 189 and 492.
    const juce::Rectangle<int> word1 (192, pagePlot - 14, 52, 12), word2 (495, pagePlot - 14, 52, 12);
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
        {
            if (with.getPixelAt (x, y) != without.getPixelAt (x, y))
            {
                ASSERT_TRUE (word1.contains (x, y) || word2.contains (x, y)) << x << ", " << y;
            }
        }

    EXPECT_FALSE (differingArea (with.getClippedImage (word1), without.getClippedImage (word1)).isEmpty());
    EXPECT_FALSE (differingArea (with.getClippedImage (word2), without.getClippedImage (word2)).isEmpty());
}

TEST_F (ClashPaint, ANarrowPlotStillShadesEveryBand)
{
    feed (flat (0.1f), flat (0.1f));
    overlay.setSize (20, pageHeight);
    const auto [marked, plain] = withAndWithout();
    for (int x = 0; x < 20; ++x)
        EXPECT_NE (marked.getPixelAt (x, pagePlot / 2), plain.getPixelAt (x, pagePlot / 2)) << x;
}

TEST_F (ClashPaint, TiledHatchingMatchesTheLineByLineHatching)
{
    // Every band flagged, then every other band, on plots of several sizes; with and without words.
    struct Case
    {
        int width, height;
        bool everyOther;
    };
    const Case cases[] = { { pageWidth, pagePlot, false }, { pageWidth, pagePlot, true }, { 333, 97, false },
        { 20, 50, false }, { 1600, 1000, true }, { 7, 3, false } };

    auto alternate = flat (0.0f);
    for (int b = 0; b < clashBandCount; b += 2)
    {
        const auto part = plateau (clashBandEdgeHz (b) * 1.06f, clashBandEdgeHz (b + 1) * 0.94f, 0.05f);
        for (size_t k = 0; k < alternate.size(); ++k)
            alternate[k] += part[k];
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        feed (c.everyOther ? alternate : flat (0.1f), c.everyOther ? alternate : flat (0.1f));
        overlay.setColourBlindAssist (c.everyOther);
        const auto w = (float) c.width, h = (float) c.height;

        const auto onPlot = [&] (auto&& draw)
        {
            return testimages::render (c.width, c.height,
                [&] (juce::Graphics& g)
                {
                    g.fillAll (juce::Colour (0xff120e14));
                    g.setColour (juce::Colour (0x268a7a86)); // a translucent colour left by the grid
                    draw (g);
                });
        };
        const auto fast = onPlot ([&] (juce::Graphics& g) { overlay.paintClashes (g, 0.0f, w, 0.0f, h); });
        const auto reference
            = onPlot ([&] (juce::Graphics& g) { overlay.paintClashesReference (g, 0.0f, w, 0.0f, h); });
        EXPECT_LE (maxChannelDifference (fast, reference), 2);
        EXPECT_FALSE (testimages::identical (reference, onPlot ([] (juce::Graphics&) {})));
        if (c.width == pageWidth)
            testimages::save (fast, c.everyOther ? "clash-hatch-alternate" : "clash-hatch-all");
    }
}

TEST_F (ClashPaint, OnAScaledDisplayTheMarksAreTheLineByLineOnes)
{
    // A window on a display scaled by 125 %, 150 % or 200 % paints through a scaled context: a
    // pre-drawn hatch would be resampled there, so the marks must look as the plain steps do.
    feed (flat (0.1f), flat (0.1f));
    overlay.setColourBlindAssist (true);
    const float w = (float) pageWidth, h = (float) pagePlot;

    for (const float scale : { 1.25f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto onPlot = [&] (auto&& draw)
        {
            return testimages::render ((int) std::ceil (w * scale), (int) std::ceil (h * scale),
                [&] (juce::Graphics& g)
                {
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.fillAll (juce::Colour (0xff120e14));
                    draw (g);
                });
        };
        const auto fast = onPlot ([&] (juce::Graphics& g) { overlay.paintClashes (g, 0.0f, w, 0.0f, h); });
        const auto reference
            = onPlot ([&] (juce::Graphics& g) { overlay.paintClashesReference (g, 0.0f, w, 0.0f, h); });
        EXPECT_LE (maxChannelDifference (fast, reference), 2);
        if (scale == 1.5f)
            testimages::save (fast, "clash-hatch-scaled");
    }
}
} // namespace
