#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/** A stack of solid-colour path fills blended onto an image in one pass over its pixels, with the
    pixels that filling the paths one after another with Graphics::fillPath gives on the
    framework's software renderer.

    Each layer's coverage is the framework's own edge table of its path, so every pixel gets the
    same per-layer blend operations, in the same order, as the separate fills would apply; only
    the order of work changes: each row is walked once, split where any layer's coverage changes,
    and each pixel is read and written once. Long spans over one colour (the plot under a stack of
    translucent curves) are blended once per distinct input pixel, so the cost follows the edges
    rather than the area times the number of layers.

    Usage per paint: begin, addFill per layer (bottom first), blendOnto. The buffers are kept
    between paints. [message thread]
*/
class PathLayerStack
{
public:
    /** Starts an empty stack over the pixel rectangle `area` of the target image; the paths of
        later addFill calls are mapped onto image pixels by `toImage`. */
    void begin (juce::Rectangle<int> area, const juce::AffineTransform& toImage);

    /** Adds a layer on top: `path` filled in `colour` (its own winding rule), as fillPath would. */
    void addFill (const juce::Path& path, juce::Colour colour);

    /** Blends every layer, bottom first, onto the image's pixels inside the area. The image must
        be an ARGB or RGB image covering the area. */
    void blendOnto (juce::Image& image) const;

    int getNumLayers() const noexcept { return (int) layers.size(); }

private:
    /** Coverage of one layer over a run of pixels of one row, as the edge table reports it. */
    struct Run
    {
        int x, end;
        std::uint8_t level; ///< 255: full coverage
        bool single;        ///< a lone edge pixel, blended with the level as an extra alpha
    };

    struct Layer
    {
        juce::PixelARGB colour; ///< premultiplied
        size_t firstRow;        ///< index of this layer's first entry in rowStarts
    };

    struct Recorder;

    template <typename Pixel> void blendRows (juce::Image::BitmapData& data) const;

    juce::Rectangle<int> area;
    juce::AffineTransform transform;
    std::vector<Layer> layers;
    std::vector<Run> runs;
    /** Per layer, area height + 1 entries: the runs of row y are runs[rowStarts[first + y]] up to
        runs[rowStarts[first + y + 1]]. */
    std::vector<size_t> rowStarts;
};
