// SpectrumAnalyzer painted into images at the sizes the default 1040 x 680 window gives it (1012 x
// 322 normal, 1040 x 332 HUD) and at small sizes, checked at the pixels and texts that carry
// meaning, and clicked with real mouse and wheel events.
#include "views/SpectrumAnalyzer.h"

#include "common/SpectrumMagnitude.h"
#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "tests/support/RepaintProbe.h"
#include "tests/support/TestImages.h"
#include "views/SpectrumDisplayMaths.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

namespace
{
// Sizes of the whole view, from which the tests derive the plot: 1012 - 2 x 16 = 980 px wide in
// normal mode and 1040 - 2 x 10 = 1020 px in the HUD. Many pixel positions below are worked out
// from these numbers, so changing one means working them out again.
constexpr int normalW = 1012, normalH = 322;
constexpr int hudW = 1040, hudH = 332;
// With 2048 bins up to half this rate, neighbouring bins lie 48000 / 4096 = 11.72 Hz apart, the
// spacing the tone and music spectra near the end count on.
constexpr double rate = 48000.0;
const juce::Colour plotBackground { 0xff120e14 };

// Calls paint() directly on an image of the view's size, with no window or message loop. Painting
// is also what lays out plotArea and the hit areas, so a test has to come through here before it
// clicks a control or converts a frequency or level to a pixel. Pixels the view leaves alone stay
// transparent.
juce::Image paintView (SpectrumAnalyzer& view)
{
    return testimages::render (
        view.getWidth(), view.getHeight(), [&] (juce::Graphics& g) { view.paint (g); });
}

std::vector<float> flatSpectrum (float magnitude, int bins = 2048)
{
    return std::vector<float> (static_cast<size_t> (bins), magnitude);
}

// Builds a single, undragged press without modifier keys. The view is both event component and
// originator, so p is in the view's own coordinates; the press position equals the current one.
juce::MouseEvent mouseAt (SpectrumAnalyzer& view, juce::Point<int> p)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), juce::ModifierKeys(),
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &view, &view, now, p.toFloat(), now, 1, false };
}

// Sends just a mouseDown, since the controls answer to the press and not to the release. The area
// must come from an earlier paint: the centre of an empty rectangle hits nothing meaningful.
void click (SpectrumAnalyzer& view, juce::Rectangle<int> area)
{
    view.mouseDown (mouseAt (view, area.getCentre()));
}

void wheel (SpectrumAnalyzer& view, juce::Point<int> p, float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    view.mouseWheelMove (mouseAt (view, p), details);
}

// The channels are bytes, but C++ promotes them to int before subtracting, so a negative
// difference stays negative until std::abs. Alpha counts too, which matters for the HUD header,
// whose backing is translucent.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance
        && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** Inside `box` (or the part of it given as `compared`) the image looks exactly like `text`
    drawn in `colour` over `background` with the given font and justification (within 3/255 per
    channel). */
::testing::AssertionResult showsText (const juce::Image& image, const juce::String& text,
    const juce::Font& font, juce::Rectangle<int> box, juce::Justification justification, juce::Colour colour,
    juce::Colour background, juce::Rectangle<int> compared = {})
{
    // The expected text is drawn into an image as large as the real one and at the same
    // coordinates, so glyphs fall on the same sub-pixel positions and their anti-aliased edges can
    // be compared directly.
    const auto expected = testimages::render (image.getWidth(), image.getHeight(),
        [&] (juce::Graphics& g)
        {
            g.setColour (background);
            g.fillRect (box);
            g.setFont (font);
            g.setColour (colour);
            g.drawText (text, box.toFloat(), justification, true);
        });
    int differing = 0, inked = 0;
    // An empty `compared` stands for the whole box. Clipping to the image keeps the loops on
    // existing pixels.
    const auto area = (compared.isEmpty() ? box : compared).getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // Counts the pixels where the expected drawing left a mark. Without it a text that
            // draws nothing, or a box outside the image, would match a blank area and pass.
            inked += expected.getPixelAt (x, y) != background ? 1 : 0;
            differing += near (image.getPixelAt (x, y), expected.getPixelAt (x, y), 3) ? 0 : 1;
        }

    if (inked > 0 && differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\": " << differing << " pixels differ in "
                                         << box.toString() << " (" << inked << " inked)";
}

// Demands the identical ARGB value, so anti-aliased edges are not counted. The area is clipped
// first: a caller that expects width times height matches fails if its area sticks out of the
// image.
int countExact (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y) == colour ? 1 : 0;
    return count;
}

// The header tests add up these whole-pixel widths to predict where the next control starts, so
// they must measure with the same font as the view draws with.
int width (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidthInt (font, text);
}

// Font of the tilt and calibration controls and of the legend words; the title and the VIEW button
// have bold fonts of their own.
const juce::Font smallFont = monoFont (10.0f, 0.08f, false);

// GoogleTest builds a new fixture for each test, so every one starts with an unfed view and zeroed
// counters. The aliases after it give the same class several suite names, which groups the results
// by subject without repeating the set-up.
struct Fixture : ::testing::Test
{
    SpectrumAnalyzer view;
    int viewToggles = 0, tiltCalls = 0, calibCalls = 0;
    // Both start at a value outside the tilt presets and the calibration range of -24 to 24, so a
    // callback that never ran cannot look like one that delivered a real value.
    float lastTilt = -1000.0f, lastCalib = -1000.0f;

    // The callbacks do no more than count and remember, which lets a test tell a changed value
    // from a reported one. The size is set here as well, but plotArea still needs a paint.
    void SetUp() override
    {
        view.setSize (normalW, normalH);
        view.onViewToggle = [this] { ++viewToggles; };
        view.onTilt = [this] (float t)
        {
            ++tiltCalls;
            lastTilt = t;
        };
        view.onCalib = [this] (float c)
        {
            ++calibCalls;
            lastCalib = c;
        };
    }

    // One call is one feed. Calling it with a loud and then a quiet magnitude separates the two
    // traces: the curve drops at once while the peak hold falls by just 0.4 dB.
    void feedFlat (float magnitude)
    {
        const auto mags = flatSpectrum (magnitude);
        view.pushSpectrum (mags.data(), 2048, rate);
    }

    // Truncates to the column that contains the frequency. On the 980 px plot 250 Hz lies at log10
    // (12.5) / 3 = 0.3656 of the width, so 16 + 358.3 gives column 374. Tests often add 3 px to
    // get off the grid line drawn there.
    int xOf (float hz) const
    {
        const auto p = view.plotArea.toFloat();
        return static_cast<int> (p.getX() + frequencyToFraction (hz) * p.getWidth());
    }

    // Uses the view's present floor, so the result changes after a wheel turn. The scale runs from
    // 6 dB at the top to the floor: with a floor of -60, a plot top of 34 and 262 px, -57 dB lies
    // at 34 + 63 / 66 * 262 = 284.
    int yOf (float db) const
    {
        const auto p = view.plotArea.toFloat();
        return static_cast<int> (levelToY (db, view.floorDb, p.getY(), p.getHeight()));
    }
};

using SpectrumAnalyzerFeed = Fixture;
using SpectrumAnalyzerPaint = Fixture;
using SpectrumAnalyzerHud = Fixture;
using SpectrumAnalyzerMouse = Fixture;
using SpectrumAnalyzerGarbage = Fixture;
} // namespace

TEST_F (SpectrumAnalyzerFeed, StoresAtMost2048BinsAndDecaysPeaks)
{
    // Twice as many bins as the arrays hold. Index 2047 is the last stored one, and its peak shows
    // that the stored part was filled to the end.
    const auto loud = flatSpectrum (1.0f, 4096);
    view.pushSpectrum (loud.data(), 4096, rate);
    EXPECT_EQ (view.numBins, 2048);
    EXPECT_EQ (view.peakHold[2047], 1.0f);

    // 1000 silent bins: their peaks fall by 0.4 dB, the rest stay as they are.
    const auto silent = flatSpectrum (0.0f, 1000);
    // A shorter feed lowers numBins but does not clear what lies beyond it: bin 1000 keeps the
    // magnitude and the peak of the first push. Readers of the arrays must therefore stop at
    // numBins.
    view.pushSpectrum (silent.data(), 1000, 44100.0);
    EXPECT_EQ (view.numBins, 1000);
    EXPECT_EQ (view.sampleRate, 44100.0);
    // One feed multiplies a silent bin's peak by 10^(-0.4 / 20) = 10^-0.02 = 0.9549926, the number
    // written out for bin 999.
    EXPECT_FLOAT_EQ (view.peakHold[0], std::pow (10.0f, -0.02f));
    EXPECT_FLOAT_EQ (view.peakHold[999], 0.9549926f);
    EXPECT_EQ (view.peakHold[1000], 1.0f);
    EXPECT_EQ (view.magnitudes[1000], 1.0f);

    // 50 silent pushes in all take the peak down 20 dB.
    for (int i = 1; i < 50; ++i)
        view.pushSpectrum (silent.data(), 1000, 44100.0);
    // The loop starts at 1 because one silent push has already been made: 50 x 0.4 dB = 20 dB, a
    // factor of 0.1. The relative tolerance of 1e-5 takes up the rounding of fifty float
    // multiplications.
    EXPECT_NEAR (view.peakHold[0], 0.1f, 0.1f * 1e-5f);
    EXPECT_EQ (view.peakHold[1000], 1.0f);

    // A louder bin takes its peak up at once.
    const auto rising = flatSpectrum (0.5f, 10);
    view.pushSpectrum (rising.data(), 10, 44100.0);
    // Exact equality, because a louder bin replaces the held value and is not blended with it: by
    // then the old peak has fallen to about 0.095.
    EXPECT_EQ (view.peakHold[0], 0.5f);
}

TEST_F (SpectrumAnalyzerPaint, BeforeTheFirstPushOnlyPanelAndPlotBackground)
{
    const auto image = paintView (view);
    testimages::save (image, "spectrum-empty");

    EXPECT_TRUE (testimages::pixelNear (
        image, view.plotArea.getCentreX(), view.plotArea.getCentreY(), plotBackground, 0));
    // The header row is bare panel: no title, controls or legend.
    const juce::Rectangle<int> headerRow (20, 14, normalW - 40, 16);
    // Every pixel of the row must be the plain panel colour, so even one faint glyph edge would
    // fail the count.
    EXPECT_EQ (
        countExact (image, headerRow, HouseColours::panel), headerRow.getWidth() * headerRow.getHeight());

    // Painting without a spectrum must leave these areas empty, or invisible controls would answer
    // the mouse.
    for (const auto& area :
        { view.tiltHitArea, view.calWheelArea, view.calMinusHitArea, view.calPlusHitArea, view.viewHitArea })
        EXPECT_TRUE (area.isEmpty());

    // Presses along the middle of the header row, 13 + 18 / 2 = 22, where the controls lie once a
    // spectrum has been fed. No callback may run.
    for (int x = 16; x < normalW - 16; x += 7)
        view.mouseDown (mouseAt (view, { x, 22 }));
    EXPECT_EQ (viewToggles + tiltCalls + calibCalls, 0);
}

TEST_F (SpectrumAnalyzerPaint, CurveFillAndStrokeFollowTheGradient)
{
    // The expected levels below pass 0 for tilt and calibration, so the view has to paint without
    // tilt too.
    view.tiltDbPerOct = 0.0f;
    feedFlat (0.05f); // the peak-hold line stays clear of the curve
    // After this feed the peaks lie 20 log10 (5) - 0.4 = 13.6 dB above the curve, about 54 px on
    // this plot, which keeps the cream peak line out of the pixels sampled near the stroke.
    feedFlat (0.01f);
    const auto image = paintView (view);
    testimages::save (image, "spectrum-normal");

    // 1012 x 322 gives a 980 x 262 plot under a 24 px header.
    EXPECT_EQ (view.plotArea, juce::Rectangle<int> (16, 34, 980, 262));

    // Fill: pink at the 250 Hz stop, cream at the 2 kHz stop, over the plot background; sampled
    // between grid lines.
    const int y = yOf (-57.0f);
    // The fill has an alpha of 0.32, so the expected colour is the gradient colour blended with
    // the plot background and not the pure house colour.
    const auto fillOver = [] (juce::Colour c) { return plotBackground.overlaidWith (c.withAlpha (0.32f)); };
    EXPECT_TRUE (testimages::pixelNear (image, xOf (250.0f) + 3, y, fillOver (HouseColours::pink), 3));
    EXPECT_TRUE (testimages::pixelNear (image, xOf (2000.0f) + 3, y, fillOver (HouseColours::cream), 3));
    // Left of the 250 Hz stop the gradient stays pink down to the plot's edge, because its first
    // colour and this stop are the same.
    EXPECT_TRUE (
        testimages::pixelNear (image, view.plotArea.getX() + 3, y, fillOver (HouseColours::pink), 3));

    // Stroke: the brightest pixel of a column near the curve has the gradient's full colour.
    const auto strokeAt = [&] (float hz)
    {
        // The sampled column is 3 px beside the wanted frequency, so its own frequency is computed
        // back from x. Using hz itself would put the expected curve height slightly off where the
        // curve is steep.
        const int x = xOf (hz) + 3;
        const float f = fractionToFrequency ((static_cast<float> (x) - 16.0f) / 980.0f);
        const int cy = yOf (
            displayLevelDb (bandLevel (view.magnitudes.data(), 2048, rate, f, 1.0f / 12.0f), f, 0.0f, 0.0f));
        // Starts from the background, so a column without a stroke returns the dark colour and
        // fails the comparison. Searching two rows either way allows for truncation in yOf and for
        // a thin stroke spread over several rows.
        juce::Colour best = plotBackground;
        for (int yy = cy - 2; yy <= cy + 2; ++yy)
            if (image.getPixelAt (x, yy).getBrightness() > best.getBrightness())
                best = image.getPixelAt (x, yy);
        return best;
    };
    // The tolerance is wide because even the brightest row may be only partly covered by the
    // stroke. The colour found is printed when the check fails.
    EXPECT_TRUE (near (strokeAt (250.0f), HouseColours::pink, 40))
        << strokeAt (250.0f).toDisplayString (true);
    EXPECT_TRUE (near (strokeAt (2000.0f), HouseColours::cream, 40))
        << strokeAt (2000.0f).toDisplayString (true);

    // Above the curve the plot keeps its background.
    EXPECT_TRUE (testimages::pixelNear (image, xOf (2000.0f) + 3, yOf (3.0f), plotBackground, 0));
}

TEST_F (SpectrumAnalyzerPaint, PeakHoldLineAboveAFallenCurve)
{
    view.tiltDbPerOct = 0.0f;
    feedFlat (0.02f);
    // 0.02 to 0.0002 is a drop of 40 dB. The peaks follow by 0.4 dB only, leaving 39.6 dB between
    // the lines, or about 157 px.
    feedFlat (0.0002f);
    const auto image = paintView (view);
    testimages::save (image, "spectrum-peak-hold");

    const int x = xOf (1000.0f) + 3;
    const float f = fractionToFrequency ((static_cast<float> (x) - 16.0f) / 980.0f);
    // The same 1/12 octave band level is taken from either array. The peak line is thus the band
    // level of the held bins, not a held band level, and a test that mixed up the two would expect
    // a different height for a moving spectrum.
    const auto yFor = [&] (const std::array<float, 2048>& mags)
    {
        return levelToY (displayLevelDb (bandLevel (mags.data(), 2048, rate, f, 1.0f / 12.0f), f, 0.0f, 0.0f),
            view.floorDb, 34.0f, 262.0f);
    };
    const float peakY = yFor (view.peakHold);
    // Stops the test if the two lines are close together, since the sample 5 px below the peak
    // line would then land in the curve's fill.
    ASSERT_LT (peakY + 30.0f, yFor (view.magnitudes));

    // A 1 px cream line at alpha 0x8c, anti-aliased over up to two rows.
    const auto line
        = plotBackground.overlaidWith (HouseColours::cream.withAlpha (static_cast<juce::uint8> (0x8c)));
    // A 1 px line centred on peakY covers peakY - 0.5 to peakY + 0.5, and rounding the upper edge
    // finds the row it covers most. For peakY = 100.3 the line spans 99.8 to 100.8 and row 100
    // gets 0.8 of it.
    const int row = juce::roundToInt (peakY - 0.5f);
    const auto a = image.getPixelAt (x, row), b = image.getPixelAt (x, row + 1);
    EXPECT_TRUE (near (a.getBrightness() > b.getBrightness() ? a : b, line, 40));
    // The rows just outside the line are plain background, which rules out a thicker line or a
    // fill beneath the peaks.
    EXPECT_TRUE (testimages::pixelNear (image, x, row - 4, plotBackground, 0));
    EXPECT_TRUE (testimages::pixelNear (image, x, row + 5, plotBackground, 0));
}

TEST_F (SpectrumAnalyzerPaint, HeaderTextsAndHitAreas)
{
    // Set before the feed and the paint, so that the value box has a negative number with a
    // decimal to show.
    view.calibDb = -1.5f;
    feedFlat (0.01f);
    const auto image = paintView (view);
    testimages::save (image, "spectrum-header");

    // Centres the 18 px text row in the 24 px header that starts at y = 10, giving 13.
    const int rowY = 10 + (24 - 18) / 2;
    const auto title = monoFont (10.0f, 0.22f, true);
    // The title starts at 16 and is followed by a 20 px gap. Each position after it depends on
    // measured text widths, so the controls move along when a text changes.
    const int x = 16 + width (title, "SPECTRUM") + 20;
    const int tw = width (smallFont, "TILT 4.5 DB/OCT");
    // x - 36 is the title's width again; the 4 px on top leave the text room so that it is not
    // shortened with an ellipsis.
    EXPECT_TRUE (showsText (image, "SPECTRUM", title, { 16, rowY, x - 36 + 4, 18 },
        juce::Justification::centredLeft, HouseColours::gold, HouseColours::panel));
    // The area that answers the mouse is 14 px wider than the box the text is compared in.
    EXPECT_EQ (view.tiltHitArea, juce::Rectangle<int> (x, rowY, tw + 16, 18));
    EXPECT_TRUE (showsText (image, "TILT 4.5 DB/OCT", smallFont, { x, rowY, tw + 2, 18 },
        juce::Justification::centredLeft, HouseColours::mute, HouseColours::panel));

    // CAL [-] value [+], the value in a box of fixed width.
    const int cal = x + tw + 34;
    const int bw = width (smallFont, "[-]") + 4;
    // Measured from a fixed sample with a sign and two digits before the point, not from the
    // current value. That is why [+] does not move under the pointer while the value changes.
    const int vw = width (smallFont, "+00.0 DB") + 8;
    EXPECT_EQ (view.calMinusHitArea, juce::Rectangle<int> (cal + width (smallFont, "CAL") + 6, rowY, bw, 18));
    EXPECT_EQ (view.calPlusHitArea, view.calMinusHitArea.translated (bw + vw, 0));
    // The wheel area runs from the CAL label to the end of [+] and so contains both buttons; a
    // press has to be tested against the buttons, a wheel turn against the whole group.
    EXPECT_EQ (view.calWheelArea, juce::Rectangle<int> (cal, rowY, view.calPlusHitArea.getRight() - cal, 18));
    EXPECT_TRUE (showsText (image, "-1.5 DB", smallFont, { view.calMinusHitArea.getRight(), rowY, vw, 18 },
        juce::Justification::centred, HouseColours::gold, HouseColours::panel));
    EXPECT_TRUE (showsText (image, "[-]", smallFont, view.calMinusHitArea, juce::Justification::centred,
        HouseColours::cream, HouseColours::panel));
    EXPECT_TRUE (showsText (image, "[+]", smallFont, view.calPlusHitArea, juce::Justification::centred,
        HouseColours::cream, HouseColours::panel));

    // VIEW button at the header's right end.
    const auto button = monoFont (10.0f, 0.12f, true);
    const int vbw = width (button, "VIEW <->") + 20;
    // 996 is the view's width less the 16 px margin. The button is placed from the right and is 20
    // px high, one pixel more than the text row on either side.
    EXPECT_EQ (view.viewHitArea, juce::Rectangle<int> (996 - vbw, rowY - 1, vbw, 20));
    // The box is shrunk by a pixel all round, which keeps the button's outermost ring of pixels
    // out of the comparison while the text keeps its centre.
    EXPECT_TRUE (showsText (image, "VIEW <->", button, view.viewHitArea.reduced (1),
        juce::Justification::centred, HouseColours::cream, HouseColours::panel));
    EXPECT_TRUE (testimages::pixelNear (
        image, view.viewHitArea.getX() + 3, view.viewHitArea.getCentreY(), HouseColours::panel, 0));

    // The value box keeps its width for every calibration.
    for (const float calib : { 0.0f, 24.0f, -24.0f, 12.5f })
    {
        view.calibDb = calib;
        // The areas are laid out while painting, so every calibration value needs a paint before
        // its positions can be read.
        paintView (view);
        EXPECT_EQ (view.calPlusHitArea.getX() - view.calMinusHitArea.getRight(), vw) << calib;
    }
}

TEST_F (SpectrumAnalyzerPaint, HoveredControlsLightUp)
{
    feedFlat (0.01f);
    paintView (view);
    // Copies, because each later paint lays out the view's own rectangles again.
    const auto viewButton = view.viewHitArea;
    const auto tilt = view.tiltHitArea;

    // The move only stores the pointer's position; the highlight shows up in the paint that
    // follows. The same holds for the other moves in this test.
    view.mouseMove (mouseAt (view, viewButton.getTopLeft() + juce::Point<int> (2, 2)));
    auto image = paintView (view);
    testimages::save (image, "spectrum-hover-view");
    EXPECT_TRUE (
        testimages::pixelNear (image, viewButton.getX() + 3, viewButton.getCentreY(), HouseColours::line, 0));

    // The top left corner itself belongs to the area, so this point checks the inclusive edges, as
    // the bottom right corner further down checks the exclusive ones.
    view.mouseMove (mouseAt (view, tilt.getTopLeft()));
    image = paintView (view);
    const int tw = width (smallFont, "TILT 4.5 DB/OCT");
    EXPECT_TRUE (showsText (image, "TILT 4.5 DB/OCT", smallFont, tilt.withWidth (tw + 2),
        juce::Justification::centredLeft, HouseColours::cream, HouseColours::panel));
    // Moving on to the tilt text must also put the button back to the panel colour: one control is
    // lit at a time.
    EXPECT_TRUE (testimages::pixelNear (
        image, viewButton.getX() + 3, viewButton.getCentreY(), HouseColours::panel, 0));

    // The hover test excludes the right and bottom edges.
    view.mouseMove (mouseAt (view, viewButton.getBottomRight()));
    image = paintView (view);
    EXPECT_TRUE (testimages::pixelNear (
        image, viewButton.getX() + 3, viewButton.getCentreY(), HouseColours::panel, 0));
}

TEST_F (SpectrumAnalyzerPaint, LegendIsDrawnWholeOrNotAtAll)
{
    feedFlat (0.01f);
    // Each of the three entries takes its word plus 4 px and another 24 px for the swatch and
    // spacing: 3 x 28 = 84.
    const int legendWidth
        = width (smallFont, "BASS") + width (smallFont, "MIDS") + width (smallFont, "HIGHS") + 84;
    bool sawWith = false, sawWithout = false;

    for (int w = 400; w <= 900; w += 2)
    {
        // The 2 px steps pass through the width at which the legend starts to fit, the place where
        // a half-drawn legend would appear.
        view.setSize (w, normalH);
        const auto image = paintView (view);
        const juce::Rectangle<int> row (0, view.calWheelArea.getY(), w, 18);
        const int pink = countExact (image, row, HouseColours::pink);
        // The legend ends 16 px left of VIEW and needs at least 12 px between its left end and the
        // calibration group. The rule is written out here independently of the view.
        const bool fits = view.viewHitArea.getX() - 16 - legendWidth >= view.calWheelArea.getRight() + 12;
        ASSERT_EQ (pink, fits ? 64 : 0) << w; // the whole 8 x 8 BASS swatch or nothing

        // Leaves out one pixel at either end, so that the neighbouring controls' own edges do not
        // count as legend remains.
        const juce::Rectangle<int> gap (view.calWheelArea.getRight() + 1, row.getY(),
            view.viewHitArea.getX() - view.calWheelArea.getRight() - 2, 18);
        if (!fits)
        {
            ASSERT_EQ (countExact (image, gap, HouseColours::panel), gap.getWidth() * gap.getHeight()) << w;
        }

        if (fits && !sawWith)
            testimages::save (image, "spectrum-legend-first-fits");
        if (!fits && !sawWithout)
            testimages::save (image, "spectrum-legend-left-out");
        (fits ? sawWith : sawWithout) = true;
    }
    // Makes sure the sweep met both outcomes. If the layout changed so that the legend always or
    // never fitted, the checks above would otherwise pass while testing one side only.
    EXPECT_TRUE (sawWith && sawWithout);

    // At the window's own size: swatch, BASS, swatch, MIDS, swatch, HIGHS, ending 16 px left of VIEW.
    view.setSize (normalW, normalH);
    const auto image = paintView (view);
    const int rowY = view.calWheelArea.getY();
    // Walks from right to left, in the reverse of reading order, because the legend is anchored at
    // its right end.
    int right = view.viewHitArea.getX() - 16;
    for (const auto& [word, swatch] : { std::pair { "HIGHS", HouseColours::mute },
             std::pair { "MIDS", HouseColours::cream }, std::pair { "BASS", HouseColours::pink } })
    {
        right -= width (smallFont, word) + 4;
        EXPECT_TRUE (showsText (image, word, smallFont, { right, rowY, width (smallFont, word) + 4, 18 },
            juce::Justification::centredLeft, HouseColours::cream, HouseColours::panel));
        // The 8 px swatch starts 12 px before its word, leaving a 4 px gap, and (18 - 8) / 2 = 5
        // px below the row's top. 64 exact pixels mean a full square with hard edges.
        EXPECT_EQ (countExact (image, { right - 12, rowY + 5, 8, 8 }, swatch), 64) << word;
        right -= 24;
    }
}

TEST_F (SpectrumAnalyzerPaint, ReadoutFlipsNearTheRightEdgeAndReadsInfForSilence)
{
    feedFlat (0.0f);
    paintView (view);
    const auto plot = view.plotArea;
    // The readout box is nearly opaque, so its colour on screen is its own blended with the plot
    // background. This holds as long as no curve or grid line lies under the sampled pixel.
    const auto boxColour = plotBackground.overlaidWith (juce::Colour (0xeb0f070e));

    struct Case
    {
        const char* name;
        int x;
        bool flipped;
    };
    // Beside the pointer 132 px are needed. At 996 - 132 = 864 that ends exactly on the plot's
    // right edge and the box stays on the right; one pixel further it no longer fits and the box
    // changes sides.
    for (const auto& c :
        { Case { "left", plot.getX() + 100, false }, Case { "last unflipped", plot.getRight() - 132, false },
            Case { "first flipped", plot.getRight() - 131, true },
            Case { "right edge", plot.getRight() - 1, true } })
    {
        SCOPED_TRACE (c.name);
        view.mouseMove (mouseAt (view, { c.x, plot.getCentreY() }));
        const auto image = paintView (view);
        testimages::save (
            image, juce::String ("spectrum-readout-") + juce::String (c.name).replaceCharacter (' ', '-'));

        // Unflipped, the box starts 8 px right of the pointer; flipped, its left edge lies 132 px
        // to the left.
        const int bx = c.flipped ? c.x - 132 : c.x + 8;
        const int by = plot.getY() + 6;
        EXPECT_TRUE (testimages::pixelNear (image, bx + 120, by + 3, boxColour, 2));
        // The translucent vertical line at the pointer, sampled 40 px above the bottom. With
        // silence there is no curve that could cover it.
        EXPECT_TRUE (testimages::pixelNear (
            image, c.x, plot.getBottom() - 40, plotBackground.overlaidWith (juce::Colour (0x59f7f3eb)), 2));

        // Uses the whole pixel column, as the pointer's position has no fraction. The readout
        // shows the frequency of that column, so the text matches only with the same mapping.
        const float f = fractionToFrequency (
            static_cast<float> (c.x - plot.getX()) / static_cast<float> (plot.getWidth()));
        EXPECT_TRUE (showsText (image, frequencyReadoutText (f), monoFont (10.0f, 0.0f, true),
            { bx + 6, by + 2, 112, 15 }, juce::Justification::centredLeft, HouseColours::cream, boxColour));
        // The text is laid out in a box 17 px high but compared over 16 rows. Shrinking the
        // drawing box instead would shift the vertical centring and the glyphs with it.
        EXPECT_TRUE (showsText (image, "-INF DB", monoFont (10.0f, 0.0f, false), { bx + 5, by + 17, 114, 17 },
            juce::Justification::centredLeft, HouseColours::gold, boxColour, { bx + 5, by + 17, 114, 16 }));
        // Of the four cases only the right edge gets here: 979 / 980 of the scale is about 19.86
        // kHz, while the others stay near 8 kHz or below. At such frequencies the text must not
        // contain two spaces in a row.
        if (f > 16267.0f)
        {
            EXPECT_FALSE (frequencyReadoutText (f).contains ("  "));
        }
    }

    // A real level reads in dB with one decimal: at 1 kHz, no tilt, the flat 0.001 spectrum (its
    // curve well below the box) gives 20 log10 (0.0022203) + 26.
    view.tiltDbPerOct = 0.0f;
    feedFlat (0.001f);
    const int x = xOf (1000.0f);
    view.mouseMove (mouseAt (view, { x, plot.getCentreY() }));
    const auto image = paintView (view);
    const float f
        = fractionToFrequency (static_cast<float> (x - plot.getX()) / static_cast<float> (plot.getWidth()));
    const float level
        = displayLevelDb (bandLevel (view.magnitudes.data(), 2048, rate, f, 1.0f / 12.0f), f, 0.0f, 0.0f);
    // Ties the helper's result to a number worked out separately, 20 log10 (0.0022203) + 26 =
    // -27.07 dB. Without this the text check would compare the view with the very functions it
    // uses. The 0.2 dB allow for x being truncated to a whole column.
    ASSERT_NEAR (level, 20.0f * std::log10 (0.0022203f) + 26.0f, 0.2f);
    // The same box as above with the offsets added up: 8 + 5 = 13 px across and 6 + 17 = 23 px
    // down.
    EXPECT_TRUE (showsText (image, juce::String (level, 1) + " DB", monoFont (10.0f, 0.0f, false),
        { x + 13, plot.getY() + 23, 114, 17 }, juce::Justification::centredLeft, HouseColours::gold,
        boxColour, { x + 13, plot.getY() + 23, 114, 16 }));

    // Leaving the view clears the readout on the next paint.
    view.mouseExit (mouseAt (view, { -1, -1 }));
    // (-1, -1) is the position that means no pointer; it lies outside every area, so nothing is
    // lit and no readout is drawn.
    EXPECT_EQ (view.hoverPos, juce::Point<int> (-1, -1));
    const auto left = paintView (view);
    EXPECT_FALSE (testimages::pixelNear (left, x + 120, plot.getY() + 9, boxColour, 2));
}

TEST_F (SpectrumAnalyzerPaint, SmallSizes)
{
    feedFlat (0.01f);

    // A plot under 10 px: panel and plot background only, and no hit areas.
    view.setSize (400, 68); // plot height 68 - 8 - 12 - 24 - 16 = 8
    auto image = paintView (view);
    testimages::save (image, "spectrum-tiny");
    EXPECT_EQ (view.plotArea.getHeight(), 8);
    EXPECT_TRUE (view.viewHitArea.isEmpty() && view.tiltHitArea.isEmpty() && view.calWheelArea.isEmpty());
    // A spectrum has been fed, yet the header stays bare: below the minimum height the controls
    // are left out along with the curve.
    EXPECT_EQ (countExact (image, { 20, 14, 360, 16 }, HouseColours::panel), 360 * 16);

    // Zero and negative room: nothing throws, everything stays empty.
    for (const auto& [w, h] : { std::pair { 0, 0 }, std::pair { 3, 3 }, std::pair { 40, 60 } })
    {
        view.setSize (w, h);
        // An image needs a positive size, so 0 x 0 is not painted and its areas are checked as the
        // resize leaves them.
        if (w > 0 && h > 0)
            paintView (view);
        EXPECT_TRUE (view.viewHitArea.isEmpty()) << w << "x" << h;
    }

    // The lowest plot that is drawn: 10 px.
    view.setSize (400, 70);
    image = paintView (view);
    testimages::save (image, "spectrum-plot-10px");
    // 70 - 60 = 10, the smallest height that counts as drawable; with it the controls return.
    EXPECT_EQ (view.plotArea.getHeight(), 10);
    EXPECT_FALSE (view.viewHitArea.isEmpty());
}

TEST_F (SpectrumAnalyzerHud, BarsPeakTicksAndScaleChips)
{
    // Switching to the HUD changes the layout as well as the look, so size and mode are both set
    // before the first paint.
    view.setSize (hudW, hudH);
    view.setHudMode (true);
    view.tiltDbPerOct = 0.0f;
    // Equal energy per octave (m^2 falling as 1 / k): every bar at about the same level, the
    // peaks 20 dB above the bars and below the top.
    const auto pinkNoise = [] (float c)
    {
        // Bin 0 keeps its zero, because the loop starts at 1 and so avoids dividing by the root of
        // 0.
        std::vector<float> mags (2048, 0.0f);
        for (size_t k = 1; k < mags.size(); ++k)
            mags[k] = c / std::sqrt (static_cast<float> (k));
        return mags;
    };
    // The temporary vector lives until the end of the full expression, so its data pointer is
    // valid for the whole call. The view keeps its own copy in magnitudes.
    view.pushSpectrum (pinkNoise (0.1f).data(), 2048, rate);
    view.pushSpectrum (pinkNoise (0.01f).data(), 2048, rate);
    const auto image = paintView (view);
    testimages::save (image, "spectrum-hud");

    // No panel and no 4 px inset; the plot on the window's colour.
    EXPECT_EQ (view.plotArea, juce::Rectangle<int> (10, 28, 1020, 284));
    // Alpha 0 shows that nothing was painted here: in HUD mode whatever lies behind the view shows
    // through around the plot.
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_TRUE (testimages::pixelNear (
        image, view.plotArea.getCentreX(), view.plotArea.getY() + 5, HouseColours::window, 0));

    const auto plot = view.plotArea.toFloat();
    // 1020 / 64 = 15.9375 px per bar. Since this is no whole number, the bar edges are rounded one
    // by one below and the widths vary by a pixel.
    const float s = plot.getWidth() / 64.0f;
    const float range = 6.0f - view.floorDb;
    struct Case
    {
        int bar;
        juce::Colour colour;
    };
    // One bar per colour band. Their centres lie at about 29 Hz, 538 Hz and 13.7 kHz, on the three
    // sides of the 250 Hz and 2 kHz limits.
    for (const auto& [bar, colour] :
        { Case { 3, HouseColours::pink }, Case { 30, HouseColours::cream }, Case { 60, HouseColours::mute } })
    {
        SCOPED_TRACE (bar);
        const float fc = fractionToFrequency ((static_cast<float> (bar) + 0.5f) / 64.0f);
        // Both edges come from the same formula, so bar i ends where bar i + 1 starts and rounding
        // cannot open or overlap a cell. lround takes halves away from zero.
        const int x0 = static_cast<int> (std::lround (static_cast<float> (bar) * s + plot.getX()));
        const int x1 = static_cast<int> (std::lround (static_cast<float> (bar + 1) * s + plot.getX()));
        const int cx = (x0 + x1) / 2;
        const auto levelOf = [&] (const std::array<float, 2048>& mags)
        {
            // The level is clamped to the visible range before it becomes a height. The bandwidth
            // is one bar's share of the scale in octaves: log2 (1000) / 64 = 0.155715.
            return juce::jlimit (view.floorDb, 6.0f,
                displayLevelDb (bandLevel (mags.data(), 2048, rate, fc, 0.15571537f), fc, 0.0f, 0.0f));
        };
        const float hb = (levelOf (view.magnitudes) - view.floorDb) * plot.getHeight() / range;
        // The samples 2 px below and 3 px above the bar's top, and the one near the bottom, only
        // mean something if the bar is well over a few pixels high.
        ASSERT_GT (hb, 20.0f);

        // Bar: 1 px gap on each side, colour by band at alpha 0xcc (sampled below the grid lines).
        const int low = static_cast<int> (plot.getBottom()) - 3;
        EXPECT_TRUE (testimages::pixelNear (image, cx, low,
            HouseColours::window.overlaidWith (colour.withAlpha (static_cast<juce::uint8> (0xcc))), 2));
        // Column x0 belongs to the gap, as the bar itself starts at x0 + 1.
        EXPECT_TRUE (testimages::pixelNear (image, x0, low, HouseColours::window, 0));
        EXPECT_FALSE (testimages::pixelNear (
            image, cx, static_cast<int> (plot.getBottom() - hb) + 2, HouseColours::window, 8));
        EXPECT_TRUE (testimages::pixelNear (
            image, cx, static_cast<int> (plot.getBottom() - hb) - 3, HouseColours::window, 8));
        // Peak tick: 2 px of gold.
        const float tickY
            = plot.getBottom() - (levelOf (view.peakHold) - view.floorDb) * plot.getHeight() / range - 1.0f;
        // The tick covers tickY to tickY + 2, usually with partial rows at both ends. Rounding up
        // finds a row it covers whole: for 100.3 to 102.3 that is row 101, which has the pure
        // gold.
        const int row = static_cast<int> (std::ceil (tickY));
        EXPECT_TRUE (testimages::pixelNear (image, cx, row, HouseColours::gold, 1)) << tickY;
        // Gold 3 px away would mean a tick thicker than 2 px.
        EXPECT_NE (image.getPixelAt (cx, row - 3), HouseColours::gold);
        EXPECT_NE (image.getPixelAt (cx, row + 3), HouseColours::gold);
    }

    // Scale chips in place of the grid's labels, each on its own grid line: "-12" over the grid
    // of a silent spectrum (no bars) looks as the chip drawn over the bare grid does.
    SpectrumAnalyzer quiet;
    quiet.setSize (hudW, hudH);
    quiet.setHudMode (true);
    const auto silence = flatSpectrum (0.0f);
    quiet.pushSpectrum (silence.data(), 2048, rate);
    const auto quietImage = paintView (quiet);
    const auto scale = monoFont (9.0f, 0.0f, false);
    // The -12 dB line lies at 28 + 18 / 66 * 284 = 105.45, which rounds to 105, so the 12 px chip
    // covers rows 99 to 110.
    const int ly
        = static_cast<int> (std::lround (levelToY (-12.0f, quiet.floorDb, plot.getY(), plot.getHeight())));
    const juce::Rectangle<int> chip (12, ly - 6, width (scale, "-12") + 5, 12);
    // Repeats the steps in their order: plot colour, grid, chip, text. The chip is translucent, so
    // the grid line under it shines through and has to be drawn first.
    const auto expectedChip = testimages::render (hudW, hudH,
        [&] (juce::Graphics& g)
        {
            g.setColour (HouseColours::window);
            g.fillRect (plot);
            paintSpectrumGrid (
                g, plot.getX(), plot.getY(), plot.getRight(), plot.getBottom(), quiet.floorDb, false);
            g.setColour (juce::Colour (0xc70f070e));
            g.fillRoundedRectangle (chip.toFloat(), 2.0f);
            g.setColour (juce::Colour (0xe6b0a3ad));
            g.setFont (scale);
            g.drawText ("-12", chip.toFloat(), juce::Justification::centred, false);
        });
    // The comparison takes in a ring of one pixel around the chip. A chip that is shifted or one
    // pixel too large would change that ring.
    EXPECT_TRUE (testimages::identical (
        quietImage.getClippedImage (chip.expanded (1)), expectedChip.getClippedImage (chip.expanded (1))));
    EXPECT_TRUE (testimages::pixelNear (quietImage, chip.getX() + 1, chip.getY() + 2,
        HouseColours::window.overlaidWith (juce::Colour (0xc70f070e)), 2));

    // The header sits on window colour at 0.72 so it stays legible over the bars.
    EXPECT_TRUE (testimages::pixelNear (
        image, view.calWheelArea.getRight() + 4, view.calWheelArea.getY() + 1, juce::Colour (0xb8180d17), 1));
    // The header lies above the plot, over transparent pixels, so the expected background keeps
    // its own alpha and is compared with it. The title starts at 10 here instead of 16.
    EXPECT_TRUE (showsText (image, "SPECTRUM", monoFont (10.0f, 0.22f, true),
        { 10, view.tiltHitArea.getY(), view.tiltHitArea.getX() - 30 + 4, 18 },
        juce::Justification::centredLeft, HouseColours::gold, juce::Colour (0xb8180d17)));
}

TEST_F (SpectrumAnalyzerHud, BarEdgesAndScaleChipsRoundHalvesAwayFromZero)
{
    // On the 1020 px plot a bar is 15.9375 px wide: the edge between bars 23 and 24 lies at
    // 24 * 15.9375 + 10 = 392.5, which goes to 393. Bar 23 then covers 378..391 and bar 24
    // starts at 394 (half to even would give 392: bar 23 ending at 390, bar 24 starting at 393).
    view.setSize (hudW, hudH);
    view.setHudMode (true);
    feedFlat (0.05f);
    const auto image = paintView (view);
    // The edge positions in this test hold for this plot only, so a changed layout stops it here
    // with a clear message.
    ASSERT_EQ (view.plotArea, juce::Rectangle<int> (10, 28, 1020, 284));
    const int low = view.plotArea.getBottom() - 3;
    // Columns 392 and 393 are the two gap pixels, the last of bar 23's cell and the first of bar
    // 24's; their neighbours on both sides are painted.
    for (const auto& [x, bar] : { std::pair { 390, true }, std::pair { 391, true }, std::pair { 392, false },
             std::pair { 393, false }, std::pair { 394, true } })
        EXPECT_EQ (image.getPixelAt (x, low) != HouseColours::window, bar) << x;

    // With a floor of -58 the -18 line's y is 28 + 24 / 64 * 284 = 134.5: its chip starts at
    // 135 - 6 = 129.
    SpectrumAnalyzer quiet;
    quiet.setSize (hudW, hudH);
    quiet.setHudMode (true);
    quiet.floorDb = -58.0f;
    const auto silence = flatSpectrum (0.0f);
    quiet.pushSpectrum (silence.data(), 2048, rate);
    // 24 / 64 * 284 = 106.5 has an exact float value, so the line lies on a true half. If it did
    // not, either way of rounding would give the same chip and the test would prove nothing.
    ASSERT_EQ (levelToY (-18.0f, -58.0f, 28.0f, 284.0f), 134.5f);
    const auto quietImage = paintView (quiet);
    const auto chip = HouseColours::window.overlaidWith (juce::Colour (0xc70f070e));
    // The rows just outside and just inside both ends of the chip, 129 to 140. Rounding 134.5 to
    // 134 instead would move the chip up to 128 to 139 and fail at both ends.
    EXPECT_TRUE (testimages::pixelNear (quietImage, 17, 128, HouseColours::window, 0));
    EXPECT_TRUE (testimages::pixelNear (quietImage, 17, 129, chip, 2));
    EXPECT_TRUE (testimages::pixelNear (quietImage, 17, 140, chip, 2));
    EXPECT_TRUE (testimages::pixelNear (quietImage, 17, 141, HouseColours::window, 0));
}

TEST_F (SpectrumAnalyzerHud, NoBarUnderHalfAPixelAndNoTickNearTheFloor)
{
    view.setSize (hudW, hudH);
    view.setHudMode (true);
    view.tiltDbPerOct = 0.0f;
    const float plotH = 284.0f;
    const float range = 6.0f - view.floorDb;
    const float fc = fractionToFrequency (30.5f / 64.0f);
    // The band level is proportional to a flat spectrum's magnitude, so the value at magnitude 1
    // is enough to solve for any level. For 3 dB over a floor of -60 the magnitude is 10^((-57 -
    // 26) / 20) divided by this number.
    const float bandAtOne = bandLevel (flatSpectrum (1.0f).data(), 2048, rate, fc, 0.15571537f);

    // Flat magnitude that puts bar 30 at the given height above the floor, in dB.
    const auto magnitudeFor = [&] (float dbAboveFloor)
    { return std::pow (10.0f, (view.floorDb + dbAboveFloor - 26.0f) / 20.0f) / bandAtOne; };

    struct Case
    {
        const char* name;
        float dbAboveFloor;
        bool bar, tick;
    };
    // Two separate limits are tested: a bar needs more than 0.5 px and a tick more than 0.2 dB.
    // One pixel is 66 / 284 = 0.23 dB, so 0.6 px is 0.14 dB, enough for a bar and too little for a
    // tick.
    for (const auto& c : { Case { "0.4 px bar", 0.4f * range / plotH, false, false },
             Case { "0.6 px bar, no tick at 0.14 dB", 0.6f * range / plotH, true, false },
             Case { "0.3 dB", 0.3f, true, true }, Case { "3 dB", 3.0f, true, true } })
    {
        SCOPED_TRACE (c.name);
        // A new view for each case, because the peaks held from a louder one would leave a tick in
        // the next.
        SpectrumAnalyzer fresh;
        fresh.setSize (hudW, hudH);
        fresh.setHudMode (true);
        fresh.tiltDbPerOct = 0.0f;
        const auto mags = flatSpectrum (magnitudeFor (c.dbAboveFloor));
        fresh.pushSpectrum (mags.data(), 2048, rate);
        const auto image = paintView (fresh);

        const float s = 1020.0f / 64.0f;
        const int x0 = static_cast<int> (std::lround (30.0f * s + 10.0f)),
                  x1 = static_cast<int> (std::lround (31.0f * s + 10.0f));
        // Bar 30 without its gap columns: the edges 488.1 and 504.1 round to 488 and 504, leaving
        // 14 px from 489. The area is the lowest 20 rows of the plot.
        const juce::Rectangle<int> column (x0 + 1, 28 + 284 - 20, std::max (1, x1 - x0 - 2), 20);
        const auto bottomRows = column.withTrimmedTop (17);
        const bool anyBar = countExact (image, bottomRows, HouseColours::window)
            < bottomRows.getWidth() * bottomRows.getHeight();
        const bool anyTick = countExact (image, column, HouseColours::gold) > 0;
        EXPECT_EQ (anyTick, c.tick);
        // A tick this close to the floor reaches into the rows checked for the bar, so the bar can
        // be judged on its own only where no tick is expected.
        if (!c.tick)
        {
            EXPECT_EQ (anyBar, c.bar);
        }
    }
}

TEST_F (SpectrumAnalyzerMouse, TiltCycles)
{
    feedFlat (0.01f);
    paintView (view);

    // The first expected value is 6 because the view starts at 4.5. The cycle runs 0, 3, 4.5, 6
    // and back to 0.
    for (const float expected : { 6.0f, 0.0f, 3.0f, 4.5f, 6.0f })
    {
        click (view, view.tiltHitArea);
        EXPECT_EQ (view.tiltDbPerOct, expected);
        EXPECT_EQ (lastTilt, expected);
        paintView (view); // the text's width changes the hit areas
    }
    EXPECT_EQ (tiltCalls, 5);

    // A stored tilt that is no preset goes to 3; one within 0.25 of a preset counts as it.
    for (const auto& [stored, next] : { std::pair { 5.0f, 3.0f }, std::pair { 5.8f, 0.0f },
             std::pair { 3.2f, 4.5f }, std::pair { -1.0f, 3.0f } })
    {
        // Written straight into the field, as a stored setting would be. 5.8 lies within 0.25 of 6
        // and so moves on to 0, 3.2 counts as 3 and moves on to 4.5, while 5 and -1 match nothing
        // and go to 3.
        view.tiltDbPerOct = stored;
        paintView (view);
        click (view, view.tiltHitArea);
        EXPECT_EQ (view.tiltDbPerOct, next) << stored;
    }
}

TEST_F (SpectrumAnalyzerMouse, CalibrationButtonsClampAndStillReport)
{
    feedFlat (0.01f);
    // One step below the limit: the first press reaches 24, the second one is clamped. Both are
    // reported, so the listener's count goes up even though the value stays.
    view.calibDb = 23.5f;
    paintView (view);

    click (view, view.calPlusHitArea);
    EXPECT_EQ (view.calibDb, 24.0f);
    paintView (view);
    click (view, view.calPlusHitArea);
    EXPECT_EQ (view.calibDb, 24.0f);
    EXPECT_EQ (lastCalib, 24.0f);
    EXPECT_EQ (calibCalls, 2);

    view.calibDb = -24.0f;
    paintView (view);
    click (view, view.calMinusHitArea);
    EXPECT_EQ (view.calibDb, -24.0f);
    EXPECT_EQ (lastCalib, -24.0f);
    EXPECT_EQ (calibCalls, 3);

    view.calibDb = 0.0f;
    paintView (view);
    click (view, view.calMinusHitArea);
    EXPECT_EQ (view.calibDb, -0.5f);
    // Presses on the calibration buttons must not reach the neighbouring controls.
    EXPECT_EQ (tiltCalls + viewToggles, 0);
}

TEST_F (SpectrumAnalyzerMouse, ViewButtonAndClicksElsewhere)
{
    feedFlat (0.01f);
    paintView (view);
    click (view, view.viewHitArea);
    EXPECT_EQ (viewToggles, 1);

    // The text "CAL" is in the wheel area but no button; the plot is no button either.
    view.mouseDown (mouseAt (view, view.calWheelArea.getTopLeft() + juce::Point<int> (2, 9)));
    view.mouseDown (mouseAt (view, view.plotArea.getCentre()));
    EXPECT_EQ (viewToggles, 1);
    EXPECT_EQ (tiltCalls + calibCalls, 0);

    // Without callbacks a click only changes the value.
    view.onTilt = nullptr;
    view.onCalib = nullptr;
    view.onViewToggle = nullptr;
    // The areas from the paint above are still in force, since nothing has been painted in
    // between.
    click (view, view.viewHitArea);
    click (view, view.calPlusHitArea);
    EXPECT_EQ (view.calibDb, 0.5f);

    // A paint without a spectrum empties the hit areas: the button no longer answers.
    SpectrumAnalyzer other;
    other.setSize (normalW, normalH);
    int toggles = 0;
    other.onViewToggle = [&] { ++toggles; };
    paintView (other);
    // The same size gives the same layout, so this is the spot where a fed view would have its
    // button.
    other.mouseDown (mouseAt (other, view.viewHitArea.getCentre()));
    EXPECT_EQ (toggles, 0);
}

TEST_F (SpectrumAnalyzerMouse, WheelOverCalibrationStepsByHalfADecibel)
{
    feedFlat (0.01f);
    paintView (view);
    // On the CAL label, not on a button, to show that the wheel works over the whole group.
    const auto overCal = view.calWheelArea.getTopLeft() + juce::Point<int> (1, 9);

    // A turn this small counts as none: the value stays and nothing is reported. 0.0002 in the
    // table below already counts.
    wheel (view, overCal, 0.00005f);
    EXPECT_EQ (view.calibDb, 0.0f);
    EXPECT_EQ (calibCalls, 0);

    struct Case
    {
        float delta, expected;
    };
    // Only the direction of the turn matters, not its size: -3 and -0.0002 both take off 0.5 dB.
    // The expected values build on each other, from 0 to -0.5, 0, 0.5 and back to 0.
    for (const auto& [delta, expected] :
        { Case { -3.0f, -0.5f }, Case { 0.0002f, 0.0f }, Case { 50.0f, 0.5f }, Case { -0.0002f, 0.0f } })
    {
        wheel (view, overCal, delta);
        EXPECT_EQ (view.calibDb, expected) << delta;
        EXPECT_EQ (lastCalib, expected) << delta;
    }
    EXPECT_EQ (calibCalls, 4);
    // A turn over the calibration group must not move the floor as well.
    EXPECT_EQ (view.floorDb, -60.0f);

    view.calibDb = 24.0f;
    // At the upper limit the value stays at 24, but the turn is still reported, as with the
    // buttons.
    wheel (view, overCal, 1.0f);
    EXPECT_EQ (view.calibDb, 24.0f);
    EXPECT_EQ (calibCalls, 5);
}

TEST_F (SpectrumAnalyzerMouse, WheelElsewhereMovesTheFloor)
{
    feedFlat (0.01f);
    // The spacing of the grid lines depends on the plot's height as well as on the floor; 400 - 60
    // = 340 px is tall enough for the 6 dB step checked below.
    view.setSize (normalW, 400); // a plot of at least 170 px
    paintView (view);
    const auto overPlot = view.plotArea.getCentre();

    // One unit of wheel movement is 24 dB, so the floor goes from -60 to -36. The second turn
    // would reach -12 and is held at the upper limit of -24.
    wheel (view, overPlot, 1.0f);
    EXPECT_EQ (view.floorDb, -36.0f);
    wheel (view, overPlot, 1.0f);
    EXPECT_EQ (view.floorDb, -24.0f);
    EXPECT_EQ (gridStepDb (view.floorDb, static_cast<float> (view.plotArea.getHeight())), 6);
    const auto zoomed = paintView (view);
    testimages::save (zoomed, "spectrum-floor-24");
    // Lines every 6 dB down to -18: the -18 line is there.
    EXPECT_TRUE (testimages::pixelNear (zoomed, view.plotArea.getX() + 1, yOf (-18.0f),
        plotBackground.overlaidWith (juce::Colour (0x338a7a86)), 6));

    // -24 - 240 is far past the lower limit, so the floor stops at -96. The half turn after it
    // adds 12 dB and gives -84.
    wheel (view, overPlot, -10.0f);
    EXPECT_EQ (view.floorDb, -96.0f);
    wheel (view, { 2, 2 }, 0.5f); // on the panel's edge, outside every hit area
    EXPECT_EQ (view.floorDb, -84.0f);
    EXPECT_EQ (calibCalls, 0);
}

TEST_F (SpectrumAnalyzerGarbage, EveryPaintCompletesOnUntrustedSpectra)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        std::vector<float> mags;
        double rate;
    };
    std::vector<float> mixed (2048, 0.02f);
    // Puts six kinds of extreme value next to one another, so that one band takes in several of
    // them. Summing such a mix can go wrong where a spectrum of one kind does not.
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = std::array<float, 6> { nan, inf, -inf, 1e30f, -1.0f, FLT_MAX }[i % 6];

    const Case cases[] = {
        { "nan", std::vector<float> (2048, nan), rate },
        { "inf", std::vector<float> (2048, inf), rate },
        { "minus-inf", std::vector<float> (2048, -inf), rate },
        { "huge", std::vector<float> (2048, 1e30f), rate },
        { "float-max", std::vector<float> (2048, FLT_MAX), rate },
        { "negative", std::vector<float> (2048, -1.0f), rate },
        { "mixed", mixed, rate },
        { "zero-bins", {}, rate },
        { "one-bin", { 1.0f }, rate },
        { "3000-bins", std::vector<float> (3000, 0.05f), rate },
        { "nan-rate", std::vector<float> (2048, 0.05f), std::numeric_limits<double>::quiet_NaN() },
        { "zero-rate", std::vector<float> (2048, 0.05f), 0.0 },
    };

    for (const auto& c : cases)
        for (const bool hud : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (hud ? " hud" : " normal"));
            SpectrumAnalyzer garbage;
            garbage.setSize (hud ? hudW : normalW, hud ? hudH : normalH);
            garbage.setHudMode (hud);
            // Several feeds, because the peak hold is computed from its own previous value: a NaN
            // or infinity that got in once would stay there.
            for (int push = 0; push < 3; ++push)
                garbage.pushSpectrum (c.mags.data(), static_cast<juce::int32> (c.mags.size()), c.rate);

            // Checks what was stored and not just that painting ends. Magnitudes have to be finite
            // and between 0 and maxSpectrumMagnitude; the peaks have to be finite and not
            // negative.
            for (int i = 0; i < garbage.numBins; ++i)
            {
                ASSERT_TRUE (std::isfinite (garbage.magnitudes[static_cast<size_t> (i)])
                    && garbage.magnitudes[static_cast<size_t> (i)] >= 0.0f
                    && garbage.magnitudes[static_cast<size_t> (i)] <= maxSpectrumMagnitude);
                ASSERT_TRUE (std::isfinite (garbage.peakHold[static_cast<size_t> (i)])
                    && garbage.peakHold[static_cast<size_t> (i)] >= 0.0f);
            }

            paintView (garbage);
            // With the pointer over the plot the next paints also format a readout from these
            // spectra.
            garbage.mouseMove (mouseAt (garbage, garbage.plotArea.getCentre()));
            const auto first = paintView (garbage);
            const auto second = paintView (garbage);
            // Painting the same state again must give the same pixels, even for this input.
            EXPECT_TRUE (testimages::identical (first, second));
            if (!hud)
                testimages::save (first, juce::String ("spectrum-garbage-") + c.name);
        }
}

TEST_F (SpectrumAnalyzerPaint, APaintDrawsTheSpectrumAndSettingsItFindsNotThoseOfTheLastFeed)
{
    // A feed computes the curve's levels and the paint after it draws them; anything written
    // between the two (the spectrum's arrays and the settings are public) must show as a view
    // that never saw the feed shows it.
    std::vector<float> mags (2048);
    for (size_t i = 0; i < mags.size(); ++i)
        mags[i] = 0.05f / (1.0f + static_cast<float> (i) * 0.01f);
    // The first feed comes before the plot has a size, so a paint and a second feed are needed to
    // reach the state of interest: levels computed for the real plot and not yet drawn.
    const auto feedAndPaint = [&]
    {
        view.pushSpectrum (mags.data(), 2048, rate);
        paintView (view); // the plot's size is known from here on
        view.pushSpectrum (mags.data(), 2048, rate);
    };
    // Each entry changes exactly one thing that the drawn levels depend on, so a failure names the
    // input that was overlooked through the index in the trace.
    const std::function<void()> writes[] = { [&] { view.magnitudes[300] *= 8.0f; },
        [&] { view.peakHold[40] = 0.9f; }, [&] { view.tiltDbPerOct = 0.0f; }, [&] { view.calibDb = 6.0f; },
        [&] { view.floorDb = -84.0f; }, [&] { view.numBins = 1024; } };
    for (size_t c = 0; c < std::size (writes); ++c)
    {
        SCOPED_TRACE (c);
        feedAndPaint();
        writes[c]();

        // This view gets its state by assignment and is never fed, so its paint has no earlier
        // levels to draw and must compute them from the arrays.
        SpectrumAnalyzer fresh;
        fresh.setSize (normalW, normalH);
        fresh.magnitudes = view.magnitudes;
        fresh.peakHold = view.peakHold;
        fresh.numBins = view.numBins;
        fresh.sampleRate = view.sampleRate;
        fresh.tiltDbPerOct = view.tiltDbPerOct;
        fresh.calibDb = view.calibDb;
        fresh.floorDb = view.floorDb;
        // Both views have the same size, and the plot area is already known from the paint in
        // feedAndPaint, so the order in which the arguments are evaluated does not matter.
        const auto d = testimages::difference (paintView (view), paintView (fresh), view.plotArea);
        EXPECT_EQ (d.largest, 0) << "at " << d.at.toString();

        // Puts the settings back for the next round. The next feed overwrites magnitudes and
        // numBins; the raised peak at bin 40 only decays, which does no harm because the fresh
        // view copies it.
        view.tiltDbPerOct = 4.5f;
        view.calibDb = 0.0f;
        view.floorDb = -60.0f;
    }
}

TEST_F (SpectrumAnalyzerPaint, TwoPaintsOfOneStateAreIdentical)
{
    for (const bool hud : { false, true })
    {
        SCOPED_TRACE (hud);
        view.setSize (hud ? hudW : normalW, hud ? hudH : normalH);
        view.setHudMode (hud);
        std::vector<float> mags (2048);
        for (size_t i = 0; i < mags.size(); ++i)
            mags[i] = 0.05f / (1.0f + static_cast<float> (i) * 0.01f);
        view.pushSpectrum (mags.data(), 2048, rate);
        // The point lies inside the plot in both modes, so the pointer line and the readout are
        // part of the comparison.
        view.mouseMove (mouseAt (view, { 400, 150 }));
        const auto first = paintView (view);
        const auto second = paintView (view);
        EXPECT_TRUE (testimages::identical (first, second));
        testimages::save (first, hud ? "spectrum-hud-hover" : "spectrum-normal-hover");
    }
}

TEST_F (SpectrumAnalyzerPaint, CachedGradientsGiveTheGradientFillsPixels)
{
    // The view draws its curve's gradients from pre-rendered images clipped to the outline. Its
    // plot must look as the plain steps drawn directly do: the outline filled and stroked with
    // the gradients themselves, then the peak line.
    std::vector<float> mags (2048);
    // The ripple gives an outline that rises and falls repeatedly, so the gradients are cut by
    // slopes in both directions.
    for (size_t i = 0; i < mags.size(); ++i)
        mags[i] = 0.03f * (1.0f + 0.8f * std::sin (static_cast<float> (i) * 0.05f))
            / (1.0f + static_cast<float> (i) * 0.002f);
    view.pushSpectrum (mags.data(), 2048, rate);
    // The second, flat feed lowers the curve and leaves the ripple in the peaks, which keeps the
    // two lines apart over much of the plot.
    view.pushSpectrum (std::vector<float> (2048, 0.002f).data(), 2048, rate);

    // The first size comes again at the end: images kept for one size must be replaced when the
    // plot changes and must be right again when it changes back.
    for (const auto& [w, h] :
        { std::pair { normalW, normalH }, std::pair { 700, 250 }, std::pair { normalW, normalH } })
    {
        SCOPED_TRACE (w);
        view.setSize (w, h);
        const auto fast = paintView (view);
        const auto plot = view.plotArea.toFloat();
        const float left = plot.getX(), top = plot.getY(), right = plot.getRight(), bottom = plot.getBottom();

        const auto reference = testimages::render (w, h,
            [&] (juce::Graphics& g)
            {
                g.setColour (plotBackground);
                g.fillRect (plot);
                paintSpectrumGrid (g, left, top, right, bottom, view.floorDb, true);
                const auto outline = buildSpectrumPath (view.magnitudes.data(), 2048, rate, view.tiltDbPerOct,
                    view.calibDb, view.floorDb, left, top, right, bottom);
                const auto gradient = [&] (float alpha)
                {
                    juce::ColourGradient grad (HouseColours::pink.withAlpha (alpha), left, 0.0f,
                        HouseColours::mute.withAlpha (alpha), right, 0.0f, false);
                    // Stops are fractions of the plot's width on the logarithmic scale from 20 Hz
                    // to 20 kHz. 250 Hz lies at log10 (250 / 20) / 3 = 0.366 and 2 kHz at log10
                    // (100) / 3 = 2 / 3.
                    grad.addColour (std::log10 (12.5) / 3.0, HouseColours::pink.withAlpha (alpha));
                    grad.addColour (2.0 / 3.0, HouseColours::cream.withAlpha (alpha));
                    return grad;
                };
                g.setGradientFill (gradient (0.32f));
                g.fillPath (outline);
                g.setGradientFill (gradient (1.0f));
                g.strokePath (outline,
                    juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

                // About one point per pixel, 980 on the large plot, and never more than 1024.
                // Dividing by n - 1 puts the last point exactly on the right edge.
                const int n = std::min (1024, static_cast<int> (right - left));
                juce::Path peakLine;
                for (int i = 0; i < n; ++i)
                {
                    const float t = static_cast<float> (i) / static_cast<float> (n - 1);
                    const float f = fractionToFrequency (t);
                    const float y = levelToY (
                        displayLevelDb (bandLevel (view.peakHold.data(), 2048, rate, f, 1.0f / 12.0f), f,
                            view.tiltDbPerOct, view.calibDb),
                        view.floorDb, top, bottom - top);
                    if (i == 0)
                        peakLine.startNewSubPath (left + t * (right - left), y);
                    else
                        peakLine.lineTo (left + t * (right - left), y);
                }
                g.setColour (HouseColours::cream.withAlpha (static_cast<juce::uint8> (0x8c)));
                g.strokePath (peakLine, juce::PathStrokeType (1.0f));
            });
        if (w == normalW)
            testimages::save (reference, "spectrum-reference-curve");

        const auto d = testimages::difference (fast, reference, view.plotArea);
        EXPECT_LE (d.largest, 2) << "at " << d.at.toString(); // within 2/255 per channel
    }
}

TEST_F (SpectrumAnalyzerHud, BarsFromThePlotImagesGiveTheDirectlyDrawnPixels)
{
    // At one image pixel per device pixel the view copies the rows a bar covers whole from its
    // pre-blended plot images; a scaled context draws every bar directly. Either way the plot
    // must look as the plain steps drawn directly: fill, grid, then each bar and its peak tick.
    view.setHudMode (true);
    std::vector<float> mags (2048);
    for (size_t i = 0; i < mags.size(); ++i)
        mags[i] = 0.04f * (1.0f + 0.9f * std::sin (static_cast<float> (i) * 0.031f))
            / (1.0f + static_cast<float> (i) * 0.004f);
    view.pushSpectrum (mags.data(), 2048, rate);
    view.pushSpectrum (std::vector<float> (2048, 0.001f).data(), 2048, rate);

    // The sizes include an odd height, and the scales include one that puts bar edges between
    // device pixels. The first case returns at the end, so that images kept from the unscaled
    // paint are checked again after the scaled ones.
    for (const auto& [w, h, scale] :
        { std::tuple { hudW, hudH, 1.0f }, std::tuple { 700, 251, 1.0f }, std::tuple { hudW, hudH, 1.25f },
            std::tuple { hudW, hudH, 2.0f }, std::tuple { hudW, hudH, 1.0f } })
    {
        SCOPED_TRACE (juce::String (w) + " at " + juce::String (scale));
        view.setSize (w, h);
        const int pw = juce::roundToInt ((float) w * scale), ph = juce::roundToInt ((float) h * scale);
        // The init capture makes a copy of the structured binding, which a plain capture by name
        // may not do in C++17.
        const auto scaled
            = [scale = scale] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (scale)); };
        const auto drawn = testimages::render (pw, ph,
            [&] (juce::Graphics& g)
            {
                scaled (g);
                view.paint (g);
            });
        // Stays in the view's own units; the transform in the reference drawing scales it just as
        // it scales the view.
        const auto plot = view.plotArea.toFloat();
        const auto reference = testimages::render (pw, ph,
            [&] (juce::Graphics& g)
            {
                scaled (g);
                g.setColour (HouseColours::window);
                g.fillRect (plot);
                paintSpectrumGrid (
                    g, plot.getX(), plot.getY(), plot.getRight(), plot.getBottom(), view.floorDb, false);
                const float range = 6.0f - view.floorDb, s = plot.getWidth() / 64.0f;
                for (int i = 0; i < 64; ++i)
                {
                    const float fc = fractionToFrequency ((static_cast<float> (i) + 0.5f) / 64.0f);
                    const int x0 = static_cast<int> (std::lround (static_cast<float> (i) * s + plot.getX()));
                    const int x1
                        = static_cast<int> (std::lround (static_cast<float> (i + 1) * s + plot.getX()));
                    // One free pixel on each side of the cell, but at least 1 px of bar on plots
                    // so narrow that nothing would be left.
                    const auto bx = static_cast<float> (x0 + 1),
                               bw = static_cast<float> (std::max (1, x1 - x0 - 2));
                    const auto level = [&] (const float* m)
                    {
                        return juce::jlimit (view.floorDb, 6.0f,
                            displayLevelDb (bandLevel (m, 2048, rate, fc, 0.15571537f), fc, view.tiltDbPerOct,
                                view.calibDb));
                    };
                    const float hb
                        = (level (view.magnitudes.data()) - view.floorDb) * plot.getHeight() / range;
                    // The bar's height is not rounded, so its top row may be partly covered and is
                    // blended. That row is where copying whole rows and drawing directly could
                    // differ.
                    if (hb > 0.5f)
                    {
                        const auto colour = fc < 250.0f ? HouseColours::pink
                            : fc < 2000.0f              ? HouseColours::cream
                                                        : HouseColours::mute;
                        g.setColour (colour.withAlpha (static_cast<juce::uint8> (0xcc)));
                        g.fillRect (juce::Rectangle<float> (bx, plot.getBottom() - hb, bw, hb));
                    }
                    const float peak = level (view.peakHold.data());
                    if (peak > view.floorDb + 0.2f)
                    {
                        g.setColour (HouseColours::gold);
                        // 2 px centred on the peak's level, drawn after the bar because it
                        // overlaps the bar's top when both are equally high.
                        g.fillRect (juce::Rectangle<float> (bx,
                            plot.getBottom() - (peak - view.floorDb) * plot.getHeight() / range - 1.0f, bw,
                            2.0f));
                    }
                }
            });

        // The plot right of the scale chips and below the header's backing, which the reference
        // leaves out.
        const auto compared = (view.plotArea.toFloat().withTrimmedLeft (60.0f).withTrimmedTop (3.0f) * scale)
                                  .getSmallestIntegerContainer();
        const auto d = testimages::difference (drawn, reference, compared);
        EXPECT_EQ (d.largest, 0) << "at " << d.at.toString();
    }
}

TEST_F (SpectrumAnalyzerPaint, PanelSkipsOnlyWhatThePlotCovers)
{
    // The panel leaves out the plot's rectangle, which the plot's opaque fill covers. A hole would
    // let the background through: inside the panel the view's pixels must be the same over any
    // background, at every size, including plots too low to draw and no spectrum at all.
    std::vector<float> mags (2048);
    for (size_t i = 0; i < mags.size(); ++i)
        mags[i] = 0.05f / (1.0f + static_cast<float> (i) * 0.01f);

    // The unfed state has to come first, since a view that has been fed keeps its spectrum.
    for (const bool fed : { false, true })
    {
        if (fed)
            view.pushSpectrum (mags.data(), 2048, rate);

        // A normal plot, one of 8 px that is not drawn, one of 10 px that just is, and a view with
        // no room for a plot at all.
        for (const auto& [w, h] : { std::pair { normalW, normalH }, std::pair { 400, 68 },
                 std::pair { 400, 70 }, std::pair { 30, 30 } })
        {
            SCOPED_TRACE (juce::String (w) + "x" + juce::String (h) + (fed ? " fed" : " empty"));
            view.setSize (w, h);
            const auto plain = paintView (view);
            // The background is opaque magenta: wherever the view leaves a pixel out or covers it
            // only partly, this image differs from the one painted over transparency.
            const auto overMagenta = testimages::render (w, h,
                [&] (juce::Graphics& g)
                {
                    g.fillAll (juce::Colour (0xffff00ff));
                    view.paint (g);
                });

            int differing = 0;
            // Just the part 4 px inside the edges. Outside it the background is meant to show, and
            // the two images differ there.
            const juce::Rectangle<int> panel (4, 4, std::max (0, w - 8), std::max (0, h - 8));
            for (int y = panel.getY(); y < panel.getBottom(); ++y)
                for (int x = panel.getX(); x < panel.getRight(); ++x)
                    differing += plain.getPixelAt (x, y) != overMagenta.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0);
        }
    }
}

namespace
{
/** A 1 kHz tone as the analyser's spectrum shows it: a few bins around its frequency. */
std::vector<float> toneSpectrum()
{
    auto mags = flatSpectrum (0.0f);
    // 1000 * 4096 / 48000 = 85.33, so the tone is centred on bin 85 and fills bins 83 to 87 with
    // 0.0033, 0.005, 0.01, 0.005 and 0.0033.
    const int bin = static_cast<int> (1000.0 * 4096.0 / rate);
    for (int k = bin - 2; k <= bin + 2; ++k)
        mags[static_cast<size_t> (k)] = 0.01f / static_cast<float> (1 + std::abs (k - bin));
    return mags;
}

/** Programme-like spectra: a falling slope with a bump that moves from feed to feed. */
std::vector<float> musicSpectrum (int feed)
{
    auto mags = flatSpectrum (0.0f);
    // Twelve positions, each 1.3 times the one before, from 150 Hz to about 2.7 kHz; feed 12
    // starts again at 150 Hz.
    const double bumpHz = 150.0 * std::pow (1.3, feed % 12);
    // Bin 0 stays silent, as its frequency of 0 Hz has no logarithm.
    for (int k = 1; k < 2048; ++k)
    {
        const double hz = k * rate / 4096.0;
        const double octaves = std::log2 (hz / bumpHz);
        // The slope falls by 3 dB per octave. The bump is a bell over octaves, so it looks equally
        // wide at every position; one octave from its centre it is down to exp (-2) = 0.135 of its
        // height.
        mags[static_cast<size_t> (k)]
            = (float) (0.004 * std::pow (hz / 100.0, -0.5) + 0.05 * std::exp (-2.0 * octaves * octaves));
    }
    return mags;
}
} // namespace

// In the window every view is fed on every tick; it must repaint exactly when its picture
// changes, and the picture must stay what a freshly fed view paints.
class SpectrumAnalyzerRepaints : public ::testing::TestWithParam<bool>
{
};

TEST_P (SpectrumAnalyzerRepaints, OnlyAChangedPictureRepaintsAndItMatchesAFreshPaint)
{
    const bool hud = GetParam();
    const auto prepare = [hud] (SpectrumAnalyzer& v)
    {
        v.setSize (hud ? hudW : normalW, hud ? hudH : normalH);
        v.setHudMode (hud);
    };
    SpectrumAnalyzer view;
    prepare (view);
    repaintprobe::FeedChecker checker (view, [&view] { return paintView (view); });

    // Keeps every spectrum in the order it was fed. The peak hold depends on that history, so the
    // fresh view at the end has to be given all of it.
    std::vector<std::vector<float>> fed;
    const auto push = [&view, &fed] (const std::vector<float>& mags)
    {
        // The returned function owns a copy of the spectrum, because feedUntilAtRest may call it
        // many times. The view and the record are captured by reference and outlive it.
        return [&view, &fed, mags]
        {
            fed.push_back (mags);
            view.pushSpectrum (mags.data(), 2048, rate);
        };
    };
    const auto silence = flatSpectrum (0.0f);
    const auto tone = toneSpectrum();

    SCOPED_TRACE (hud ? "HUD bars" : "curve");
    {
        SCOPED_TRACE ("silence");
        EXPECT_GE (checker.feedUntilAtRest (push (silence), 30), 1) << "the first feed draws the plot";
    }
    {
        SCOPED_TRACE ("a steady tone");
        const auto first = checker.feed (push (tone));
        EXPECT_TRUE (first.requested && first.changed);
        // With the peaks already at the tone's own level, feeding it again changes no pixel, and
        // no repaint may be asked for.
        EXPECT_EQ (checker.feedUntilAtRest (push (tone), 30), 0) << "the peak hold sits on the curve";
    }
    {
        SCOPED_TRACE ("one value");
        auto louder = tone;
        // Bin 85 goes up by a factor of 4, or 12 dB, a change in one bin that the picture must
        // show.
        louder[static_cast<size_t> (1000.0 * 4096.0 / rate)] *= 4.0f;
        const auto visible = checker.feed (push (louder));
        EXPECT_TRUE (visible.requested && visible.changed);

        // Far below the floor at 15 kHz: the picture cannot show it.
        auto buried = louder;
        // Bin 1280 at -180 dB: the stored spectrum differs from the last one but the picture does
        // not, so comparing the input alone would ask for a needless repaint.
        buried[static_cast<size_t> (15000.0 * 4096.0 / rate)] = 1.0e-9f;
        const auto hidden = checker.feed (push (buried));
        EXPECT_FALSE (hidden.requested);
        EXPECT_FALSE (hidden.changed);
    }
    {
        SCOPED_TRACE ("music");
        for (int i = 0; i < 12; ++i)
        {
            const auto outcome = checker.feed (push (musicSpectrum (i)));
            EXPECT_TRUE (outcome.requested && outcome.changed) << "feed " << i;
        }
    }
    {
        SCOPED_TRACE ("the tilt and calibration the window writes");
        const auto music = musicSpectrum (11);
        // Written directly into the field without a notification, so the next feed has to notice
        // that the picture drawn last no longer fits.
        view.tiltDbPerOct = 3.0f;
        const auto tilted = checker.feed (push (music));
        EXPECT_TRUE (tilted.requested && tilted.changed);
        view.calibDb = -2.5f;
        const auto calibrated = checker.feed (push (music));
        EXPECT_TRUE (calibrated.requested && calibrated.changed);
    }
    {
        SCOPED_TRACE ("silence after music");
        // The peak hold falls 0.4 dB a feed and comes to rest on the floor.
        EXPECT_GT (checker.feedUntilAtRest (push (silence), 400), 20);
    }

    SpectrumAnalyzer fresh;
    prepare (fresh);
    // Tilt and calibration affect the drawing and not the stored spectrum and peaks, so setting
    // the final values before the replay leads to the same state as changing them halfway.
    fresh.tiltDbPerOct = 3.0f;
    fresh.calibDb = -2.5f;
    for (const auto& mags : fed)
        fresh.pushSpectrum (mags.data(), 2048, rate);
    // Compares the last picture built up through selective repaints with one painted from scratch:
    // a repaint that was skipped wrongly would leave a difference here.
    EXPECT_TRUE (testimages::identical (paintView (fresh), checker.picture()));
}

// Bool() supplies false and true, which the name function turns into Curve and Hud in the test's
// name.
INSTANTIATE_TEST_SUITE_P (CurveAndHud, SpectrumAnalyzerRepaints, ::testing::Bool(),
    [] (const ::testing::TestParamInfo<bool>& param) { return param.param ? "Hud" : "Curve"; });
