/*
 * Checks StereoFieldView and the stereofield helpers behind it: the averages, the verdict and
 * value texts, the layout, and the picture itself. A test feeds sample pairs through pushPoints
 * and values through setMetrics, then reads getters or paints the view into an image and inspects
 * pixels. Pixel positions are derived from stereofield::layoutFor, so picture checks follow the
 * same rectangles the layout table pins down. The trace image carries state from paint to paint,
 * because each paint fades what was there before, so the number and order of paints matter in
 * those tests. The last part feeds a view tick by tick and compares its repaint requests with real
 * changes of the picture.
 */
#include "views/StereoFieldView.h"

#include "tests/support/RepaintProbe.h"
#include "tests/views/MeterViewSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using meterviews::infinity;
using meterviews::notANumber;
using meterviews::paintView;
using testimages::save;
using namespace meterviews::expected;

namespace
{
// Both vectors must have the same length: push() takes the pair count from left alone.
struct Signal
{
    std::vector<float> left, right;
};

/** count pairs of a sine of the given period, scaled per channel. */
Signal sine (int count, float leftGain, float rightGain, int period = 64)
{
    Signal s;
    for (int i = 0; i < count; ++i)
    {
        const auto v = std::sin (
            juce::MathConstants<float>::twoPi * static_cast<float> (i) / static_cast<float> (period));
        // Both channels get the same v, so the pairs lie on one straight line through the origin.
        // Gains of 0.8 and 0 give (0.8v, 0), a pure left signal; opposite gains give a pure side
        // signal.
        s.left.push_back (leftGain * v);
        s.right.push_back (rightGain * v);
    }
    return s;
}

void push (StereoFieldView& view, const Signal& s)
{
    view.pushPoints (s.left.data(), s.right.data(), static_cast<int> (s.left.size()));
}

/** Pixels of the trace image lit well above the background, as offsets from its centre. */
std::vector<juce::Point<int>> litPixels (const juce::Image& image)
{
    std::vector<juce::Point<int>> lit;
    // One centre serves both axes, so the image has to be square. With an even side such as 142, c
    // is 71, the pixel just right of and below the true centre.
    const int c = image.getWidth() / 2;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getRed() > 0x60)
                lit.push_back ({ x - c, y - c });
    return lit;
}

/** How far the brightest trace pixel stands out from the image's corner, which no trace within
    full scale reaches. (The fade's 8-bit blending settles a step below the exact background.) */
int peakContrast (const juce::Image& image)
{
    const auto corner = image.getPixelAt (0, 0);
    // The contrast is the sum of the three channel differences, from 0 for a uniform image up to
    // 765.
    int peak = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            peak = std::max (peak,
                std::abs (p.getRed() - corner.getRed()) + std::abs (p.getGreen() - corner.getGreen())
                    + std::abs (p.getBlue() - corner.getBlue()));
        }
    return peak;
}
} // namespace

TEST (StereoFieldAverages, SeedUnseedAndStep)
{
    StereoFieldView view;
    EXPECT_FALSE (view.getAverages().valid);

    // The first active metrics are copied whole. Stepping from zero instead would give a width of
    // 0.011 here.
    view.setMetrics (1.0f, 0.0f, 0.0f, true); // seeds
    EXPECT_TRUE (view.getAverages().valid);
    EXPECT_FLOAT_EQ (view.getAverages().width, 1.0f);
    EXPECT_FLOAT_EQ (view.getAverages().correlation, 0.0f);

    // Each active call moves an average by 0.011 of its distance to the new value: width 1 + 0.011
    // * (0 - 1) = 0.989, correlation 0 + 0.011 * (1 - 0) = 0.011.
    view.setMetrics (0.0f, 0.0f, 1.0f, true); // 0.011 of the way
    EXPECT_NEAR (view.getAverages().width, 0.989f, 1e-6f);
    EXPECT_NEAR (view.getAverages().correlation, 0.011f, 1e-6f);

    // Had the inactive call still stepped, width would have moved on to about 0.9836, which the
    // tight tolerance below tells apart from 0.989.
    view.setMetrics (0.5f, 0.0f, -1.0f, false); // unseeds, keeps the values
    EXPECT_FALSE (view.getAverages().valid);
    EXPECT_NEAR (view.getAverages().width, 0.989f, 1e-6f);

    // A step from the kept 0.989 would give about 0.981, so reading exactly 0.25 shows that the
    // old average was dropped.
    view.setMetrics (0.25f, 0.0f, -0.5f, true); // seeded again from the new values
    EXPECT_TRUE (view.getAverages().valid);
    EXPECT_FLOAT_EQ (view.getAverages().width, 0.25f);
    EXPECT_FLOAT_EQ (view.getAverages().correlation, -0.5f);

    // About a 3-second time constant at the 33 ms tick: after 91 ticks 1/e of the step is left.
    for (int i = 0; i < 91; ++i)
        view.setMetrics (1.25f, 0.0f, 0.5f, true);
    // The distance to the target starts at 1.25 - 0.25 = 1, so what is left after 91 steps is
    // simply 0.989^91, about 0.365. The average then stands near 0.885, and 1/e is about 0.368,
    // within the 0.01 allowed below.
    EXPECT_NEAR (view.getAverages().width, 1.25f - std::pow (0.989, 91.0), 1e-4);
    EXPECT_NEAR ((1.25f - view.getAverages().width), std::exp (-1.0), 0.01);
}

TEST (StereoFieldVerdict, TableOnAveragedAndRawValues)
{
    // Rows sit on both sides of each limit. The rules come in order: inactive wins, then
    // correlation below -0.4, then below -0.05, then the width limits 0.3, 0.7 and 1.2. A value
    // exactly at a limit belongs to the range above it.
    struct Case
    {
        const char* name;
        bool seeded;
        // In the seeded correlation rows the averaged and the raw value point to different
        // verdicts, so reading the wrong one fails. The unseeded row turns this round: its average
        // of 0.9 must be ignored in favour of the raw -0.5.
        float averageCorrelation, correlation, width;
        bool active;
        const char* text;
        juce::uint32 colour;
    };
    const Case cases[] = {
        { "no signal wins", true, -0.9f, -0.9f, 3.0f, false, "NO SIGNAL", 0xffb0a3ad },
        { "average cancels", true, -0.41f, 0.9f, 1.0f, true, "PHASE: CANCELS IN MONO", 0xffca2986 },
        { "average at -0.4", true, -0.4f, -0.9f, 1.0f, true, "CHECK MONO", 0xffe9b94d },
        { "raw while unseeded", false, 0.9f, -0.5f, 1.0f, true, "PHASE: CANCELS IN MONO", 0xffca2986 },
        { "average at -0.05", true, -0.05f, -0.9f, 1.0f, true, "OPTIMAL", 0xfff7f3eb },
        { "average below -0.05", true, -0.051f, 0.9f, 1.0f, true, "CHECK MONO", 0xffe9b94d },
        { "too narrow", true, 1.0f, 1.0f, 0.29f, true, "MONO / TOO NARROW", 0xfff5793a },
        { "narrow from 0.3", true, 1.0f, 1.0f, 0.3f, true, "NARROW", 0xffe9b94d },
        { "optimal from 0.7", true, 1.0f, 1.0f, 0.7f, true, "OPTIMAL", 0xfff7f3eb },
        { "too wide from 1.2", true, 1.0f, 1.0f, 1.2f, true, "TOO WIDE / PHASE", 0xffca2986 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The averaged width is fixed at 0, which would read as too narrow. The verdict must
        // therefore judge the raw width passed beside it.
        const stereofield::Averages averages { 0.0f, c.averageCorrelation, c.seeded };
        const auto verdict = stereofield::verdictFor (averages, c.correlation, c.width, c.active);
        // The text is a C string, so the characters have to be compared; EXPECT_EQ would compare
        // pointers.
        EXPECT_STREQ (verdict.text, c.text);
        EXPECT_EQ (verdict.colour.getARGB(), c.colour);
    }
}

TEST (StereoFieldVerdict, SeededCancellationHoldsUntilTheAverageRises)
{
    StereoFieldView view;
    // Seeds the average at -0.5, below the -0.4 limit. From here a raw correlation of 0.9 has to
    // pull it up step by step.
    view.setMetrics (1.0f, 0.0f, -0.5f, true);

    // avg_n = 0.9 - 1.4 * 0.989^n rises above -0.4 at the first n with 0.989^n < 1.3 / 1.4.
    const int expectedTicks = static_cast<int> (std::floor (std::log (1.3 / 1.4) / std::log (0.989))) + 1;
    int ticks = 0;
    // The raw correlation passed is already 0.9, so the average alone keeps the cancellation
    // verdict alive. Wrapping the text in std::string makes == compare characters.
    while (std::string (stereofield::verdictFor (view.getAverages(), 0.9f, 1.0f, true).text)
        == "PHASE: CANCELS IN MONO")
    {
        // Ends the loop with a failure if the average never climbs past the limit.
        ASSERT_LT (ticks, 100);
        view.setMetrics (1.0f, 0.0f, 0.9f, true);
        ++ticks;
    }
    EXPECT_EQ (ticks, expectedTicks);
    // The number shown follows the raw value at once, although the average behind the verdict is
    // still near -0.396.
    EXPECT_EQ (stereofield::correlationText (view.getCorrelation(), true), "0.90");
}

TEST (StereoFieldTexts, BalanceWidthAndAverages)
{
    struct Case
    {
        float balance;
        bool active;
        const char* text;
    };
    // Up to 0.05 either side reads as centre, limits included. Beyond that the percentage is cut,
    // not rounded: 0.999 gives 99%. The -0.12 row guards the cut, since the nearest float lies
    // just below 0.12 in size and must still read 12%.
    const Case cases[] = { { -0.05f, true, "C" }, { 0.05f, true, "C" }, { -0.051f, true, "5% L" },
        { 0.051f, true, "5% R" }, { 0.999f, true, "99% R" }, { -0.12f, true, "12% L" },
        { -1.0f, true, "100% L" }, { 0.0f, true, "C" }, { 0.5f, false, "--" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.balance);
        EXPECT_EQ (stereofield::balanceText (c.balance, c.active), c.text);
    }

    EXPECT_EQ (stereofield::widthText (0.64f, true), "W 0.64");
    EXPECT_EQ (stereofield::widthText (0.64f, false), "W --");
    // Averages holds width first while the text prints correlation first, so 0.64 and 0.82 change
    // places.
    EXPECT_EQ (stereofield::averagesText ({ 0.64f, 0.82f, true }, true), "3S AVG  CORR 0.82   W 0.64");
    // The averages are still marked valid here; the inactive flag alone turns the numbers into
    // dashes.
    EXPECT_EQ (stereofield::averagesText ({ 0.64f, 0.82f, true }, false), "3S AVG  CORR --   W --");
    EXPECT_EQ (stereofield::correlationText (-0.35f, true), "-0.35");
    EXPECT_EQ (stereofield::correlationText (1.0f, true), "1.00");
    EXPECT_EQ (stereofield::correlationText (1.0f, false), "--");
}

TEST (StereoFieldLayout, SideBySideAndStacked)
{
    struct Case
    {
        const char* name;
        int w, h;
        bool hud, sideBySide;
        juce::Rectangle<int> goniometer, meter, averages, widthBalance, verdict;
    };
    // Stacked, the rows take 28 + 14 + 18 = 60 off the height and the goniometer gets the rest: at
    // 500 x 242 the content runs from y 30 to 232, and 202 - 60 = 142. The verdict rectangle is
    // empty there because it shares the width and balance row. Side by side, the goniometer is a
    // square as high as the content, the rows start 14 to its right, and the verdict has its own
    // row. When height runs out, earlier rows take what is left and later ones shrink to zero.
    const Case cases[] = {
        { "300 x 140 side by side", 300, 140, false, true, { 16, 30, 100, 100 }, { 130, 39, 154, 28 },
            { 130, 67, 154, 16 }, { 130, 83, 154, 18 }, { 130, 101, 154, 18 } },
        { "300 x 400 stacked", 300, 400, false, false, { 16, 30, 268, 300 }, { 16, 330, 268, 28 },
            { 16, 358, 268, 14 }, { 16, 372, 268, 18 }, { 16, 390, 0, 0 } },
        { "window 500 x 242", 500, 242, false, false, { 16, 30, 468, 142 }, { 16, 172, 468, 28 },
            { 16, 200, 468, 14 }, { 16, 214, 468, 18 }, { 16, 232, 0, 0 } },
        { "HUD window 520 x 260", 520, 260, true, false, { 12, 26, 496, 168 }, { 12, 194, 496, 28 },
            { 12, 222, 496, 14 }, { 12, 236, 496, 18 }, { 12, 254, 0, 0 } },
        { "HUD 300 x 120 side by side", 300, 120, true, true, { 12, 26, 88, 88 }, { 114, 29, 174, 28 },
            { 114, 57, 174, 16 }, { 114, 73, 174, 18 }, { 114, 91, 174, 18 } },
        { "too short for the rows", 300, 44, false, true, { 16, 30, 4, 4 }, { 34, 30, 250, 4 },
            { 34, 34, 250, 0 }, { 34, 34, 250, 0 }, { 34, 34, 250, 0 } },
        { "nothing at all", 0, 0, false, true, { 16, 10, 0, 0 }, { 16, 10, 0, 0 }, { 16, 10, 0, 0 },
            { 16, 10, 0, 0 }, { 16, 10, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = stereofield::layoutFor (c.w, c.h, c.hud);
        EXPECT_EQ (layout.sideBySide, c.sideBySide);
        EXPECT_EQ (layout.goniometer, c.goniometer);
        EXPECT_EQ (layout.meter, c.meter);
        EXPECT_EQ (layout.averages, c.averages);
        EXPECT_EQ (layout.widthBalance, c.widthBalance);
        EXPECT_EQ (layout.verdict, c.verdict);
    }
}

TEST (StereoFieldPoints, CountsAreBounded)
{
    StereoFieldView view;
    const auto s = sine (2000, 0.5f, 0.5f);

    // The count is capped at 1024 and each push replaces the one before: 100 pairs after 1024
    // leave 100, not 1124.
    view.pushPoints (s.left.data(), s.right.data(), 2000);
    EXPECT_EQ (view.getNumPoints(), 1024);
    view.pushPoints (s.left.data(), s.right.data(), 100);
    EXPECT_EQ (view.getNumPoints(), 100);
    view.pushPoints (s.left.data(), s.right.data(), -5);
    EXPECT_EQ (view.getNumPoints(), 0);
    // Puts a non-zero count back first, so that the zero push that follows has something to clear.
    view.pushPoints (s.left.data(), s.right.data(), 7);
    view.pushPoints (s.left.data(), s.right.data(), 0);
    EXPECT_EQ (view.getNumPoints(), 0);
    // One missing channel is enough to drop the push, whatever count comes with it.
    view.pushPoints (nullptr, s.right.data(), 7);
    EXPECT_EQ (view.getNumPoints(), 0);
}

// GoogleTest builds a new fixture for each test, so view starts unfed and unpainted every time.
// Tests that compare several histories make their own views, since averages and trace would carry
// over.
class StereoFieldPaint : public ::testing::Test
{
protected:
    StereoFieldView view;
};

TEST_F (StereoFieldPaint, WindowSizesNormalAndHud)
{
    struct Case
    {
        const char* name;
        bool hud;
        int w, h;
        juce::Colour background;
    };
    const Case cases[] = { { "stereo_window", false, meterviews::windowPanelWidth,
                               meterviews::windowPanelHeight, plotBackground },
        { "stereo_window_hud", true, meterviews::hudStereoWidth, meterviews::hudPanelHeight,
            windowBackground } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StereoFieldView v;
        v.setHudMode (c.hud);
        v.setMetrics (0.9f, 0.2f, 0.9f, true);
        const auto image = paintView (v, c.w, c.h);
        // Just the saved picture is laid over the window colour. The alpha check below needs the
        // bare image, where HUD mode leaves the spot beside the goniometer transparent.
        save (c.hud ? meterviews::onWindow (image) : image, c.name);

        const auto layout = stereofield::layoutFor (c.w, c.h, c.hud);
        const auto square = stereofield::goniometerSquare (layout.goniometer);

        // Panel only outside HUD mode; the goniometer's corner shows its background.
        EXPECT_EQ (image.getPixelAt (6, 40).getAlpha() > 0, !c.hud);
        EXPECT_TRUE (testimages::pixelNear (image, square.getX() + 1, square.getY() + 1, c.background));

        // Correlation 0.9 fills gold right of the centre tick, nothing left of it.
        const auto track = layout.meter.withTrimmedTop (15).withHeight (9).reduced (2, 0);
        const int centre = track.getX() + track.getWidth() / 2;
        // The bar is drawn at alpha 0xe6, about 90%, so the expected colour is a blend with the
        // track behind it. The tolerance of 3 in the check absorbs rounding in that blend.
        const auto fill = plotBackground.overlaidWith (gold.withAlpha (static_cast<juce::uint8> (0xe6)));
        EXPECT_TRUE (
            testimages::pixelNear (image, centre + track.getWidth() / 4, track.getCentreY(), fill, 3));
        EXPECT_TRUE (
            testimages::pixelNear (image, centre - track.getWidth() / 4, track.getCentreY(), plotBackground));

        // Stacked: W, BAL and the verdict share the bottom row; "OPTIMAL" in cream at its right.
        const auto row = layout.widthBalance;
        EXPECT_GT (meterviews::countColour (
                       image, row.withTrimmedLeft (row.getWidth() * 2 / 3), juce::Colour (0xfff7f3eb)),
            10);
        EXPECT_GT (meterviews::countColour (image, row.withWidth (row.getWidth() / 3), mute, 60), 10);
    }
}

TEST_F (StereoFieldPaint, ScaledPaintsDrawTheirTextsLikeTheFramework)
{
    // Stamps are images of one pixel per unit: pasted on a scaled display they would blur.
    std::vector<float> left (1024), right (1024);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = 0.6f * std::sin (0.05f * (float) i), right[i] = 0.4f * std::sin (0.05f * (float) i + 0.7f);
    const auto fedView = [&] (bool hud)
    {
        // Returns a new view with a fixed feed on every call, so two calls give views with equal
        // points, averages and an unpainted trace.
        auto v = std::make_unique<StereoFieldView>();
        v->setHudMode (hud);
        v->pushPoints (left.data(), right.data(), (int) left.size());
        v->setMetrics (0.64f, -0.31f, 0.42f, true);
        return v;
    };
    for (const bool hud : { false, true })
        for (const float scale : { 1.25f, 1.5f, 2.0f })
        {
            SCOPED_TRACE (juce::String (hud ? "hud " : "normal ") + juce::String (scale));
            const int w = hud ? meterviews::hudStereoWidth : meterviews::windowPanelWidth;
            const int h = hud ? meterviews::hudPanelHeight : meterviews::windowPanelHeight;
            // Each view paints once: the goniometer's trace fades with every paint.
            auto stamped = fedView (hud), direct = fedView (hud);
            const auto image = meterviews::paintViewScaled (*stamped, w, h, scale, true);
            // Feed, size and scale match those of the stamped view, so the last argument is all
            // that differs between the two renders.
            const auto expected = meterviews::paintViewScaled (*direct, w, h, scale, false);
            const auto difference = testimages::difference (image, expected);
            // Even the worst pixel may be off by no more than 2, so a single blurred glyph edge is
            // enough to fail.
            EXPECT_LE (difference.largest, 2) << difference.over16 << " pixels off by more than 16";
            if (scale == 2.0f)
                save (hud ? meterviews::onWindow (image) : image, hud ? "stereo_hud_x2" : "stereo_x2");
        }
}

TEST_F (StereoFieldPaint, OnAScaledDisplayTheGuideCircleIsAsFineAsAStrokedCircle)
{
    const int w = meterviews::windowPanelWidth, h = meterviews::windowPanelHeight;
    const auto square = stereofield::goniometerSquare (stereofield::layoutFor (w, h, false).goniometer);
    const float side = (float) square.getWidth();
    const float cx = (float) square.getX() + 0.5f * side, cy = (float) square.getY() + 0.5f * side;
    // The guide circle is inset 4 units from the square's edge; the reference circle below has to
    // use the same radius.
    const float r = 0.5f * side - 4.0f;

    for (const float scale : { 1.25f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        StereoFieldView v;
        // If a circle kept from this plain paint were enlarged for the scaled one, the comparison
        // below would show it as blurred.
        paintView (v, w, h); // first at one pixel per unit
        const auto image = meterviews::paintViewScaled (v, w, h, scale, true);

        // The circle stroked directly on the goniometer's plain background.
        const auto background = image.getPixelAt (
            juce::roundToInt ((cx + 0.4f * r) * scale), juce::roundToInt ((cy + 0.15f * r) * scale));
        const auto expected = testimages::render (image.getWidth(), image.getHeight(),
            [&] (juce::Graphics& g)
            {
                // With the scale in the transform the circle is stroked at the display's
                // resolution, while its coordinates stay in the view's units.
                g.addTransform (juce::AffineTransform::scale (scale));
                g.fillAll (background);
                juce::Path circle;
                circle.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
                g.setColour (juce::Colour (0x4cb0a3ad));
                g.strokePath (circle, juce::PathStrokeType (1.0f));
            });

        // Along the circle, away from the axes, the diagonals and their labels.
        int compared = 0, differing = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Takes the pixel's middle, hence the 0.5, and converts it back to view units
                // relative to the circle's centre.
                const float dx = ((float) x + 0.5f) / scale - cx, dy = ((float) y + 0.5f) / scale - cy;
                // The remainder is the signed angle to the nearest multiple of 45 degrees, where
                // an axis or a diagonal runs. A pixel at 50 degrees is 5 degrees off, about 0.087
                // rad, and is skipped below; one at 55 degrees gives 0.175 and is compared.
                const float fromEighth
                    = std::remainder (std::atan2 (dy, dx), juce::MathConstants<float>::pi / 4);
                if (std::abs (std::hypot (dx, dy) - r) > 2.0f || std::abs (fromEighth) < 0.14f)
                    continue;
                ++compared;
                differing += testimages::pixelNear (image, x, y, expected.getPixelAt (x, y), 2) ? 0 : 1;
            }
        // Without a minimum, a band that matched no pixels would pass with nothing compared.
        EXPECT_GT (compared, 1000);
        EXPECT_EQ (differing, 0);
    }
}

TEST_F (StereoFieldPaint, NegativeCorrelationAndNoSignal)
{
    view.setMetrics (0.5f, 0.0f, -0.8f, true);
    auto image = paintView (view, 500, 242);
    save (image, "stereo_negative_correlation");
    const auto layout = stereofield::layoutFor (500, 242, false);
    const auto track = layout.meter.withTrimmedTop (15).withHeight (9).reduced (2, 0);
    // For 500 x 242 the track starts at x 18 and is 464 wide, so the centre is 250. A correlation
    // of -0.8 fills leftwards to about 64, and the sample at 250 - 116 = 134 lies well inside.
    const int centre = track.getX() + track.getWidth() / 2;
    const auto fill = plotBackground.overlaidWith (orange.withAlpha (static_cast<juce::uint8> (0xe6)));
    EXPECT_TRUE (testimages::pixelNear (image, centre - track.getWidth() / 4, track.getCentreY(), fill, 3));
    // The row is 468 wide, so cutting 312 from the left leaves the last third, where the verdict
    // stands.
    EXPECT_GT (meterviews::countColour (image, layout.widthBalance.withTrimmedLeft (312), deepPink), 10);

    // Same numbers, but inactive: both the bar and the cancellation verdict must vanish from the
    // picture, not just change.
    view.setMetrics (0.5f, 0.0f, -0.8f, false);
    image = paintView (view, 500, 242);
    save (image, "stereo_no_signal");
    EXPECT_TRUE (
        testimages::pixelNear (image, centre - track.getWidth() / 4, track.getCentreY(), plotBackground));
    // Searches the whole row, so a warning left behind in another place would be found too.
    EXPECT_EQ (meterviews::countColour (image, layout.widthBalance, deepPink, 10), 0);
    EXPECT_GT (meterviews::countColour (image, layout.widthBalance.withTrimmedLeft (312), mute, 60), 10);
}

TEST_F (StereoFieldPaint, SideBySideGivesTheVerdictItsOwnRow)
{
    view.setMetrics (0.1f, 0.0f, 1.0f, true); // MONO / TOO NARROW, in orange
    const auto image = paintView (view, 300, 140);
    save (image, "stereo_side_by_side");
    const auto layout = stereofield::layoutFor (300, 140, false);
    EXPECT_GT (meterviews::countColour (image, layout.verdict, orange), 10);
    // A row of its own means the verdict must not also appear in the width and balance row, as it
    // does when stacked.
    EXPECT_EQ (meterviews::countColour (image, layout.widthBalance, orange, 10), 0);
    ASSERT_TRUE (view.getTraceImage().isValid());
    // The trace image takes the side of the goniometer's square, 100 in this layout.
    EXPECT_EQ (view.getTraceImage().getWidth(), 100);

    // Stacked, the verdict shares the bottom row and stands in its right third.
    const auto stacked = paintView (view, 300, 400);
    save (stacked, "stereo_stacked");
    const auto row = stereofield::layoutFor (300, 400, false).widthBalance;
    EXPECT_GT (meterviews::countColour (stacked, row.withTrimmedLeft (row.getWidth() * 2 / 3), orange), 10);
    // The row is 268 wide, so its first 178 pixels must hold no verdict colour.
    EXPECT_EQ (meterviews::countColour (stacked, row.withWidth (row.getWidth() * 2 / 3), orange, 10), 0);
}

TEST_F (StereoFieldPaint, InPhaseTracesTheVerticalAxisAndLeftOnlyItsDiagonal)
{
    struct Case
    {
        const char* name;
        float leftGain, rightGain;
        int dx, dy; ///< direction of the expected line in image coordinates
    };
    // A pair is drawn along (R - L, -(R + L)), with y growing downwards. Equal channels give (0,
    // -2v), the vertical axis; left alone gives (-v, -v), the diagonal through the upper left;
    // opposite channels give a horizontal line. The sine swings both ways, so the sign of the
    // direction does not matter here.
    const Case cases[] = { { "stereo_trace_in_phase", 0.8f, 0.8f, 0, 1 },
        { "stereo_trace_left_only", 0.8f, 0.0f, 1, 1 }, { "stereo_trace_right_only", 0.0f, 0.8f, 1, -1 },
        { "stereo_trace_opposite", 0.8f, -0.8f, 1, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StereoFieldView v;
        push (v, sine (1024, c.leftGain, c.rightGain));
        v.setMetrics (1.0f, 0.0f, 1.0f, true);
        save (paintView (v, 500, 242), c.name);

        const auto lit = litPixels (v.getTraceImage());
        // The checks inside the loop say nothing about an empty list, so a minimum of lit pixels
        // comes first.
        ASSERT_GT (lit.size(), 40u);
        int reach = 0;
        for (const auto& p : lit)
        {
            // Distance from the line through the centre along (dx, dy), times its length.
            const int across = std::abs (p.x * c.dy - p.y * c.dx);
            // The value is the distance times the length of (dx, dy), and the limit grows with the
            // direction too. It allows 3 pixels off an axis and 6 / 1.41, about 4.2, off a
            // diagonal.
            EXPECT_LE (across, 3 * (std::abs (c.dx) + std::abs (c.dy))) << p.x << ", " << p.y;
            reach = std::max (reach, std::abs (p.x) + std::abs (p.y));
        }
        EXPECT_GT (reach, 30); // a line, not a dot

        if (c.dx == 1 && c.dy == 1)
        {
            // Left alone rises through the upper left.
            bool upperLeft = false;
            for (const auto& p : lit)
                upperLeft = upperLeft || (p.x < -20 && p.y < -20);
            EXPECT_TRUE (upperLeft);
        }
    }
}

TEST_F (StereoFieldPaint, TraceFadesAcrossPaints)
{
    push (view, sine (1024, 0.8f, 0.3f));
    view.setMetrics (1.0f, 0.0f, 0.5f, true);
    paintView (view, 500, 242);
    // Clears the points, so the paints that follow fade the old trace without drawing a new one
    // over it.
    view.pushPoints (nullptr, nullptr, 0); // no trace from here on

    std::vector<double> contrasts;
    for (int paint = 0; paint < 4; ++paint)
    {
        // Measured before the paint: the first entry is the trace as drawn, the next one has faded
        // once. A contrast of 300 would go on to about 211, 148 and 104.
        contrasts.push_back (peakContrast (view.getTraceImage()));
        const auto image = paintView (view, 500, 242);
        if (paint == 1)
            save (image, "stereo_trace_fading");
    }

    // Each paint keeps about 70% of the contrast (1 - 0x4c / 255), down to rounding.
    for (size_t i = 1; i < contrasts.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_GT (contrasts[i], 0.0);
        EXPECT_NEAR (contrasts[i] / contrasts[i - 1], 1.0 - 0x4c / 255.0, 0.03);
    }
}

TEST_F (StereoFieldPaint, OnePointFadesWithoutATrace)
{
    const float one = 0.5f;
    view.pushPoints (&one, &one, 1);
    view.setMetrics (1.0f, 0.0f, 1.0f, true);
    paintView (view, 500, 242);
    EXPECT_TRUE (litPixels (view.getTraceImage()).empty());
    // A single pair has no partner to form a segment with, so the image must stay uniform, with
    // not even a faint dot.
    EXPECT_EQ (peakContrast (view.getTraceImage()), 0);
    EXPECT_TRUE (testimages::pixelNear (view.getTraceImage(), 70, 70, plotBackground));
}

TEST_F (StereoFieldPaint, ImageMadeAgainOnlyWhenItsSideChanges)
{
    paintView (view, 500, 242);
    // Copying a juce::Image shares its pixels. Holding this copy keeps them alive, so an image
    // made later cannot turn up at the same address and pass for the old one.
    const auto first = view.getTraceImage();
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 142);
    EXPECT_EQ (first.getHeight(), 142);

    paintView (view, 500, 242);
    // Equality of juce::Image means the same shared pixel data, not equal contents, which makes it
    // a test of reuse.
    EXPECT_TRUE (view.getTraceImage() == first);
    paintView (view, 420, 242); // wider than high either way: same side
    EXPECT_TRUE (view.getTraceImage() == first);
    view.setHudMode (true); // only the fade colour changes
    // HUD margins differ, so the size is chosen to keep the side: 234 - 26 - 6 - 60 = 142, as
    // before.
    paintView (view, 412, 234);
    EXPECT_TRUE (view.getTraceImage() == first);

    view.setHudMode (false);
    paintView (view, 500, 300);
    EXPECT_FALSE (view.getTraceImage() == first);
    // 300 high leaves 260 for the content, and 260 - 60 = 200 for the goniometer.
    EXPECT_EQ (view.getTraceImage().getWidth(), 200);
}

TEST_F (StereoFieldPaint, NoGoniometerBelowTwentyPixels)
{
    view.setMetrics (1.0f, 0.0f, 1.0f, true);
    const auto image = paintView (view, 300, 55); // side by side, a 19 px goniometer area
    save (image, "stereo_tiny");
    EXPECT_FALSE (view.getTraceImage().isValid());
    // The texts are still drawn.
    const auto layout = stereofield::layoutFor (300, 55, false);
    EXPECT_GT (testimages::maxAlpha (image, layout.meter), 0);
}

TEST_F (StereoFieldPaint, SamplesBeyondFullScaleAreCutAtTheImageEdge)
{
    push (view, sine (1024, 3.0f, 3.0f));
    view.setMetrics (1.0f, 0.0f, 1.0f, true);
    const auto image = paintView (view, 500, 242);
    const auto& trace = view.getTraceImage();
    // The trace runs off the image's top and bottom along the vertical axis.
    EXPECT_GT (trace.getPixelAt (trace.getWidth() / 2, 0).getRed(), 0x60);
    EXPECT_GT (trace.getPixelAt (trace.getWidth() / 2, trace.getHeight() - 1).getRed(), 0x60);
    // and nothing of it outside the goniometer's square.
    const auto square = stereofield::goniometerSquare (stereofield::layoutFor (500, 242, false).goniometer);
    // Looks at a strip 4 wide and 6 high just above the square, where an in-phase trace that was
    // not clipped would carry on.
    EXPECT_EQ (
        meterviews::countColour (image, { square.getCentreX() - 2, 24, 4, square.getY() - 24 }, gold, 40), 0);
}

TEST_F (StereoFieldPaint, LoudSamplesKeepTheDirectionOfTheirTrace)
{
    // The processor measures samples up to 1,000,000. A segment between the centre and such a
    // pair, or between it and its opposite, crosses the image along (R - L, -(R + L)), however
    // far out its ends lie.
    struct Case
    {
        float left, right;
        int dx, dy; ///< direction of the expected line in image coordinates
    };
    // The directions follow from the pairs: (200, 100) gives (-100, -300), or (-1, -3); (-1e6,
    // 3e5) gives (1.3e6, 7e5), or (13, 7). Their sign counts here, because outwards and inwards
    // segments may light just one side of the centre.
    const Case cases[] = { { 200.0f, 100.0f, -1, -3 }, { 1e6f, 5e5f, -1, -3 }, { -1e6f, 3e5f, 13, 7 },
        { 1e6f, -1e6f, -1, 0 } };
    enum class Segment
    {
        outwards,
        inwards,
        through
    };
    for (const auto& c : cases)
        for (const auto segment : { Segment::outwards, Segment::inwards, Segment::through })
        {
            SCOPED_TRACE (juce::String (c.left) + ", " + juce::String (c.right) + " segment "
                + juce::String (static_cast<int> (segment)));
            const float first = segment == Segment::inwards ? 1.0f : 0.0f;
            const float second = segment == Segment::outwards ? 1.0f
                : segment == Segment::inwards                 ? 0.0f
                                                              : -1.0f;
            const float left[] = { first * c.left, second * c.left },
                        right[] = { first * c.right, second * c.right };
            StereoFieldView v;
            v.pushPoints (left, right, 2);
            v.setMetrics (1.0f, 0.0f, 1.0f, true);
            paintView (v, 500, 242);

            const auto lit = litPixels (v.getTraceImage());
            ASSERT_GT (lit.size(), 40u);
            int reach = 0;
            for (const auto& p : lit)
            {
                // Scales with the direction as the cross product does: 12 for (-1, -3) and 60 for
                // (13, 7), each about 4 pixels of real distance.
                const int tolerance = 3 * (std::abs (c.dx) + std::abs (c.dy));
                EXPECT_LE (std::abs (p.x * c.dy - p.y * c.dx), tolerance) << p.x << ", " << p.y;
                if (segment != Segment::through)
                {
                    // The dot product is positive on the pair's side of the centre. For (-1, -3) a
                    // pixel at (-10, -30) gives 100, while one at (10, 30) gives -100 and fails;
                    // the tolerance allows for the line's thickness around the centre.
                    EXPECT_GE (p.x * c.dx + p.y * c.dy, -tolerance) << p.x << ", " << p.y;
                }
                reach = std::max (reach, std::abs (p.x) + std::abs (p.y));
            }
            EXPECT_GT (reach, 60); // out to the image's edge
        }
}

TEST_F (StereoFieldPaint, SameHistoryGivesIdenticalImages)
{
    StereoFieldView other;
    for (auto* v : { &view, &other })
    {
        v->setHudMode (true);
        for (int tick = 0; tick < 5; ++tick)
        {
            // Gain and period change with the tick, so the final trace is a mix of five different
            // drawings at different stages of fading. Any difference in history or fading would
            // show.
            push (*v, sine (1024, 0.7f, 0.2f + 0.1f * static_cast<float> (tick), 50 + tick));
            v->setMetrics (0.6f, -0.3f, 0.4f, true);
            paintView (*v, 520, 260);
        }
    }
    EXPECT_TRUE (testimages::identical (paintView (view, 520, 260), paintView (other, 520, 260)));

    // Without points the trace converges to its background: then two paints of one view agree.
    view.pushPoints (nullptr, nullptr, 0);
    // 40 fades leave 0.70^40 of the contrast, below one millionth and far under one 8-bit step, so
    // nothing is left to change.
    for (int i = 0; i < 40; ++i)
        paintView (view, 520, 260);
    EXPECT_TRUE (testimages::identical (paintView (view, 520, 260), paintView (view, 520, 260)));
}

TEST_F (StereoFieldPaint, GarbageThroughEverySetter)
{
    const float values[]
        = { notANumber, infinity, -infinity, 1e30f, -1e30f, std::numeric_limits<float>::denorm_min() };
    std::vector<float> garbage;
    for (int i = 0; i < 2000; ++i)
        garbage.push_back (values[static_cast<size_t> (i) % std::size (values)]);

    int picture = 0;
    for (const auto a : values)
        for (const auto b : { notANumber, infinity, -1e30f })
        {
            SCOPED_TRACE (juce::String (a) + " " + juce::String (b));
            // The right channel starts one value later, so each pair mixes two different kinds:
            // NaN with infinity, infinity with minus infinity, and so on.
            view.pushPoints (garbage.data(), garbage.data() + 1, 2000);
            view.setMetrics (a, b, a, true);
            // On the first pass the call above seeds the averages and this one steps them. Nothing
            // unseeds the view later, so a NaN that once got into an average would stay there
            // through the remaining passes.
            view.setMetrics (b, a, b, true); // through the averages too

            EXPECT_EQ (view.getNumPoints(), 1024);
            for (const auto v : { view.getWidthValue(), view.getBalance(), view.getCorrelation(),
                     view.getAverages().width, view.getAverages().correlation })
                EXPECT_TRUE (std::isfinite (v));
            // Being finite is not enough: the stored values are held to their ranges, 0 to 2 for
            // width and -1 to 1 for balance and correlation.
            EXPECT_GE (view.getWidthValue(), 0.0f);
            EXPECT_LE (view.getWidthValue(), 2.0f);
            EXPECT_LE (std::abs (view.getBalance()), 1.0f);
            EXPECT_LE (std::abs (view.getCorrelation()), 1.0f);

            for (const auto& text : { stereofield::widthText (view.getWidthValue(), true),
                     stereofield::balanceText (view.getBalance(), true),
                     stereofield::correlationText (view.getCorrelation(), true),
                     stereofield::averagesText (view.getAverages(), true) })
                EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << text;

            const auto image = paintView (view, 500, 242);
            if (picture++ == 0)
                save (image, "stereo_garbage");
            EXPECT_TRUE (view.getTraceImage().isValid());
        }

    view.pushPoints (garbage.data(), garbage.data(), -2000);
    EXPECT_EQ (view.getNumPoints(), 0);
    // These two paints have no check after them; they just have to finish. One size is empty, the
    // other narrower than the side margins.
    paintView (view, 0, 0);
    paintView (view, 3, 2000);
}

namespace
{
/** One tick's feed as the window gives it. */
struct StereoFeed
{
    Signal points;
    float width, balance, correlation;
    bool active;
};

void apply (StereoFieldView& view, const StereoFeed& f)
{
    push (view, f.points);
    view.setMetrics (f.width, f.balance, f.correlation, f.active);
}

/** `image` with the goniometer's square cleared: the trace there fades over paints, so only a
    view painted as often shows the same trace. */
juce::Image withoutTrace (juce::Image image, bool hud)
{
    const auto square = stereofield::goniometerSquare (
        stereofield::layoutFor (image.getWidth(), image.getHeight(), hud).goniometer);
    // The parameter still shares its pixels with the caller's image, so clearing without a copy
    // would wipe the caller's picture as well.
    image = image.createCopy();
    juce::Graphics g (image);
    g.setColour (juce::Colours::transparentBlack);
    // The second argument replaces the pixels instead of blending. Blending transparent black over
    // them would leave them as they were.
    g.getInternalContext().fillRect (square, true);
    return image;
}
} // namespace

// In the window the view is fed on every tick; it must repaint exactly when its picture changes
// (the fading trace included) and show what a freshly fed view shows.
class StereoFieldRepaints : public ::testing::TestWithParam<bool>
{
};

TEST_P (StereoFieldRepaints, OnlyAChangedPictureRepaintsAndItMatchesAFreshPaint)
{
    const bool hud = GetParam();
    const int w = hud ? meterviews::hudStereoWidth : meterviews::windowPanelWidth;
    const int h = hud ? meterviews::hudPanelHeight : meterviews::windowPanelHeight;
    StereoFieldView view;
    view.setHudMode (hud);
    view.setSize (w, h);
    repaintprobe::FeedChecker checker (view, [&] { return paintView (view, w, h); });

    // Records each feed in order, whatever came of it, so that a second view can replay the same
    // history at the end.
    std::vector<StereoFeed> fed;
    const auto feedOf = [&view, &fed] (StereoFeed f)
    {
        // The feed is captured by value, because the returned function outlives the parameter f.
        // The view and the list are captured by reference and have to outlive the checker's use of
        // it.
        return [&view, &fed, f]
        {
            fed.push_back (f);
            apply (view, f);
        };
    };
    const StereoFeed silence { sine (1024, 0.0f, 0.0f), 0.0f, 0.0f, 1.0f, false };
    const StereoFeed tone { sine (1024, 0.5f, 0.4f), 0.3f, -0.1f, 0.95f, true };

    {
        SCOPED_TRACE ("silence");
        EXPECT_GE (checker.feedUntilAtRest (feedOf (silence), 300), 1);
    }
    {
        SCOPED_TRACE ("a steady tone");
        // The silence before it left the averages unseeded, so this feed seeds them with the
        // tone's own values. Repeating the tone then leaves them still, and just the trace goes on
        // changing.
        const auto first = checker.feed (feedOf (tone));
        EXPECT_TRUE (first.requested && first.changed);
        // The same pairs every tick: the trace settles after a few fades.
        EXPECT_GT (checker.feedUntilAtRest (feedOf (tone), 300), 2);
    }
    {
        SCOPED_TRACE ("one value");
        auto same = tone;
        // -0.1 and -0.1001 both read as 10% L after the cut to whole percent. With the trace at
        // rest the picture stays the same, so no repaint may be asked for.
        same.balance = -0.1001f; // reads the same
        const auto hidden = checker.feed (feedOf (same));
        EXPECT_FALSE (hidden.requested);
        EXPECT_FALSE (hidden.changed);
        auto changed = tone;
        changed.correlation = 0.5f;
        const auto visible = checker.feed (feedOf (changed));
        EXPECT_TRUE (visible.requested && visible.changed);
    }
    {
        SCOPED_TRACE ("music");
        for (int i = 0; i < 12; ++i)
        {
            // Correlation falls from 0.6 to -0.5 over the 12 feeds while the right gain and the
            // period grow, so both the readings and the trace differ from one feed to the next.
            const StereoFeed music { sine (1024, 0.6f, 0.3f + 0.05f * (float) i, 50 + 3 * i), 0.5f, 0.0f,
                0.6f - 0.1f * (float) i, true };
            const auto outcome = checker.feed (feedOf (music));
            EXPECT_TRUE (outcome.requested && outcome.changed) << "feed " << i;
        }
    }
    {
        SCOPED_TRACE ("silence after music");
        // The readings turn to dashes at the first silent feed, but the old trace still needs
        // several paints to fade out.
        EXPECT_GT (checker.feedUntilAtRest (feedOf (silence), 300), 2);
    }

    // This view gets the whole history but is painted just once, so a part the long-fed view
    // failed to refresh would differ. Its trace has seen far fewer fades, which is why the
    // goniometer is cleared on both sides.
    StereoFieldView fresh;
    fresh.setHudMode (hud);
    for (const auto& f : fed)
        apply (fresh, f);
    EXPECT_TRUE (testimages::identical (
        withoutTrace (paintView (fresh, w, h), hud), withoutTrace (checker.picture(), hud)));
}

// Bool() yields false, then true. The names end up in the test names, where GoogleTest accepts
// letters and digits but no spaces.
INSTANTIATE_TEST_SUITE_P (WindowAndHud, StereoFieldRepaints, ::testing::Bool(),
    [] (const ::testing::TestParamInfo<bool>& param) { return param.param ? "Hud" : "Window"; });
