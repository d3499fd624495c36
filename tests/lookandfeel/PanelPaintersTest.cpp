/*
 * Draws panels, accents, headers, spirals, drips and the glow into small images in memory and
 * compares pixels, the strongest alpha of a region, summed ink or whole pictures with what the
 * geometry predicts. The tests share no state: each renders its own images, and the probed
 * positions follow from the coordinates it passes, so moving a shape means working out its probes
 * again. Repeated draws are compared as whole pictures, which holds only while a painter's
 * irregularities come from its arguments and nothing carries over between calls. For the sun
 * spiral, one helper measures the ink and another computes the curve's length, and the clamp test
 * brings the two together.
 */
#include "lookandfeel/PanelPainters.h"
#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testimages::pixelNear;

TEST (PanelPainters, SketchPanelFillsExactlyAndOutlinesFaintly)
{
    const auto image = testimages::render (80, 60,
        [] (juce::Graphics& g) {
            drawSketchPanel (g, { 10.0f, 10.0f, 60.0f, 40.0f }, 7);
        });
    testimages::save (image, "sketch-panel");

    // Tolerance 0 on both pixels: the fill is the exact panel colour, and nothing spills to a
    // point five pixels outside the corner.
    EXPECT_TRUE (pixelNear (image, 40, 30, HouseColours::panel, 0));
    EXPECT_TRUE (pixelNear (image, 5, 5, juce::Colours::transparentBlack, 0));
    // The faint cream outline brightens the panel's rim but never covers it.
    const auto rim = image.getPixelAt (40, 10);
    EXPECT_GT (rim.getRed(), HouseColours::panel.getRed());
    EXPECT_LT (rim.getRed(), 0x60);
}

// A one-pixel panel leaves no room for an outline. The clear bands start right beside pixel (5,
// 5): rows 0 to 4, rows 6 to 11 and columns 6 to 11, so a stray outline there would show.
TEST (PanelPainters, TinyPanelIsOnlyItsFill)
{
    const auto image = testimages::render (12, 12,
        [] (juce::Graphics& g) {
            drawSketchPanel (g, { 5.0f, 5.0f, 1.0f, 1.0f }, 3);
        });
    testimages::save (image, "sketch-panel-1x1");

    EXPECT_TRUE (pixelNear (image, 5, 5, HouseColours::panel, 0));
    EXPECT_EQ (testimages::maxAlpha (image, { 0, 0, 12, 5 }), 0);
    EXPECT_EQ (testimages::maxAlpha (image, { 0, 6, 12, 6 }), 0);
    EXPECT_EQ (testimages::maxAlpha (image, { 6, 0, 6, 12 }), 0);
}

TEST (PanelPainters, AccentPeeksOutRightAndBelow)
{
    const auto draw = [] (juce::uint32 seed)
    {
        return testimages::render (120, 90,
            [seed] (juce::Graphics& g) {
                drawAccentPanel (g, { 10.0f, 10.0f, 90.0f, 60.0f }, seed, 4.0f, 0.55f);
            });
    };
    // The panel covers x 10 to 100 and y 10 to 70. The strips looked at begin at 101 and 71, a
    // pixel past its edges, so ink in them belongs to the accent and not to the panel's rim.
    const auto image = draw (12);
    testimages::save (image, "accent-panel");

    // Right of and below the panel only the pink accent shows; left of and above it, nothing.
    const auto right = testimages::maxAlpha (image, { 101, 20, 6, 50 });
    const auto below = testimages::maxAlpha (image, { 20, 71, 80, 6 });
    EXPECT_GT (right, 60);
    EXPECT_GT (below, 60);
    // 0.55 x 255 is 140.25, so 141 allows for rounding; a higher alpha would mean the accent was
    // painted over itself.
    EXPECT_LE (right, 141); // drawn at alpha 0.55
    EXPECT_EQ (testimages::maxAlpha (image, { 0, 0, 120, 7 }), 0);
    EXPECT_EQ (testimages::maxAlpha (image, { 0, 0, 7, 90 }), 0);

    const auto accentPixel = image.getPixelAt (104, 40);
    // The accent's edge is uneven, so this pixel may be only partly covered. Its colour is judged
    // only at a good alpha, because premultiplied 8-bit channels lose precision as alpha falls.
    if (accentPixel.getAlpha() > 100)
    {
        EXPECT_TRUE (pixelNear (image, 104, 40, HouseColours::pink.withAlpha (accentPixel.getAlpha()), 6));
    }

    // The same seed must give the same picture, and the neighbouring seed a different one, so the
    // seed really reaches the drawing.
    EXPECT_TRUE (testimages::identical (image, draw (12)));
    EXPECT_FALSE (testimages::identical (image, draw (13)));

    // The two-call form is the same picture.
    const auto twoCalls = testimages::render (120, 90,
        [] (juce::Graphics& g)
        {
            // The accent goes first: the panel is opaque and must cover the part of the accent
            // beneath it. Both calls take the same seed as the single call.
            drawSketchAccent (g, { 10.0f, 10.0f, 90.0f, 60.0f }, 12, 4.0f, 0.55f);
            drawSketchPanel (g, { 10.0f, 10.0f, 90.0f, 60.0f }, 12);
        });
    EXPECT_TRUE (testimages::identical (image, twoCalls));
}

TEST (PanelPainters, HeaderLeavesOutASubtitleThatDoesNotFit)
{
    const juce::String title ("SPECTRUM"), subtitle ("tilted 4.5 dB per octave");
    // Measured with the fonts and the 16-pixel gap the header is expected to use; a change to
    // either in the header has to be made here too, or the fit cases miss the boundary.
    const auto titleWidth = juce::GlyphArrangement::getStringWidthInt (monoFont (10.0f, 0.22f, true), title);
    const auto subtitleWidth = juce::GlyphArrangement::getStringWidthInt (italicFont (13.5f), subtitle);
    const auto subtitleStart = titleWidth + 16;

    struct Case
    {
        const char* name;
        int areaWidth;
        juce::String subtitle;
        bool subtitleShown;
    };
    // With a title of 80 and a subtitle of 150 pixels, the subtitle would start at 80 + 16 = 96:
    // an area 246 wide shows it, one 245 wide drops it whole.
    const Case cases[] = {
        { "exact fit", subtitleStart + subtitleWidth, subtitle, true },
        { "one pixel short", subtitleStart + subtitleWidth - 1, subtitle, false },
        { "plenty of room", subtitleStart + subtitleWidth + 80, subtitle, true },
        { "empty subtitle", 400, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = testimages::render (c.areaWidth + 20, 24,
            [&c, &title] (juce::Graphics& g) {
                drawPanelHeader (g, { 10, 2, c.areaWidth, 20 }, title, c.subtitle);
            });
        testimages::save (
            image, juce::String ("panel-header-") + juce::String (c.name).replaceCharacter (' ', '-'));

        EXPECT_GT (testimages::maxAlpha (image, { 10, 0, titleWidth, 24 }), 200);
        const auto subtitleInk = testimages::maxAlpha (image, { 10 + subtitleStart, 0, c.areaWidth, 24 });
        // Compared as truth values, so a missing subtitle and unwanted ink both fail.
        EXPECT_EQ (subtitleInk > 0, c.subtitleShown);
    }
}

// Ink of the spiral alone: the stroke's area is its length times its width plus the round caps.
double spiralInk (float radius)
{
    const auto image = testimages::render (100, 100,
        [radius] (juce::Graphics& g) { drawSunSpiral (g, 50.0f, 50.0f, radius, HouseColours::gold); });
    testimages::save (image, "sun-spiral-" + juce::String (radius));
    // The square must hold the spiral but no ray. At radius 20 its corners lie 19 x 1.414 = 26.9
    // from the centre, just short of the rays' start at 27.6.
    const auto half = static_cast<int> (radius) - 1;
    return testimages::inkIn (image, { 50 - half, 50 - half, 2 * half, 2 * half });
}

// Sums 160 straight pieces of a spiral that makes 3.2 turns, 7.2 degrees a piece, while its
// distance from the centre grows evenly from 0 to radius - 4.
double spiralLength (float radius)
{
    double length = 0.0;
    for (int i = 1; i <= 160; ++i)
    {
        const auto point = [radius] (int n)
        {
            const auto h = n / 160.0;
            const auto angle = h * 3.2 * 2.0 * juce::MathConstants<double>::pi;
            return juce::Point<double> (std::cos (angle), std::sin (angle)) * ((radius - 4.0) * h);
        };
        length += point (i).getDistanceFrom (point (i - 1));
    }
    return length;
}

TEST (PanelPainters, SunSpiralStrokeWidthIsClamped)
{
    struct Case
    {
        float radius;
        double width; // 0.13 x radius, held within 1.4 .. 2.2
    };
    // One case for each side of the clamp and one between: 0.13 x 10 = 1.3 rises to 1.4, 0.13 x 15
    // = 1.95 stays, 0.13 x 20 = 2.6 drops to 2.2.
    for (const auto c : { Case { 10.0f, 1.4 }, Case { 15.0f, 1.95 }, Case { 20.0f, 2.2 } })
    {
        SCOPED_TRACE (c.radius);
        const auto expected
            = spiralLength (c.radius) * c.width + juce::MathConstants<double>::pi * c.width * c.width / 4.0;
        EXPECT_NEAR (spiralInk (c.radius), expected, 0.03 * expected);
    }
}

TEST (PanelPainters, SunSpiralHasFourteenRays)
{
    const auto image = testimages::render (
        100, 100, [] (juce::Graphics& g) { drawSunSpiral (g, 50.0f, 50.0f, 20.0f, HouseColours::gold); });

    // Walk a circle between the rays' inner and outer radius and count the runs of ink.
    const auto midRadius = 20.0 + 0.5 * (7.6 + 17.0);
    int runs = 0;
    bool inRay = false;
    // The circle is about 203 pixels round, so 1400 steps visit each pixel on it several times and
    // cannot jump a gap. The walk has to start between rays: one lying across angle zero would
    // count at both ends.
    for (int step = 0; step < 1400; ++step)
    {
        const auto angle = step / 1400.0 * 2.0 * juce::MathConstants<double>::pi;
        const auto x = static_cast<int> (50.0 + std::cos (angle) * midRadius);
        const auto y = static_cast<int> (50.0 + std::sin (angle) * midRadius);
        const bool ink = image.getPixelAt (x, y).getAlpha() > 128;
        if (ink && !inRay)
            ++runs;
        inRay = ink;
    }
    EXPECT_EQ (runs, 14);
}

TEST (PanelPainters, DripShapeDependsOnPositionAndLengthOnly)
{
    const auto drip = [] (float y, float length)
    {
        return testimages::render (90, 120,
            [y, length] (juce::Graphics& g) { drawPaintDrip (g, 40.0f, y, length, HouseColours::pink); });
    };

    const auto high = drip (10.0f, 40.0f);
    const auto low = drip (50.0f, 40.0f);
    testimages::save (high, "paint-drip");

    EXPECT_GT (testimages::maxAlpha (high, high.getBounds()), 250);
    // Moving the drip down by a whole 40 pixels keeps its antialiasing the same, so rows 0 to 69
    // must equal rows 40 to 109 exactly. ASSERT stops at the first difference instead of reporting
    // thousands.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x)
            ASSERT_EQ (high.getPixelAt (x, y).getARGB(), low.getPixelAt (x, y + 40).getARGB())
                << x << ", " << y;
}

TEST (PanelPainters, DripGetsATrailingDropletOnlyWhenLongerThanThirty)
{
    // Droplet centres worked out from the drip formulas for x = 40, y = 10.
    const auto at30 = testimages::render (
        90, 90, [] (juce::Graphics& g) { drawPaintDrip (g, 40.0f, 10.0f, 30.0f, HouseColours::pink); });
    const auto at31 = testimages::render (
        90, 90, [] (juce::Graphics& g) { drawPaintDrip (g, 40.0f, 10.0f, 31.0f, HouseColours::pink); });
    testimages::save (at30, "paint-drip-30");
    testimages::save (at31, "paint-drip-31");

    // The droplet's place shifts with the length, so each image has its own probe: (49, 46) for
    // 30, where it must be absent, and (52, 48) for 31.
    EXPECT_EQ (at30.getPixelAt (49, 46).getAlpha(), 0);
    EXPECT_GT (at31.getPixelAt (52, 48).getAlpha(), 128);
}

TEST (PanelPainters, GlowRingsFadeOutwardsOverATransparentGround)
{
    const auto glow = createGlowImage();
    testimages::save (glow, "glow");

    ASSERT_EQ (glow.getWidth(), 560);
    ASSERT_EQ (glow.getHeight(), 560);
    EXPECT_TRUE (glow.hasAlphaChannel());
    for (const auto corner : { juce::Point<int> (0, 0), { 559, 0 }, { 0, 559 }, { 559, 559 } })
        EXPECT_EQ (glow.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
    EXPECT_EQ (testimages::maxAlpha (glow, { 0, 0, 60, 60 }), 0);

    // Each ring crosses the horizontal through the centre at its jittered radius (radius plus
    // 8.4 times the ring's first noise value), in its colour at its alpha.
    struct Ring
    {
        double radiusAtAngleZero;
        juce::Colour colour;
        int alpha;
    };
    // From the fifth ring on the alpha falls by 63 a ring: 252, 189, 126, 63, which brings the
    // ninth to 0.
    const Ring rings[] = {
        { 35.79401337707586, HouseColours::pink, 0xff },
        { 60.61066809084204, HouseColours::violet, 0xff },
        { 89.7189044022278, HouseColours::ochre, 0xff },
        { 117.0462663716589, HouseColours::pink, 0xff },
        { 153.58075125251136, HouseColours::violet, 0xfc },
        { 188.58943160143434, HouseColours::ochre, 0xbd },
        { 222.95466951501743, HouseColours::pink, 0x7e },
        { 250.25152564787263, HouseColours::violet, 0x3f },
    };

    for (const auto& ring : rings)
    {
        SCOPED_TRACE (ring.radiusAtAngleZero);
        // The strongest pixel across the ring's width: its colour, at the ring's alpha.
        const auto centreX = static_cast<int> (std::floor (280.0 + ring.radiusAtAngleZero));
        juce::Point<int> strongest (centreX, 280);
        for (int x = centreX - 3; x <= centreX + 3; ++x)
            if (glow.getPixelAt (x, 280).getAlpha() > glow.getPixelAt (strongest.x, 280).getAlpha())
                strongest.x = x;

        // The blur runs in place (the image is its own source), so it spreads a little of the
        // ring's strength into the pixels it has yet to visit: the peak keeps at least 90 %.
        const auto peak = glow.getPixelAt (strongest.x, 280);
        EXPECT_LE (peak.getAlpha(), ring.alpha + 2);
        EXPECT_GE (peak.getAlpha(), 0.9 * ring.alpha - 2);
        // At alpha 63 one step of a premultiplied channel is worth about four levels of colour, so
        // the two faintest rings get the wider tolerance.
        const auto colourTolerance = ring.alpha < 0x80 ? 8 : 4;
        EXPECT_TRUE (
            pixelNear (glow, strongest.x, 280, ring.colour.withAlpha (peak.getAlpha()), colourTolerance));
    }

    // The outermost ring has alpha 0 and leaves no mark: outside the eighth ring all is clear.
    EXPECT_LT (testimages::maxAlpha (glow, { 280 + 270, 270, 10, 20 }), 2);

    EXPECT_TRUE (testimages::identical (glow, createGlowImage()));
}
} // namespace
