#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/** Curves over a plot, each the translucent fill of the area under it and the stroke of its
    outline, blended onto an image with the pixels that filling and stroking them one after
    another (fill, stroke, next fill, next stroke, ...) with the framework's software renderer
    gives, within a few 1/255 per channel.

    A curve is a function of x, so its fill needs no edge table: the coverage of each pixel column
    comes straight from the curve's segments over that column (the area under them, exactly). The
    columns are walked once; a run of rows under one set of fills is blended with their combined
    result (the fills' blends of each distinct input pixel, done once and kept), so the fills cost
    about one pass over the covered pixels whatever their number. The strokes keep the
    framework's outlines and edge tables: their pixels are collected first, and where a column
    meets one, that pixel gets every fill and stroke over it in the order of the plain steps.

    An outline that is not such a curve (see addCurve), or more than 32 curves, is drawn step by
    step through a Graphics instead: the same pixels as the plain steps.

    Usage per paint: begin, addCurve per curve (bottom first), blendOnto. The buffers are kept
    between paints, and so is each curve's coverage (its columns and its stroke's pixels): a curve
    added under the key it had in the same place the paint before (keepCurve), over the same area
    and origin, is not measured or stroked again. [message thread]
*/
class PathLayerStack
{
public:
    /** Starts an empty stack over the pixel rectangle `area` of the target image; paths are given
        in coordinates where image pixel (0, 0) lies at `origin`. */
    void begin (juce::Rectangle<int> area, juce::Point<int> origin);

    /** Adds a curve on top: `outline` filled in `fillColour`, then `stroke` (the outline as the
        framework strokes it) filled in `strokeColour`. The outline is one closed sub-path of
        straight lines whose x never decreases, from (left, base) along the curve to
        (right, base), with a whole-numbered base: the area under a function of x, as
        buildSpectrumPath makes it. `key`, when not 0, names the two paths (the caller's promise:
        another pair never comes under the same key) for keepCurve in the next paint. */
    void addCurve (const juce::Path& outline, juce::Colour fillColour, const juce::Path& stroke,
        juce::Colour strokeColour, std::uint64_t key = 0);

    /** Adds on top the curve that was added under `key` (not 0) in this place in the last paint,
        in these colours, and returns true; returns false, adding nothing, when there is none or
        the area or the origin differ from the last paint's: then call addCurve. */
    bool keepCurve (std::uint64_t key, juce::Colour fillColour, juce::Colour strokeColour);

    /** Blends every curve, bottom first, onto the image's pixels inside the area. The image must be
        an ARGB or RGB image covering the area. */
    void blendOnto (juce::Image& image);

    int getNumCurves() const noexcept { return (int) numCurves; }

    /** True when this paint's curves are the last paint's, each kept (keepCurve) in its place,
        over the same area and origin: blending them onto what the last blendOnto was given gives
        what it made. */
    bool isAsLastPaint() const noexcept { return allKept && numCurves == lastNumCurves; }

    /** Fills counted at most once per pass (one bit each in a mask). */
    static constexpr int maxCurves = 32;

private:
    /** One fill's coverage of one pixel column: nothing above row `first`, the levels in
        `levels[offset ...]` for the rows up to `full`, all of every row from `full` to the base. */
    struct Column
    {
        int first, full;
        std::uint32_t offset;
    };

    /** One pixel of a stroke's edge table, as the solid-colour filler would blend it. */
    struct StrokeHit
    {
        int row;            ///< view row
        std::uint8_t curve; ///< index into `curves`
        std::uint8_t level; ///< coverage; 255 with `single` false: full
        bool single;        ///< a lone edge pixel: coverage as an extra alpha, else a run's scaled alpha
    };

    struct Curve
    {
        juce::Path outline, stroke;
        juce::Colour fillColour, strokeColour;
        juce::PixelARGB fill; ///< premultiplied
        bool isFunctionOfX;
        int rowEnd;                  ///< one past the last row of the fill (its base), clipped to the area
        std::uint64_t key = 0;       ///< as added; 0: none
        std::vector<Column> columns; ///< one per column of the area
        std::vector<std::uint8_t> levels; ///< the columns' partial levels
        bool hitsCollected = false;       ///< `hits` and `hitColumns` hold its stroke's pixels
        std::vector<StrokeHit> hits;      ///< row by row, `curve` its place
        std::vector<int> hitColumns;      ///< the column of each hit
    };

    struct StrokeRecorder;

    bool measureColumns (Curve& curve, const juce::Path& outline);
    void collectStrokeHits();
    template <typename Pixel> void blendColumns (juce::Image::BitmapData& data);
    void drawStepByStep (juce::Image& image) const;

    juce::Rectangle<int> area;
    juce::Point<int> origin;
    std::vector<Curve> curves; // the first numCurves are this paint's; the rest wait for keepCurve
    size_t numCurves = 0;
    size_t lastNumCurves = 0;               // the last paint's
    bool allKept = false;                   // every curve of this paint so far came through keepCurve
    std::vector<StrokeHit> hitsByColumn;    // the strokes' pixels per column
    std::vector<std::uint32_t> hitStarts;   // per column, the first of its entries in hitsByColumn
    std::vector<std::uint64_t> mergedKeys;  // the curves' keys when hitsByColumn was merged; 0: none
    std::vector<juce::Point<float>> points; // scratch: the outline's vertices
};
