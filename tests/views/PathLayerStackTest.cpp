// The curves of a layer stack (translucent fills under curves that are functions of x, each with
// its stroke) blended in one pass, against the same fills and strokes drawn one after another with
// Graphics::fillPath: within 4/255 per channel for steep and flat curves, overlaps and crossings,
// an origin and part of the image, ARGB and RGB targets and long stacks; outlines that are not
// such curves are drawn step by step, to the bit.
#include "views/PathLayerStack.h"

#include "tests/support/TestImages.h"
#include "tests/views/OverlayTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using overlaytest::differingArea;
using overlaytest::maxChannelDifference;

struct Layer
{
    juce::Path outline, stroke;
    juce::Colour fill, strokeColour;
};

Layer layerOf (const juce::Path& outline, juce::Colour colour, float strokeWidth, juce::uint8 strokeAlpha)
{
    juce::Path stroke;
    juce::PathStrokeType (strokeWidth).createStrokedPath (stroke, outline, {}, 1.0f);
    return { outline, stroke, colour.withAlpha ((juce::uint8) 0x1a), colour.withAlpha (strokeAlpha) };
}

/** A background that is not uniform: stripes, a gradient and a few translucent squares. */
void paintBackground (juce::Graphics& g, int w, int h)
{
    g.fillAll (juce::Colour (0xff120e14));
    g.setGradientFill (juce::ColourGradient (
        juce::Colour (0x40ef45a0), 0.0f, 0.0f, juce::Colour (0x20e9b94d), (float) w, (float) h, false));
    g.fillRect (0, 0, w / 2, h);
    g.setColour (juce::Colour (0x338a7a86));
    for (int y = 3; y < h; y += 7)
        g.fillRect (0, y, w, 1);
    g.setColour (juce::Colour (0x1af7f3eb));
    g.drawLine (0.0f, (float) h, (float) w, 0.0f, 1.0f);
}

/** A curve closed along the bottom, like a spectrum curve, one point per column, with steep
    and flat parts, stretches pinned to the top and bottom, and whole and fractional ends. */
juce::Path curve (std::mt19937& random, float w, float h)
{
    std::uniform_real_distribution<float> level (-0.1f * h, 1.1f * h);
    std::uniform_real_distribution<float> jump (0.0f, 1.0f);
    juce::Path p;
    p.startNewSubPath (0.0f, h);
    float y = level (random);
    const int n = (int) w;
    for (int i = 0; i < n; ++i)
    {
        y = jump (random) < 0.03f ? level (random) : 0.8f * y + 0.2f * level (random);
        p.lineTo ((float) i / (float) (n - 1) * w, std::clamp (y, 0.0f, h));
    }
    p.lineTo (w, h);
    p.closeSubPath();
    return p;
}

std::vector<Layer> mixedLayers (int count, float w, float h)
{
    std::mt19937 random (17);
    const juce::uint32 colours[] = { 0xffef45a0, 0xff3c8ce6, 0xffe9b94d, 0xffa05cf0, 0xfff5793a, 0xff4dd6c8,
        0xff30d158, 0xfff7f3eb, 0xffb0e04d };
    std::vector<Layer> layers;
    for (int i = 0; i < count; ++i)
        // As the overlay draws them: the first curve's stroke opaque and wider, the others thin.
        layers.push_back (layerOf (curve (random, w, h), juce::Colour (colours[i % 9]), i == 0 ? 2.0f : 1.4f,
            (juce::uint8) (i == 0 ? 0xff : 0xe6)));
    return layers;
}

juce::Image plainSteps (juce::Image::PixelFormat format, int w, int h, const std::vector<Layer>& layers,
    juce::Point<int> offset = {}, juce::Rectangle<int> clip = {})
{
    juce::Image image (format, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    paintBackground (g, w, h);
    if (!clip.isEmpty())
        g.reduceClipRegion (clip);
    g.setOrigin (offset);
    for (const auto& layer : layers)
    {
        g.setColour (layer.fill);
        g.fillPath (layer.outline);
        g.setColour (layer.strokeColour);
        g.fillPath (layer.stroke);
    }
    return image;
}

juce::Image stacked (juce::Image::PixelFormat format, int w, int h, const std::vector<Layer>& layers,
    juce::Rectangle<int> area, juce::Point<int> offset = {})
{
    juce::Image image (format, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        paintBackground (g, w, h);
    }
    PathLayerStack stack;
    stack.begin (area, -offset);
    for (const auto& layer : layers)
        stack.addCurve (layer.outline, layer.fill, layer.stroke, layer.strokeColour);
    stack.blendOnto (image);
    return image;
}

TEST (PathLayerStack, CurvesInOnePassKeepThePixelsOfEachFillAndStrokeInTurn)
{
    struct Case
    {
        const char* name;
        juce::Image::PixelFormat format;
        int curves; // each a translucent fill and an opaque-ish stroke
    };
    const Case cases[] = {
        { "ARGB, nine curves", juce::Image::ARGB, 9 },
        { "RGB, nine curves", juce::Image::RGB, 9 },
        { "ARGB, one curve", juce::Image::ARGB, 1 },
        { "RGB, twenty curves", juce::Image::RGB, 20 },
        { "RGB, forty curves (more than one pass takes: step by step)", juce::Image::RGB, 40 },
    };
    constexpr int w = 317, h = 143;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layers = mixedLayers (c.curves, (float) w, (float) h);
        const auto expected = plainSteps (c.format, w, h, layers);
        const auto actual = stacked (c.format, w, h, layers, { 0, 0, w, h });
        EXPECT_LE (maxChannelDifference (actual, expected), 4);
        if (c.curves > PathLayerStack::maxCurves)
        {
            EXPECT_TRUE (testimages::identical (actual, expected));
        }
        EXPECT_GT (maxChannelDifference (expected, plainSteps (c.format, w, h, {})), 100);
        if (c.curves == 9 && c.format == juce::Image::ARGB)
            testimages::save (actual, "path-layer-stack");

        // Through an origin, over part of the image only: only that part changes, as drawing
        // through a clip of that rectangle would change it.
        const juce::Point<int> offset (7, -3);
        const juce::Rectangle<int> area (20, 5, 150, 70);
        const auto inPart = stacked (c.format, w, h, layers, area, offset);
        EXPECT_LE (maxChannelDifference (inPart, plainSteps (c.format, w, h, layers, offset, area)), 4);
        EXPECT_TRUE (differingArea (inPart, plainSteps (c.format, w, h, {})).getIntersection (area)
            == differingArea (inPart, plainSteps (c.format, w, h, {})));
    }
}

TEST (PathLayerStack, OutlinesThatAreNotCurvesOfXAreDrawnStepByStep)
{
    // A star, an ellipse, a curve that turns back, two sub-paths, a fractional base: none is the
    // area under a function of x, so the stack draws every fill and stroke in turn, to the bit.
    juce::Path star;
    star.addStar ({ 60.0f, 50.0f }, 5, 15.0f, 45.0f);
    juce::Path ellipse;
    ellipse.addEllipse (30.3f, 10.6f, 150.0f, 71.2f);
    juce::Path turnsBack;
    turnsBack.startNewSubPath (10.0f, 90.0f);
    turnsBack.lineTo (10.0f, 30.0f);
    turnsBack.lineTo (80.0f, 20.0f);
    turnsBack.lineTo (60.0f, 50.0f);
    turnsBack.lineTo (150.0f, 90.0f);
    turnsBack.closeSubPath();
    juce::Path twoParts;
    twoParts.addRectangle (5.0f, 60.0f, 40.0f, 30.0f);
    twoParts.addRectangle (100.0f, 40.0f, 40.0f, 50.0f);
    juce::Path fractionalBase;
    fractionalBase.startNewSubPath (0.0f, 80.5f);
    fractionalBase.lineTo (0.0f, 20.0f);
    fractionalBase.lineTo (190.0f, 40.0f);
    fractionalBase.lineTo (190.0f, 80.5f);
    fractionalBase.closeSubPath();

    for (const auto& outlines : { std::vector<juce::Path> { star }, std::vector<juce::Path> { ellipse },
             std::vector<juce::Path> { turnsBack }, std::vector<juce::Path> { twoParts },
             std::vector<juce::Path> { fractionalBase, star } })
    {
        std::vector<Layer> layers;
        for (const auto& outline : outlines)
            layers.push_back (layerOf (outline, juce::Colour (0xff3c8ce6), 1.4f, 0xe6));
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            const juce::Point<int> offset (7, -3);
            const juce::Rectangle<int> area (20, 5, 150, 70);
            EXPECT_TRUE (testimages::identical (stacked (format, 200, 100, layers, area, offset),
                plainSteps (format, 200, 100, layers, offset, area)));
        }
    }
}

TEST (PathLayerStack, AStrokeUnderLaterFillsIsTintedAsTheyWouldTintIt)
{
    // An opaque stroke across the plot under eight wide translucent fills drawn after it: drawn in
    // one pass after the fills, the stroke must still look as if the fills lay over it.
    constexpr int w = 240, h = 120;
    std::vector<Layer> layers;
    juce::Path low;
    low.startNewSubPath (0.0f, (float) h);
    low.lineTo (0.0f, 90.3f);
    low.lineTo ((float) w, 70.6f);
    low.lineTo ((float) w, (float) h);
    low.closeSubPath();
    layers.push_back (layerOf (low, juce::Colour (0xfff7f3eb), 2.0f, 0xff));
    for (int i = 0; i < 8; ++i)
    {
        juce::Path high;
        high.startNewSubPath (0.0f, (float) h);
        high.lineTo (0.0f, 10.0f + 2.5f * (float) i);
        high.lineTo ((float) w, 30.0f - 1.7f * (float) i);
        high.lineTo ((float) w, (float) h);
        high.closeSubPath();
        layers.push_back (layerOf (high, juce::Colour (0xff3c8ce6), 1.4f, 0xe6));
    }
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        EXPECT_LE (maxChannelDifference (
                       stacked (format, w, h, layers, { 0, 0, w, h }), plainSteps (format, w, h, layers)),
            4);
}
} // namespace
