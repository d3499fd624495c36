#include "views/PathLayerStack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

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

/** A pixel's bytes as one number, to compare pixels and key the cache by. */
juce::uint32 valueOf (const juce::PixelARGB& p) noexcept
{
    return p.getNativeARGB();
}

juce::uint32 valueOf (const juce::PixelRGB& p) noexcept
{
    // Two loads rather than three bytes shifted into the ARGB order: only equality matters here.
    std::uint16_t low;
    std::memcpy (&low, &p, sizeof (low));
    return low | ((juce::uint32) reinterpret_cast<const std::uint8_t*> (&p)[2] << 16);
}
} // namespace

void PathLayerStack::begin (juce::Rectangle<int> newArea, juce::Point<int> newOrigin)
{
    // Only the last paint's curves can be kept, and only over the same pixels.
    const bool samePixels = newArea == area && newOrigin == origin;
    for (size_t index = samePixels ? numCurves : 0; index < curves.size(); ++index)
        curves[index].key = 0;
    if (!samePixels)
        mergedKeys.clear();
    area = newArea;
    origin = newOrigin;
    lastNumCurves = numCurves;
    allKept = samePixels;
    numCurves = 0;
}

void PathLayerStack::addCurve (const juce::Path& outline, juce::Colour fillColour, const juce::Path& stroke,
    juce::Colour strokeColour, std::uint64_t key)
{
    if (numCurves == curves.size())
        curves.emplace_back();
    auto& curve = curves[numCurves++];
    curve.outline = outline;
    curve.stroke = stroke;
    curve.fillColour = fillColour;
    curve.strokeColour = strokeColour;
    curve.fill = fillColour.getPixelARGB();
    curve.key = key;
    curve.hitsCollected = false;
    allKept = false;
    curve.isFunctionOfX = measureColumns (curve, outline);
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
    curve.columns.clear();
    curve.levels.clear();

    // The vertices of one closed sub-path of lines, x never decreasing, both ends on a whole base.
    points.clear();
    bool closed = false;
    for (juce::Path::Iterator it (outline); it.next();)
    {
        using Type = juce::Path::Iterator::PathElementType;
        if (closed)
            return false;
        if (it.elementType == Type::startNewSubPath)
        {
            if (!points.empty())
                return false;
            points.push_back ({ it.x1, it.y1 });
        }
        else if (it.elementType == Type::lineTo)
        {
            if (points.empty() || !(it.x1 >= points.back().x) || !std::isfinite (it.y1))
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

    struct Piece
    {
        float width, ya, yb;
    };
    std::array<Piece, 64> pieces;

    const size_t last = points.size() - 1;
    size_t k = 0;
    for (int x = columnBegin; x < columnEnd; ++x)
    {
        const auto left = (float) x, right = (float) (x + 1);
        while (k < last && points[k + 1].x <= left)
            ++k;

        size_t count = 0;
        float yMin = 1.0e30f, yMax = -1.0e30f, covered = 0.0f;
        for (size_t j = k; j < last && points[j].x < right; ++j)
        {
            const auto a = points[j], b = points[j + 1];
            if (!(b.x > a.x) || b.x <= left)
                continue;
            const float u0 = std::max (a.x, left), u1 = std::min (b.x, right);
            const float slope = (b.y - a.y) / (b.x - a.x);
            const Piece piece { u1 - u0, a.y + (u0 - a.x) * slope, a.y + (u1 - a.x) * slope };
            yMin = std::min ({ yMin, piece.ya, piece.yb });
            yMax = std::max ({ yMax, piece.ya, piece.yb });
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

        Column column { rowEnd, rowEnd, (std::uint32_t) curve.levels.size() };
        if (count > 0)
        {
            const auto clampRow
                = [&] (float y) { return (int) std::clamp (y, (float) rowBegin, (float) rowEnd); };
            column.first = clampRow (std::floor (yMin));
            // A column only partly under the curve (at its ends) is partial all the way down.
            column.full = covered < 0.9999f ? rowEnd : std::max (column.first, clampRow (std::ceil (yMax)));
            // An edge table moves the edges at or past the right end of its bounds into their last
            // pixel, 255/256 of the way across, so the fill covers that column to 255/256 at most.
            const bool cutAtRight = x == columnEnd - 1 && points.back().x >= (float) columnEnd;
            const float scale = cutAtRight ? 255.0f / 256.0f : 1.0f;
            if (cutAtRight)
                column.full = rowEnd;

            for (int row = column.first; row < column.full; ++row)
            {
                float sum = 0.0f;
                const auto r = (float) row;
                for (size_t p = 0; p < count; ++p)
                {
                    const auto& piece = pieces[p];
                    const float sa = piece.ya - r, sb = piece.yb - r;
                    const float mean = std::abs (sb - sa) < 1.0e-4f
                        ? std::clamp (1.0f - 0.5f * (sa + sb), 0.0f, 1.0f)
                        : (rowArea (sb) - rowArea (sa)) / (sb - sa);
                    sum += piece.width * mean;
                }
                curve.levels.push_back (
                    (std::uint8_t) std::clamp ((int) (sum * scale * 255.0f + 0.5f), 0, 255));
            }
        }
        curve.columns.push_back (column);
    }
    return true;
}

//==============================================================================================
void PathLayerStack::blendOnto (juce::Image& image)
{
    if (numCurves == 0 || area.isEmpty())
        return;

    jassert (image.getBounds().contains (area));
    const auto used = curves.begin() + (std::ptrdiff_t) numCurves;
    const bool fast = numCurves <= (size_t) maxCurves
        && std::all_of (curves.begin(), used, [] (const Curve& c) { return c.isFunctionOfX; });
    if (!fast)
    {
        drawStepByStep (image);
        return;
    }

    collectStrokeHits();
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    if (data.pixelFormat == juce::Image::ARGB)
        blendColumns<juce::PixelARGB> (data);
    else if (data.pixelFormat == juce::Image::RGB)
        blendColumns<juce::PixelRGB> (data);
    else
        jassertfalse;
}

/** Records one stroke's pixels from EdgeTable::iterate, rows top to bottom. */
struct PathLayerStack::StrokeRecorder
{
    Curve& curve;
    std::uint8_t index;
    int columnOffset, rowOffset;
    int row = 0;

    forcedinline void add (int x, int level, bool single)
    {
        curve.hits.push_back ({ row, index, (std::uint8_t) level, single });
        curve.hitColumns.push_back (x - columnOffset);
    }
    void setEdgeTableYPos (int y) noexcept { row = y + rowOffset; }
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
    bool sameAsMerged = mergedKeys.size() == numCurves;
    for (size_t index = 0; index < numCurves; ++index)
    {
        auto& curve = curves[index];
        sameAsMerged = sameAsMerged && curve.key != 0 && curve.key == mergedKeys[index];
        if (curve.hitsCollected)
            continue;
        curve.hitsCollected = true;
        curve.hits.clear();
        curve.hitColumns.clear();
        if (curve.stroke.isEmpty()
            || !curve.stroke.getBoundsTransformed (toImage).getSmallestIntegerContainer().intersects (area))
            continue;
        StrokeRecorder recorder { curve, (std::uint8_t) index, area.getX(), origin.y };
        // The same table Graphics::fillPath builds over its clip bounds: the same coverage per pixel.
        const juce::EdgeTable table (area, curve.stroke, toImage);
        table.iterate (recorder);
    }
    if (sameAsMerged)
        return;

    // Each curve's hits come row by row; taken row by row across the curves, they are in row and,
    // within a row, curve order, which sorting them by column keeps (a curve has one hit per pixel).
    const auto width = (size_t) area.getWidth();
    hitStarts.assign (width + 1, 0);
    size_t total = 0;
    for (size_t index = 0; index < numCurves; ++index)
    {
        const auto& curve = curves[index];
        total += curve.hits.size();
        for (const auto column : curve.hitColumns)
            ++hitStarts[(size_t) column + 1];
    }
    for (size_t i = 0; i < width; ++i)
        hitStarts[i + 1] += hitStarts[i];
    hitsByColumn.resize (total);

    auto next = hitStarts;
    std::array<size_t, maxCurves> cursors {};
    const int rowBegin = area.getY() + origin.y;
    for (int row = rowBegin; row < rowBegin + area.getHeight(); ++row)
        for (size_t index = 0; index < numCurves; ++index)
        {
            const auto& curve = curves[index];
            for (auto& h = cursors[index]; h < curve.hits.size() && curve.hits[h].row == row; ++h)
                hitsByColumn[next[(size_t) curve.hitColumns[h]]++] = curve.hits[h];
        }

    mergedKeys.resize (numCurves);
    for (size_t index = 0; index < numCurves; ++index)
        mergedKeys[index] = curves[index].key;
}

void PathLayerStack::drawStepByStep (juce::Image& image) const
{
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    g.setOrigin (-origin);
    for (size_t index = 0; index < numCurves; ++index)
    {
        const auto& curve = curves[index];
        g.setColour (curve.fillColour);
        g.fillPath (curve.outline);
        g.setColour (curve.strokeColour);
        g.fillPath (curve.stroke);
    }
}

template <typename Pixel> void PathLayerStack::blendColumns (juce::Image::BitmapData& data)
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
    const auto resultOf = [&] (juce::uint32 mask, Pixel pixel)
    {
        const auto key = ((juce::uint64) mask << 32) | valueOf (pixel);
        const auto slot = (size_t) ((key * 0x9e3779b97f4a7c15ull) >> (64 - cacheBits));
        if (cacheKeys[slot] != key)
        {
            for (auto bits = mask; bits != 0; bits &= bits - 1)
                pixel.blend (fills[(size_t) __builtin_ctz (bits)]);
            cacheKeys[slot] = key;
            cacheValues[slot] = pixel;
        }
        return cacheValues[slot];
    };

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
    std::array<const Column*, maxCurves> column {};

    int rowEnd = area.getY() + origin.y;
    for (size_t l = 0; l < numCurves; ++l)
        rowEnd = std::max (rowEnd, curves[l].rowEnd);

    const auto stride = data.lineStride;
    for (int i = 0; i < width; ++i)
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
        const auto* hitsEnd = hitsByColumn.data() + hitStarts[(size_t) i + 1];
        if (numEvents == 0 && hit == hitsEnd)
            continue;
        std::sort (events.begin(), events.begin() + (std::ptrdiff_t) numEvents,
            [] (const Event& a, const Event& b) { return a.row < b.row; });

        auto* top = data.data + (size_t) (area.getX() + i) * (size_t) data.pixelStride;
        const auto pixelAt
            = [&] (int row) { return reinterpret_cast<Pixel*> (top + (row - origin.y) * stride); };

        // A pixel some stroke or a fill's edge touches: every fill and stroke over it, in the
        // plain order. `full` and `partial` are the fills over its row, fully and in part.
        const auto blendInOrder = [&] (Pixel& p, int row, juce::uint32 full, juce::uint32 partial)
        {
            // The fills under the pixel's first stroke and first partial fill come from the
            // cache, as the runs do.
            const auto firstStroke = hit != hitsEnd && hit->row == row ? (juce::uint32) hit->curve : 32u;
            const auto limit
                = std::min (firstStroke, partial != 0 ? (juce::uint32) __builtin_ctz (partial) : 32u);
            const auto lower = limit >= 32 ? ~0u : (1u << limit) - 1;
            if (const auto below = full & lower; below != 0)
                p = resultOf (below, p);
            for (auto todo = (full | partial) & ~lower;;)
            {
                const auto nextFill = todo != 0 ? (juce::uint32) __builtin_ctz (todo) : 32u;
                const auto nextStroke = hit != hitsEnd && hit->row == row ? (juce::uint32) hit->curve : 32u;
                if (nextFill <= nextStroke)
                {
                    if (nextFill >= 32)
                        break;
                    todo &= todo - 1;
                    if ((partial >> nextFill & 1u) == 0)
                    {
                        p.blend (fills[nextFill]);
                        continue;
                    }
                    const auto& c = *column[nextFill];
                    const int level = levels[nextFill][c.offset + (size_t) (row - c.first)];
                    if (level >= 255)
                        p.blend (fills[nextFill]);
                    else if (level > 0)
                        p.blend (fills[nextFill], (juce::uint32) level);
                    continue;
                }
                // A curve's stroke has one entry per pixel.
                const auto& stroke = strokes[nextStroke];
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
        };

        const int fillsBegin = numEvents > 0 ? events[0].row : rowEnd;
        for (; hit != hitsEnd && hit->row < fillsBegin;)
            blendInOrder (*pixelAt (hit->row), hit->row, 0, 0);

        juce::uint32 full = 0, partial = 0;
        size_t e = 0;
        int row = fillsBegin;
        while (row < rowEnd)
        {
            for (; e < numEvents && events[e].row == row; ++e)
            {
                const auto bit = events[e].bit;
                if (events[e].kind == Event::becomesFull)
                {
                    partial &= ~bit;
                    full |= bit;
                }
                else if (events[e].kind == Event::startsInPart)
                    partial |= bit;
                else
                {
                    partial &= ~bit;
                    full &= ~bit;
                }
            }
            const int next = e < numEvents ? events[e].row : rowEnd;

            if (partial == 0 && full != 0)
            {
                auto* p = pixelAt (row);
                auto lastIn = valueOf (*p);
                auto lastOut = resultOf (full, *p);
                for (int r = row; r < next;)
                {
                    // Up to the next pixel a stroke touches, each distinct input blended once.
                    const int plainEnd = hit != hitsEnd && hit->row < next ? hit->row : next;
                    for (; r < plainEnd; ++r, p = juce::addBytesToPointer (p, stride))
                    {
                        const auto in = valueOf (*p);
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
                for (; hit != hitsEnd && hit->row < next;)
                    blendInOrder (*pixelAt (hit->row), hit->row, 0, 0);
            }
            row = next;
        }

        while (hit != hitsEnd)
            blendInOrder (*pixelAt (hit->row), hit->row, 0, 0);
    }
}
