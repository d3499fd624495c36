#include "views/SpectrumAnalyzer.h"

#include "common/SpectrumMagnitude.h"
#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "lookandfeel/PanelPainters.h"
#include "views/SpectrumDisplayMaths.h"
#include "views/ViewColours.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using ViewColours::plotBackground;

// 64 log-spaced bars from 20 Hz to 20 kHz; each bar's band spans its share of the axis.
constexpr int numBars = 64;
// The axis covers three decades, which is 9.966 octaves, and 9.966 / 64 gives 0.1557. The value is
// written out rather than computed, so a change of numBars needs a new value here, or neighbouring
// bands overlap or leave gaps.
constexpr float barBandOctaves = 0.15571537f; // log2 (1000) / 64

// Per push a peak falls by 0.4 dB: 10^-0.02, in single precision.
const float peakDecay = std::pow (10.0f, -0.02f);

juce::Font titleFont()
{
    return monoFont (10.0f, 0.22f, true);
}

juce::Font smallFont()
{
    return monoFont (10.0f, 0.08f, false);
}

juce::Font buttonFont()
{
    return monoFont (10.0f, 0.12f, true);
}

juce::Font scaleFont()
{
    return monoFont (9.0f, 0.0f, false);
}

// Width of a text in whole pixels (rounded up). Shaping a text costs several times more than
// drawing it, and the header and scale show the same few texts paint after paint, so each width
// is measured once. [message thread]
int textWidth (const juce::Font& font, const juce::String& text)
{
    // One cached measurement; text and font together are its key, because the same words are wider
    // in another size, weight or spacing.
    struct Measured
    {
        juce::Font font;
        juce::String text;
        int width;
    };
    // Shared by every analyzer in the process and not locked, which is why the function is bound
    // to the message thread.
    static std::vector<Measured> measured;

    // A linear search is enough for a few dozen entries. The text is compared first, so the font
    // comparison runs only where the words already match.
    for (const auto& m : measured)
        if (m.text == text && m.font == font)
            return m.width;

    // Tilts and calibrations are few in practice; the bound only keeps odd values from piling up.
    if (measured.size() >= 256)
        measured.clear();

    const int width = juce::GlyphArrangement::getStringWidthInt (font, text);
    measured.push_back ({ font, text, width });
    return width;
}

// Nearest whole number, halves away from zero.
int roundHalfAway (float v)
{
    return static_cast<int> (std::lround (v));
}

// Clamp in which NaN takes the lower bound.
float clampLevel (float level, float lo, float hi)
{
    // Comparisons with NaN are false, so the negated test is true for NaN and returns lo. Written
    // as level < lo, the test would let NaN through to the second comparison, which would return
    // hi and draw a full-height bar.
    return !(level >= lo) ? lo : (level < hi ? level : hi);
}

// Both end points have y = 0, so the colour changes along x only. A stop sits where its frequency
// falls on the axis, at log10 (f / 20) / 3: 250 Hz gives log10 (12.5) / 3 = 0.366 and 2 kHz gives
// log10 (100) / 3 = 0.667. Pink is therefore solid up to 0.366, blends into cream by 0.667 and
// into mute at the right edge.
juce::ColourGradient curveGradient (float alpha, float left, float right)
{
    juce::ColourGradient gradient (HouseColours::pink.withAlpha (alpha), left, 0.0f,
        HouseColours::mute.withAlpha (alpha), right, 0.0f, false);
    // The stops at 250 Hz and 2 kHz: lows pink, mids cream, highs mute.
    gradient.addColour (std::log10 (12.5) / 3.0, HouseColours::pink.withAlpha (alpha));
    gradient.addColour (std::log10 (100.0) / 3.0, HouseColours::cream.withAlpha (alpha));
    return gradient;
}

// Margin around the plot in the pre-rendered fill gradient.
constexpr int strokeMargin = 2;

// Room around a dB label's box for glyphs that overhang it.
constexpr int labelMargin = 3;

// The HUD bars' colours: lows, mids, highs.
const std::array<juce::Colour, 3> barColours { HouseColours::pink, HouseColours::cream, HouseColours::mute };
} // namespace

SpectrumAnalyzer::SpectrumAnalyzer() = default;

// The callbacks are released in reverse order of declaration (onCalib, onTilt, onViewToggle),
// then the component.
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::pushSpectrum (const float* mags, juce::int32 n, double rate)
{
    const int count = mags == nullptr ? 0 : juce::jlimit (0, maxBins, n);
    bool changed = !juce::exactlyEqual (sampleRate, rate) || count != numBins;
    sampleRate = rate;
    numBins = count;

    for (int i = 0; i < numBins; ++i)
    {
        auto& magnitude = magnitudes[static_cast<size_t> (i)];
        auto& peak = peakHold[static_cast<size_t> (i)];
        const float newMagnitude = harmlessMagnitude (mags[i]);
        const float newPeak = std::max (peak * peakDecay, newMagnitude);
        changed
            = changed || !juce::exactlyEqual (newMagnitude, magnitude) || !juce::exactlyEqual (newPeak, peak);
        magnitude = newMagnitude;
        peak = newPeak;
    }

    // A spectrum fed again as it was, with the settings as they were, shows nothing new.
    const auto hover = plotArea.contains (hoverPos) ? hoverPos : juce::Point<int> (-1, -1);
    if (!changed && shown.painted && shown.plot == plotArea && shown.hud == hudMode
        && juce::exactlyEqual (shown.tilt, tiltDbPerOct) && juce::exactlyEqual (shown.calib, calibDb)
        && juce::exactlyEqual (shown.floor, floorDb) && shown.hover == hover)
        return;

    repaintIfChanged();
}

void SpectrumAnalyzer::setHudMode (bool shouldBeHud)
{
    if (hudMode == shouldBeHud)
        return;
    hudMode = shouldBeHud;
    repaint();
}

void SpectrumAnalyzer::computeShown (Shown& into) const
{
    // The last paint's plot: a change of size repaints by itself, and the next feed measures the
    // new plot.
    into.painted = !plotArea.isEmpty();
    into.hud = hudMode;
    into.tilt = tiltDbPerOct;
    into.calib = calibDb;
    into.floor = floorDb;
    into.rate = sampleRate;
    into.plot = plotArea;
    into.hover = plotArea.contains (hoverPos) ? hoverPos : juce::Point<int> (-1, -1);
    into.hoverText = into.hover.x >= 0 && numBins >= 2 ? hoverLevelText (plotArea) : juce::String();
    into.levels.clear();
    if (plotArea.getHeight() < 10 || numBins < 2)
        return;

    // The same columns, bands and clamps as the paint: equal levels draw equal pixels.
    if (hudMode)
    {
        // A bar of half a pixel or less and a tick within 0.2 dB of the floor are not drawn.
        const auto h = static_cast<float> (plotArea.getHeight());
        const float range = spectrumdisplay::topDb - floorDb;
        for (int i = 0; i < numBars; ++i)
        {
            const float fc
                = fractionToFrequency ((static_cast<float> (i) + 0.5f) / static_cast<float> (numBars));
            const float bar = shownLevel (magnitudes.data(), fc, barBandOctaves);
            const float peak = shownLevel (peakHold.data(), fc, barBandOctaves);
            into.levels.push_back ((bar - floorDb) * h / range > 0.5f ? bar : floorDb);
            into.levels.push_back (peak > floorDb + 0.2f ? peak : floorDb);
        }
        return;
    }

    computeCurveLevels (into.levels, curveColumns (static_cast<float> (plotArea.getWidth())));
}

float SpectrumAnalyzer::shownLevel (const float* mags, float f, float octaves) const
{
    // The same clamps as levelToY's: a level drawn from here lands where drawing it unclamped
    // does.
    const float level
        = displayLevelDb (bandLevel (mags, numBins, sampleRate, f, octaves), f, tiltDbPerOct, calibDb);
    return clampLevel (level, floorDb, spectrumdisplay::topDb);
}

void SpectrumAnalyzer::computeCurveLevels (std::vector<float>& into, int n) const
{
    into.clear();
    for (const float* mags : { magnitudes.data(), peakHold.data() })
        for (int i = 0; i < n; ++i)
            into.push_back (
                shownLevel (mags, fractionToFrequency (static_cast<float> (i) / static_cast<float> (n - 1)),
                    spectrumdisplay::curveBandOctaves));
}

void SpectrumAnalyzer::keepCurveLevelsKey (int n)
{
    auto& kept = curveLevels;
    kept.columns = n;
    kept.bins = numBins;
    kept.rate = sampleRate;
    kept.tilt = tiltDbPerOct;
    kept.calib = calibDb;
    kept.floor = floorDb;
    kept.magnitudes = magnitudes;
    kept.peakHold = peakHold;
}

const std::vector<float>& SpectrumAnalyzer::curveLevelsForPaint (int n)
{
    const auto& kept = curveLevels;
    const auto bins = static_cast<size_t> (numBins);
    const bool current = kept.columns == n && kept.levels.size() == static_cast<size_t> (2 * n)
        && kept.bins == numBins && juce::exactlyEqual (kept.rate, sampleRate)
        && juce::exactlyEqual (kept.tilt, tiltDbPerOct) && juce::exactlyEqual (kept.calib, calibDb)
        && juce::exactlyEqual (kept.floor, floorDb)
        && std::memcmp (kept.magnitudes.data(), magnitudes.data(), bins * sizeof (float)) == 0
        && std::memcmp (kept.peakHold.data(), peakHold.data(), bins * sizeof (float)) == 0;
    if (!current)
    {
        computeCurveLevels (curveLevels.levels, n);
        keepCurveLevelsKey (n);
    }
    return curveLevels.levels;
}

void SpectrumAnalyzer::repaintIfChanged()
{
    computeShown (nextShown);
    // Either way what was asked to be painted now shows the present spectrum and settings.
    if (!hudMode && !nextShown.levels.empty())
    {
        curveLevels.levels = nextShown.levels;
        keepCurveLevelsKey (static_cast<int> (nextShown.levels.size() / 2));
    }
    if (nextShown.painted && nextShown == shown)
        return;
    std::swap (shown, nextShown);
    repaint();
}

// Nothing is laid out here because paint derives every rectangle from the current size.
void SpectrumAnalyzer::resized() { }

// An empty rectangle contains no point, so controls that are not on screen cannot be clicked. With
// calWheelArea empty, the wheel adjusts the floor wherever the mouse is.
void SpectrumAnalyzer::clearHitAreas()
{
    tiltHitArea = {};
    calWheelArea = {};
    calMinusHitArea = {};
    calPlusHitArea = {};
    viewHitArea = {};
}

void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    int left = 10, headerTop = 4, cw = w - 20, ch = h - 8;
    if (!hudMode)
    {
        left = 16;
        headerTop = 10;
        cw = std::max (0, w - 8) - 24;
        ch = std::max (0, h - 8) - 12;
    }

    const int pw = std::max (0, cw);
    const int c = std::max (0, ch);
    const int headerH = std::min (24, c);
    plotArea = { left, headerTop + headerH, pw, std::max (0, c - headerH - 16) };
    const juce::Rectangle<int> header (left, headerTop, pw, headerH);
    const bool unscaled = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
    texts.beginPaint();
    if (unscaled && plotArea.getHeight() >= 10 && numBins >= 2)
        updatePlotImages();
    else
        plotImagesPlot = {};
    const bool fromImages = plotImagesPlot == plotArea && !plotImagesPlot.isEmpty();

    // In HUD mode the plot sits on the window's own colour instead of the darker plot colour.
    if (!hudMode)
    {
        // The plot's opaque fill below covers the panel's middle, so the panel skips it; where
        // one image pixel is not one device pixel the plot's edges blend, and the panel is whole.
        const juce::Graphics::ScopedSaveState state (g);
        if (unscaled)
            g.excludeClipRegion (plotArea);
        drawCachedSketchPanel (panelOutline, g,
            juce::Rectangle<int> (4, 4, std::max (0, w - 8), std::max (0, h - 8)).toFloat(), 311u);
    }

    const auto plot = plotArea.toFloat();
    {
        // Where the curve's fill will be copied over whole pixels the plot's own fill and grid
        // would only be covered again: drawn above them alone, when all they draw lies inside
        // the plot (the labels copied, not drawn).
        const juce::Graphics::ScopedSaveState state (g);
        if (fromImages && !hudMode && plotFilledImage.isValid() && !gridLabelBoxes.empty()
            && plotArea.getHeight() >= 10 && numBins >= 2)
            g.reduceClipRegion (plotAboveCurve());

        g.setColour (hudMode ? HouseColours::window : plotBackground);
        g.fillRect (plotArea);

        if (plotArea.getHeight() < 10 || numBins < 2)
        {
            clearHitAreas();
            return;
        }

        if (fromImages && !gridLabelBoxes.empty())
        {
            // The lines drawn, the labels' boxes copied from the base image, which holds the fill,
            // the lines and the labels as drawing them gives.
            paintSpectrumGrid (
                g, plot.getX(), plot.getY(), plot.getRight(), plot.getBottom(), floorDb, false);
            g.setOpacity (1.0f);
            for (const auto& box : gridLabelBoxes)
                g.drawImageAt (
                    plotBaseImage.getClippedImage (box - plotArea.getPosition()), box.getX(), box.getY());
        }
        else
        {
            paintSpectrumGrid (
                g, plot.getX(), plot.getY(), plot.getRight(), plot.getBottom(), floorDb, !hudMode);
        }
    }

    // The same ten texts paint after paint, drawn through stamps; the plot's edges are whole
    // pixels, and so are the labels' boxes.
    const auto labelFont = frequencyLabelFont();
    g.setOpacity (1.0f);
    for (const auto& label : frequencyLabels (plot.getX(), plot.getRight(), plot.getBottom(), false))
        texts.draw (g, label.text, labelFont, frequencyLabelColour, label.box.toNearestInt(),
            label.justification, TextStampCache::Mode::ellipsis);

    if (hudMode)
    {
        paintBars (g, plot);
        paintHudScale (g, plot);
    }
    else
    {
        paintCurve (g, plot);
    }

    paintHeader (g, header);
    paintHoverReadout (g, plotArea);
}

juce::RectangleList<int> SpectrumAnalyzer::plotAboveCurve()
{
    const auto plot = plotArea.toFloat();
    const float left = plot.getX(), top = plot.getY(), width = plot.getWidth(), height = plot.getHeight();
    const int n = curveColumns (width);
    const float* const levels = curveLevelsForPaint (n).data();
    const float step = width / static_cast<float> (n - 1);

    // Strips narrow enough to follow the curve and few enough to keep the clip cheap.
    constexpr int stripWidth = 16;
    juce::RectangleList<int> above;
    for (int x0 = plotArea.getX(); x0 < plotArea.getRight(); x0 += stripWidth)
    {
        const int x1 = std::min (x0 + stripWidth, plotArea.getRight());
        // Every point whose segment reaches into the strip, and one more on each side.
        const int i0
            = std::max (0, static_cast<int> (std::floor ((static_cast<float> (x0) - left) / step)) - 1);
        const int i1
            = std::min (n - 1, static_cast<int> (std::ceil ((static_cast<float> (x1) - left) / step)) + 1);
        float lowest = top;
        for (int i = i0; i <= i1; ++i)
            lowest = std::max (lowest, levelToY (levels[i], floorDb, top, height));
        // The rows below the outline's lowest point there are wholly inside it; one row more is
        // left to the edge table's rounding.
        const int covered = std::min (plotArea.getBottom(), static_cast<int> (std::ceil (lowest)) + 1);
        above.addWithoutMerging ({ x0, plotArea.getY(), x1 - x0, covered - plotArea.getY() });
    }
    return above;
}

void SpectrumAnalyzer::updatePlotImages()
{
    if (plotImagesPlot == plotArea && juce::exactlyEqual (plotImagesFloor, floorDb)
        && plotImagesHud == hudMode && plotBaseImage.isValid())
        return;

    // The plot's fill and grid as the paint draws them, clipped to the plot.
    const auto plot = plotArea.toFloat();
    const auto image = [this]
    {
        return juce::Image (
            juce::Image::RGB, plotArea.getWidth(), plotArea.getHeight(), false, juce::SoftwareImageType());
    };
    plotBaseImage = image();
    {
        juce::Graphics base (plotBaseImage);
        base.setOrigin (-plotArea.getX(), -plotArea.getY());
        base.setColour (hudMode ? HouseColours::window : plotBackground);
        base.fillRect (plotArea);
        paintSpectrumGrid (
            base, plot.getX(), plot.getY(), plot.getRight(), plot.getBottom(), floorDb, !hudMode);
    }

    // The dB labels' boxes, with room for overhanging glyphs; copied only when all lie inside the
    // plot, as a low plot's labels can reach past it.
    gridLabelBoxes.clear();
    if (!hudMode)
    {
        const auto step = static_cast<float> (gridStepDb (floorDb, plot.getHeight()));
        float u = std::floor (spectrumdisplay::topDb / step) * step;
        for (int lines = 0; u > floorDb + 0.1f && lines < 64; ++lines, u -= step)
        {
            if (u > 5.9f)
                continue;
            const int y = static_cast<int> (levelToY (u, floorDb, plot.getY(), plot.getHeight()));
            gridLabelBoxes.push_back (
                juce::Rectangle<int> (plotArea.getX() + 3, y - 6, 30, 12).expanded (labelMargin));
        }
        for (const auto& box : gridLabelBoxes)
            if (!plotArea.contains (box))
            {
                gridLabelBoxes.clear();
                break;
            }
    }

    plotFilledImage = {};
    for (auto& bars : barImages)
        bars = {};
    const auto blendedOver = [&] (const auto& paintOver)
    {
        auto blended = plotBaseImage.createCopy();
        juce::Graphics over (blended);
        paintOver (over);
        return blended;
    };
    if (!hudMode)
    {
        // With the curve's fill gradient blended over every pixel.
        updateGradientImages();
        plotFilledImage = blendedOver (
            [this] (juce::Graphics& over)
            {
                over.setOpacity (1.0f);
                over.drawImageAt (fillGradientImage, -strokeMargin, -strokeMargin);
            });
    }
    else
    {
        // With each bar colour blended over every pixel.
        for (size_t i = 0; i < barImages.size(); ++i)
            barImages[i] = blendedOver (
                [i] (juce::Graphics& over)
                {
                    over.setColour (barColours[i].withAlpha (static_cast<juce::uint8> (0xcc)));
                    over.fillAll();
                });
    }

    plotImagesPlot = plotArea;
    plotImagesFloor = floorDb;
    plotImagesHud = hudMode;
}

void SpectrumAnalyzer::updateGradientImages()
{
    if (gradientImagePlot == plotArea && fillGradientImage.isValid())
        return;

    const int iw = plotArea.getWidth() + 2 * strokeMargin;
    const int ih = plotArea.getHeight() + 2 * strokeMargin;
    const auto m = static_cast<float> (strokeMargin);
    const auto width = static_cast<float> (plotArea.getWidth());
    fillGradientImage = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType());
    {
        juce::Graphics ig (fillGradientImage);
        ig.setGradientFill (curveGradient (0.32f, m, m + width));
        ig.fillAll();
    }
    gradientImagePlot = plotArea;
}

void SpectrumAnalyzer::paintCurve (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const float left = plot.getX(), top = plot.getY(), right = plot.getRight(), bottom = plot.getBottom();
    const float width = right - left;
    const int n = curveColumns (width);
    const float* const levels = curveLevelsForPaint (n).data();
    const auto pointAt = [&] (const float* curve, int i)
    {
        const float t = static_cast<float> (i) / static_cast<float> (n - 1);
        return juce::Point<float> (left + t * width, levelToY (curve[i], floorDb, top, bottom - top));
    };

    const auto outline = spectrumOutline (levels, n, floorDb, left, top, right, bottom);
    const juce::PathStrokeType stroke (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    // The cached fill stands in for the gradient fill only where one image pixel is one device
    // pixel; under any scaling the gradient is filled directly.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
    {
        updateGradientImages();

        // The plot image with the fill already blended over it, when the paint drew the plot from
        // its base image; otherwise the fill gradient blended here.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline);
        g.setOpacity (1.0f); // images are drawn with the opacity of the last colour
        if (plotFilledImage.isValid() && plotImagesPlot == plotArea)
            g.drawImageAt (plotFilledImage, plotArea.getX(), plotArea.getY());
        else
            g.drawImageAt (fillGradientImage, plotArea.getX() - strokeMargin, plotArea.getY() - strokeMargin);
    }
    else
    {
        g.setGradientFill (curveGradient (0.32f, left, right));
        g.fillPath (outline);
    }

    // The stroke covers few pixels: its gradient filled directly costs less than a gradient
    // image drawn through the stroke's outline as a clip, and blends the same pixels.
    g.setGradientFill (curveGradient (1.0f, left, right));
    g.strokePath (outline, stroke);

    // Peak-hold line through the same columns.
    juce::Path peakLine;
    peakLine.preallocateSpace (3 * n);
    peakLine.startNewSubPath (pointAt (levels + n, 0));
    for (int i = 1; i < n; ++i)
        peakLine.lineTo (pointAt (levels + n, i));
    g.setColour (HouseColours::cream.withAlpha (static_cast<juce::uint8> (0x8c)));
    g.strokePath (peakLine, juce::PathStrokeType (1.0f));
}

void SpectrumAnalyzer::paintBars (juce::Graphics& g, juce::Rectangle<float> plot)
{
    // The bar images hold this plot's pixels only where the plot has integer edges.
    const bool fromImages
        = plotImagesPlot == plotArea && barImages[0].isValid() && plot == plotArea.toFloat();
    const float x = plot.getX(), y = plot.getY(), w = plot.getWidth(), h = plot.getHeight();
    const float bottom = y + h;
    const float s = w / static_cast<float> (numBars);
    const float range = spectrumdisplay::topDb - floorDb;

    for (int i = 0; i < numBars; ++i)
    {
        const float fc = fractionToFrequency ((static_cast<float> (i) + 0.5f) / static_cast<float> (numBars));
        const int x0 = roundHalfAway (static_cast<float> (i) * s + x);
        const int x1 = roundHalfAway (static_cast<float> (i + 1) * s + x);
        const auto bx = static_cast<float> (x0 + 1);
        const auto bw = static_cast<float> (std::max (1, x1 - x0 - 2));

        const float level
            = displayLevelDb (bandLevel (magnitudes.data(), numBins, sampleRate, fc, barBandOctaves), fc,
                tiltDbPerOct, calibDb);
        const float hb = (clampLevel (level, floorDb, spectrumdisplay::topDb) - floorDb) * h / range;
        if (hb > 0.5f)
        {
            const size_t colourIndex = fc < 250.0f ? 0 : (fc < 2000.0f ? 1 : 2);
            const juce::Rectangle<float> bar (bx, bottom - hb, bw, hb);
            if (fromImages)
            {
                // The rows the bar covers whole are copied from the plot with the bar's colour
                // blended over it; only a partly covered top row is blended here.
                const auto wholeTop = static_cast<int> (std::ceil (bar.getY()));
                const juce::Rectangle<int> whole (static_cast<int> (bx), wholeTop, static_cast<int> (bw),
                    static_cast<int> (bottom) - wholeTop);
                if (bar.getY() < static_cast<float> (wholeTop))
                {
                    g.setColour (barColours[colourIndex].withAlpha (static_cast<juce::uint8> (0xcc)));
                    g.fillRect (bar.withBottom (static_cast<float> (wholeTop)));
                }
                // A part of the image, as drawing the whole through a small clip costs as much as
                // the whole.
                g.setOpacity (1.0f);
                g.drawImageAt (barImages[colourIndex].getClippedImage (whole - plotArea.getPosition()),
                    whole.getX(), whole.getY());
            }
            else
            {
                g.setColour (barColours[colourIndex].withAlpha (static_cast<juce::uint8> (0xcc)));
                g.fillRect (bar);
            }
        }

        const float peak = clampLevel (
            displayLevelDb (bandLevel (peakHold.data(), numBins, sampleRate, fc, barBandOctaves), fc,
                tiltDbPerOct, calibDb),
            floorDb, spectrumdisplay::topDb);
        if (peak > floorDb + 0.2f)
        {
            g.setColour (HouseColours::gold);
            g.fillRect (juce::Rectangle<float> (bx, bottom - (peak - floorDb) * h / range - 1.0f, bw, 2.0f));
        }
    }
}

void SpectrumAnalyzer::paintHudScale (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const float x = plot.getX(), y = plot.getY(), h = plot.getHeight();
    const auto font = scaleFont();
    g.setFont (font);
    const auto step = static_cast<float> (gridStepDb (floorDb, h));

    float u = std::floor (spectrumdisplay::topDb / step) * step;
    for (int lines = 0; u > floorDb + 0.1f && lines < 64; ++lines, u -= step)
    {
        if (u > 5.9f)
            continue;

        const auto text = formatGridLabel (static_cast<int> (u));
        const float ly = levelToY (u, floorDb, y, h);
        const juce::Rectangle<int> chip (
            static_cast<int> (x) + 2, roundHalfAway (ly) - 6, textWidth (font, text) + 5, 12);
        g.setColour (juce::Colour (0xc70f070e));
        g.fillRoundedRectangle (chip.toFloat(), 2.0f);
        g.setOpacity (1.0f);
        texts.draw (g, text, font, juce::Colour (0xe6b0a3ad), chip, juce::Justification::centred,
            TextStampCache::Mode::clipped);
    }
}

void SpectrumAnalyzer::paintHeader (juce::Graphics& g, juce::Rectangle<int> header)
{
    const int hx = header.getX(), hy = header.getY(), hw = header.getWidth(), hh = header.getHeight();
    const int rowY = hy + (hh - 18) / 2;
    const auto hovered = [this] (juce::Rectangle<int> r) { return r.contains (hoverPos); };
    // The same few texts paint after paint: drawn through stamps (directly where one image pixel
    // is not one device pixel). Images take the opacity of the last colour.
    const auto text = [this, &g] (const juce::String& s, const juce::Font& font, juce::Colour colour,
                          juce::Rectangle<int> box, juce::Justification j)
    {
        g.setOpacity (1.0f);
        texts.draw (g, s, font, colour, box, j, TextStampCache::Mode::clipped);
    };

    if (hudMode)
    {
        g.setColour (HouseColours::window.withAlpha (0.72f));
        g.fillRect (juce::Rectangle<int> (hx - 4, hy - 2, std::max (0, hw + 8), std::max (0, hh + 4)));
    }

    // Title.
    const auto title = titleFont();
    const int titleWidth = textWidth (title, "SPECTRUM");
    text ("SPECTRUM", title, HouseColours::gold, { hx, rowY, titleWidth + 4, 18 },
        juce::Justification::centredLeft);
    const int x = hx + titleWidth + 20;

    // Tilt, with a small down-pointing triangle.
    const auto small = smallFont();
    const juce::String tiltText = "TILT " + juce::String (tiltDbPerOct, 1) + " DB/OCT";
    const int tw = textWidth (small, tiltText);
    tiltHitArea = { x, rowY, tw + 16, 18 };
    text (tiltText, small, hovered (tiltHitArea) ? HouseColours::cream : HouseColours::mute,
        { x, rowY, tw + 2, 18 }, juce::Justification::centredLeft);
    {
        const auto tx = static_cast<float> (x + tw + 9);
        const auto ry = static_cast<float> (rowY);
        juce::Path triangle;
        triangle.addTriangle (tx - 3.5f, ry + 7.0f, tx + 3.5f, ry + 7.0f, tx, ry + 12.0f);
        g.setColour (HouseColours::gold);
        g.fillPath (triangle);
    }

    // Calibration group: CAL [-] value [+].
    int cx = x + tw + 34;
    const int calStart = cx;
    const int calWidth = textWidth (small, "CAL");
    text ("CAL", small, HouseColours::mute, { cx, rowY, calWidth + 2, 18 }, juce::Justification::centredLeft);
    cx += calWidth + 6;

    const int bw = textWidth (small, "[-]") + 4;
    calMinusHitArea = { cx, rowY, bw, 18 };
    text ("[-]", small, hovered (calMinusHitArea) ? HouseColours::gold : HouseColours::cream, calMinusHitArea,
        juce::Justification::centred);
    cx += bw;

    // Fixed width, so the buttons do not move as the value changes.
    const int vw = textWidth (small, "+00.0 DB") + 8;
    text ((calibDb >= 0.0f ? "+" : "") + juce::String (calibDb, 1) + " DB", small, HouseColours::gold,
        { cx, rowY, vw, 18 }, juce::Justification::centred);
    cx += vw;

    calPlusHitArea = { cx, rowY, bw, 18 };
    text ("[+]", small, hovered (calPlusHitArea) ? HouseColours::gold : HouseColours::cream, calPlusHitArea,
        juce::Justification::centred);
    const int calEnd = cx + bw;
    calWheelArea = { calStart, rowY, calEnd - calStart, 18 };

    // VIEW button, right-aligned.
    const auto button = buttonFont();
    const int vbw = textWidth (button, "VIEW <->") + 20;
    viewHitArea = { hx + hw - vbw, rowY - 1, vbw, 20 };
    if (hovered (viewHitArea))
    {
        g.setColour (HouseColours::line);
        g.fillRect (viewHitArea);
        g.setColour (HouseColours::gold.withAlpha (static_cast<juce::uint8> (0xcc)));
    }
    else
    {
        g.setColour (HouseColours::mute.withAlpha (static_cast<juce::uint8> (0xb2)));
    }
    g.drawRect (viewHitArea, 1);
    text ("VIEW <->", button, HouseColours::cream, viewHitArea, juce::Justification::centred);

    // Band legend, right to left from the VIEW button, whole or not at all.
    struct Entry
    {
        const char* word;
        juce::Colour swatch;
    };
    const Entry entries[] = { { "HIGHS", HouseColours::mute }, { "MIDS", HouseColours::cream },
        { "BASS", HouseColours::pink } };
    int widths[3] {};
    int total = 84;
    for (size_t i = 0; i < 3; ++i)
        total += widths[i] = textWidth (small, entries[i].word);

    const int limit = viewHitArea.getX() - 16;
    if (limit - total >= calEnd + 12)
    {
        int right = limit;
        for (size_t i = 0; i < 3; ++i)
        {
            right -= widths[i] + 4;
            text (entries[i].word, small, HouseColours::cream, { right, rowY, widths[i] + 4, 18 },
                juce::Justification::centredLeft);
            g.setColour (entries[i].swatch);
            g.fillRect (juce::Rectangle<int> (right - 12, rowY + 5, 8, 8));
            right -= 24;
        }
    }
}

void SpectrumAnalyzer::paintHoverReadout (juce::Graphics& g, juce::Rectangle<int> plot)
{
    if (!plot.contains (hoverPos))
        return;

    const int px = plot.getX(), py = plot.getY(), pw = plot.getWidth(), ph = plot.getHeight();
    const auto mx = static_cast<float> (juce::jlimit (px, px + pw, hoverPos.x));
    const float f = fractionToFrequency ((mx - static_cast<float> (px)) / static_cast<float> (pw));

    const int lineX = static_cast<int> (mx);
    g.setColour (juce::Colour (0x59f7f3eb));
    g.fillRect (juce::Rectangle<int> (lineX, py, 1, ph));

    // The box flips to the left of the line where it would pass the plot's right edge.
    const int bx = lineX + 132 > px + pw ? lineX - 132 : lineX + 8;
    const int by = py + 6;
    const juce::Rectangle<int> box (bx, by, 124, 34);
    g.setColour (juce::Colour (0xeb0f070e));
    g.fillRect (box);
    g.setColour (juce::Colour (0x73e9b94d));
    g.drawRect (box, 1);

    g.setColour (HouseColours::cream);
    g.setFont (monoFont (10.0f, 0.0f, true));
    g.drawText (frequencyReadoutText (f), juce::Rectangle<int> (bx + 6, by + 2, 112, 15).toFloat(),
        juce::Justification::centredLeft, true);

    g.setColour (HouseColours::gold);
    g.setFont (monoFont (10.0f, 0.0f, false));
    g.drawText (hoverLevelText (plot), juce::Rectangle<int> (bx + 5, by + 17, 114, 17).toFloat(),
        juce::Justification::centredLeft, true);
}

juce::String SpectrumAnalyzer::hoverLevelText (juce::Rectangle<int> plot) const
{
    const int px = plot.getX(), pw = plot.getWidth();
    const auto mx = static_cast<float> (juce::jlimit (px, px + pw, hoverPos.x));
    const float f = fractionToFrequency ((mx - static_cast<float> (px)) / static_cast<float> (pw));

    const float b = bandLevel (magnitudes.data(), numBins, sampleRate, f, spectrumdisplay::curveBandOctaves);
    const float level = b <= spectrumdisplay::levelFloor
        ? -99.0f
        : clampLevel (displayLevelDb (b, f, tiltDbPerOct, calibDb), -99.0f, 48.0f);
    return level <= -98.0f ? juce::String ("-INF DB") : juce::String (level, 1) + " DB";
}

void SpectrumAnalyzer::mouseMove (const juce::MouseEvent& e)
{
    hoverPos = { e.x, e.y };
    repaint();
}

void SpectrumAnalyzer::mouseExit (const juce::MouseEvent&)
{
    // The plot starts at x = 10 or further right, so this position lies outside it and the readout
    // disappears.
    hoverPos = { -1, -1 };
    repaint();
}

// The controls are tested one after another and the first hit is handled.
void SpectrumAnalyzer::mouseDown (const juce::MouseEvent& e)
{
    const juce::Point<int> p (e.x, e.y);

    if (viewHitArea.contains (p))
    {
        // The editor's callback repaints whatever changes.
        if (onViewToggle)
            onViewToggle();
        return;
    }

    const bool minus = calMinusHitArea.contains (p);
    if (minus || calPlusHitArea.contains (p))
    {
        // The value is limited before it is stored and reported. At either end of the range the
        // callback still runs, with the unchanged value.
        calibDb = juce::jlimit (-24.0f, 24.0f, calibDb + (minus ? -0.5f : 0.5f));
        if (onCalib)
            onCalib (calibDb);
        repaint();
        return;
    }

    if (tiltHitArea.contains (p))
    {
        // Finds the preset within 0.25 of the current tilt. Index 0 doubles as the fallback, so a
        // tilt that matches no preset moves on to preset 1; the modulo then wraps from the last
        // preset to the first.
        size_t index = 0;
        for (size_t i = 1; i < tiltPresets.size(); ++i)
            if (std::abs (tiltDbPerOct - tiltPresets[i]) < 0.25f)
                index = i;

        tiltDbPerOct = tiltPresets[(index + 1) % tiltPresets.size()];
        if (onTilt)
            onTilt (tiltDbPerOct);
        repaint();
    }
}

// Over the calibration group the wheel changes calibDb; anywhere else it moves the bottom of the
// dB scale.
void SpectrumAnalyzer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (calWheelArea.contains (juce::Point<int> (e.x, e.y)))
    {
        // One 0.5 dB step per wheel event, however large its delta.
        if (std::abs (wheel.deltaY) > 0.0001f)
        {
            calibDb = juce::jlimit (-24.0f, 24.0f, calibDb + (wheel.deltaY > 0.0f ? 0.5f : -0.5f));
            if (onCalib)
                onCalib (calibDb);
        }
    }
    else
    {
        // Here the size of the delta counts: 0.25 moves the floor by 6 dB, for example from -72 to
        // -66, which stretches the remaining range over the plot. No callback reports this value.
        floorDb = juce::jlimit (-96.0f, -24.0f, floorDb + wheel.deltaY * 24.0f);
    }

    repaint();
}
