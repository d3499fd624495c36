// The curves of a layer stack (translucent fills under curves that are functions of x, each with
// its stroke) blended in one pass, against the same fills and strokes drawn one after another with
// Graphics::fillPath: within 4/255 per channel for steep and flat curves, overlaps and crossings,
// an origin and part of the image, ARGB and RGB targets and long stacks; outlines that are not
// such curves are drawn step by step, to the bit. The strokes scanned from a curve's vertices
// cover each pixel as the framework's stroked path and edge table do.
#include "views/PathLayerStack.h"

#include "tests/support/TestImages.h"
#include "tests/views/OverlayTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
TEST (PathLayerStack, BlendingOntoAnotherImagesPixelsIsCopyingThemFirst)
{
    // The pixels under the curves read from a larger image at an offset, in one pass: the same
    // bytes as copying that part over first and blending onto the copy, in every way of drawing.
    constexpr int w = 200, h = 100;
    juce::Path star;
    star.addStar ({ 60.0f, 50.0f }, 5, 15.0f, 45.0f);
    const std::vector<Layer> stepByStep { layerOf (star, juce::Colour (0xff3c8ce6), 1.4f, 0xe6) };
    const auto curves = mixedLayers (9, (float) w, (float) h);
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto* layers : { &curves, &stepByStep, static_cast<const std::vector<Layer>*> (nullptr) })
        {
            juce::Image under (format, w + 40, h + 30, true, juce::SoftwareImageType());
            {
                juce::Graphics g (under);
                g.setOrigin (-13, 9);
                paintBackground (g, w + 40, h + 30);
            }
            const juce::Point<int> underOffset (31, 4);
            const juce::Rectangle<int> area (0, 0, w, h);

            PathLayerStack stack;
            const auto blend = [&] (juce::Image& image, bool fromUnder)
            {
                stack.begin (area, { 3, -2 });
                for (const auto& layer : layers != nullptr ? *layers : std::vector<Layer>())
                    stack.addCurve (layer.outline, layer.fill, layer.stroke, layer.strokeColour);
                if (fromUnder)
                    stack.blendOnto (image, under, underOffset);
                else
                    stack.blendOnto (image);
            };
            juce::Image expected (format, w, h, true, juce::SoftwareImageType());
            {
                juce::Graphics g (expected);
                g.drawImageAt (under, -underOffset.x, -underOffset.y);
            }
            blend (expected, false);
            juce::Image actual (format, w, h, true, juce::SoftwareImageType());
            actual.clear (area, juce::Colours::red);
            blend (actual, true);
            EXPECT_TRUE (testimages::identical (actual, expected));
        }
}

TEST (PathLayerStack, ABlendOverItsLastResultCopiesAgainWhereTheImageUnderChanged)
{
    // Low curves leave rows above them that a blend over its last result does not copy again; where
    // the image under them changed since (across a strip's edge, and from part way down), it must.
    constexpr int w = 200, h = 100;
    std::vector<Layer> layers;
    for (int i = 0; i < 3; ++i)
    {
        juce::Path low;
        low.startNewSubPath (0.0f, (float) h);
        for (int x = 0; x <= w; x += 4)
            low.lineTo ((float) x, 60.0f + 10.0f * std::sin (0.11f * (float) (x + 17 * i)));
        low.lineTo ((float) w, (float) h);
        low.closeSubPath();
        layers.push_back (
            layerOf (low, juce::Colour (0xff3c8ce6).withRotatedHue (0.2f * (float) i), 1.4f, 0xe6));
    }
    const juce::Point<int> underOffset (7, 3);
    const juce::Rectangle<int> area (0, 0, w, h);
    juce::Image under (juce::Image::RGB, w + 10, h + 5, true, juce::SoftwareImageType());
    {
        juce::Graphics g (under);
        paintBackground (g, w + 10, h + 5);
    }
    const auto blend = [&] (PathLayerStack& stack, juce::Image& image, bool asLastLeftThem,
                           const juce::RectangleList<int>& changed)
    {
        stack.begin (area, {});
        for (const auto& layer : layers)
            stack.addCurve (layer.outline, layer.fill, 1.4f, layer.strokeColour);
        stack.blendOnto (image, under, underOffset, asLastLeftThem, changed);
    };
    PathLayerStack stack;
    juce::Image actual (juce::Image::RGB, w, h, true, juce::SoftwareImageType());
    blend (stack, actual, false, {});

    // In under's own coordinates: columns 60 to 75 from row 20 down, and 150 to 151 whole.
    juce::RectangleList<int> changed;
    changed.add ({ 67, 23, 16, h - 20 });
    changed.add ({ 157, 0, 2, h + 5 });
    for (const auto& r : changed)
        under.clear (r, juce::Colour (0xff40c080));
    blend (stack, actual, true, changed);

    PathLayerStack fresh;
    juce::Image expected (juce::Image::RGB, w, h, true, juce::SoftwareImageType());
    blend (fresh, expected, false, {});
    EXPECT_TRUE (testimages::identical (actual, expected));
}

TEST (PathLayerStack, StrokesScannedFromTheirWidthGiveTheBytesOfTheFrameworksStrokes)
{
    // The same curves stroked from their width (scanned, the pixels along the base kept apart
    // where they repeat) and from the framework's stroked paths (its edge table, every pixel
    // listed): byte for byte the same picture, with curves lying on the base, dipping into its
    // rows and crossing it, through an origin, over part of the image, with the base below the
    // area, onto another image's pixels or the image's own, and from paint to paint as curves
    // are kept and replaced.
    constexpr int w = 257, h = 120, plotBottom = 100;
    std::mt19937 random (23);
    const auto uniform
        = [&] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); };
    const auto outlineOf = [&] (int kind)
    {
        juce::Path p;
        const auto base = (float) plotBottom;
        p.startNewSubPath (0.0f, base);
        for (int x = 0; x <= w; ++x)
        {
            float y = uniform (5.0f, base);
            if (kind == 1) // on the base, with a few bumps
                y = x % 50 < 40 ? base : uniform (60.0f, base);
            else if (kind == 2) // hugging the base, in and out of its rows
                y = base - uniform (0.0f, 3.0f);
            else if (kind == 3 && x % 9 < 5) // jagged, half of it on the base
                y = base;
            p.lineTo ((float) x, y);
        }
        p.lineTo ((float) w, base);
        p.closeSubPath();
        return p;
    };
    const juce::uint32 colours[] = { 0xffef45a0, 0xff3c8ce6, 0xffe9b94d, 0xffa05cf0, 0xfff5793a, 0xff4dd6c8,
        0xff30d158, 0xfff7f3eb, 0xffb0e04d };
    std::vector<juce::Path> outlines;
    for (int i = 0; i < 12; ++i)
        outlines.push_back (outlineOf (i % 4));

    struct Placement
    {
        const char* name;
        juce::Rectangle<int> area;
        juce::Point<int> origin;
    };
    const Placement placements[] = {
        { "the whole image", { 0, 0, w, h }, {} },
        { "part of it, through an origin", { 20, 30, 150, 85 }, { 7, -3 } },
        { "the base below the area", { 0, 0, w, 90 }, {} },
        { "the base on the area's last row", { 0, 0, w, plotBottom + 1 }, {} },
    };
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto& placement : placements)
        {
            SCOPED_TRACE (juce::String (placement.name) + (format == juce::Image::RGB ? ", RGB" : ", ARGB"));
            PathLayerStack scanned, framework;
            juce::Image under (format, w, h, true, juce::SoftwareImageType());
            {
                juce::Graphics g (under);
                paintBackground (g, w, h);
            }
            // Paint after paint, nine curves from the twelve: some kept under their keys, some new.
            for (int paint = 0; paint < 4; ++paint)
            {
                juce::Image actual (format, w, h, true, juce::SoftwareImageType());
                juce::Image expected (format, w, h, true, juce::SoftwareImageType());
                scanned.begin (placement.area, placement.origin);
                framework.begin (placement.area, placement.origin);
                for (int i = 0; i < 9; ++i)
                {
                    const auto index = (size_t) ((i + (i % 3 == 0 ? 0 : paint)) % 12);
                    const auto key = (std::uint64_t) index + 1;
                    const auto colour = juce::Colour (colours[i]);
                    const auto fill = colour.withAlpha ((juce::uint8) 0x1a);
                    const auto stroke = colour.withAlpha ((juce::uint8) (i == 0 ? 0xff : 0xe6));
                    const float thickness = i == 0 ? 2.0f : 1.4f;
                    if (!scanned.keepCurve (key, fill, stroke))
                        scanned.addCurve (outlines[index], fill, thickness, stroke, key);
                    juce::Path strokePath;
                    juce::PathStrokeType (thickness).createStrokedPath (
                        strokePath, outlines[index], {}, 1.0f);
                    framework.addCurve (outlines[index], fill, strokePath, stroke);
                }
                if (paint % 2 == 0)
                {
                    scanned.blendOnto (actual, under, {});
                    framework.blendOnto (expected, under, {});
                }
                else
                {
                    // Onto the image's own pixels.
                    for (auto* image : { &actual, &expected })
                    {
                        juce::Graphics g (*image);
                        g.drawImageAt (under, 0, 0);
                    }
                    scanned.blendOnto (actual);
                    framework.blendOnto (expected);
                }
                EXPECT_TRUE (testimages::identical (actual, expected)) << "paint " << paint;
            }
        }
}

/** A stroke's pixels as the framework gives them: its stroked path's edge table over the area,
    each pixel as the iteration hands it over, column by column and top to bottom. */
struct FrameworkPixels
{
    struct Pixel
    {
        int column, row, level;
        bool single;
        bool operator== (const Pixel& other) const
        {
            return column == other.column && row == other.row && level == other.level
                && single == other.single;
        }
    };
    std::vector<Pixel> pixels;
    int left = 0, row = 0;

    void setEdgeTableYPos (int y) { row = y; }
    void handleEdgeTablePixel (int x, int level) { pixels.push_back ({ x - left, row, level, true }); }
    void handleEdgeTablePixelFull (int x) { pixels.push_back ({ x - left, row, 255, false }); }
    void handleEdgeTableLine (int x, int width, int level)
    {
        for (int i = 0; i < width; ++i)
            pixels.push_back ({ x + i - left, row, level, false });
    }
    void handleEdgeTableLineFull (int x, int width) { handleEdgeTableLine (x, width, 255); }
};

std::vector<FrameworkPixels::Pixel> frameworkStroke (
    const juce::Path& outline, float thickness, juce::Rectangle<int> area, juce::Point<int> origin)
{
    juce::Path stroke;
    juce::PathStrokeType (thickness).createStrokedPath (stroke, outline, {}, 1.0f);
    FrameworkPixels recorder;
    recorder.left = area.getX();
    const juce::EdgeTable table (
        area, stroke, juce::AffineTransform::translation ((float) -origin.x, (float) -origin.y));
    table.iterate (recorder);
    std::stable_sort (recorder.pixels.begin(), recorder.pixels.end(),
        [] (const auto& a, const auto& b) { return a.column < b.column; });
    return recorder.pixels;
}

/** The raster's pixels, column by column; with `bandApart`, those it left out along the base
    put back from their patterns. `leftOut` counts the columns that had some left out. */
std::vector<FrameworkPixels::Pixel> rasterStroke (StrokeRaster& raster, const juce::Path& outline,
    float thickness, juce::Rectangle<int> area, juce::Point<int> origin, bool bandApart = false,
    int* leftOut = nullptr)
{
    std::vector<juce::Point<float>> vertices;
    for (juce::Path::Iterator it (outline); it.next();)
        if (it.elementType != juce::Path::Iterator::closePath)
            vertices.push_back ({ it.x1, it.y1 });
    std::vector<FrameworkPixels::Pixel> pixels;
    if (!raster.rasterise (vertices.data(), vertices.size(), thickness, area, origin, bandApart))
        return pixels;
    for (int column = 0; column < area.getWidth(); ++column)
    {
        for (auto i = raster.columnStarts[(size_t) column]; i < raster.columnStarts[(size_t) column + 1]; ++i)
        {
            const auto& hit = raster.hits[i];
            pixels.push_back ({ column, hit.row, hit.level, hit.single });
        }
        const auto& band = raster.band;
        if (const int pattern = band.columns[(size_t) column]; pattern != 0)
        {
            if (leftOut != nullptr)
                ++*leftOut;
            for (int row = band.top; row < band.top + band.rows; ++row)
                if (const int level = band.levelAt (pattern, row); level > 0)
                    pixels.push_back ({ column, row, level, false });
        }
    }
    return pixels;
}

/** A curve as the overlay builds one: from (left, base) up through `levels` (y at evenly spaced
    x from left to right) and down to (right, base), closed along the base. */
juce::Path curveThrough (const std::vector<float>& levels, float left, float right, float base)
{
    juce::Path p;
    p.startNewSubPath (left, base);
    const auto n = levels.size();
    for (size_t i = 0; i < n; ++i)
        p.lineTo (left + (float) i / (float) (n - 1) * (right - left), levels[i]);
    p.lineTo (right, base);
    p.closeSubPath();
    return p;
}

TEST (StrokeRaster, ScannedStrokesCoverEveryPixelAsTheFrameworksStrokeAndEdgeTable)
{
    std::mt19937 random (5);
    const auto uniform
        = [&] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); };
    const auto levels = [&] (int n, auto&& levelAt)
    {
        std::vector<float> v;
        for (int i = 0; i < n; ++i)
            v.push_back (levelAt (i));
        return v;
    };
    constexpr float w = 300.0f, h = 160.0f;

    struct Case
    {
        const char* name;
        juce::Path outline;
    };
    const Case cases[] = {
        { "jagged noise",
            curveThrough (levels (300, [&] (int) { return uniform (10.0f, 150.0f); }), 0.0f, w, h) },
        { "noise a pixel high",
            curveThrough (levels (300, [&] (int) { return 80.0f + uniform (-1.0f, 1.0f); }), 0.0f, w, h) },
        { "flat on a whole row", curveThrough (levels (300, [] (int) { return 60.0f; }), 0.0f, w, h) },
        { "flat between rows", curveThrough (levels (300, [] (int) { return 60.37f; }), 0.0f, w, h) },
        { "steep cliffs",
            curveThrough (
                levels (300, [] (int i) { return (i / 7) % 2 == 0 ? 12.5f : 148.25f; }), 0.0f, w, h) },
        { "spikes sharper than the miter limit",
            curveThrough (levels (300, [] (int i) { return i % 23 == 0 ? 2.0f : 140.0f; }), 0.0f, w, h) },
        { "dense points, some closer than 1/100 of a pixel",
            curveThrough (levels (1200, [&] (int i) { return i % 5 < 2 ? 70.0f : uniform (40.0f, 100.0f); }),
                0.0f, w, h) },
        { "wide apart points, fractional x",
            curveThrough (levels (37, [&] (int) { return uniform (5.0f, 155.0f); }), 0.0f, w, h) },
        { "leaving at the top and bottom",
            curveThrough (levels (300, [&] (int) { return uniform (-40.0f, 200.0f); }), 0.0f, w, h) },
        { "base below the area",
            curveThrough (levels (300, [&] (int) { return uniform (30.0f, 150.0f); }), 0.0f, w, h + 25.0f) },
        { "leaving at the left and right",
            curveThrough (
                levels (320, [&] (int) { return uniform (20.0f, 150.0f); }), -13.5f, w + 9.25f, h) },
        { "pinned to the top",
            curveThrough (levels (300, [] (int i) { return i % 40 < 30 ? 0.0f : 90.0f; }), 0.0f, w, h) },
    };
    struct Placement
    {
        const char* name;
        juce::Rectangle<int> area;
        juce::Point<int> origin;
    };
    const Placement placements[] = {
        { "the whole plot", { 0, 0, (int) w, (int) h }, {} },
        { "part of it, through an origin", { 20, 5, 150, 70 }, { 7, -3 } },
        { "a repainted part of a larger image", { 3, 2, 140, 90 }, { 110, 40 } },
    };

    // Also with the pixels along the base left out where they repeat, put back from their
    // patterns: the same pixels (and some left out wherever the base lies in the area).
    StrokeRaster raster;
    int leftOutOnTheWholePlot = 0;
    for (const auto& c : cases)
        for (const auto& placement : placements)
            for (const float thickness : { 1.4f, 2.0f })
                for (const bool bandApart : { false, true })
                {
                    SCOPED_TRACE (juce::String (c.name) + ", " + placement.name + ", "
                        + juce::String (thickness) + (bandApart ? ", band apart" : ""));
                    const auto expected
                        = frameworkStroke (c.outline, thickness, placement.area, placement.origin);
                    int leftOut = 0;
                    const auto actual = rasterStroke (
                        raster, c.outline, thickness, placement.area, placement.origin, bandApart, &leftOut);
                    if (bandApart && placement.origin == juce::Point<int>())
                        leftOutOnTheWholePlot += leftOut;
                    EXPECT_EQ (actual.size(), expected.size());
                    size_t differing = 0;
                    for (size_t i = 0; i < std::min (actual.size(), expected.size()); ++i)
                        if (!(actual[i] == expected[i]))
                        {
                            if (differing++ == 0)
                                ADD_FAILURE()
                                    << "first different pixel: column " << expected[i].column << ", row "
                                    << expected[i].row << ", level " << expected[i].level << " ("
                                    << actual[i].level << "), single " << expected[i].single;
                        }
                    EXPECT_EQ (differing, 0u);
                }
    EXPECT_GT (leftOutOnTheWholePlot, 1000);
}
TEST (StrokeRaster, TheWidestAreaItScansHasEveryPixelOfItsLastColumn)
{
    // Columns fill all 12 bits of a point's key here, and the last column's points are the last
    // of all: the sweep's end of a pixel must still be found there.
    constexpr int w = 4096, h = 48;
    std::mt19937 random (11);
    std::vector<float> levels;
    for (int i = 0; i <= w; ++i)
        levels.push_back (std::uniform_real_distribution<float> (2.0f, 44.0f) (random));
    levels.back() = 0.0f;
    const auto outline = curveThrough (levels, 0.0f, (float) w, (float) h);
    const juce::Rectangle<int> area (0, 0, w, h);
    StrokeRaster raster;
    const auto actual = rasterStroke (raster, outline, 1.4f, area, {});
    const auto expected = frameworkStroke (outline, 1.4f, area, {});
    ASSERT_FALSE (expected.empty());
    EXPECT_EQ (expected.back().column, w - 1);
    EXPECT_TRUE (actual == expected);
}

TEST (StrokeRaster, CurvesOutOfTheScansRangeAreStrokedByTheFramework)
{
    // A spike to five million pixels above the plot: the scan refuses it, and the stack strokes
    // that curve with the framework's path and edge table instead, the same picture.
    constexpr int w = 200, h = 100;
    std::vector<float> levels (200, 60.0f);
    levels[80] = -5.0e6f;
    const auto outline = curveThrough (levels, 0.0f, (float) w, (float) h);

    StrokeRaster raster;
    std::vector<juce::Point<float>> vertices { { 0.0f, (float) h }, { 1.0f, -5.0e6f }, { 2.0f, (float) h } };
    EXPECT_FALSE (raster.rasterise (vertices.data(), vertices.size(), 1.4f, { 0, 0, w, h }, {}));

    const std::vector<Layer> layers { layerOf (outline, juce::Colour (0xff3c8ce6), 1.4f, 0xe6) };
    juce::Image image (juce::Image::RGB, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        paintBackground (g, w, h);
    }
    PathLayerStack stack;
    stack.begin ({ 0, 0, w, h }, {});
    stack.addCurve (outline, layers[0].fill, 1.4f, layers[0].strokeColour);
    stack.blendOnto (image);
    const auto expected = plainSteps (juce::Image::RGB, w, h, layers);
    EXPECT_LE (maxChannelDifference (image, expected), 4);
    EXPECT_GT (maxChannelDifference (expected, plainSteps (juce::Image::RGB, w, h, {})), 100);
}
} // namespace
