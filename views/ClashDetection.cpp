#include "views/ClashDetection.h"

#include "lookandfeel/Fonts.h"
#include "views/MultiTrackOverlay.h"
#include "views/SpectrumDisplayMaths.h"

#include <cmath>

namespace
{
const juce::Colour clashOrange { 0xfff5793a };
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
                const float t01
                    = ((float) b + ((float) p + 0.5f) / (float) clashProbesPerBand) / (float) clashBandCount;
                const float f = fractionToFrequency (t01);
                // No tilt: what the user tilts for viewing never decides a clash.
                const float level = displayLevelDb (
                    bandLevel (t.magnitudes, t.numBins, t.sampleRate, f, spectrumdisplay::curveBandOctaves),
                    f, 0.0f, calibDb);

                if (level > thresholdDb)
                {
                    ++loud;
                    break;
                }
            }
        }

        bands[(std::size_t) b] = loud >= 2;
    }

    return bands;
}

//==============================================================================================
void MultiTrackOverlay::paintClashColumns (juce::Graphics& g, const ClashBands& bands, float left,
    float right, float top, float bottom, juce::RectangleList<int>& hatchArea)
{
    const float bw = (right - left) / (float) clashBandCount;
    const float h = bottom - top;
    const int clipHeight = (int) std::ceil (h);

    for (int b = 0; b < clashBandCount; ++b)
    {
        if (!bands[(std::size_t) b])
            continue;

        const int x0 = nearestWhole ((float) b * bw + left);
        const int x1 = nearestWhole ((float) (b + 1) * bw + left);
        const int cw = std::max (1, x1 - x0);

        g.setColour (clashColumn);
        g.fillRect ((float) x0, top, (float) cw, h);
        g.setColour (clashOrange);
        g.fillRect ((float) x0, top, (float) cw, 2.0f);

        if (cw > 0 && clipHeight > 0)
            hatchArea.add ({ x0, (int) top, cw, clipHeight });

        if (cbAssist && (b == 0 || !bands[(std::size_t) b - 1]))
        {
            g.setFont (monoFont (9.0f, 0.12f, true));
            g.drawText ("CLASH", x0 + 3, (int) bottom - 14, 52, 12, juce::Justification::centredLeft, true);
        }
    }
}

void MultiTrackOverlay::paintClashesReference (
    juce::Graphics& g, float left, float right, float top, float bottom)
{
    const auto inputs = makeClashInputs();
    const auto bands = findClashBands (inputs.data(), inputs.size(), clashThreshDb, calibDb);

    juce::RectangleList<int> hatchArea;
    paintClashColumns (g, bands, left, right, top, bottom, hatchArea);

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

void MultiTrackOverlay::paintClashes (juce::Graphics& g, float left, float right, float top, float bottom)
{
    // The hatching is one 9-px period repeated, so on a whole-pixel plot it is laid from small
    // tiles instead of clipping some hundred full-height lines: the same pixels (within rounding)
    // at a twentieth of the cost. Plots too short to keep the lines' ends apart, and plots off the
    // pixel grid, take the line drawing.
    const float h = bottom - top;
    if (!(isWhole (left) && isWhole (top) && isWhole (bottom) && h >= 4.0f))
    {
        paintClashesReference (g, left, right, top, bottom);
        return;
    }

    const auto inputs = makeClashInputs();
    const auto bands = findClashBands (inputs.data(), inputs.size(), clashThreshDb, calibDb);

    juce::RectangleList<int> hatchArea;
    paintClashColumns (g, bands, left, right, top, bottom, hatchArea);

    if (hatchArea.isEmpty())
        return;

    const auto& tiles = getHatchTiles();
    const int x0 = (int) left, y0 = (int) top, y1 = (int) bottom;
    // Lines start on the bottom edge at x = left - h + 9k.
    const int bottomAnchor = ((x0 - (y1 - y0)) % hatchSpacing + hatchSpacing) % hatchSpacing;

    const juce::Graphics::ScopedSaveState saved (g);
    const auto fillRows = [&] (const juce::Image& tile, int anchorX, int anchorY, int fromY, int toY)
    {
        g.setTiledImageFill (tile, anchorX, anchorY, 1.0f);
        for (const auto& r : hatchArea)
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
