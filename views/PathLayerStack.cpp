#include "views/PathLayerStack.h"

#include <algorithm>
#include <array>
#include <climits>

/** Collects one layer's runs from EdgeTable::iterate, which visits rows top to bottom and pixels
    left to right, skipping rows without coverage. */
struct PathLayerStack::Recorder
{
    PathLayerStack& stack;
    size_t firstRow;
    int top, height;
    int nextRow = 0;     // first row whose start is not yet recorded
    size_t rowFirst = 0; // index of the current row's first run

    void startRowsUpTo (int row)
    {
        for (; nextRow <= row; ++nextRow)
            stack.rowStarts[firstRow + (size_t) nextRow] = stack.runs.size();
    }

    void add (int x, int end, int level, bool single)
    {
        auto& runs = stack.runs;
        // Neighbouring runs of one coverage become one: fewer places where the row is split.
        if (!single && runs.size() > rowFirst)
        {
            auto& last = runs.back();
            if (!last.single && last.end == x && last.level == level)
            {
                last.end = end;
                return;
            }
        }
        runs.push_back ({ x, end, (std::uint8_t) level, single });
    }

    void setEdgeTableYPos (int y)
    {
        startRowsUpTo (y - top);
        rowFirst = stack.runs.size();
    }
    void handleEdgeTablePixel (int x, int level) { add (x, x + 1, level, true); }
    void handleEdgeTablePixelFull (int x) { add (x, x + 1, 255, false); }
    void handleEdgeTableLine (int x, int width, int level) { add (x, x + width, level, false); }
    void handleEdgeTableLineFull (int x, int width) { add (x, x + width, 255, false); }
};

void PathLayerStack::begin (juce::Rectangle<int> newArea, const juce::AffineTransform& toImage)
{
    area = newArea;
    transform = toImage;
    layers.clear();
    runs.clear();
    rowStarts.clear();
}

void PathLayerStack::addFill (const juce::Path& path, juce::Colour colour)
{
    const auto height = (size_t) std::max (0, area.getHeight());
    const Layer layer { colour.getPixelARGB(), rowStarts.size() };
    layers.push_back (layer);
    rowStarts.resize (rowStarts.size() + height + 1);

    Recorder recorder { *this, layer.firstRow, area.getY(), (int) height };
    // The same table Graphics::fillPath builds over its clip bounds: the same coverage per pixel.
    if (!area.isEmpty() && !path.isEmpty()
        && path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (area))
    {
        const juce::EdgeTable table (area, path, transform);
        table.iterate (recorder);
    }
    recorder.startRowsUpTo ((int) height);
}

namespace
{
/** One layer's blend of one pixel, exactly as the software renderer's solid-colour filler does
    it: a lone edge pixel blends the colour with its coverage as an extra alpha, a run blends the
    colour with its alpha scaled by the coverage. */
struct Blend
{
    juce::PixelARGB source;
    juce::uint32 extraAlpha; // 0: none

    template <typename Pixel> void apply (Pixel& p) const noexcept
    {
        if (extraAlpha != 0)
            p.blend (source, extraAlpha);
        else
            p.blend (source);
    }
};

/** A partly covering layer at one pixel, in a per-pixel list kept in layer order. */
struct PartialEntry
{
    int layer;
    Blend blend;
    int next;
};

constexpr int maxLayersPerPass = 32;

template <typename Pixel> juce::uint32 valueOf (const Pixel& p) noexcept
{
    return p.getNativeARGB();
}
} // namespace

void PathLayerStack::blendOnto (juce::Image& image) const
{
    if (layers.empty() || area.isEmpty())
        return;

    jassert (image.getBounds().contains (area));
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    if (data.pixelFormat == juce::Image::ARGB)
        blendRows<juce::PixelARGB> (data);
    else if (data.pixelFormat == juce::Image::RGB)
        blendRows<juce::PixelRGB> (data);
    else
        jassertfalse;
}

template <typename Pixel> void PathLayerStack::blendRows (juce::Image::BitmapData& data) const
{
    const int x0 = area.getX(), width = area.getWidth();
    // Per pixel of a row: the layers whose full coverage starts or ends there (a bit per layer,
    // toggled), and the list of layers covering it in part, in layer order.
    std::vector<juce::uint32> toggles ((size_t) width + 1, 0);
    // A bit per pixel where the mask changes or a partial layer lies.
    std::vector<juce::uint64> marks ((size_t) width / 64 + 1, 0);
    const auto mark = [&marks] (int i) { marks[(size_t) i >> 6] |= juce::uint64 { 1 } << (i & 63); };
    const auto nextMarked = [&marks] (int i)
    {
        auto word = (size_t) i >> 6;
        auto bits = marks[word] & (~juce::uint64 { 0 } << (i & 63));
        while (bits == 0)
            bits = marks[++word];
        return (int) (word * 64 + (size_t) __builtin_ctzll (bits));
    };
    std::vector<int> head ((size_t) width, -1), tail ((size_t) width, -1);
    std::vector<PartialEntry> partials;
    partials.reserve (256);

    // Results by (full-cover mask, input pixel): under a stack of curves few combinations occur
    // (background, grid lines and the hatching's few shades under each set of layers), and each
    // is blended once per paint.
    constexpr int cacheBits = 10;
    // A key always has its mask, never 0, in the upper half: 0 marks an empty slot.
    std::vector<juce::uint64> cacheKeys ((size_t) 1 << cacheBits, 0);
    std::vector<Pixel> cacheValues ((size_t) 1 << cacheBits);

    for (size_t firstLayer = 0; firstLayer < layers.size(); firstLayer += maxLayersPerPass)
    {
        const auto numLayers = std::min (layers.size() - firstLayer, (size_t) maxLayersPerPass);
        std::array<juce::PixelARGB, maxLayersPerPass> full {};
        for (size_t l = 0; l < numLayers; ++l)
            full[l] = layers[firstLayer + l].colour;
        std::fill (cacheKeys.begin(), cacheKeys.end(), 0);

        for (int row = 0; row < area.getHeight(); ++row)
        {
            int lo = INT_MAX, hi = INT_MIN;
            partials.clear();

            for (size_t l = 0; l < numLayers; ++l)
            {
                const auto& layer = layers[firstLayer + l];
                const auto at = layer.firstRow + (size_t) row;
                const auto* run = runs.data() + rowStarts[at];
                const auto* end = runs.data() + rowStarts[at + 1];
                if (run == end)
                    continue;
                lo = std::min (lo, run->x - x0);
                hi = std::max (hi, (end - 1)->end - x0);

                for (; run != end; ++run)
                {
                    const int a = run->x - x0, b = run->end - x0;
                    if (!run->single && run->level == 255)
                    {
                        // A layer's runs never overlap, so toggling marks where it starts and stops.
                        toggles[(size_t) a] ^= 1u << l;
                        toggles[(size_t) b] ^= 1u << l;
                        mark (a);
                        mark (b);
                        continue;
                    }

                    Blend blend { layer.colour, run->single ? (juce::uint32) run->level : 0u };
                    if (!run->single)
                        blend.source.multiplyAlpha ((int) run->level);
                    for (int i = a; i < b; ++i)
                    {
                        const auto index = (int) partials.size();
                        partials.push_back ({ (int) l, blend, -1 });
                        if (head[(size_t) i] < 0)
                            head[(size_t) i] = index;
                        else
                            partials[(size_t) tail[(size_t) i]].next = index;
                        tail[(size_t) i] = index;
                        mark (i);
                    }
                }
            }

            if (lo >= hi)
                continue;

            auto* line = reinterpret_cast<Pixel*> (data.getLinePointer (area.getY() + row)) + x0;

            // Between two marked pixels the full-cover mask stays and no layer covers in part.
            const auto resultOf = [&] (juce::uint32 m, Pixel pixel)
            {
                const auto key = ((juce::uint64) m << 32) | valueOf (pixel);
                const auto slot = (size_t) ((key * 0x9e3779b97f4a7c15ull) >> (64 - cacheBits));
                if (cacheKeys[slot] != key)
                {
                    for (auto bits = m; bits != 0; bits &= bits - 1)
                        pixel.blend (full[(size_t) __builtin_ctz (bits)]);
                    cacheKeys[slot] = key;
                    cacheValues[slot] = pixel;
                }
                return cacheValues[slot];
            };

            mark (hi); // where the walk stops
            juce::uint32 m = 0;
            int i = lo;
            while (i < hi)
            {
                const int next = nextMarked (i);
                if (m != 0 && i < next)
                {
                    auto lastIn = valueOf (line[i]);
                    auto lastOut = resultOf (m, line[i]);
                    for (int k = i; k < next; ++k)
                    {
                        const auto in = valueOf (line[k]);
                        if (in != lastIn)
                        {
                            lastIn = in;
                            lastOut = resultOf (m, line[k]);
                        }
                        line[k] = lastOut;
                    }
                }
                if (next >= hi)
                    break;

                marks[(size_t) next >> 6] &= ~(juce::uint64 { 1 } << (next & 63));
                m ^= toggles[(size_t) next];
                toggles[(size_t) next] = 0;
                auto e = head[(size_t) next];
                if (e < 0)
                {
                    i = next;
                    continue;
                }

                // Full and partial layers merged in layer order.
                auto& pixel = line[next];
                auto bits = m;
                head[(size_t) next] = -1;
                while (bits != 0 || e >= 0)
                {
                    const int lf = bits != 0 ? __builtin_ctz (bits) : INT_MAX;
                    const int lp = e >= 0 ? partials[(size_t) e].layer : INT_MAX;
                    if (lf < lp)
                    {
                        pixel.blend (full[(size_t) lf]);
                        bits &= bits - 1;
                    }
                    else
                    {
                        partials[(size_t) e].blend.apply (pixel);
                        e = partials[(size_t) e].next;
                    }
                }
                i = next + 1;
            }
            // The mark of the row's end, and any left past it.
            std::fill (marks.begin() + (lo >> 6), marks.begin() + (hi >> 6) + 1, 0);
            toggles[(size_t) hi] = 0;
        }
    }
}
