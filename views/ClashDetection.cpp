#include "views/ClashDetection.h"

#include "lookandfeel/Fonts.h"
#include "views/MultiTrackOverlay.h"
#include "views/SpectrumDisplayMaths.h"
#include "views/ViewColours.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
const juce::Colour clashColumn { 0x14f5793a };
const juce::Colour hatchColour { 0x1af7f3eb };
constexpr int hatchSpacing = 9;

bool isUsable (const ClashTrack& t) noexcept
{
    return t.visible && !t.isMain && t.magnitudes != nullptr;
}

/** Halves away from zero, as the column edges need. */
int nearestWhole (float v) noexcept
{
    return (int) std::lround (v);
}

bool isWhole (float v) noexcept
{
    return std::isfinite (v) && v == std::floor (v);
}
} // namespace

float clashBandEdgeHz (int b)
{
    return fractionToFrequency ((float) b / (float) clashBandCount);
}

namespace
{
constexpr int clashProbes = clashBandCount * clashProbesPerBand;

/** Every probe's frequency, band after band. */
const std::array<float, clashProbes>& probeFrequencies()
{
    static const auto frequencies = []
    {
        std::array<float, clashProbes> f {};
        for (int b = 0; b < clashBandCount; ++b)
            for (int p = 0; p < clashProbesPerBand; ++p)
                f[(std::size_t) (b * clashProbesPerBand + p)] = fractionToFrequency (
                    ((float) b + ((float) p + 0.5f) / (float) clashProbesPerBand) / (float) clashBandCount);
        return f;
    }();
    return frequencies;
}

/** The probes' band edges for one bin count and rate, which tracks and paints share. */
struct ProbeEdges
{
    int numBins = 0;
    std::uint64_t rateBits = 0; // bits, so that a NaN rate finds its entry too
    bool usedThisCall = false;
    std::array<BandEdges, clashProbes> edges {};
};

const ProbeEdges& probeEdgesFor (std::vector<ProbeEdges>& kept, int numBins, double sampleRate)
{
    const auto rateBits = std::bit_cast<std::uint64_t> (sampleRate);
    for (auto& k : kept)
        if (k.numBins == numBins && k.rateBits == rateBits)
        {
            k.usedThisCall = true;
            return k;
        }

    auto& k = kept.emplace_back();
    k.numBins = numBins;
    k.rateBits = rateBits;
    k.usedThisCall = true;
    const auto& f = probeFrequencies();
    for (std::size_t i = 0; i < f.size(); ++i)
        k.edges[i] = bandEdges (numBins, sampleRate, f[i], spectrumdisplay::curveBandOctaves);
    return k;
}

/** Whether a band level's untilted display level is above the threshold. Levels clearly above or
    below the threshold's level are decided without the logarithm: the margin, 0.01 dB, is far
    above the float steps' rounding of the dB (under 0.001 dB at these sizes); the rest take
    displayLevelDb as it is. */
class LoudTest
{
public:
    LoudTest (float threshold, float calibration) : thresholdDb (threshold), calibDb (calibration)
    {
        constexpr double largestDb = 1000.0, marginDb = 0.01;
        if (std::abs (threshold) < largestDb && std::abs (calibration) < largestDb)
        {
            const double atThreshold
                = (double) threshold - (double) calibration - (double) spectrumdisplay::displayOffsetDb;
            below = std::pow (10.0, (atThreshold - marginDb) / 20.0);
            above = std::pow (10.0, (atThreshold + marginDb) / 20.0);
        }
    }

    bool operator() (float bandLevel, float hz) const noexcept
    {
        // As displayLevelDb reads it: at least the floor, NaN as the floor.
        const float level = bandLevel > spectrumdisplay::levelFloor ? bandLevel : spectrumdisplay::levelFloor;
        if ((double) level <= below)
            return false;
        if ((double) level >= above)
            return true;
        // No tilt: what the user tilts for viewing never decides a clash.
        return displayLevelDb (bandLevel, hz, 0.0f, calibDb) > thresholdDb;
    }

private:
    float thresholdDb, calibDb;
    // Without finite, moderate settings every level takes the exact test.
    double below = -1.0, above = std::numeric_limits<double>::infinity();
};
} // namespace

ClashBands findClashBands (const ClashTrack* tracks, std::size_t count, float thresholdDb, float calibDb)
{
    ClashBands bands {};
    if (tracks == nullptr)
        return bands;

    std::size_t usable = 0;
    for (std::size_t i = 0; i < count; ++i)
        usable += isUsable (tracks[i]) ? 1 : 0;

    if (usable < 2)
        return bands;

    static thread_local std::vector<ProbeEdges> kept;
    static thread_local std::vector<const BandEdges*> edgesOf;
    for (auto& k : kept)
        k.usedThisCall = false;
    // Room for an entry per track first, so an entry added moves none already in use.
    kept.reserve (kept.size() + usable);
    edgesOf.assign (count, nullptr);
    for (std::size_t i = 0; i < count; ++i)
        if (isUsable (tracks[i]))
            edgesOf[i] = probeEdgesFor (kept, tracks[i].numBins, tracks[i].sampleRate).edges.data();

    const auto& frequencies = probeFrequencies();
    const LoudTest isLoud (thresholdDb, calibDb);

    for (int b = 0; b < clashBandCount; ++b)
    {
        int loud = 0;

        for (std::size_t i = 0; i < count && loud < 2; ++i)
        {
            const auto& t = tracks[i];
            if (!isUsable (t))
                continue;

            for (int p = 0; p < clashProbesPerBand; ++p)
            {
                const auto probe = (std::size_t) (b * clashProbesPerBand + p);
                if (isLoud (bandLevel (t.magnitudes, t.numBins, edgesOf[i][probe]), frequencies[probe]))
                {
                    ++loud;
                    break;
                }
            }
        }

        bands[(std::size_t) b] = loud >= 2;
    }

    // Keys no track used this time go, so odd rates cannot pile up.
    std::erase_if (kept, [] (const ProbeEdges& k) { return !k.usedThisCall; });
    return bands;
}

//==============================================================================================
namespace
{
/** Left edge and width of band b's column: edges at the whole numbers nearest to b * bw + left,
    at least 1 px wide. */
std::pair<int, int> columnOf (int b, float bw, float left) noexcept
{
    const int x0 = nearestWhole ((float) b * bw + left);
    const int x1 = nearestWhole ((float) (b + 1) * bw + left);
    return { x0, std::max (1, x1 - x0) };
}

bool startsRun (const ClashBands& bands, int b) noexcept
{
    return b == 0 || !bands[(std::size_t) b - 1];
}

juce::Rectangle<int> wordBox (int x0, float bottom) noexcept
{
    return { x0 + 3, (int) bottom - 14, 52, 12 };
}
} // namespace

void MultiTrackOverlay::paintClashColumns (juce::Graphics& g, const ClashBands& bands, float left,
    float right, float top, float bottom, juce::RectangleList<int>& hatchArea,
    const juce::RectangleList<int>* columnClip)
{
    const float bw = (right - left) / (float) clashBandCount;
    const float h = bottom - top;
    const int clipHeight = (int) std::ceil (h);

    for (int b = 0; b < clashBandCount; ++b)
    {
        if (!bands[(std::size_t) b])
            continue;

        const auto [x0, cw] = columnOf (b, bw, left);

        {
            const juce::Graphics::ScopedSaveState saved (g);
            if (columnClip != nullptr)
                g.reduceClipRegion (*columnClip);
            g.setColour (clashColumn);
            g.fillRect ((float) x0, top, (float) cw, h);
        }
        g.setColour (ViewColours::warningOrange);
        g.fillRect ((float) x0, top, (float) cw, 2.0f);

        if (cw > 0 && clipHeight > 0)
            hatchArea.add ({ x0, (int) top, cw, clipHeight });

        if (cbAssist && startsRun (bands, b))
        {
            g.setFont (monoFont (9.0f, 0.12f, true));
            g.drawText ("CLASH", wordBox (x0, bottom), juce::Justification::centredLeft, true);
        }
    }
}

void MultiTrackOverlay::paintClashesReference (
    juce::Graphics& g, float left, float right, float top, float bottom)
{
    const auto inputs = makeClashInputs();
    const auto bands = findClashBands (inputs.data(), inputs.size(), clashThreshDb, calibDb);

    juce::RectangleList<int> hatchArea;
    paintClashColumns (g, bands, left, right, top, bottom, hatchArea, nullptr);

    if (hatchArea.isEmpty())
        return;

    const float h = bottom - top;
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (hatchArea);
    g.setColour (hatchColour);

    for (int k = 0;; ++k)
    {
        const float x = left - h + (float) (hatchSpacing * k);
        if (!(x < right))
            break;
        g.drawLine (x, bottom, x + h, top, 1.0f);
    }
}

const MultiTrackOverlay::HatchTiles& MultiTrackOverlay::getHatchTiles()
{
    if (hatchTiles.inner.isNull())
    {
        // Each tile holds lines x + y = 9k drawn exactly as on the plot, so a whole-pixel shift
        // of the tile gives the plot's pixels. Away from the plot's edges the lines run far past
        // the tile; the edge rows get lines that end on the tile's edge, as the plot's lines end
        // on its top and bottom.
        const auto drawTile = [] (int height, auto&& drawLines)
        {
            juce::Image tile (juce::Image::ARGB, hatchSpacing, height, true, juce::SoftwareImageType());
            juce::Graphics tg (tile);
            tg.setColour (hatchColour);
            for (int k = -2; k <= 3; ++k)
                drawLines (tg, (float) (hatchSpacing * k));
            return tile;
        };
        constexpr float far = 24.0f;
        hatchTiles.inner = drawTile (hatchSpacing,
            [] (juce::Graphics& tg, float c) { tg.drawLine (c + far, -far, c - far, far, 1.0f); });
        hatchTiles.topRow
            = drawTile (1, [] (juce::Graphics& tg, float c) { tg.drawLine (c - far, far, c, 0.0f, 1.0f); });
        hatchTiles.bottomRow = drawTile (
            1, [] (juce::Graphics& tg, float c) { tg.drawLine (c, 1.0f, c + far, 1.0f - far, 1.0f); });
    }
    return hatchTiles;
}

const juce::Image& MultiTrackOverlay::getClashLayer (int width, int height)
{
    if (clashLayer.getWidth() != width || clashLayer.getHeight() != height)
    {
        // The column tint with the hatching over it, for a whole plot of this size: drawn once,
        // it turns the marks of every paint into one image blend.
        clashLayer = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics lg (clashLayer);
        lg.setColour (clashColumn);
        lg.fillAll();
        const auto& tiles = getHatchTiles();
        const int bottomAnchor = ((-height) % hatchSpacing + hatchSpacing) % hatchSpacing;
        lg.setTiledImageFill (tiles.topRow, 0, 0, 1.0f);
        lg.fillRect (0, 0, width, 1);
        lg.setTiledImageFill (tiles.inner, 0, 0, 1.0f);
        lg.fillRect (0, 1, width, height - 2);
        lg.setTiledImageFill (tiles.bottomRow, bottomAnchor, height - 1, 1.0f);
        lg.fillRect (0, height - 1, width, 1);
    }
    return clashLayer;
}

void MultiTrackOverlay::paintClashes (juce::Graphics& g, float left, float right, float top, float bottom)
{
    paintClashes (g, left, right, top, bottom, nullptr, {});
}

namespace
{
/** Blends `layer` (drawn at `at` of the view) into the pixels of `image` (pixel (0, 0) at `origin`
    of the view) inside `region`: per pixel the blend drawImageAt applies at full opacity. The
    layer repeats every hatchSpacing pixels across, and down between its first and last rows, so
    its pixels are read from one period; under it a row is mostly one colour, so each row blends
    its period over that colour once and only other pixels are blended one by one. */
bool sameColour (const juce::PixelRGB& a, const juce::PixelRGB& b) noexcept
{
    return std::memcmp (&a, &b, sizeof (juce::PixelRGB)) == 0;
}

bool sameColour (const juce::PixelARGB& a, const juce::PixelARGB& b) noexcept
{
    return a.getNativeARGB() == b.getNativeARGB();
}

template <typename Pixel>
void blendLayerInto (juce::Image::BitmapData& dest, const juce::Image& layer, juce::Point<int> at,
    juce::Point<int> origin, const juce::RectangleList<int>& region)
{
    const juce::Image::BitmapData src (layer, juce::Image::BitmapData::readOnly);
    const int h = layer.getHeight();
    // Rows 0 to 9 (the top row and one period) and the bottom row.
    std::array<std::array<Pixel, 2 * hatchSpacing>, hatchSpacing + 2> periods;
    std::array<Pixel, hatchSpacing + 2> periodUnder;
    std::array<bool, hatchSpacing + 2> periodKnown {};
    for (const auto& r : region)
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            int sy = y - at.y;
            if (sy > 0 && sy < h - 1 && h > hatchSpacing + 2)
                sy = 1 + (sy - 1) % hatchSpacing;
            auto* d = reinterpret_cast<Pixel*> (dest.getPixelPointer (r.getX() - origin.x, y - origin.y));
            const auto* period = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (sy));

            const Pixel under = *d;
            // Two periods in a row, so a run reads its pattern from one offset without wrapping;
            // kept per layer row, as the columns of one row mostly share the colour under them.
            const auto slot = (size_t) (sy == h - 1 ? hatchSpacing + 1 : sy);
            auto& over = periods[slot];
            if (!periodKnown[slot] || !sameColour (periodUnder[slot], under))
            {
                for (size_t i = 0; i < (size_t) hatchSpacing; ++i)
                {
                    over[i] = under;
                    over[i].blend (period[i]);
                    over[i + (size_t) hatchSpacing] = over[i];
                }
                periodUnder[slot] = under;
                periodKnown[slot] = true;
            }

            std::array<Pixel, hatchSpacing> plain;
            plain.fill (under);

            int sx = (r.getX() - at.x) % hatchSpacing;
            for (int n = r.getWidth(); n > 0;)
            {
                // A period's worth of pixels equal to the first one takes the pre-blended period
                // at once; any other stretch goes pixel by pixel.
                const int chunk = std::min (n, hatchSpacing);
                if (std::memcmp (d, plain.data(), (size_t) chunk * sizeof (Pixel)) == 0)
                    std::copy_n (over.begin() + sx, chunk, d);
                else
                    for (int i = 0; i < chunk; ++i)
                    {
                        const int px = (sx + i) % hatchSpacing;
                        if (sameColour (d[i], under))
                            d[i] = over[(size_t) px];
                        else
                            d[i].blend (period[px]);
                    }
                d += chunk;
                n -= chunk;
                sx = (sx + chunk) % hatchSpacing;
            }
        }
}
} // namespace

void MultiTrackOverlay::paintClashes (juce::Graphics& g, float left, float right, float top, float bottom,
    juce::Image* image, juce::Point<int> origin)
{
    const auto inputs = makeClashInputs();
    paintClashes (g, left, right, top, bottom, image, origin,
        findClashBands (inputs.data(), inputs.size(), clashThreshDb, calibDb), nullptr);
}

namespace
{
bool hasWholeColumns (float left, float right, float top, float bottom) noexcept
{
    return isWhole (left) && isWhole (top) && isWhole (bottom) && bottom - top >= 4.0f
        && right - left >= 2.0f * clashBandCount;
}
} // namespace

juce::RectangleList<int> MultiTrackOverlay::clashChangeArea (
    const ClashBands& before, const ClashBands& after, float left, float right, float top, float bottom) const
{
    juce::RectangleList<int> area;
    if (!hasWholeColumns (left, right, top, bottom))
        return area;
    const float bw = (right - left) / (float) clashBandCount;
    const int y0 = (int) top, height = (int) bottom - y0;
    for (int b = 0; b < clashBandCount; ++b)
    {
        const auto [cx, cw] = columnOf (b, bw, left);
        if (before[(std::size_t) b] != after[(std::size_t) b])
            area.add ({ cx, y0, cw, height });
        // A word reaches past its band: where a run starts or stops starting, redraw all it covers
        // (and a pixel either side for its glyphs' edges).
        const bool wordBefore = before[(std::size_t) b] && startsRun (before, b);
        const bool wordAfter = after[(std::size_t) b] && startsRun (after, b);
        if (cbAssist && wordBefore != wordAfter)
        {
            const auto box = wordBox (cx, bottom);
            area.add ({ box.getX() - 2, y0, box.getWidth() + 4, height });
        }
    }
    return area;
}

void MultiTrackOverlay::paintClashes (juce::Graphics& g, float left, float right, float top, float bottom,
    juce::Image* image, juce::Point<int> origin, const ClashBands& bands,
    const juce::RectangleList<int>* within)
{
    const juce::Graphics::ScopedSaveState clipped (g);
    if (within != nullptr)
        g.reduceClipRegion (*within);

    // On a whole-pixel plot whose columns cannot overlap, the tint and the hatching (one 9-px
    // period repeated) come from a pre-drawn layer instead of a column fill and some hundred
    // clipped full-height lines: the same pixels within rounding at a small part of the cost.
    // Only where the order of the steps shows, under the top bars and the "CLASH" words, are the
    // steps drawn one by one, with the hatching laid from tiles. Other plots, and any context where
    // one image pixel is not one device pixel (a scaled display), take the plain form.
    const float w = right - left;
    if (!(hasWholeColumns (left, right, top, bottom)
            && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f))
    {
        paintClashesReference (g, left, right, top, bottom);
        return;
    }

    if (std::none_of (bands.begin(), bands.end(), [] (bool f) { return f; }))
        return;

    const int x0 = (int) left, y0 = (int) top, y1 = (int) bottom;
    const float bw = w / (float) clashBandCount;

    juce::RectangleList<int> hatchArea, stepwise, words;
    for (int b = 0; b < clashBandCount; ++b)
    {
        if (!bands[(std::size_t) b])
            continue;
        const auto [cx, cw] = columnOf (b, bw, left);
        const juce::Rectangle<int> column (cx, y0, cw, y1 - y0);
        hatchArea.add (column);
        stepwise.add (column.withHeight (2));
        if (cbAssist && startsRun (bands, b))
            words.addWithoutMerging (wordBox (cx, bottom));
    }
    for (const auto& word : words)
        for (const auto& column : hatchArea)
            stepwise.add (word.getIntersection (column));

    const auto& layer = getClashLayer ((int) std::ceil (w), y1 - y0);
    if (image != nullptr)
    {
        auto region = hatchArea;
        for (const auto& r : stepwise)
            region.subtract (r);
        region.clipTo (image->getBounds() + origin);
        region.clipTo (juce::Rectangle<int> (x0, y0, layer.getWidth(), layer.getHeight()));
        if (within != nullptr)
            region.clipTo (*within);
        juce::Image::BitmapData dest (*image, juce::Image::BitmapData::readWrite);
        if (dest.pixelFormat == juce::Image::RGB)
            blendLayerInto<juce::PixelRGB> (dest, layer, { x0, y0 }, origin, region);
        else
            blendLayerInto<juce::PixelARGB> (dest, layer, { x0, y0 }, origin, region);
    }
    else
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (hatchArea);
        for (const auto& r : stepwise)
            g.excludeClipRegion (r);
        g.setOpacity (1.0f); // images take the context's opacity
        g.drawImageAt (layer, x0, y0);
    }

    juce::RectangleList<int> unused;
    paintClashColumns (g, bands, left, right, top, bottom, unused, &stepwise);

    const auto& tiles = getHatchTiles();
    // Lines start on the bottom edge at x = left - h + 9k.
    const int bottomAnchor = ((x0 - (y1 - y0)) % hatchSpacing + hatchSpacing) % hatchSpacing;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (stepwise);
    const auto fillRows = [&] (const juce::Image& tile, int anchorX, int anchorY, int fromY, int toY)
    {
        g.setTiledImageFill (tile, anchorX, anchorY, 1.0f);
        for (const auto& r : stepwise)
        {
            const auto rows = r.getIntersection ({ r.getX(), fromY, r.getWidth(), toY - fromY });
            if (!rows.isEmpty())
                g.fillRect (rows);
        }
    };
    fillRows (tiles.topRow, x0, y0, y0, y0 + 1);
    fillRows (tiles.inner, x0, y0, y0 + 1, y1 - 1);
    fillRows (tiles.bottomRow, bottomAnchor, y1 - 1, y1 - 1, y1);
}
