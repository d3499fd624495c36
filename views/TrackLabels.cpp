/*
 * Draws the track names over the plot in one of two styles and records where each can be hit.
 * paintChips sets the names in wrapped rows; paintCallouts pins a tag near the loudest point of
 * each visible track that is loud enough and lists the hidden ones as pills. Both rebuild hitAreas
 * from scratch, pairing a rectangle with an index into tracks, so the entries hold only until
 * tracks changes. Callout positions are smoothed from paint to paint, keyed by name, and
 * calloutsMoving tells whether they have settled.
 */
#include "views/TrackLabels.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "views/MultiTrackOverlay.h"
#include "views/SpectrumDisplayMaths.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour backdrop { 0xb8180d17 };
const juce::Colour hiddenName { 0x66b0a3ad };
const juce::Colour legendSwatch { 0x8cf5793a };
const juce::Colour tagBackground { 0xb2180d17 };

/** The colour with its alpha multiplied by m, rounded and capped at 255. */
juce::Colour withAlphaTimes (juce::Colour c, float m)
{
    const auto alpha = std::min (255L, std::lround ((float) c.getAlpha() * m));
    return c.withAlpha ((juce::uint8) alpha);
}

/** The colour moved 20 % toward white, alpha kept. */
juce::Colour towardWhite (juce::Colour c)
{
    // Shrinks the distance to 255 by a fifth: 100 becomes 131, 0 becomes 51 and 255 stays.
    const auto lift
        = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (255.0f - (float) v) * 0.8f); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

void drawStrikeLine (juce::Graphics& g, int x, int y, float length)
{
    g.setColour (HouseColours::mute);
    g.drawLine ((float) x, (float) y, (float) x + length, (float) y, 1.0f);
}

void drawName (juce::Graphics& g, const juce::String& name, int x, int y, int width, int height)
{
    g.drawText (name, x, y, width, height, juce::Justification::centredLeft, true);
}
} // namespace

// labelWidth measures with this font and caches by weight alone, so the rest of it has to stay
// fixed at run time.
juce::Font tracklabels::labelFont (bool bold)
{
    return monoFont (9.5f, 0.1f, bold);
}

float MultiTrackOverlay::labelWidth (const juce::String& name, bool bold)
{
    // Laying a name out to measure it costs more than drawing it; the names seldom change.
    auto& widths = labelWidths[bold ? 1 : 0];
    if (const auto found = widths.find (name); found != widths.end())
        return found->second;
    if (widths.size() >= 64) // names that came and went
        widths.clear();
    return widths[name] = juce::GlyphArrangement::getStringWidth (tracklabels::labelFont (bold), name);
}

// The swatch and its name take 64 units in width, a figure both callers build their placement on.
void MultiTrackOverlay::paintClashLegend (juce::Graphics& g, int x, int y)
{
    g.setColour (legendSwatch);
    g.fillRect (x, y + 5, 8, 8);
    g.setColour (HouseColours::cream);
    drawName (g, "CLASH", x + 12, y, 52, 18);
}

void MultiTrackOverlay::paintChips (juce::Graphics& g, juce::Rectangle<int> area)
{
    using namespace tracklabels;

    // Cleared before the early return, so that no old rectangle stays behind when there are no
    // tracks.
    hitAreas.clear();

    const auto font = labelFont (false);
    g.setFont (font);

    struct Chip
    {
        juce::Rectangle<int> bounds;
        float nameWidth;
    };
    std::array<Chip, maxLabelledTracks> chips {};
    const auto count = std::min (tracks.size(), maxLabelledTracks);

    int x = area.getX();
    int y = area.getY();
    for (size_t i = 0; i < count; ++i)
    {
        const float nameWidth = labelWidth (tracks[i].name, false);
        const int cw = chipWidth ((int) std::ceil (nameWidth));
        // With the right edge at 200, a chip of 60 at x 150 would end at 210 and so wraps. The
        // second test keeps a chip wider than the area from leaving an empty row above it.
        if (x + cw > area.getRight() && x > area.getX())
        {
            x = area.getX();
            y += rowPitch;
        }
        chips[i] = { { x, y, cw, chipHeight }, nameWidth };
        x += cw + chipGap;
    }

    if (count == 0)
        return;

    // The one backdrop under all chips needs every position first, hence a pass for placing and
    // another for drawing.
    auto all = chips[0].bounds;
    for (size_t i = 1; i < count; ++i)
        all = all.getUnion (chips[i].bounds);
    g.setColour (backdrop);
    g.fillRect (all.getX() - 5, all.getY() - 4, all.getWidth() + 10, all.getHeight() + 8);

    for (size_t i = 0; i < count; ++i)
    {
        const auto& track = tracks[i];
        const auto& chip = chips[i].bounds;
        const int cx = chip.getX(), cy = chip.getY(), cw = chip.getWidth(), ch = chip.getHeight();

        hitAreas.push_back ({ chips[i].bounds, (std::uint64_t) i });

        g.setColour (withAlphaTimes (juce::Colour (track.colour), track.visible ? 1.0f : hiddenAlpha));
        g.fillRect (cx + 2, cy + 5, 8, 8);

        g.setColour (track.visible ? HouseColours::cream : hiddenName);
        drawName (g, track.name, cx + 14, cy, cw - 18, ch);

        if (!track.visible)
            drawStrikeLine (g, cx + 14, cy + 9, std::min (chips[i].nameWidth, (float) (cw - 18)));
    }

    if (relayCount >= 2)
    {
        const auto& last = chips[count - 1].bounds;
        const int r = last.getRight();
        // 74 is the gap of 10 plus the legend's 64; when that does not fit, the legend starts a
        // row of its own.
        if (r + 74 <= area.getRight())
            paintClashLegend (g, r + 10, last.getY());
        else
            paintClashLegend (g, area.getX(), last.getY() + rowPitch);
    }
}

void MultiTrackOverlay::paintCallouts (juce::Graphics& g, juce::Rectangle<int> area)
{
    using namespace tracklabels;

    hitAreas.clear();
    calloutsMoving = false;

    const auto L = (float) area.getX();
    const auto R = (float) area.getRight();
    const auto T = (float) area.getY();
    const auto B = (float) area.getBottom();
    const float W = R - L;
    const float H = B - T;

    if (W < 40.0f || H < 40.0f)
        return;

    const auto tagFont = labelFont (true);
    g.setFont (tagFont);

    std::array<juce::Rectangle<int>, maxLabelledTracks> placed;
    size_t placedCount = 0;
    const auto count = std::min (tracks.size(), maxLabelledTracks);

    // Serves both the peak search and the height of the dot, so the two agree on a track's level.
    const auto levelAt = [this] (const OverlayTrack& t, float hz)
    {
        return displayLevelDb (
            bandLevel (t.magnitudes.data(), t.numBins, t.sampleRate, hz, spectrumdisplay::curveBandOctaves),
            hz, tiltDbPerOct, calibDb);
    };

    for (size_t i = 0; i < count; ++i)
    {
        const auto& track = tracks[i];
        if (!track.visible)
            continue;

        float best = -1.0e9f;
        float pos = 0.0f;
        for (int n = 0; n < calloutProbes; ++n)
        {
            const float F = (float) n / (float) (calloutProbes - 1);
            const float v = levelAt (track, fractionToFrequency (F));
            // Strictly greater, so of equal peaks the leftmost wins, and a NaN level is passed
            // over.
            if (v > best)
            {
                best = v;
                pos = F;
            }
        }

        if (best <= floorDb + quietMarginDb)
            continue;

        // Names come and go with the feed; dropping everything now and then keeps the map small.
        if (callouts.size() > maxCalloutStates)
            callouts.clear();
        auto& s = callouts[track.name];
        const auto before = s;

        // A negative value means nothing is stored yet, and the first reading is taken whole;
        // later ones move it part of the way.
        if (s.smoothedPos >= 0.0f)
            pos = s.smoothedPos + (pos - s.smoothedPos) * positionSmoothing;
        s.smoothedPos = pos;
        // The dot holds still while the smoothed peak wanders by up to positionJump, then jumps to
        // it.
        if (s.shownPos < 0.0f || std::abs (s.smoothedPos - s.shownPos) > positionJump)
            s.shownPos = s.smoothedPos;

        const float px = L + s.shownPos * W;
        const float fa = fractionToFrequency (s.shownPos);
        // Read anew at the shown position, which may lie off the peak, so the dot's height matches
        // the frequency under it.
        const float py = levelToY (levelAt (track, fa), floorDb, T, H);

        // Keeps the tag between T + 2 and B - 18. The minimum height of 40 leaves at least 20
        // units between them.
        float target = py - (float) tagRise;
        if (target < T + 2.0f)
            target = T + 2.0f;
        else
            target = std::min (target, B - 18.0f);
        s.labelY = s.labelY < 0.0f ? target : s.labelY + (target - s.labelY) * heightSmoothing;
        // The smoothing reaches a state it keeps in a few seconds; until then each paint may move
        // the callout, so the feed keeps repainting.
        calloutsMoving = calloutsMoving || s.smoothedPos != before.smoothedPos
            || s.shownPos != before.shownPos || s.labelY != before.labelY;

        const int lw = std::min ((int) std::ceil (labelWidth (track.name, true)) + 10, maxTagWidth);
        const int desired = (int) px - lw / 2;
        const int minX = (int) L + 2;
        const int maxX = (int) R - lw - 2;
        // Centred on the dot, then held inside the plot: for L 0, R 400 and a tag of 60, a dot at
        // 390 gives 338, not 360. Without enough room, the left limit wins.
        const int x = desired < minX ? minX : std::min (desired, std::max (minX, maxX));
        juce::Rectangle<int> tag (x, (int) s.labelY, lw, tagHeight);

        // Earlier tracks keep their place and later tags move up, perhaps into another tag, hence
        // the repeated passes. s.labelY is left alone, so the dodge does not feed into the
        // smoothing.
        for (int pass = 0; pass < overlapPasses; ++pass)
        {
            bool moved = false;
            for (size_t p = 0; p < placedCount; ++p)
            {
                if (tag.intersects (placed[p]))
                {
                    tag.setY (placed[p].getY() - overlapStep);
                    moved = true;
                }
            }
            if (!moved)
                break;
        }

        // Pushed out at the top, the tag goes below its dot instead.
        if (tag.getY() < (int) T + 2)
            tag.setY (std::min ((int) py + 10, (int) B - 18));

        placed[placedCount++] = tag;
        hitAreas.push_back ({ tag, (std::uint64_t) i });

        const int y = tag.getY();
        // The line meets the tag's bottom edge when the tag is clear above the dot, otherwise its
        // top edge.
        const int ey = y + tagHeight <= (int) py ? y + tagHeight : y;
        const auto colour = juce::Colour (track.colour);
        g.setColour (colour.withAlpha ((juce::uint8) 0xd9));
        g.drawLine (px, py, (float) (x + lw / 2), (float) ey, 1.0f);
        g.fillEllipse (px - 2.0f, py - 2.0f, 4.0f, 4.0f);

        g.setColour (tagBackground);
        g.fillRect (tag);
        g.setColour (towardWhite (colour));
        drawName (g, track.name, x + 4, y, std::max (lw - 8, 0), tagHeight);
    }

    const auto pillFont = labelFont (false);
    g.setFont (pillFont);

    int x = area.getX();
    int y = area.getY();
    // Hidden tracks follow in rows from the top left, wrapped as in paintChips, each on its own
    // backdrop.
    for (size_t i = 0; i < count; ++i)
    {
        const auto& track = tracks[i];
        if (track.visible)
            continue;

        const float nameWidth = labelWidth (track.name, false);
        const int pw = chipWidth ((int) std::ceil (nameWidth));
        if (x + pw > area.getRight() && x > area.getX())
        {
            x = area.getX();
            y += rowPitch;
        }
        hitAreas.push_back ({ { x, y, pw, chipHeight }, (std::uint64_t) i });

        g.setColour (backdrop);
        g.fillRect (x - 2, y - 2, pw + 4, 22);
        g.setColour (withAlphaTimes (juce::Colour (track.colour), hiddenAlpha));
        g.fillRect (x + 2, y + 4, 8, 8);
        g.setColour (hiddenName);
        drawName (g, track.name, x + 14, y, pw - 18, chipHeight);
        drawStrikeLine (g, x + 14, y + 9, std::min (nameWidth, (float) (pw - 18)));

        x += pw + chipGap;
    }

    // 68 is the legend's 64 and a margin of 4.
    if (relayCount >= 2)
        paintClashLegend (g, area.getRight() - 68, area.getBottom() - 18);
}
