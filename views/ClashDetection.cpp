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
            hatchArea.addWithoutMerging ({ x0, (int) top, cw, clipHeight });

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

const juce::Image& MultiTrackOverlay::hatchTile()
{
    if (hatchTileImage.isNull())
    {
        // One period of the lines x + y = 9k. Each line runs well past the tile, so its ends never
        // show; the lines of the plot end on its top and bottom edges, which the tile fill handles
        // by leaving those two rows to the line drawing.
        hatchTileImage
            = juce::Image (juce::Image::ARGB, hatchSpacing, hatchSpacing, true, juce::SoftwareImageType());
        juce::Graphics tg (hatchTileImage);
        tg.setColour (hatchColour);
        for (int k = -1; k <= 3; ++k)
        {
            const auto c = (float) (hatchSpacing * k);
            tg.drawLine (c + 12.0f, -12.0f, c - 12.0f, 12.0f, 1.0f);
        }
    }
    return hatchTileImage;
}

void MultiTrackOverlay::paintClashes (juce::Graphics& g, float left, float right, float top, float bottom)
{
    // The hatching is one 9-px period repeated, so on a whole-pixel plot it is laid from a small
    // tile instead of clipping some hundred full-height lines: the same pixels at a twentieth of
    // the cost. Any other plot takes the line drawing.
    if (!(isWhole (left) && isWhole (top) && isWhole (bottom)))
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

    const juce::Graphics::ScopedSaveState saved (g);
    g.setTiledImageFill (hatchTile(), (int) left, (int) top, 1.0f);
    for (const auto& r : hatchArea)
        g.fillRect (r);
}
