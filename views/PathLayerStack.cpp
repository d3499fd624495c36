#include "views/PathLayerStack.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define HALVERNIX_COLUMN_SSE 1
#endif

namespace
{
/** The integral of clamp (1 - t, 0, 1) over t from 0 to s. Between two depths sa and sb of a
    straight edge below a pixel row's top (in rows), (rowArea (sb) - rowArea (sa)) / (sb - sa) is
    the mean share of the row that lies below the edge. */
float rowArea (float s) noexcept
{
    if (s <= 0.0f)
        return s;
    if (s >= 1.0f)
        return 0.5f;
    return s - 0.5f * s * s;
}

/** A curve's straight edge over one pixel column: its width there and its y at both ends. */
struct Piece
{
    float width, ya, yb;
};

/** One row's share under the edge of a piece: the mean over its width of the part of the row
    below the edge, `sa` and `sb` the edge's depths at its ends below the row's top (in rows). */
inline float meanBelow (float sa, float sb) noexcept
{
    return std::abs (sb - sa) < 1.0e-4f ? std::clamp (1.0f - 0.5f * (sa + sb), 0.0f, 1.0f)
                                        : (rowArea (sb) - rowArea (sa)) / (sb - sa);
}

/** The levels of rows `first` up to `full` of a column under `pieces`: each row's area under
    them, summed piece by piece, in 1/255. Writes whole groups of four: `out` has room for up to
    three more. */
void writeRowLevels (
    const Piece* pieces, size_t count, int first, int full, float scale, std::uint8_t* out) noexcept
{
#if HALVERNIX_COLUMN_SSE
    // Four rows at once in the same float operations as one (IEEE division and no fused steps in
    // SSE), each lane's branches taken by selection: the same levels to the bit.
    const auto select = [] (__m128 mask, __m128 a, __m128 b)
    { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); };
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f);
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 nearlyFlat = _mm_set1_ps (1.0e-4f);
    const auto area = [&] (__m128 s)
    {
        const __m128 inside = _mm_sub_ps (s, _mm_mul_ps (_mm_mul_ps (half, s), s));
        return select (_mm_cmple_ps (s, zero), s, select (_mm_cmpge_ps (s, one), half, inside));
    };
    const __m128 toLevel = _mm_set1_ps (255.0f), scales = _mm_set1_ps (scale);
    for (int row = first; row < full; row += 4, out += 4)
    {
        const __m128 r = _mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (row), _mm_set_epi32 (3, 2, 1, 0)));
        __m128 sum = zero;
        for (size_t p = 0; p < count; ++p)
        {
            const __m128 sa = _mm_sub_ps (_mm_set1_ps (pieces[p].ya), r);
            const __m128 sb = _mm_sub_ps (_mm_set1_ps (pieces[p].yb), r);
            const __m128 d = _mm_sub_ps (sb, sa);
            // std::clamp (v, 0, 1) as max (0, min (1, v)): each keeps its second operand unless the
            // first wins a comparison, as the clamp keeps v (NaN included).
            const __m128 flat = _mm_max_ps (
                zero, _mm_min_ps (one, _mm_sub_ps (one, _mm_mul_ps (half, _mm_add_ps (sa, sb)))));
            const __m128 steep = _mm_div_ps (_mm_sub_ps (area (sb), area (sa)), d);
            const __m128 mean = select (_mm_cmplt_ps (_mm_and_ps (d, absMask), nearlyFlat), flat, steep);
            sum = _mm_add_ps (sum, _mm_mul_ps (_mm_set1_ps (pieces[p].width), mean));
        }
        // The conversion cuts toward zero as a cast does; the two saturating packs clamp to 0..255.
        const __m128i levels
            = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (_mm_mul_ps (sum, scales), toLevel), half));
        const __m128i bytes = _mm_packus_epi16 (_mm_packs_epi32 (levels, levels), levels);
        const auto word = (std::uint32_t) _mm_cvtsi128_si32 (bytes);
        std::memcpy (out, &word, sizeof (word));
    }
#else
    bool finite = true;
    for (size_t p = 0; p < count; ++p)
        finite = finite && std::abs (pieces[p].ya) <= FLT_MAX && std::abs (pieces[p].yb) <= FLT_MAX;
    for (int row = first; row < full; ++row)
    {
        float sum = 0.0f;
        const auto r = (float) row;
        for (size_t p = 0; p < count; ++p)
        {
            const auto& piece = pieces[p];
            const float sa = piece.ya - r, sb = piece.yb - r;
            // A finite piece wholly below the row adds exactly 0, one wholly above it exactly its
            // width (the mean is 0 or 1 there, in floats too).
            if (finite && sa >= 1.0f && sb >= 1.0f)
                continue;
            if (finite && sa <= 0.0f && sb <= 0.0f)
            {
                sum += piece.width;
                continue;
            }
            sum += piece.width * meanBelow (sa, sb);
        }
        *out++ = (std::uint8_t) std::clamp ((int) (sum * scale * 255.0f + 0.5f), 0, 255);
    }
#endif
}

/** A pixel being blended layer after layer: the pixel itself, with its own blends. */
template <typename Pixel> struct Blended
{
    Pixel pixel;

    static Blended of (const Pixel& p) noexcept { return { p }; }
    Pixel toPixel() const noexcept { return pixel; }
    void blend (const juce::PixelARGB& src) noexcept { pixel.blend (src); }
    void blend (const juce::PixelARGB& src, juce::uint32 extraAlpha) noexcept
    {
        pixel.blend (src, extraAlpha);
    }
};

/** An RGB pixel held as its blends use it, red and blue in one word and green in another, so a
    chain of blends neither splits nor joins its bytes in between: each blend is PixelRGB's own in
    the same integer operations. */
template <> struct Blended<juce::PixelRGB>
{
    juce::uint32 rb, g;

    static Blended of (const juce::PixelRGB& p) noexcept { return { p.getEvenBytes(), p.getGreen() }; }

    juce::PixelRGB toPixel() const noexcept
    {
        juce::PixelRGB p;
        p.setARGB (0xff, (juce::uint8) (rb >> 16), (juce::uint8) g, (juce::uint8) rb);
        return p;
    }

    void blend (const juce::PixelARGB& src) noexcept
    {
        const auto alpha = (juce::uint32) (0x100 - src.getAlpha());
        rb = juce::clampPixelComponents (src.getEvenBytes() + juce::maskPixelComponents (rb * alpha));
        g = juce::clampPixelComponents (src.getOddBytes() + ((g * alpha) >> 8)) & 0xffu;
    }

    void blend (const juce::PixelARGB& src, juce::uint32 extraAlpha) noexcept
    {
        const auto ag = juce::maskPixelComponents (extraAlpha * src.getOddBytes());
        const auto srcRB = juce::maskPixelComponents (extraAlpha * src.getEvenBytes());
        const auto alpha = 0x100 - (ag >> 16);
        g = juce::clampPixelComponents (ag + (g * alpha >> 8)) & 0xffu;
        rb = juce::clampPixelComponents (srcRB + juce::maskPixelComponents (rb * alpha));
    }
};
} // namespace

void PathLayerStack::begin (juce::Rectangle<int> newArea, juce::Point<int> newOrigin)
{
    // Only the last paint's curves can be kept, and only over the same pixels.
    const bool samePixels = newArea == area && newOrigin == origin;
    for (size_t index = samePixels ? numCurves : 0; index < curves.size(); ++index)
        curves[index].key = 0;
    if (!samePixels)
    {
        mergedKeys.clear();
        cleanRows.clear();
    }
    area = newArea;
    origin = newOrigin;
    lastNumCurves = numCurves;
    allKept = samePixels;
    numCurves = 0;
}

PathLayerStack::Curve& PathLayerStack::startCurve (
    const juce::Path& outline, juce::Colour fillColour, juce::Colour strokeColour, std::uint64_t key)
{
    if (numCurves == curves.size())
        curves.emplace_back();
    auto& curve = curves[numCurves++];
    curve.outline = outline;
    curve.fillColour = fillColour;
    curve.strokeColour = strokeColour;
    curve.fill = fillColour.getPixelARGB();
    curve.key = key;
    curve.hitsCollected = false;
    allKept = false;
    curve.isFunctionOfX = measureColumns (curve, outline);
    return curve;
}

void PathLayerStack::addCurve (const juce::Path& outline, juce::Colour fillColour, const juce::Path& stroke,
    juce::Colour strokeColour, std::uint64_t key)
{
    auto& curve = startCurve (outline, fillColour, strokeColour, key);
    curve.stroke = stroke;
    curve.strokeThickness = 0.0f;
}

void PathLayerStack::addCurve (const juce::Path& outline, juce::Colour fillColour, float strokeThickness,
    juce::Colour strokeColour, std::uint64_t key)
{
    auto& curve = startCurve (outline, fillColour, strokeColour, key);
    curve.stroke.clear();
    curve.strokeThickness = strokeThickness;
    if (curve.isFunctionOfX)
        scanStroke (curve);
}

void PathLayerStack::scanStroke (Curve& curve)
{
    // `points` still holds the outline's vertices, as measureColumns read them.
    if (raster.rasterise (points.data(), points.size(), curve.strokeThickness, area, origin, true))
    {
        std::swap (curve.hits, raster.hits);
        std::swap (curve.hitStarts, raster.columnStarts);
        std::swap (curve.band, raster.band);
        curve.hitsCollected = true;
        return;
    }
    // Out of the scan's range: the framework's stroke and edge table.
    juce::PathStrokeType (curve.strokeThickness).createStrokedPath (curve.stroke, curve.outline, {}, 1.0f);
    curve.strokeThickness = 0.0f;
}

bool PathLayerStack::keepCurve (std::uint64_t key, juce::Colour fillColour, juce::Colour strokeColour)
{
    if (key == 0 || numCurves >= curves.size() || curves[numCurves].key != key)
        return false;
    auto& curve = curves[numCurves++];
    curve.fillColour = fillColour;
    curve.strokeColour = strokeColour;
    curve.fill = fillColour.getPixelARGB();
    return true;
}

bool PathLayerStack::measureColumns (Curve& curve, const juce::Path& outline)
{
    // The vertices of one closed sub-path of lines, x never decreasing, both ends on a whole base.
    points.clear();
    bool closed = false;
    for (juce::Path::Iterator it (outline); it.next();)
    {
        using Type = juce::Path::Iterator::PathElementType;
        if (closed)
            return false;
        if (it.elementType == Type::lineTo)
        {
            if (points.empty() || !(it.x1 >= points.back().x) || !std::isfinite (it.y1))
                return false;
            points.push_back ({ it.x1, it.y1 });
        }
        else if (it.elementType == Type::startNewSubPath)
        {
            if (!points.empty())
                return false;
            points.push_back ({ it.x1, it.y1 });
        }
        else if (it.elementType == Type::closePath)
            closed = true;
        else
            return false;
    }
    if (points.size() < 2)
        return false;
    const float base = points.front().y;
    if (!(base == std::floor (base) && points.back().y == base && std::isfinite (points.front().x)
            && std::abs (base) < 1.0e6f))
        return false;

    const int columnBegin = area.getX() + origin.x, columnEnd = area.getRight() + origin.x;
    const int rowBegin = area.getY() + origin.y;
    curve.rowEnd = std::max (rowBegin, std::min (area.getBottom() + origin.y, (int) base));
    const int rowEnd = curve.rowEnd;

    std::array<Piece, 64> pieces;

    // The levels are written in place, the buffer grown before a column could run past its end.
    curve.columns.resize ((size_t) std::max (columnEnd - columnBegin, 0));
    auto* column = curve.columns.data();
    auto& levels = curve.levels;
    levels.resize (std::max (levels.capacity(), (size_t) 4096));
    size_t numLevels = 0;

    // Rows in whole numbers as the float clamp and floor (or ceil) would give them, NaN included.
    const auto rowBeginF = (float) rowBegin, rowEndF = (float) rowEnd;
    const auto floorRow = [=] (float y)
    {
        const float c = std::clamp (y, rowBeginF, rowEndF);
        const int i = (int) c;
        return (float) i > c ? i - 1 : i;
    };
    const auto ceilRow = [=] (float y)
    {
        const float c = std::clamp (y, rowBeginF, rowEndF);
        const int i = (int) c;
        return (float) i < c ? i + 1 : i;
    };
    // std::min and std::max of a list: the first of equals, NaN kept only in first place.
    const auto minOf = [] (float m, float a, float b)
    {
        m = a < m ? a : m;
        return b < m ? b : m;
    };
    const auto maxOf = [] (float m, float a, float b)
    {
        m = m < a ? a : m;
        return m < b ? b : m;
    };

    const auto* pts = points.data();
    const size_t last = points.size() - 1;
    size_t k = 0;
    // A segment over two columns keeps its slope for the second.
    size_t slopeOf = last;
    float slope = 0.0f;
    for (int x = columnBegin; x < columnEnd; ++x, ++column)
    {
        const auto left = (float) x, right = (float) (x + 1);
        while (k < last && pts[k + 1].x <= left)
            ++k;

        size_t count = 0;
        float yMin = 1.0e30f, yMax = -1.0e30f, covered = 0.0f;
        for (size_t j = k; j < last && pts[j].x < right; ++j)
        {
            const auto a = pts[j], b = pts[j + 1];
            if (!(b.x > a.x) || b.x <= left)
                continue;
            const float u0 = std::max (a.x, left), u1 = std::min (b.x, right);
            if (j != slopeOf)
            {
                slope = (b.y - a.y) / (b.x - a.x);
                slopeOf = j;
            }
            const Piece piece { u1 - u0, a.y + (u0 - a.x) * slope, a.y + (u1 - a.x) * slope };
            yMin = minOf (yMin, piece.ya, piece.yb);
            yMax = maxOf (yMax, piece.ya, piece.yb);
            covered += piece.width;
            if (count == pieces.size())
            {
                // Denser than any curve of one point per column: merge into the last piece.
                auto& merged = pieces[count - 1];
                merged.ya
                    = (merged.ya * merged.width + piece.ya * piece.width) / (merged.width + piece.width);
                merged.yb = piece.yb;
                merged.width += piece.width;
                continue;
            }
            pieces[count++] = piece;
        }

        *column = { rowEnd, rowEnd, (std::uint32_t) numLevels };
        if (count == 0)
            continue;

        column->first = floorRow (yMin);
        // A column only partly under the curve (at its ends) is partial all the way down.
        column->full = covered < 0.9999f ? rowEnd : std::max (column->first, ceilRow (yMax));
        // An edge table moves the edges at or past the right end of its bounds into their last
        // pixel, 255/256 of the way across, so the fill covers that column to 255/256 at most.
        const bool cutAtRight = x == columnEnd - 1 && points.back().x >= (float) columnEnd;
        const float scale = cutAtRight ? 255.0f / 256.0f : 1.0f;
        if (cutAtRight)
            column->full = rowEnd;

        // Room for the rows and for a last group of four written whole.
        const auto rows = (size_t) (column->full - column->first);
        if (numLevels + rows + 3 > levels.size())
            levels.resize (2 * (numLevels + rows + 3));
        writeRowLevels (pieces.data(), count, column->first, column->full, scale, levels.data() + numLevels);
        numLevels += rows;
    }
    levels.resize (numLevels);
    return true;
}

//==============================================================================================
void PathLayerStack::blendOnto (juce::Image& image)
{
    blendOnto (image, nullptr, {}, false, {});
}

void PathLayerStack::blendOnto (juce::Image& image, const juce::Image& under, juce::Point<int> underOffset,
    bool asLastLeftThem, const juce::RectangleList<int>& underChanged)
{
    blendOnto (image, &under, underOffset, asLastLeftThem, underChanged);
}

void PathLayerStack::blendOnto (juce::Image& image, const juce::Image* under, juce::Point<int> underOffset,
    bool asLastLeftThem, const juce::RectangleList<int>& underChanged)
{
    if (area.isEmpty())
        return;

    jassert (image.getBounds().contains (area));
    jassert (under == nullptr
        || (under->getFormat() == image.getFormat() && under->getBounds().contains (area + underOffset)));
    const auto copyUnder = [&]
    {
        if (under == nullptr)
            return;
        const juce::Image::BitmapData from (*under, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (image, juce::Image::BitmapData::readWrite);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            std::memcpy (to.getPixelPointer (area.getX(), y),
                from.getPixelPointer (area.getX() + underOffset.x, y + underOffset.y),
                (size_t) (area.getWidth() * to.pixelStride));
    };

    const auto used = curves.begin() + (std::ptrdiff_t) numCurves;
    const bool fast = numCurves > 0 && numCurves <= (size_t) maxCurves
        && std::all_of (curves.begin(), used, [] (const Curve& c) { return c.isFunctionOfX; });
    const auto format = image.getFormat();
    jassert (format == juce::Image::ARGB || format == juce::Image::RGB);
    if (!fast || (format != juce::Image::ARGB && format != juce::Image::RGB))
    {
        cleanRows.clear();
        copyUnder();
        if (numCurves > 0)
            drawStepByStep (image);
        return;
    }

    collectStrokeHits();
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    if (under != nullptr)
    {
        const juce::Image::BitmapData from (*under, juce::Image::BitmapData::readOnly);
        if (data.pixelFormat == juce::Image::ARGB)
            blendColumns<juce::PixelARGB> (data, &from, underOffset, asLastLeftThem, underChanged);
        else
            blendColumns<juce::PixelRGB> (data, &from, underOffset, asLastLeftThem, underChanged);
    }
    else if (data.pixelFormat == juce::Image::ARGB)
        blendColumns<juce::PixelARGB> (data, nullptr, {}, false, {});
    else
        blendColumns<juce::PixelRGB> (data, nullptr, {}, false, {});
}

/** Records one stroke's pixels from EdgeTable::iterate, rows top to bottom. */
struct PathLayerStack::StrokeRecorder
{
    std::vector<std::pair<int, StrokeRaster::Hit>>& hits;
    int columnOffset;
    int row = 0;

    forcedinline void add (int x, int level, bool single)
    {
        hits.push_back ({ x - columnOffset, { row, (std::uint8_t) level, single } });
    }
    void setEdgeTableYPos (int y) noexcept { row = y; }
    void handleEdgeTablePixel (int x, int level) { add (x, level, true); }
    void handleEdgeTablePixelFull (int x) { add (x, 255, false); }
    void handleEdgeTableLine (int x, int width, int level)
    {
        for (int i = 0; i < width; ++i)
            add (x + i, level, false);
    }
    void handleEdgeTableLineFull (int x, int width)
    {
        for (int i = 0; i < width; ++i)
            add (x + i, 255, false);
    }
};

void PathLayerStack::collectStrokeHits()
{
    const auto toImage = juce::AffineTransform::translation ((float) -origin.x, (float) -origin.y);
    const auto width = (size_t) area.getWidth();
    bool sameAsMerged = mergedKeys.size() == numCurves;
    for (size_t index = 0; index < numCurves; ++index)
    {
        auto& curve = curves[index];
        sameAsMerged = sameAsMerged && curve.key != 0 && curve.key == mergedKeys[index];
        if (curve.hitsCollected)
            continue;
        curve.hitsCollected = true;
        curve.hits.clear();
        curve.hitStarts.assign (width + 1, 0);
        curve.band.rows = 0;
        curve.band.columns.clear();
        if (curve.stroke.isEmpty()
            || !curve.stroke.getBoundsTransformed (toImage).getSmallestIntegerContainer().intersects (area))
            continue;
        // The same table Graphics::fillPath builds over its clip bounds: the same coverage per pixel.
        tableHits.clear();
        StrokeRecorder recorder { tableHits, area.getX() };
        const juce::EdgeTable table (area, curve.stroke, toImage);
        table.iterate (recorder);

        // Row by row into column by column, each column's rows kept in order.
        for (const auto& hit : tableHits)
            ++curve.hitStarts[(size_t) hit.first + 1];
        for (size_t i = 0; i < width; ++i)
            curve.hitStarts[i + 1] += curve.hitStarts[i];
        curve.hits.resize (tableHits.size());
        auto next = curve.hitStarts;
        for (const auto& hit : tableHits)
            curve.hits[next[(size_t) hit.first]++] = hit.second;
    }
    if (sameAsMerged)
        return;

    // Every curve's pixels, bottom curve first, counted into place by row and then, keeping that
    // order, by column: by column, row and curve, as the walk takes them. Done a strip of columns
    // at a time, so the counting passes stay within a few pages.
    const auto height = (size_t) area.getHeight();
    const int firstRow = area.getY();
    hitStarts.assign (width + 1, 0);
    for (size_t index = 0; index < numCurves; ++index)
    {
        const auto& curve = curves[index];
        for (size_t i = 0; i < width; ++i)
            hitStarts[i + 1] += curve.hitStarts[i + 1] - curve.hitStarts[i];
    }
    // Each column ends in an entry below every row, so the walk's look-ahead needs no end test.
    for (size_t i = 0; i < width; ++i)
        hitStarts[i + 1] += hitStarts[i] + 1;
    hitsByColumn.resize (hitStarts[width]);
    for (size_t i = 0; i < width; ++i)
        hitsByColumn[hitStarts[i + 1] - 1] = { std::numeric_limits<int>::max(), 0, 0, false };

    constexpr size_t stripWidth = 32;
    for (size_t stripStart = 0; stripStart < width; stripStart += stripWidth)
    {
        const auto stripEnd = std::min (width, stripStart + stripWidth);
        rowCursors.assign (height + 1, 0);
        for (size_t index = 0; index < numCurves; ++index)
        {
            const auto& curve = curves[index];
            for (auto h = curve.hitStarts[stripStart]; h < curve.hitStarts[stripEnd]; ++h)
                ++rowCursors[(size_t) (curve.hits[h].row - firstRow) + 1];
        }
        for (size_t i = 0; i < height; ++i)
            rowCursors[i + 1] += rowCursors[i];

        // Grown, never shrunk: its entries are all written before they are read.
        const auto count = (size_t) rowCursors[height];
        if (hitsByRow.size() < count)
            hitsByRow.resize (count);
        auto* byRow = hitsByRow.data();
        for (size_t index = 0; index < numCurves; ++index)
        {
            const auto& curve = curves[index];
            for (size_t i = stripStart; i < stripEnd; ++i)
                for (auto h = curve.hitStarts[i]; h < curve.hitStarts[i + 1]; ++h)
                {
                    const auto& hit = curve.hits[h];
                    byRow[rowCursors[(size_t) (hit.row - firstRow)]++] = { hit.row + origin.y,
                        (std::uint8_t) index, hit.level, hit.single, (std::uint8_t) (i - stripStart) };
                }
        }
        auto* cursors = hitStarts.data() + stripStart;
        columnCursors.assign (cursors, cursors + (stripEnd - stripStart));
        for (size_t n = 0; n < count; ++n)
            hitsByColumn[columnCursors[byRow[n].column]++] = byRow[n];
    }

    // The pixels left out along the base, per column: two bits of a column's key per curve.
    static_assert (StrokeRaster::Band::maxPatterns <= 3 && maxCurves <= 32);
    bandKeys.assign (width, 0);
    bandTop = std::numeric_limits<int>::max();
    bandEnd = std::numeric_limits<int>::min();
    for (size_t index = 0; index < numCurves; ++index)
    {
        const auto& band = curves[index].band;
        if (band.rows == 0 || band.numPatterns == 0)
            continue;
        // Only the rows some pattern has a pixel in.
        for (int row = band.top; row < band.top + band.rows; ++row)
            for (int pattern = 1; pattern <= band.numPatterns; ++pattern)
                if (band.levelAt (pattern, row) > 0)
                {
                    bandTop = std::min (bandTop, row + origin.y);
                    bandEnd = std::max (bandEnd, row + 1 + origin.y);
                }
        for (size_t i = 0; i < width; ++i)
            bandKeys[i] |= (std::uint64_t) band.columns[i] << (2 * index);
    }
    if (bandTop >= bandEnd)
        bandTop = bandEnd = 0;

    mergedKeys.resize (numCurves);
    for (size_t index = 0; index < numCurves; ++index)
        mergedKeys[index] = curves[index].key;
}

void PathLayerStack::drawStepByStep (juce::Image& image)
{
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    g.setOrigin (-origin);
    for (size_t index = 0; index < numCurves; ++index)
    {
        auto& curve = curves[index];
        if (curve.strokeThickness > 0.0f && curve.stroke.isEmpty())
            juce::PathStrokeType (curve.strokeThickness)
                .createStrokedPath (curve.stroke, curve.outline, {}, 1.0f);
        g.setColour (curve.fillColour);
        g.fillPath (curve.outline);
        g.setColour (curve.strokeColour);
        g.fillPath (curve.stroke);
    }
}

template <typename Pixel>
void PathLayerStack::blendColumns (juce::Image::BitmapData& data, const juce::Image::BitmapData* under,
    juce::Point<int> underOffset, bool asLastLeftThem, const juce::RectangleList<int>& underChanged)
{
    const int width = area.getWidth();
    std::array<juce::PixelARGB, maxCurves> fills {}, strokes {};
    std::array<const std::uint8_t*, maxCurves> levels {};
    for (size_t l = 0; l < numCurves; ++l)
    {
        fills[l] = curves[l].fill;
        strokes[l] = curves[l].strokeColour.getPixelARGB();
        levels[l] = curves[l].levels.data();
    }

    // Results by (full-cover mask, input pixel): under a stack of curves few combinations occur
    // (background, grid lines and the hatching's few shades under each set of fills).
    constexpr int cacheBits = 10;
    // A key always has its mask, never 0, in the upper half: 0 marks an empty slot.
    std::array<juce::uint64, (size_t) 1 << cacheBits> cacheKeys {};
    std::array<Pixel, (size_t) 1 << cacheBits> cacheValues;
    // A pixel of the strip as a number, equal for equal pixels: an RGB pixel is read as a word
    // with the byte after it (the strip has one to spare at its end).
    const auto stripValueOf = [] (const Pixel& pixel)
    {
        if constexpr (std::is_same_v<Pixel, juce::PixelRGB>)
        {
            juce::uint32 word;
            std::memcpy (&word, &pixel, sizeof (word));
            return word & 0xffffffu;
        }
        else
        {
            return pixel.getNativeARGB();
        }
    };
    /** The fills of `mask` over `pixel`, a pixel of the strip. */
    const auto resultOf = [&] (juce::uint32 mask, const Pixel& pixel)
    {
        const auto key = ((juce::uint64) mask << 32) | stripValueOf (pixel);
        const auto slot = (size_t) ((key * 0x9e3779b97f4a7c15ull) >> (64 - cacheBits));
        if (cacheKeys[slot] != key)
        {
            auto result = pixel;
            for (auto bits = mask; bits != 0; bits &= bits - 1)
                result.blend (fills[(size_t) __builtin_ctz (bits)]);
            cacheKeys[slot] = key;
            cacheValues[slot] = result;
        }
        return cacheValues[slot];
    };

    // A pixel where at least `manyStrokes` strokes meet over full fills alone, with its result.
    constexpr int manyStrokes = 4;
    struct ManyStrokes
    {
        juce::uint32 full = 0, stroked = 0, input = 0, singles = 0;
        std::array<std::uint8_t, maxCurves> levels {}; // of the strokes over it, in curve order
        Pixel result {};
        bool valid = false;

        bool sameAs (const ManyStrokes& key, int count) const noexcept
        {
            return valid && full == key.full && stroked == key.stroked && input == key.input
                && singles == key.singles
                && std::memcmp (levels.data(), key.levels.data(), (size_t) count) == 0;
        }
    };
    ManyStrokes lastManyStrokes;
    // One per row, kept from column to column (and between paints for its capacity).
    static thread_local std::vector<ManyStrokes> rowMemo;
    rowMemo.assign ((size_t) area.getHeight(), {});

    struct Event
    {
        int row;
        juce::uint32 bit;
        enum Kind : std::uint8_t
        {
            startsInPart,
            becomesFull,
            ends
        } kind;
    };
    std::array<Event, 3 * maxCurves> events;
    // The fills over a row and below it, `full` and in part, after an event at that row.
    const auto take = [] (const Event& event, juce::uint32& full, juce::uint32& partial)
    {
        if (event.kind == Event::becomesFull)
        {
            partial &= ~event.bit;
            full |= event.bit;
        }
        else if (event.kind == Event::startsInPart)
            partial |= event.bit;
        else
        {
            partial &= ~event.bit;
            full &= ~event.bit;
        }
    };
    std::array<const Column*, maxCurves> column {};

    int rowEnd = area.getY() + origin.y;
    for (size_t l = 0; l < numCurves; ++l)
        rowEnd = std::max (rowEnd, curves[l].rowEnd);

    // Along the base, a pixel with only the strokes left out of the lists, per row: the result
    // of the last such pixel with the same strokes (a key never 0), fills and input.
    struct BandMemo
    {
        std::uint64_t key = 0;
        juce::uint32 full = 0, input = 0;
        Pixel result {};
    };
    static thread_local std::vector<BandMemo> bandMemo;
    bandMemo.assign ((size_t) (bandEnd - bandTop), {});
    std::array<StrokeHit, maxCurves + 1> bandHits; // a pixel's strokes, listed and left out
    // Each row's pixel along the base before the walk, with its value (read from the strip).
    struct BandInput
    {
        Pixel pixel;
        juce::uint32 value;
    };
    static thread_local std::vector<BandInput> bandInputs;
    bandInputs.resize ((size_t) (bandEnd - bandTop));

    // The columns are walked in strips copied out of the image row by row: walking down the
    // image's own columns takes a new page every row or two, and the lookups of hundreds of pages
    // per column cost more than the blending; a strip's copy is a few pages. The copies take a
    // page per row too, so a strip is as wide as stays within a core's cache on tall plots (64
    // columns: 192 bytes a row; in the window at 1600 x 1200, 32 cost a tenth more).
    constexpr int stripWidth = 64;
    const int height = area.getHeight();
    const auto stride = (int) (stripWidth * sizeof (Pixel));
    strip.resize ((size_t) (stride * height) + 1);
    // Rows from `fromRow` (of the area) down.
    const auto copyStrip = [&] (int first, int count, int fromRow, bool in)
    {
        const auto& source = in && under != nullptr ? *under : data;
        const auto sourceOffset = in && under != nullptr ? underOffset : juce::Point<int>();
        auto* image = in ? source.getPixelPointer (
                          area.getX() + first + sourceOffset.x, area.getY() + fromRow + sourceOffset.y)
                         : data.getPixelPointer (area.getX() + first, area.getY() + fromRow);
        const auto lineStride = in ? source.lineStride : data.lineStride;
        auto* local = strip.data() + (size_t) (fromRow * stride);
        for (int r = fromRow; r < height; ++r, image += lineStride, local += stride)
        {
            if (count == stripWidth)
                std::memcpy (in ? local : image, in ? image : local, stripWidth * sizeof (Pixel));
            else
                std::memcpy (in ? local : image, in ? image : local, (size_t) count * sizeof (Pixel));
        }
    };
    const int firstRow = area.getY() + origin.y;

    // Each strip's rows above every fill and stroke in it are the pixels under the curves; where
    // the image's are those already (kept from the last blend over the same pixels), they are
    // neither copied in nor out.
    const auto numStrips = (size_t) ((width + stripWidth - 1) / stripWidth);
    // Without `under` the image is its own: its rows above the curves are always as they were.
    if (under == nullptr)
        cleanRows.assign (numStrips, area.getHeight());
    else if (!asLastLeftThem || cleanRows.size() != numStrips)
        cleanRows.assign (numStrips, 0);
    else
    {
        // Where `under` changed, the image's rows no longer match it from there down.
        const juce::Rectangle<int> areaRows (0, 0, width, area.getHeight());
        for (const auto& r : underChanged)
        {
            const auto changed = (r - underOffset - area.getPosition()).getIntersection (areaRows);
            if (changed.isEmpty())
                continue;
            for (int s = changed.getX() / stripWidth; s <= (changed.getRight() - 1) / stripWidth; ++s)
                cleanRows[(size_t) s] = std::min (cleanRows[(size_t) s], changed.getY());
        }
    }

    for (int stripStart = 0; stripStart < width; stripStart += stripWidth)
    {
        const int stripCount = std::min (stripWidth, width - stripStart);
        int reached = height;
        for (int i = stripStart; i < stripStart + stripCount; ++i)
        {
            for (size_t l = 0; l < numCurves; ++l)
                reached = std::min (reached, curves[l].columns[(size_t) i].first - firstRow);
            // A column without strokes has only its end mark, below every row.
            if (const int hitRow = hitsByColumn[hitStarts[(size_t) i]].row; hitRow < firstRow + height)
                reached = std::min (reached, hitRow - firstRow);
            if (bandKeys[(size_t) i] != 0)
                reached = std::min (reached, bandTop - firstRow);
        }
        reached = std::max (reached, 0);
        auto& clean = cleanRows[(size_t) (stripStart / stripWidth)];
        const int fromRow = std::min (clean, reached);
        clean = reached;
        copyStrip (stripStart, stripCount, fromRow, true);
        for (int i = stripStart; i < stripStart + stripCount; ++i)
        {
            size_t numEvents = 0;
            for (size_t l = 0; l < numCurves; ++l)
            {
                const auto& c = curves[l].columns[(size_t) i];
                column[l] = &c;
                const auto bit = 1u << l;
                const int end = curves[l].rowEnd;
                if (c.first < c.full)
                    events[numEvents++] = { c.first, bit, Event::startsInPart };
                if (c.full < end)
                    events[numEvents++] = { c.full, bit, Event::becomesFull };
                if (c.first < end && end < rowEnd)
                    events[numEvents++] = { end, bit, Event::ends };
            }
            const auto* hit = hitsByColumn.data() + hitStarts[(size_t) i];
            const auto* hitsEnd = hitsByColumn.data() + hitStarts[(size_t) i + 1] - 1;
            const auto bandKey = bandKeys[(size_t) i];
            if (numEvents == 0 && hit == hitsEnd && bandKey == 0)
                continue;
            std::sort (events.begin(), events.begin() + (std::ptrdiff_t) numEvents,
                [] (const Event& a, const Event& b) { return a.row < b.row; });

            auto* top = strip.data() + (size_t) (i - stripStart) * sizeof (Pixel);
            const auto pixelAt
                = [&] (int row) { return reinterpret_cast<Pixel*> (top + (row - firstRow) * stride); };

            // A pixel some stroke or a fill's edge touches: every fill and stroke over it, in the
            // plain order. `full` and `partial` are the fills over its row, fully and in part,
            // `stroked` the curves whose strokes touch it. Advances `hit` past its strokes.
            const auto blendLayers = [&](const Pixel& target, int row, juce::uint32 full,
                juce::uint32 partial, juce::uint32 stroked) __attribute__ ((always_inline))
            {
                // The fills under the pixel's first stroke and first partial fill come from the
                // cache, as the runs do.
                const auto limit
                    = (juce::uint32) __builtin_ctzll ((juce::uint64) (stroked | partial) | (1ull << 32));
                const auto lower = limit >= 32 ? ~0u : (1u << limit) - 1;
                const auto below = full & lower;

                // Blended in a local copy: the image's bytes are written once.
                auto p = Blended<Pixel>::of (below != 0 ? resultOf (below, target) : target);

                // Then each curve in turn from there, its fill before its stroke.
                for (auto todo = (full | partial | stroked) & ~lower; todo != 0; todo &= todo - 1)
                {
                    const auto l = (size_t) __builtin_ctz (todo);
                    const auto bit = 1u << l;
                    if ((full & bit) != 0)
                        p.blend (fills[l]);
                    else if ((partial & bit) != 0)
                    {
                        const auto& c = *column[l];
                        const int level = levels[l][c.offset + (size_t) (row - c.first)];
                        if (level >= 255)
                            p.blend (fills[l]);
                        else if (level > 0)
                            p.blend (fills[l], (juce::uint32) level);
                    }
                    if ((stroked & bit) == 0)
                        continue;
                    const auto& stroke = strokes[l];
                    if (hit->single)
                        p.blend (stroke, hit->level);
                    else if (hit->level >= 255)
                        p.blend (stroke);
                    else
                    {
                        auto source = stroke;
                        source.multiplyAlpha ((int) hit->level);
                        p.blend (source);
                    }
                    ++hit;
                }
                return p.toPixel();
            };

            // Where many strokes meet (along the base and up the sides, where every curve's outline
            // runs) neighbouring pixels often have the same strokes over the same fills and input:
            // such a pixel takes the result of the last one in its column or its row.
            const auto blendManyStrokes = [&](Pixel & target, int row, juce::uint32 full,
                juce::uint32 stroked, int count) __attribute__ ((noinline))
            {
                ManyStrokes key;
                key.full = full;
                key.stroked = stroked;
                key.input = stripValueOf (target);
                for (int n = 0; n < count; ++n)
                {
                    key.levels[(size_t) n] = hit[n].level;
                    key.singles |= (juce::uint32) hit[n].single << n;
                }
                auto& inRow = rowMemo[(size_t) (row - firstRow)];
                for (const auto* memo : { &lastManyStrokes, &inRow })
                    if (memo->sameAs (key, count))
                    {
                        target = memo->result;
                        hit += count;
                        return;
                    }
                key.valid = true;
                key.result = blendLayers (target, row, full, 0, stroked);
                target = key.result;
                lastManyStrokes = key;
                inRow = key;
            };

            const auto blendInOrder = [&](Pixel & target, int row, juce::uint32 full, juce::uint32 partial)
                __attribute__ ((always_inline))
            {
                juce::uint32 stroked = 0;
                int count = 0;
                for (const auto* h = hit; h->row == row; ++h, ++count)
                    stroked |= 1u << h->curve;
                if (count >= manyStrokes && partial == 0)
                    blendManyStrokes (target, row, full, stroked, count);
                else
                    target = blendLayers (target, row, full, partial, stroked);
            };

            // Along the base the walk blends only the listed strokes; those rows' pixels are
            // blended again afterwards from their inputs, with every stroke in its place.
            auto* const bandInput = bandInputs.data();
            if (bandKey != 0)
                for (int r = bandTop; r < bandEnd; ++r)
                    bandInput[r - bandTop] = { *pixelAt (r), stripValueOf (*pixelAt (r)) };

            const int fillsBegin = numEvents > 0 ? events[0].row : rowEnd;
            for (; hit->row < fillsBegin;)
                blendInOrder (*pixelAt (hit->row), hit->row, 0, 0);

            juce::uint32 full = 0, partial = 0;
            size_t e = 0;
            int row = fillsBegin;
            while (row < rowEnd)
            {
                for (; e < numEvents && events[e].row == row; ++e)
                    take (events[e], full, partial);
                const int next = e < numEvents ? events[e].row : rowEnd;

                if (partial == 0 && full != 0)
                {
                    auto* p = pixelAt (row);
                    auto lastIn = stripValueOf (*p);
                    auto lastOut = resultOf (full, *p);
                    for (int r = row; r < next;)
                    {
                        // Up to the next pixel a stroke touches, each distinct input blended once.
                        const int plainEnd = hit->row < next ? hit->row : next;
                        for (; r < plainEnd; ++r, p = juce::addBytesToPointer (p, stride))
                        {
                            const auto in = stripValueOf (*p);
                            if (in != lastIn)
                            {
                                lastIn = in;
                                lastOut = resultOf (full, *p);
                            }
                            *p = lastOut;
                        }
                        if (r < next)
                        {
                            blendInOrder (*p, r, full, 0);
                            ++r;
                            p = juce::addBytesToPointer (p, stride);
                        }
                    }
                }
                else if (partial != 0)
                {
                    auto* p = pixelAt (row);
                    for (int r = row; r < next; ++r, p = juce::addBytesToPointer (p, stride))
                        blendInOrder (*p, r, full, partial);
                }
                else
                {
                    for (; hit->row < next;)
                        blendInOrder (*pixelAt (hit->row), hit->row, 0, 0);
                }
                row = next;
            }

            while (hit != hitsEnd)
                blendInOrder (*pixelAt (hit->row), hit->row, 0, 0);

            if (bandKey == 0)
                continue;

            // The fills over each row along the base, and its listed strokes.
            juce::uint32 rowFull = 0, rowPartial = 0;
            size_t ev = 0;
            const auto* listed = hitsEnd;
            while (listed != hitsByColumn.data() + hitStarts[(size_t) i] && listed[-1].row >= bandTop)
                --listed;
            for (int r = bandTop; r < bandEnd; ++r)
            {
                for (; ev < numEvents && events[ev].row <= r; ++ev)
                    take (events[ev], rowFull, rowPartial);
                const auto fullHere = r < rowEnd ? rowFull : 0u, partialHere = r < rowEnd ? rowPartial : 0u;
                auto& target = *pixelAt (r);
                const auto& input = bandInput[r - bandTop].pixel;

                // The usual case, no stroke pixel of its own: as the last such pixel in this row.
                const auto* const rowBegin = listed;
                while (listed->row == r)
                    ++listed;
                auto& memo = bandMemo[(size_t) (r - bandTop)];
                const bool plain = rowBegin == listed && partialHere == 0;
                const auto inputValue = bandInput[r - bandTop].value;
                if (plain && memo.key == bandKey && memo.full == fullHere && memo.input == inputValue)
                {
                    target = memo.result;
                    continue;
                }

                size_t count = 0;
                auto* next = bandHits.data();
                const auto* l0 = rowBegin;
                for (auto todo = bandKey; todo != 0;)
                {
                    const auto l = (size_t) __builtin_ctzll (todo) / 2;
                    const auto pattern = (int) (todo >> (2 * l) & 3);
                    todo &= ~((std::uint64_t) 3 << (2 * l));
                    // The listed pixels of the curves below this one first.
                    for (; l0 != listed && l0->curve < l; ++l0)
                        next[count++] = *l0;
                    if (const int level = curves[l].band.levelAt (pattern, r - origin.y); level > 0)
                        next[count++] = { r, (std::uint8_t) l, (std::uint8_t) level, false };
                }
                for (; l0 != listed; ++l0)
                    next[count++] = *l0;
                next[count].row = std::numeric_limits<int>::max();

                hit = next;
                target = input;
                if (count > 0 || fullHere != 0 || partialHere != 0)
                    blendInOrder (target, r, fullHere, partialHere);
                if (plain)
                    memo = { bandKey, fullHere, inputValue, target };
            }
        }
        copyStrip (stripStart, stripCount, fromRow, false);
    }
}

//==============================================================================================
namespace
{
/** The framework's approximatelyEqual for floats, for finite ones only (every value the stroke
    works with is): within the smallest normal float or a float's relative precision. */
inline bool nearlyEqual (float a, float b) noexcept
{
    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<float>::min()
        || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

/** nearlyEqual (v, 0.0f): within the smallest normal float of 0 (a float's relative precision of
    v itself is less than v). */
inline bool isNearZero (float v) noexcept
{
    return std::abs (v) <= std::numeric_limits<float>::min();
}

struct Intersection
{
    juce::Point<float> point;
    float distanceBeyondLine1EndSquared;
    bool intersects;
};

/** Where the lines through (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4) meet, in the framework's
    stroker's operations and order, so that its miters land on the same floats. */
Intersection lineIntersection (
    float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) noexcept
{
    const auto square = [] (float v) { return v * v; };
    if (nearlyEqual (x2, x3) && nearlyEqual (y2, y3))
        return { { x2, y2 }, 0.0f, true };

    const auto dx1 = x2 - x1;
    const auto dy1 = y2 - y1;
    const auto dx2 = x4 - x3;
    const auto dy2 = y4 - y3;
    const auto divisor = dx1 * dy2 - dx2 * dy1;

    if (isNearZero (divisor))
    {
        if (!((isNearZero (dx1) && isNearZero (dy1)) || (isNearZero (dx2) && isNearZero (dy2))))
        {
            if (isNearZero (dy1) && !isNearZero (dy2))
            {
                const auto along = (y1 - y3) / dy2;
                const auto ix = x3 + along * dx2;
                const auto distance = square (ix - x2);
                return { { ix, y1 }, (x2 > x1) == (ix < x2) ? -distance : distance,
                    along >= 0 && along <= 1.0f };
            }
            if (isNearZero (dy2) && !isNearZero (dy1))
            {
                const auto along = (y3 - y1) / dy1;
                const auto ix = x1 + along * dx1;
                const auto distance = square ((along - 1.0f) * dx1);
                return { { ix, y3 }, along < 1.0f ? -distance : distance, along >= 0 && along <= 1.0f };
            }
            if (isNearZero (dx1) && !isNearZero (dx2))
            {
                const auto along = (x1 - x3) / dx2;
                const auto iy = y3 + along * dy2;
                const auto distance = square (iy - y2);
                return { { x1, iy }, (y2 > y1) == (iy < y2) ? -distance : distance,
                    along >= 0 && along <= 1.0f };
            }
            if (isNearZero (dx2) && !isNearZero (dx1))
            {
                const auto along = (x3 - x1) / dx1;
                const auto iy = y1 + along * dy1;
                const auto distance = square ((along - 1.0f) * dy1);
                return { { x3, iy }, along < 1.0f ? -distance : distance, along >= 0 && along <= 1.0f };
            }
        }
        return { { 0.5f * (x2 + x3), 0.5f * (y2 + y3) }, 0.0f, false };
    }

    const auto along = ((y1 - y3) * dx2 - (x1 - x3) * dy2) / divisor;
    const auto ix = x1 + along * dx1;
    const auto iy = y1 + along * dy1;
    if (along >= 0 && along <= 1.0f)
    {
        const auto along2 = ((y1 - y3) * dx1 - (x1 - x3) * dy1) / divisor;
        if (along2 >= 0 && along2 <= 1.0f)
            return { { ix, iy }, 0.0f, true };
    }
    const auto distance = square (along - 1.0f) * (dx1 * dx1 + dy1 * dy1);
    return { { ix, iy }, along < 1.0f ? -distance : distance, false };
}

/** A y in 1/256 of a row, rounded half away from zero, as the edge table takes it. */
inline std::int64_t subRowsOf (float y) noexcept
{
    return (std::int64_t) (y * 256.0f + (y >= 0 ? 0.5f : -0.5f));
}

/** An edge table's level for a winding: non-zero, so any full turn covers fully. */
inline int levelOfWinding (int winding) noexcept
{
    const int level = std::abs (winding);
    return level >= 256 ? 255 : level;
}

/** An edge's steps down a row, in 1/256 of a row, by the whole part of |dx / dy| below 255:
    256 / (1 + that), as the edge table divides it. */
constexpr auto stepSizes = []
{
    std::array<std::int16_t, 255> sizes {};
    for (int i = 0; i < 255; ++i)
        sizes[(size_t) i] = (std::int16_t) (256 / (1 + i));
    return sizes;
}();

constexpr int maxRasterSide = 4096;     // columns and rows fit 12 bits of a point's key
constexpr float maxCoordinate = 1.0e6f; // far inside what the 1/256 fixed point holds
} // namespace

bool StrokeRaster::rasterise (const juce::Point<float>* vertices, size_t numVertices, float thickness,
    juce::Rectangle<int> area, juce::Point<int> origin, bool bandApart)
{
    hits.clear();
    columnStarts.assign ((size_t) std::max (area.getWidth(), 0) + 1, 0);
    band.rows = 0;
    band.numPatterns = 0;
    band.columns.assign ((size_t) std::max (area.getWidth(), 0), 0);
    if (!(thickness > 0.0f) || area.getWidth() > maxRasterSide || area.getHeight() > maxRasterSide)
        return false;
    for (size_t i = 0; i < numVertices; ++i)
        if (!(std::abs (vertices[i].x) <= maxCoordinate && std::abs (vertices[i].y) <= maxCoordinate))
            return false;
    if (area.isEmpty() || numVertices < 2)
        return true;

    addSides (vertices, numVertices, thickness);
    for (const auto* v = contour.data(); v != contourEnd; ++v)
        if (!(std::abs (v->x) <= 2.0f * maxCoordinate && std::abs (v->y) <= 2.0f * maxCoordinate))
            return false;

    bounds = area;
    const auto width = (size_t) bounds.getWidth(), height = (size_t) bounds.getHeight();
    pointStarts.assign (width + 1, 0);
    rowStarts.assign (height + 1, 0);
    topLimit = 256 * (std::int64_t) bounds.getY();
    heightLimit = 256 * (std::int64_t) bounds.getHeight();
    leftLimit = 256 * (std::int64_t) bounds.getX();
    rightLimit = 256 * (std::int64_t) bounds.getRight();
    points.resize (std::max (points.capacity(), (size_t) 4096));
    nextPoint = points.data();
    pointsEnd = points.data() + points.size();
    const juce::Point<float> offset ((float) -origin.x, (float) -origin.y);
    // An outline that closes only nearly (its last point within a float's precision of its first)
    // leaves the table's rows unbalanced, which the table settles by zeroing each row's last level:
    // left to the framework.
    if (!scanContour (0, secondContour, offset)
        || !scanContour (secondContour, (size_t) (contourEnd - contour.data()), offset))
    {
        hits.clear();
        return false;
    }
    points.resize ((size_t) (nextPoint - points.data()));

    // By column, then by row, then by x: counted into place by row and then, keeping that order,
    // by column, each point put in order of x among the few of its pixel already placed.
    for (size_t i = 0; i < height; ++i)
        rowStarts[i + 1] += rowStarts[i];
    for (size_t i = 0; i < width; ++i)
        pointStarts[i + 1] += pointStarts[i];
    sortedPoints.resize (points.size());
    cursors.assign (rowStarts.begin(), rowStarts.end() - 1);
    for (const auto& p : points)
        sortedPoints[cursors[p.key >> 8 & 0xfff]++] = p;
    cursors.assign (pointStarts.begin(), pointStarts.end() - 1);
    auto* const byColumn = points.data();
    for (const auto& p : sortedPoints)
    {
        const auto column = p.key >> 20;
        const auto* const columnStart = byColumn + pointStarts[column];
        auto* q = byColumn + cursors[column]++;
        for (; q > columnStart && q[-1].key > p.key; --q)
            *q = q[-1];
        *q = p;
    }
    std::swap (points, sortedPoints);
    // One more point past the last, in another column, so that the sweep finds the end of a
    // pixel's points by their key alone.
    if (!sortedPoints.empty())
        sortedPoints.push_back ({ ((sortedPoints.back().key >> 20) + 1) << 20, 0 });

    // The base's rows, with one to spare above and below the stroke's half width.
    lastPattern = 0;
    if (bandApart)
    {
        const float base = vertices[0].y, halfWidth = 0.5f * thickness;
        const int top = std::max ((int) std::floor (base - halfWidth) - 1 - origin.y, area.getY());
        const int bottom = std::min ((int) std::ceil (base + halfWidth) - origin.y, area.getBottom() - 1);
        if (bottom >= top && bottom - top < Band::maxRows)
        {
            band.top = top;
            band.rows = bottom - top + 1;
        }
    }
    sweepColumns();
    return true;
}

int StrokeRaster::bandPatternOf (const Hit* first, const Hit* end) noexcept
{
    // The pixels from `first` on, all in the band's rows, in order.
    std::array<std::uint8_t, Band::maxRows> levels {};
    for (const auto* h = first; h != end; ++h)
    {
        if (h->single || h->row >= band.top + band.rows)
            return 0;
        levels[(size_t) (h->row - band.top)] = h->level;
    }
    // Most often the last column's pattern again.
    if (lastPattern != 0 && band.levels[(size_t) lastPattern - 1] == levels)
        return lastPattern;
    for (int i = 0; i < band.numPatterns; ++i)
        if (band.levels[(size_t) i] == levels)
            return lastPattern = i + 1;
    if (band.numPatterns == Band::maxPatterns)
        return 0;
    band.levels[(size_t) band.numPatterns] = levels;
    return lastPattern = ++band.numPatterns;
}

void StrokeRaster::addSides (const juce::Point<float>* vertices, size_t numVertices, float thickness)
{
    const auto near = [] (juce::Point<float> a, juce::Point<float> b)
    { return nearlyEqual (a.x, b.x) && nearlyEqual (a.y, b.y); };

    // The outline's segments and their sides, as the framework's stroker makes them: a segment
    // shorter than 1/100 of a pixel joins the next; the closing one is always kept.
    const float width = 0.5f * thickness;
    maxMiterExtensionSquared = 9.0f * thickness * thickness;
    const auto start = vertices[0];
    const size_t numEnds = near (vertices[numVertices - 1], start) ? numVertices - 1 : numVertices;
    if (sections.size() < numEnds)
        sections.resize (2 * numEnds);
    auto* section = sections.data();
    float x1 = start.x, y1 = start.y;
    for (size_t i = 1; i <= numEnds; ++i)
    {
        const auto end = i < numVertices ? vertices[i] : start;
        auto dx = end.x - x1;
        auto dy = end.y - y1;
        const auto hypotSquared = dx * dx + dy * dy;
        if (!(i == numEnds || hypotSquared > 0.0001f))
            continue;
        auto& l = *section++;
        l.x1 = x1;
        l.y1 = y1;
        l.x2 = end.x;
        l.y2 = end.y;
        const auto len = std::sqrt (hypotSquared);
        if (isNearZero (len))
        {
            l.rx1 = l.rx2 = l.lx1 = l.lx2 = x1;
            l.ry1 = l.ry2 = l.ly1 = l.ly2 = y1;
        }
        else
        {
            const auto offset = width / len;
            dx *= offset;
            dy *= offset;
            l.rx2 = x1 - dy;
            l.ry2 = y1 + dx;
            l.lx1 = x1 + dy;
            l.ly1 = y1 - dx;
            l.lx2 = end.x + dy;
            l.ly2 = end.y - dx;
            l.rx1 = end.x - dy;
            l.ry1 = end.y + dx;
        }
        // Each side meets two joints: whether it has a direction, worked out once.
        l.leftHasLength = !(nearlyEqual (l.lx1, l.lx2) && nearlyEqual (l.ly1, l.ly2));
        l.rightHasLength = !(nearlyEqual (l.rx1, l.rx2) && nearlyEqual (l.ry1, l.ry2));
        x1 = end.x;
        y1 = end.y;
    }
    const auto numSections = (size_t) (section - sections.data());

    // The left sides forward, joined, closed; then the right sides backward: at most two
    // vertices per joint and one to start each side.
    if (contour.size() < 4 * numSections + 2)
        contour.resize (8 * numSections + 4);
    contourEnd = contour.data();
    const auto* first = sections.data();
    const auto* last = first + numSections - 1;
    *contourEnd++ = { first->lx1, first->ly1 };
    for (const auto* b = first + 1; b <= last; ++b)
        addJoint (b[-1].lx1, b[-1].ly1, b[-1].lx2, b[-1].ly2, b->lx1, b->ly1, b->lx2, b->ly2,
            b[-1].leftHasLength && b->leftHasLength);
    addJoint (last->lx1, last->ly1, last->lx2, last->ly2, first->lx1, first->ly1, first->lx2, first->ly2,
        last->leftHasLength && first->leftHasLength);

    secondContour = (size_t) (contourEnd - contour.data());
    *contourEnd++ = { last->rx1, last->ry1 };
    for (const auto* b = last - 1; b >= first; --b)
        addJoint (b[1].rx1, b[1].ry1, b[1].rx2, b[1].ry2, b->rx1, b->ry1, b->rx2, b->ry2,
            b[1].rightHasLength && b->rightHasLength);
    addJoint (first->rx1, first->ry1, first->rx2, first->ry2, last->rx1, last->ry1, last->rx2, last->ry2,
        first->rightHasLength && last->rightHasLength);
}

forcedinline void StrokeRaster::addJoint (
    float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, bool bothHaveLength)
{
    if (bothHaveLength)
    {
        const auto intersection = lineIntersection (x1, y1, x2, y2, x3, y3, x4, y4);
        if (intersection.intersects
            || (0.0f < intersection.distanceBeyondLine1EndSquared
                && intersection.distanceBeyondLine1EndSquared < maxMiterExtensionSquared))
        {
            *contourEnd++ = intersection.point;
            return;
        }
    }
    // A blunt joint: the miter would stick out too far, or a side has no direction.
    *contourEnd++ = { x2, y2 };
    *contourEnd++ = { x3, y3 };
}

forcedinline void StrokeRaster::scanEdge (
    float fx1, float fy1, float fx2, float fy2, std::int64_t y1, std::int64_t y2)
{
    // The edge table's scan of one edge: y in 1/256 of a row, rounded half away from zero; steps
    // of at most one sub-row run, shorter the flatter the edge; x at each step's middle, cut
    // toward zero and clamped into the area. y1 and y2 are fy1 and fy2 so rounded (subRowsOf),
    // never equal.
    y1 -= topLimit;
    y2 -= topLimit;
    const auto startY = y1;
    int direction = -1;
    if (y1 > y2)
    {
        std::swap (y1, y2);
        direction = 1;
    }
    y1 = std::max (y1, (std::int64_t) 0);
    y2 = std::min (y2, heightLimit);
    if (y1 >= y2)
        return;

    const double startX = 256.0f * fx1;
    const double multiplier = (fx2 - fx1) / (fy2 - fy1);
    // 256 / (1 + |m|) in whole numbers, 1 from |m| = 255 on (where the integer part overflows too).
    const auto slope = std::abs (multiplier);
    const std::int64_t stepSize = slope < 255.0 ? stepSizes[(size_t) slope] : 1;
    // At most one point per step and one more per row the edge crosses (and never more than one
    // per 1/256 of a row).
    if (const auto room = (size_t) (pointsEnd - nextPoint);
        room < (size_t) (y2 - y1) + 2 && room < (size_t) ((y2 - y1) / stepSize + (y2 - y1) / 256 + 2))
    {
        const auto mostPoints = (size_t) ((y2 - y1) / stepSize + (y2 - y1) / 256 + 2);
        const auto used = (size_t) (nextPoint - points.data());
        points.resize (2 * (used + mostPoints));
        nextPoint = points.data() + used;
        pointsEnd = points.data() + points.size();
    }
    auto* next = nextPoint;
    const auto left = leftLimit, right = rightLimit - 1;
    const auto leftX = (double) left, rightX = (double) right;
    auto* const columnCounts = pointStarts.data() + 1;
    auto* const rowCounts = rowStarts.data() + 1;
    do
    {
        const auto step = std::min ({ stepSize, y2 - y1, 256 - (y1 & 255) });
        const double x = startX + multiplier * (double) ((y1 + (step >> 1)) - startY);
        // Cutting toward zero and then clamping, done in this order without overflowing.
        const auto clampedX = x <= leftX ? left : x >= rightX ? right : (std::int64_t) x;
        const auto inRow = (std::uint32_t) (clampedX - left);
        // y1 is not negative: its row, shifted into the key, is y1 less its last 8 bits.
        *next++ = { (inRow >> 8) << 20 | (std::uint32_t) (y1 & ~(std::int64_t) 255) | (inRow & 255),
            direction * (int) step };
        ++columnCounts[inRow >> 8];
        ++rowCounts[y1 >> 8];
        y1 += step;
    } while (y1 < y2);
    nextPoint = next;
}

bool StrokeRaster::scanContour (size_t begin, size_t end, juce::Point<float> offset)
{
    // Moved as the edge table's transform moves each point: one float addition per coordinate.
    const auto* v = contour.data();
    const float dx = offset.x, dy = offset.y;
    const float startX = v[begin].x + dx, startY = v[begin].y + dy;
    const auto startSubRow = subRowsOf (startY);
    float fromX = startX, fromY = startY;
    auto fromSubRow = startSubRow;
    for (size_t i = begin + 1; i < end; ++i)
    {
        const float toX = v[i].x + dx, toY = v[i].y + dy;
        const auto toSubRow = subRowsOf (toY);
        // An edge within one sub-row adds nothing.
        if (toSubRow != fromSubRow)
            scanEdge (fromX, fromY, toX, toY, fromSubRow, toSubRow);
        fromX = toX;
        fromY = toY;
        fromSubRow = toSubRow;
    }
    if (fromX == startX && fromY == startY)
        return true;
    if (nearlyEqual (fromX, startX) && nearlyEqual (fromY, startY))
        return false;
    if (startSubRow != fromSubRow)
        scanEdge (fromX, fromY, startX, startY, fromSubRow, startSubRow);
    return true;
}

void StrokeRaster::sweepColumns()
{
    // Across the columns, each row's winding so far: a pixel that holds points gets the area
    // under the levels between them, as the edge table's iteration sums it (one division at
    // the end); a pixel between two points of its row is a run's, at its level. A closed
    // outline's windings come back to 0 at each row's last point.
    const int width = bounds.getWidth();
    const auto height = (size_t) bounds.getHeight();
    // The rows inside the stroke (a winding not 0; every other row's is 0), in order, end with
    // one past every row.
    constexpr int noRow = std::numeric_limits<int>::max();
    active.resize (height + 1);
    nextActive.resize (height + 1);
    active[0].row = noRow;
    const int top = bounds.getY();
    const auto* p = sortedPoints.data();
    size_t numHits = 0, numActive = 0;
    hits.resize (std::max (hits.capacity(), (size_t) 4096));
    for (int c = 0; c < width; ++c)
    {
        columnStarts[(size_t) c] = (std::uint32_t) numHits;
        const auto* columnEnd = sortedPoints.data() + pointStarts[(size_t) c + 1];
        // At most a pixel per point and per row inside the stroke.
        if (const auto most = numHits + (size_t) (columnEnd - p) + numActive; most > hits.size())
            hits.resize (2 * most);
        auto* hit = hits.data() + numHits;
        const Inside* a = active.data();
        Inside* stillActive = nextActive.data();
        const auto runPixel = [&]
        {
            *hit++ = { top + a->row, (std::uint8_t) a->level, false };
            *stillActive++ = *a++;
        };
        while (p != columnEnd)
        {
            const auto pixel = p->key >> 8;
            const int row = (int) (pixel & 0xfff);
            // The rows inside the stroke above this point's: pixels of runs.
            while (a->row < row)
                runPixel();
            int w = 0, level = 0, from = 0, area = 0;
            if (a->row == row)
            {
                w = a->winding;
                level = a->level;
                ++a;
            }
            do
            {
                const int x = (int) (p->key & 0xff);
                area += (x - from) * level;
                from = x;
                w += p->winding;
                level = levelOfWinding (w);
            } while ((++p)->key >> 8 == pixel);
            area += (256 - from) * level;
            if (w != 0)
                *stillActive++ = { row, w, level };
            if (const int coverage = area >> 8; coverage > 0)
                *hit++ = { top + row, (std::uint8_t) std::min (coverage, 255), coverage < 255 };
        }
        while (a->row != noRow)
            runPixel();
        stillActive->row = noRow;
        if (band.rows > 0 && hit != hits.data() + numHits && hit[-1].row >= band.top)
        {
            // The column's last pixels, those in the band's rows, as a pattern: left out.
            auto* const columnBegin = hits.data() + numHits;
            auto* tail = hit;
            while (tail != columnBegin && tail[-1].row >= band.top)
                --tail;
            if (const int pattern = bandPatternOf (tail, hit); pattern != 0)
            {
                band.columns[(size_t) c] = (std::uint8_t) pattern;
                hit = tail;
            }
        }
        numHits = (size_t) (hit - hits.data());
        numActive = (size_t) (stillActive - nextActive.data());
        std::swap (active, nextActive);
    }
    columnStarts[(size_t) width] = (std::uint32_t) numHits;
    hits.resize (numHits);
}
