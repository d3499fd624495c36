// Track labels: the chip row's layout, wrapping and clash legend, hidden chips, and the callouts'
// smoothing, jumps, overlap rule, fall-back below the point, quiet tracks, small areas and the
// bounded smoothing map.
#include "OverlayTestSupport.h"

#include "lookandfeel/Fonts.h"

namespace
{
using namespace overlaytest;

constexpr juce::uint32 blue = 0xff3c8ce6;
constexpr juce::uint32 green = 0xff30d158;

// The label area of a 984 x 500 overlay: (6, 4, 972, 476).
constexpr float areaL = 6.0f, areaT = 4.0f, areaW = 972.0f, areaH = 476.0f;

// Rounded up to whole pixels, so that a fractional text width still fits its box.
int nameWidth (const juce::String& name, bool bold)
{
    return (int) std::ceil (juce::GlyphArrangement::getStringWidth (monoFont (9.5f, 0.1f, bold), name));
}

struct Labels : ::testing::Test
{
    MultiTrackOverlay overlay;

    void SetUp() override
    {
        overlay.setSize (pageWidth, pageHeight);
        plainSettings (overlay);
    }

    // A null spectrum with zero bins still makes a chip, which keeps the layout tests free of
    // curves.
    void addSilent (const juce::String& name, bool isRelay = true)
    {
        overlay.addTrack (name, nullptr, 0, rate, blue, "k:" + name, isRelay);
    }
};

TEST_F (Labels, ChipsWrapAtTheAreasRightEdge)
{
    struct Case
    {
        int width;
        std::vector<juce::String> names;
    };
    // The widths pick one row, ordinary wrapping, and an area narrower than the widest chip. In
    // the 100 px case the right edge is 94, while a capped chip takes 142.
    const Case cases[] = {
        { pageWidth, { "Kick", "Snare", "Bass", "Lead Vocal" } },
        { 160, { "Kick", "Snare", "Bass", "Lead Vocal", "Pad" } },
        { 100, { "A name far wider than a chip may be", "Hat", "Another name that is much too wide" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        overlay.setSize (c.width, pageHeight);
        overlay.clearTracks();
        for (const auto& n : c.names)
            addSilent (n);
        paint (overlay);

        const auto& areas = overlay.getHitAreas();
        ASSERT_EQ (areas.size(), c.names.size());
        const int right = c.width - 6;
        int x = 6, y = 4;
        for (size_t i = 0; i < areas.size(); ++i)
        {
            // A chip is its text box, at most 120, plus 22 for the swatch and margins: a long name
            // gives 120 + 22 = 142.
            const int cw = std::min (nameWidth (c.names[i], false) + 4, 120) + 22;
            // Only a chip that isn't first in its row may wrap, or one wider than the area would
            // never find a place. At width 100 the first chip stays at x = 6 and ends at 148; the
            // next starts from x = 154, passes 94 and drops to y = 25.
            if (x + cw > right && x > 6)
                x = 6, y += 21;
            EXPECT_EQ (areas[i].bounds, juce::Rectangle<int> (x, y, cw, 18)) << c.names[i];
            EXPECT_EQ (areas[i].trackIndex, i);
            x += cw + 6;
        }
        if (c.width == 100)
        {
            EXPECT_EQ (areas[0].bounds.getWidth(), 142); // placed although it passes the edge
            EXPECT_EQ (areas[2].bounds.getY(), 4 + 2 * 21);
        }
        if (c.width == 160)
        {
            EXPECT_GT (areas.back().bounds.getY(), 4);
        }
    }
}

TEST_F (Labels, ClashLegendBesideTheLastChipOrOnTheNextRow)
{
    addSilent ("Kick");
    addSilent ("Bass");
    paint (overlay);
    const int lastRight = overlay.getHitAreas().back().bounds.getRight();

    // The legend is all that differs between two relays and one relay beside a main curve of the
    // same name (the curve strokes at the plot's edges aside).
    const auto legendArea = [this] (int width)
    {
        // Both pictures come from new overlays that differ in one flag, so what they share cancels
        // out. Two pixels are cut from either side to leave out the curve strokes.
        const auto paintWith = [&] (bool secondIsRelay)
        {
            MultiTrackOverlay o;
            o.setSize (width, pageHeight);
            o.addTrack ("Kick", nullptr, 0, rate, blue, "k:Kick", true);
            o.addTrack ("Bass", nullptr, 0, rate, blue, "k:Bass", secondIsRelay);
            return paint (o).getClippedImage ({ 2, 0, width - 4, 60 });
        };
        const auto with = paintWith (true);
        testimages::save (with, "chips-legend-w" + juce::String (width));
        return differingArea (with, paintWith (false)) + juce::Point<int> (2, 0);
    };

    // The legend needs a 10 px gap and 64 px of its own. With the area ending at lastRight + 74 it
    // just fits; one pixel less sends it to the next row, at y = 4 + 21 = 25.
    const int fits = lastRight + 74 + 6; // area right edge exactly r + 74
    EXPECT_TRUE (juce::Rectangle<int> (lastRight + 10, 4, 64, 18).contains (legendArea (fits)));
    EXPECT_FALSE (legendArea (fits).isEmpty());
    const auto below = legendArea (fits - 1);
    EXPECT_TRUE (juce::Rectangle<int> (6, 25, 64, 18).contains (below)) << below.toString();
    EXPECT_FALSE (below.isEmpty());
}

TEST_F (Labels, AHiddenChipIsDimmedAndStruckThrough)
{
    addSilent ("Kick");
    paint (overlay);
    // Hit areas are made by painting, so the paint above must come before the click.
    click (overlay, overlay.getHitAreas()[0].bounds.getCentre());
    ASSERT_FALSE (overlay.getTracks()[0].visible);
    const auto image = paint (overlay);
    testimages::save (image, "chips-hidden");

    const int cw = std::min (nameWidth ("Kick", false) + 4, 120) + 22;
    const auto font = monoFont (9.5f, 0.1f, false);
    // Rebuilds the expected chip by hand: swatch and name at alpha 102 of 255 (0x66), the strike
    // line at full alpha and no longer than the text box. The order of the fills matters because
    // the colours are translucent.
    const auto expected = testimages::render (pageWidth, pageHeight,
        [&] (juce::Graphics& g)
        {
            g.fillAll (juce::Colour (0xff120e14));
            g.setColour (juce::Colour (0xb8180d17));
            g.fillRect (1, 0, cw + 10, 26);
            g.setColour (juce::Colour (blue).withAlpha ((juce::uint8) 102));
            g.fillRect (8, 9, 8, 8);
            g.setColour (juce::Colour (0x66b0a3ad));
            g.setFont (font);
            g.drawText ("Kick", 20, 4, cw - 18, 18, juce::Justification::centredLeft, true);
            g.setColour (juce::Colour (0xffb0a3ad));
            const float w = juce::GlyphArrangement::getStringWidth (font, "Kick");
            g.drawLine (20.0f, 13.0f, 20.0f + std::min (w, (float) (cw - 18)), 13.0f, 1.0f);
        });
    const juce::Rectangle<int> chipRegion (0, 0, 120, 30);
    EXPECT_TRUE (
        testimages::identical (image.getClippedImage (chipRegion), expected.getClippedImage (chipRegion)));

    click (overlay, overlay.getHitAreas()[0].bounds.getCentre());
    EXPECT_TRUE (overlay.getTracks()[0].visible);
}

// Callouts: spectra at 8 kHz, whose 2 Hz bins put a narrow peak on exactly one of the 96 probes.
constexpr double calloutRate = 8000.0;

std::vector<float> peakAtProbe (int n, float m)
{
    const float f = fractionToFrequency ((float) n / 95.0f);
    return plateau (f / 1.015f, f * 1.015f, m, calloutRate);
}

struct Callouts : Labels
{
    void SetUp() override
    {
        Labels::SetUp();
        overlay.setLabelStyle (1);
    }

    // Replaces all tracks. Callout states are kept by name and outlive clearTracks, which is what
    // lets the smoothing run on from one feed to the next.
    void feed (std::initializer_list<std::pair<juce::String, std::vector<float>>> tracks)
    {
        overlay.clearTracks();
        for (const auto& [name, mags] : tracks)
            addRelay (overlay, name, mags, green, calloutRate);
    }

    // Works out the height of the curve at pos from the track's own magnitudes, over a 1/12 octave
    // band with tilt and calibration at 0.
    float pointY (const OverlayTrack& t, float pos) const
    {
        const float f = fractionToFrequency (pos);
        return levelToY (
            displayLevelDb (
                bandLevel (t.magnitudes.data(), t.numBins, t.sampleRate, f, 1.0f / 12.0f), f, 0.0f, 0.0f),
            -60.0f, areaT, areaH);
    }
};

TEST_F (Callouts, FollowAMovingPeakByEightPercentAndJumpPastSevenHundredths)
{
    feed ({ { "Lead", peakAtProbe (29, 0.05f) } });
    paint (overlay);
    const auto& s = overlay.getCallouts().at ("Lead");
    EXPECT_FLOAT_EQ (s.smoothedPos, 29.0f / 95.0f);
    EXPECT_FLOAT_EQ (s.shownPos, 29.0f / 95.0f);
    const float py = pointY (overlay.getTracks()[0], s.shownPos);
    EXPECT_FLOAT_EQ (s.labelY, std::max (py - 26.0f, areaT + 2.0f)); // at its target at once

    float smoothed = 29.0f / 95.0f, shown = smoothed;
    int jumps = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        feed ({ { "Lead", peakAtProbe (67, 0.05f) } });
        testimages::save (paint (overlay), "callout-follow"); // the last frame stays
        // The peak is 38/95 = 0.4 away, and each frame covers 8 percent of what is left: 0.032,
        // then 0.0614, then 0.0885 in total. The third frame is the first to pass 0.07, so the
        // shown position jumps there and waits for the next such gap.
        smoothed += (67.0f / 95.0f - smoothed) * 0.08f;
        if (std::abs (smoothed - shown) > 0.07f)
            shown = smoothed, ++jumps;

        const auto& now = overlay.getCallouts().at ("Lead");
        ASSERT_NEAR (now.smoothedPos, smoothed, 1.0e-5f) << frame;
        ASSERT_NEAR (now.shownPos, shown, 1.0e-5f) << frame;

        const auto tag = overlay.getHitAreas()[0].bounds;
        // The tag is centred on the shown position, not the smoothed one, so it stands still
        // between jumps. The point is cut to a whole pixel before half the width comes off.
        EXPECT_EQ (tag.getX(), (int) (areaL + now.shownPos * areaW) - tag.getWidth() / 2) << frame;
    }
    EXPECT_GE (jumps, 4);
    EXPECT_LT (std::abs (shown - 67.0f / 95.0f), 0.07f);
}

TEST_F (Callouts, OverlappingTagsMoveUpOrFallBelowTheirPoint)
{
    // Same peak, same name length: the second tag aims at the first one's place.
    feed ({ { "Keys", peakAtProbe (47, 0.0016f) }, { "Bell", peakAtProbe (47, 0.0016f) } });
    paint (overlay);
    auto areas = overlay.getHitAreas();
    ASSERT_EQ (areas.size(), 2u);
    // Makes sure there is room for a raised tag; without it the second one would take the
    // fall-back tested further down.
    EXPECT_GT (areas[0].bounds.getY() - 19, (int) areaT + 2);
    EXPECT_EQ (areas[1].bounds.getY(), areas[0].bounds.getY() - 19);
    EXPECT_EQ (areas[1].bounds.getX(), areas[0].bounds.getX());
    testimages::save (paint (overlay), "callout-overlap");

    // Peaks at the top: the first tag sits at T + 2, the second would go above it and falls to 10 px
    // below its point (at the top edge, y = 4) instead.
    feed ({ { "Kick", peakAtProbe (47, 1.0f) }, { "Bass", peakAtProbe (47, 1.0f) } });
    paint (overlay);
    areas = overlay.getHitAreas();
    ASSERT_EQ (areas.size(), 2u);
    EXPECT_EQ (areas[0].bounds.getY(), 6);
    EXPECT_EQ (areas[1].bounds.getY(), 4 + 10);
    testimages::save (paint (overlay), "callout-below");
}

TEST_F (Callouts, QuietTracksGetNoTagButHiddenOnesKeepTheirPills)
{
    overlay.clearTracks();
    addSilent ("Quiet");
    addSilent ("Gone");
    paint (overlay);
    EXPECT_TRUE (overlay.getHitAreas().empty());

    overlay.setLabelStyle (0);
    paint (overlay);
    // Quiet tracks have no callout to click, so the second one is hidden through its chip in style
    // 0.
    click (overlay, overlay.getHitAreas()[1].bounds.getCentre());
    overlay.setLabelStyle (1);
    const auto image = paint (overlay);
    testimages::save (image, "callout-quiet-with-pill");

    const auto pillWidth = std::min (nameWidth ("Gone", false) + 4, 120) + 22;
    ASSERT_EQ (overlay.getHitAreas().size(), 1u);
    EXPECT_EQ (overlay.getHitAreas()[0].bounds, juce::Rectangle<int> (6, 4, pillWidth, 18));
    // The index points into the track list, not the list of hit areas: the only pill left belongs
    // to track 1.
    EXPECT_EQ (overlay.getHitAreas()[0].trackIndex, 1u);
    EXPECT_TRUE (overlay.getCallouts().empty());
    // Legend in the bottom-right corner: its swatch at (ax + aw - 68, ay + ah - 18 + 5).
    EXPECT_GT (image.getPixelAt (pageWidth - 6 - 68 + 4, 4 + 476 - 18 + 9).getRed(), 0x80);
}

TEST_F (Callouts, AnAreaUnderFortyPixelsDrawsNoLabels)
{
    feed ({ { "Lead", peakAtProbe (40, 0.05f) }, { "Bass", peakAtProbe (20, 0.05f) } });
    // The area is 24 px less high than the overlay: 63 gives 39, one short of the limit, and 64
    // further down gives 40, which is enough.
    overlay.setSize (pageWidth, 39 + 8 + 16);
    const auto small = paint (overlay);
    EXPECT_TRUE (overlay.getHitAreas().empty());
    click (overlay, { pageWidth / 2, 20 });
    EXPECT_TRUE (overlay.getHiddenKeys().empty());

    overlay.setSize (pageWidth, 40 + 8 + 16);
    paint (overlay);
    EXPECT_EQ (overlay.getHitAreas().size(), 2u);
    (void) small;
}

TEST_F (Callouts, MoreThanSixtyFourNamesResetEveryState)
{
    for (int i = 0; i < 65; ++i)
    {
        feed ({ { "N" + juce::String (i), peakAtProbe (40, 0.05f) } });
        paint (overlay);
    }
    // The limit is tested before a new name goes in: with 64 kept the 65th is still added, and
    // only the next paint finds more than 64 and starts over.
    EXPECT_EQ (overlay.getCallouts().size(), 65u);

    feed ({ { "N65", peakAtProbe (40, 0.05f) } });
    paint (overlay);
    EXPECT_EQ (overlay.getCallouts().size(), 1u);
    EXPECT_EQ (overlay.getCallouts().count ("N65"), 1u);
}
} // namespace
