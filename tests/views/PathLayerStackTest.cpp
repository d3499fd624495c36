// The one-pass blend of a stack of path fills against the same fills drawn one after another with
// Graphics::fillPath: the same pixels for translucent and opaque colours, edges, overlaps, both
// winding rules, paths reaching past the area, ARGB and RGB targets and long stacks.
#include "views/PathLayerStack.h"

#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
struct Layer
{
    juce::Path path;
    juce::Colour colour;
};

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

/** A curve closed along the bottom, like a spectrum curve, with steep and flat parts. */
juce::Path curve (std::mt19937& random, float w, float h)
{
    std::uniform_real_distribution<float> level (0.05f * h, 0.95f * h);
    juce::Path p;
    p.startNewSubPath (0.0f, h);
    float y = level (random);
    for (float x = 0.0f; x <= w; x += 1.37f)
    {
        y = 0.7f * y + 0.3f * level (random);
        p.lineTo (x, y);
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
    {
        const juce::Colour colour (colours[i % 9]);
        auto path = curve (random, w, h);
        layers.push_back ({ path, colour.withAlpha ((juce::uint8) 0x1a) });
        // The curve's stroke over it, as the overlay draws them: thin and nearly opaque.
        juce::Path stroke;
        juce::PathStrokeType (i == 0 ? 2.0f : 1.4f).createStrokedPath (stroke, path, {}, 1.0f);
        layers.push_back ({ stroke, colour.withAlpha ((juce::uint8) (i == 0 ? 0xff : 0xe6)) });
    }
    return layers;
}

juce::Image plainFills (juce::Image::PixelFormat format, int w, int h, const std::vector<Layer>& layers,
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
        g.setColour (layer.colour);
        g.fillPath (layer.path);
    }
    return image;
}

juce::Image stackedFills (juce::Image::PixelFormat format, int w, int h, const std::vector<Layer>& layers,
    juce::Rectangle<int> area, juce::Point<int> offset = {})
{
    juce::Image image (format, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        paintBackground (g, w, h);
    }
    PathLayerStack stack;
    stack.begin (area, juce::AffineTransform::translation (offset.toFloat()));
    for (const auto& layer : layers)
        stack.addFill (layer.path, layer.colour);
    stack.blendOnto (image);
    return image;
}

TEST (PathLayerStack, GivesThePixelsOfFillingEachPathInTurn)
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
        { "RGB, twenty curves (more layers than one pass takes)", juce::Image::RGB, 20 },
    };
    constexpr int w = 317, h = 143;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layers = mixedLayers (c.curves, (float) w, (float) h);
        const auto expected = plainFills (c.format, w, h, layers);
        const auto actual = stackedFills (c.format, w, h, layers, { 0, 0, w, h });
        EXPECT_TRUE (testimages::identical (actual, expected));
        EXPECT_FALSE (testimages::identical (expected, plainFills (c.format, w, h, {})));
        if (c.curves == 9 && c.format == juce::Image::ARGB)
            testimages::save (actual, "path-layer-stack");
    }
}

TEST (PathLayerStack, WindingRulesOverlapsAndShapesPastTheArea)
{
    // A self-overlapping star (its middle filled or not by the winding rule), an ellipse whose
    // edges are all partial pixels, a rectangle at fractional edges and a shape far outside.
    juce::Path star;
    star.addStar ({ 60.0f, 50.0f }, 5, 15.0f, 45.0f);
    auto evenOdd = star;
    evenOdd.setUsingNonZeroWinding (false);
    juce::Path ellipse;
    ellipse.addEllipse (30.3f, 10.6f, 150.0f, 71.2f);
    juce::Path rect;
    rect.addRectangle (-20.25f, 40.5f, 260.0f, 20.75f);
    juce::Path outside;
    outside.addRectangle (500.0f, 500.0f, 10.0f, 10.0f);
    juce::Path empty;

    const std::vector<Layer> layers { { star, juce::Colour (0x80ef45a0) },
        { evenOdd, juce::Colour (0x603c8ce6) }, { ellipse, juce::Colour (0x1ae9b94d) },
        { rect, juce::Colour (0xfff7f3eb) }, { outside, juce::Colour (0xff30d158) },
        { empty, juce::Colour (0xff30d158) }, { ellipse, juce::Colour (0x33a05cf0) } };

    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        SCOPED_TRACE (format == juce::Image::ARGB ? "ARGB" : "RGB");
        // The paths drawn through an origin, and the stack over part of the image only: only that
        // part changes, as fills through a clip of that rectangle would change it.
        const juce::Point<int> offset (7, -3);
        const juce::Rectangle<int> area (20, 5, 150, 70);
        const auto expected = plainFills (format, 200, 100, layers, offset, area);
        EXPECT_TRUE (testimages::identical (stackedFills (format, 200, 100, layers, area, offset), expected));
    }
}
} // namespace
