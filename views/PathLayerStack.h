#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

/** The pixels that Graphics::fillPath gives the framework's stroke of one closed outline of
    straight lines (PathStrokeType (thickness).createStrokedPath: mitered joints, blunt where a
    miter would reach more than three widths out), worked out from the outline's vertices without
    building the stroke as a path or an edge table, column by column.

    Both steps follow the framework's arithmetic: the stroke's two sides and joints in the same
    float operations, their edges scanned in 1/256 of a pixel with the same rounding, sub-row steps
    and clamp to the area, non-zero winding, and each pixel's coverage as the edge table's iteration
    gives it (a lone edge pixel or a pixel of a run), so every pixel gets the same coverage as
    from the framework. The buffers are kept between calls. [message thread]
*/
class StrokeRaster
{
public:
    /** One pixel of the stroke. */
    struct Hit
    {
        // Left unset when made by a resize: the scan writes every pixel it keeps.
        Hit() noexcept { }
        Hit (int r, std::uint8_t l, bool s) noexcept : row (r), level (l), single (s) { }

        int row;            ///< image row
        std::uint8_t level; ///< coverage; 255 with `single` false: full
        bool single;        ///< a lone edge pixel (coverage as an extra alpha), else a run's pixel
    };

    /** Scans the stroke, `thickness` wide, of the closed outline through `vertices` (the first is
        where the sub-path starts; the outline closes back to it) over the pixel rectangle `area`
        of an image, vertices given in coordinates where image pixel (0, 0) lies at `origin`.
        Returns false, leaving no pixels, when it cannot: a vertex not finite or beyond a million,
        an area wider or taller than 4,096, a thickness not above 0, or a side of the stroke that
        closes only within a float's precision (the edge table would settle its rows in a way
        this scan does not follow): stroke it with the framework then.

        With `bandApart`, the pixels in the few rows along the outline's base (where the first
        vertex lies) are left out of `hits` in every column where they are one of a few patterns
        that repeat from column to column (the base's own stroke, or a curve lying on the base):
        `band` then says which. A pattern holds run pixels only. */
    bool rasterise (const juce::Point<float>* vertices, size_t numVertices, float thickness,
        juce::Rectangle<int> area, juce::Point<int> origin, bool bandApart = false);

    /** The pixels of the area's column i (0 at its left), top to bottom:
        hits[columnStarts[i]] up to hits[columnStarts[i + 1]]. */
    std::vector<Hit> hits;
    std::vector<std::uint32_t> columnStarts;

    /** The rows along the base, and the patterns of pixels left out of `hits` there. */
    struct Band
    {
        static constexpr int maxRows = 6, maxPatterns = 3;

        int top = 0, rows = 0; ///< image rows top up to top + rows; no rows: nothing left out
        int numPatterns = 0;
        /** Per pattern, the level of its run pixel in each row of the band; 0: no pixel there. */
        std::array<std::array<std::uint8_t, maxRows>, maxPatterns> levels {};
        /** Per column of the area: 0 when all its pixels are in `hits`, else 1 + the pattern its
            pixels in the band's rows make (they are then not in `hits`). */
        std::vector<std::uint8_t> columns;

        /** A pattern's pixel in an image row, or 0. */
        int levelAt (int pattern, int row) const noexcept
        {
            return row >= top && row < top + rows ? levels[(size_t) pattern - 1][(size_t) (row - top)] : 0;
        }
    };
    Band band;

private:
    struct Section
    {
        float x1, y1, x2, y2;     // the outline's segment
        float lx1, ly1, lx2, ly2; // its left side
        float rx1, ry1, rx2, ry2; // its right side
        bool leftHasLength, rightHasLength;
    };

    /** One step of an edge across a sub-row: where it crosses and its winding there. */
    struct EdgePoint
    {
        EdgePoint() noexcept { } // left unset by a resize, as Hit
        EdgePoint (std::uint32_t k, int w) noexcept : key (k), winding (w) { }

        std::uint32_t key; // column << 20 | row << 8 | x within the pixel, in 1/256
        int winding;
    };

    /** A row inside the stroke at the sweep's column edge: its winding there and the level of that. */
    struct Inside
    {
        int row, winding, level;
    };

    void addSides (const juce::Point<float>* vertices, size_t numVertices, float thickness);
    void addJoint (
        float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, bool bothHaveLength);
    bool scanContour (size_t begin, size_t end, juce::Point<float> offset);
    void scanEdge (float x1, float y1, float x2, float y2, std::int64_t subRow1, std::int64_t subRow2);
    void sweepColumns();
    int bandPatternOf (const Hit* first, const Hit* end) noexcept;

    int lastPattern = 0;           // the band's pattern in the last column that had one; 0: none yet
    std::vector<Section> sections; // kept at their largest; a paint writes the first ones
    std::vector<juce::Point<float>> contour;  // both sides' vertices, the first side's first, up to
    juce::Point<float>* contourEnd = nullptr; // here (kept at its largest, as `sections`)
    size_t secondContour = 0;                 // where the second side starts in `contour`
    std::vector<EdgePoint> points, sortedPoints;
    std::vector<std::uint32_t> pointStarts; // per column, where its points start in sortedPoints
    std::vector<std::uint32_t> rowStarts;   // per row, where its points start when sorted by row
    std::vector<std::uint32_t> cursors;     // scratch: per row or column, the next free place
    std::vector<Inside> active, nextActive; // the rows inside the stroke, top to bottom
    EdgePoint* nextPoint = nullptr;         // where scanEdge writes into `points`
    EdgePoint* pointsEnd = nullptr;
    juce::Rectangle<int> bounds;
    std::int64_t topLimit = 0, heightLimit = 0, leftLimit = 0, rightLimit = 0; // in 1/256
    float maxMiterExtensionSquared = 0.0f;
};

/** Curves over a plot, each the translucent fill of the area under it and the stroke of its
    outline, blended onto an image with the pixels that filling and stroking them one after
    another (fill, stroke, next fill, next stroke, ...) with the framework's software renderer
    gives, within a few 1/255 per channel.

    A curve is a function of x, so its fill needs no edge table: the coverage of each pixel column
    comes straight from the curve's segments over that column (the area under them, exactly). The
    columns are walked once; a run of rows under one set of fills is blended with their combined
    result (the fills' blends of each distinct input pixel, done once and kept), so the fills cost
    about one pass over the covered pixels whatever their number. A stroke given by its thickness
    is scanned from the curve's vertices (StrokeRaster), one given as a path through the
    framework's edge table, both to the framework's coverage: their pixels are collected first,
    and where a column meets one, that pixel gets every fill and stroke over it in the order of
    the plain steps. Along the base, where every outline runs, a scanned stroke's pixels that
    repeat from column to column are not listed: each column names their pattern, and the walk
    puts them back in their curves' places.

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

    /** As above, the stroke being the framework's stroke of the outline, `strokeThickness` wide
        (PathStrokeType (strokeThickness) at one device pixel per unit), which is then not built
        as a path unless the curves are drawn step by step. */
    void addCurve (const juce::Path& outline, juce::Colour fillColour, float strokeThickness,
        juce::Colour strokeColour, std::uint64_t key = 0);

    /** Adds on top the curve that was added under `key` (not 0) in this place in the last paint,
        in these colours, and returns true; returns false, adding nothing, when there is none or
        the area or the origin differ from the last paint's: then call addCurve. */
    bool keepCurve (std::uint64_t key, juce::Colour fillColour, juce::Colour strokeColour);

    /** Blends every curve, bottom first, onto the image's pixels inside the area. The image must be
        an ARGB or RGB image covering the area. */
    void blendOnto (juce::Image& image);

    /** As blendOnto (image), onto the pixels of `under` rather than the image's own: the image's
        pixels inside the area become `under`'s at the same place moved by `underOffset`, with the
        curves blended onto them, in one pass (no copy first). `under` has the image's format and
        covers the area so moved; with no curves it is copied. `asLastLeftThem` says that the
        image and `under` are as the last blendOnto (over this area) left them, but for the parts
        of `under` in `underChanged` (its own coordinates): then rows that no curve reaches,
        already `under`'s, are not copied again. */
    void blendOnto (juce::Image& image, const juce::Image& under, juce::Point<int> underOffset,
        bool asLastLeftThem = false, const juce::RectangleList<int>& underChanged = {});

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

    /** One pixel of a stroke, as the solid-colour filler would blend it. */
    struct StrokeHit
    {
        int row;                 ///< view row
        std::uint8_t curve;      ///< index into `curves`
        std::uint8_t level;      ///< coverage; 255 with `single` false: full
        bool single;             ///< a lone edge pixel: coverage as an extra alpha, else a run's scaled alpha
        std::uint8_t column = 0; ///< while the curves' pixels are merged: its column within its strip
    };

    struct Curve
    {
        juce::Path outline, stroke; ///< `stroke` empty while `strokeThickness` is above 0
        float strokeThickness = 0.0f;
        juce::Colour fillColour, strokeColour;
        juce::PixelARGB fill; ///< premultiplied
        bool isFunctionOfX;
        int rowEnd;                  ///< one past the last row of the fill (its base), clipped to the area
        std::uint64_t key = 0;       ///< as added; 0: none
        std::vector<Column> columns; ///< one per column of the area
        std::vector<std::uint8_t> levels;     ///< the columns' partial levels
        bool hitsCollected = false;           ///< `hits` and `hitStarts` hold its stroke's pixels
        std::vector<StrokeRaster::Hit> hits;  ///< column by column, each top to bottom
        std::vector<std::uint32_t> hitStarts; ///< per column, its first entry in `hits`
        StrokeRaster::Band band;              ///< its pixels along the base not in `hits`
    };

    struct StrokeRecorder;

    Curve& startCurve (
        const juce::Path& outline, juce::Colour fillColour, juce::Colour strokeColour, std::uint64_t key);
    bool measureColumns (Curve& curve, const juce::Path& outline);
    void scanStroke (Curve& curve);
    void collectStrokeHits();
    void blendOnto (juce::Image& image, const juce::Image* under, juce::Point<int> underOffset,
        bool asLastLeftThem, const juce::RectangleList<int>& underChanged);
    template <typename Pixel>
    void blendColumns (juce::Image::BitmapData& data, const juce::Image::BitmapData* under,
        juce::Point<int> underOffset, bool asLastLeftThem, const juce::RectangleList<int>& underChanged);
    void drawStepByStep (juce::Image& image);

    juce::Rectangle<int> area;
    juce::Point<int> origin;
    std::vector<Curve> curves; // the first numCurves are this paint's; the rest wait for keepCurve
    size_t numCurves = 0;
    size_t lastNumCurves = 0;              // the last paint's
    bool allKept = false;                  // every curve of this paint so far came through keepCurve
    std::vector<StrokeHit> hitsByColumn;   // the strokes' pixels per column, each then a row-max mark
    std::vector<std::uint32_t> hitStarts;  // per column, the first of its entries in hitsByColumn
    std::vector<std::uint64_t> mergedKeys; // the curves' keys when hitsByColumn was merged; 0: none
    // Per column, the curves' band patterns along the base, two bits each (0: none), and the rows
    // (of the view) any curve's band takes; no rows when no column has one.
    std::vector<std::uint64_t> bandKeys;
    int bandTop = 0, bandEnd = 0;
    std::vector<std::pair<int, StrokeRaster::Hit>> tableHits; // scratch: an edge table's pixels
    std::vector<StrokeHit> hitsByRow;                         // scratch: a strip's stroke pixels by row
    std::vector<std::uint32_t> rowCursors, columnCursors;     // scratch: the next free places
    std::vector<juce::Point<float>> points;                   // scratch: the outline's vertices
    std::vector<std::uint8_t> strip;                          // scratch: the columns being walked
    std::vector<int> cleanRows; // per strip of columns, its top rows the last blendOnto left as under them
    StrokeRaster raster;
};
