/*
 * Keeps a list of track spectra that is fed in place, and draws it as overlaid curves with clash
 * marks, labels and a level readout at the mouse. A feed runs beginTracks, then addTrack per
 * track, then endTracks; each compares new data with old and requests a repaint only for a
 * difference or an unfinished callout glide. Painting either draws each layer straight onto the
 * context or goes through cached images, keyed by track revisions and plot settings. Label
 * painting fills the hit areas that the next click is tested against, and a click toggles the
 * hidden keys that later feeds consult.
 */
#include "views/MultiTrackOverlay.h"

#include "common/SpectrumMagnitude.h"
#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "views/SpectrumDisplayMaths.h"
#include "views/ViewColours.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using ViewColours::plotBackground;
// Bound by reference rather than copied, so the colour is read when text is painted and not while
// statics are being initialised.
const juce::Colour& muteText = HouseColours::mute;

// Taken off the view's height to get the plot's height: a view 200 high has a plot of 184 with the
// frequency labels below it.
constexpr int frequencyStripHeight = 16;
constexpr int labelInsetX = 6;
constexpr int labelInsetY = 4;

// NaN fails both comparisons and infinity fails the upper one, so they give 0 just as zero,
// negative and too high rates do.
double harmlessSampleRate (double rate) noexcept
{
    return (rate > 0.0 && rate <= MultiTrackOverlay::maxSampleRate) ? rate : 0.0;
}

void drawEmptyStateText (juce::Graphics& g, const juce::String& text, int width, int plotHeight)
{
    g.setColour (muteText);
    g.setFont (monoFont (10.5f, 0.1f, false));
    g.drawFittedText (text, juce::Rectangle<int> (12, 0, std::max (width - 24, 0), plotHeight),
        juce::Justification::centred, 2);
}
} // namespace

MultiTrackOverlay::MultiTrackOverlay()
    : readoutFrequencies (monoFont (10.0f, 0.1f, true), 160, 14, juce::Justification::centredLeft)
    , readoutNames (monoFont (9.5f, 0.06f, false), 104, 13, juce::Justification::centredLeft)
    , readoutLevels (monoFont (9.5f, 0.06f, false), 44, 13, juce::Justification::centredRight)
{
    // Every paint starts by filling the whole view with the opaque plot colour.
    setOpaque (true);
    // Each track holds its 2048 floats inline, about 8 KB, so growing the vector moves a lot of
    // memory. The reservation is not a limit; addTrack can go past it.
    tracks.reserve (tracklabels::maxLabelledTracks);
    hitAreas.reserve (tracklabels::maxLabelledTracks);
}

MultiTrackOverlay::~MultiTrackOverlay() = default;

void MultiTrackOverlay::clearTracks()
{
    if (!tracks.empty())
        repaint();
    // The hidden keys are left alone, so a track that is fed again later under a hidden key comes
    // back hidden.
    tracks.clear();
    fedTracks = 0;
    relayCount = 0;
}

void MultiTrackOverlay::beginTracks()
{
    // The old tracks stay in the list, because addTrack has to compare each new one with what was
    // in its place.
    fedTracks = 0;
    relayCount = 0;
}

// Tracks are matched by position, not by key. If the order of a feed changes, the places are
// overwritten with the other track's data and count as changed.
void MultiTrackOverlay::addTrack (const juce::String& name, const float* magnitudes, int count,
    double sampleRate, std::uint32_t colourArgb, const juce::String& key, bool isRelay)
{
    const bool added = fedTracks >= tracks.size();
    auto& track = added ? tracks.emplace_back() : tracks[fedTracks];
    ++fedTracks;
    if (isRelay)
        ++relayCount;

    // Only what differs is written, so a feed that repeats the list changes nothing.
    bool changed = added;
    // The comparison relies on values that equal themselves. A NaN would differ from itself on
    // each feed and force endless repaints, which is one reason magnitudes and rates are cleaned
    // before they get here.
    const auto assign = [&changed] (auto& field, const auto& value)
    {
        if (!(field == value))
        {
            field = value;
            changed = true;
        }
    };
    assign (track.name, name);
    assign (track.key, key.isNotEmpty() ? key : name);

    // A null pointer or negative count gives 0 bins, and a count of 3000 is cut to 2048.
    const int bins = magnitudes != nullptr ? std::clamp (count, 0, OverlayTrack::maxBins) : 0;
    // Clears what a longer earlier spectrum left behind: going from 1024 bins to 512 zeroes
    // entries 512 to 1023. It needs the old numBins, so it must run before that field is assigned.
    for (int i = bins; i < track.numBins; ++i)
        track.magnitudes[(size_t) i] = 0.0f;
    assign (track.numBins, bins);
    for (int i = 0; i < bins; ++i)
        assign (track.magnitudes[(size_t) i], harmlessMagnitude (magnitudes[i]));

    assign (track.sampleRate, harmlessSampleRate (sampleRate));
    assign (track.colour, colourArgb);
    assign (track.isMain, !isRelay);
    // Looks up track.key, so the key must already have been assigned above.
    assign (track.visible, hiddenKeys.count (track.key) == 0);

    if (changed)
    {
        // One counter serves all tracks, so no two tracks share a revision and a cached curve
        // cannot be mistaken for another's. The first revision given is 1.
        track.revision = ++trackRevisions;
        repaint();
    }
}

void MultiTrackOverlay::endTracks()
{
    if (tracks.size() > fedTracks)
    {
        tracks.resize (fedTracks);
        repaint();
    }

    // An unchanged feed requests no repaint, and the callouts advance only when painted, so
    // without this a glide would stop halfway.
    if (labelStyle == 1 && calloutsMoving)
        repaint();
}

void MultiTrackOverlay::showAllTracks()
{
    hiddenKeys.clear();
    // The flags are set here as well as the keys forgotten, so that the coming repaint shows the
    // tracks without waiting for the next feed.
    for (auto& track : tracks)
        track.visible = true;
    repaint();
}

namespace
{
template <typename Value> bool changeTo (Value& field, Value value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void MultiTrackOverlay::setRelayNumber (int number)
{
    if (changeTo (relayNumber, number))
        repaint();
}
// The threshold is not part of the plot base's key. It acts through the bands found with it, so a
// change that flips no band leaves the cached base in use.
void MultiTrackOverlay::setClashThreshold (float dB)
{
    if (changeTo (clashThreshDb, dB))
        repaint();
}
// Asking for a repaint is enough: the composited paint compares the tilt with the one its curves
// were built with and renews them itself.
void MultiTrackOverlay::setTilt (float dBPerOct)
{
    if (changeTo (tiltDbPerOct, dBPerOct))
        repaint();
}
void MultiTrackOverlay::setCalibration (float dB)
{
    if (changeTo (calibDb, dB))
        repaint();
}
void MultiTrackOverlay::setFloor (float dB)
{
    if (changeTo (floorDb, dB))
        repaint();
}

void MultiTrackOverlay::setLabelStyle (int style)
{
    if (style == labelStyle)
        return;
    labelStyle = style;
    repaint();
}

void MultiTrackOverlay::setColourBlindAssist (bool on)
{
    if (on == cbAssist)
        return;
    cbAssist = on;
    repaint();
}

// The pointers lead into the arrays inside the track elements, so the result must be used before
// the list grows, shrinks or is cleared. Hidden tracks are included, with their flag false.
std::vector<ClashTrack> MultiTrackOverlay::makeClashInputs() const
{
    std::vector<ClashTrack> inputs;
    inputs.reserve (tracks.size());
    for (const auto& t : tracks)
        inputs.push_back ({ t.magnitudes.data(), t.numBins, t.sampleRate, t.visible, t.isMain });
    return inputs;
}

//==============================================================================================
void MultiTrackOverlay::mouseMove (const juce::MouseEvent& e)
{
    hoverPos = e.getPosition();
    repaint();
}

void MultiTrackOverlay::mouseExit (const juce::MouseEvent&)
{
    // Lies left of and above the plot, so paintHoverReadout's range test fails and no readout is
    // drawn.
    hoverPos = { -1, -1 };
    repaint();
}

void MultiTrackOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto click = e.getPosition();

    for (const auto& area : hitAreas)
    {
        // The areas date from the last paint and a feed may have shortened the list since, so the
        // index is checked before it is used.
        if (!area.bounds.contains (click) || area.trackIndex >= tracks.size())
            continue;

        auto& track = tracks[(size_t) area.trackIndex];
        // The key set and the flag are changed together: the flag takes effect on the next paint,
        // while the key keeps the choice through later feeds, which derive the flag from it.
        if (track.visible)
            hiddenKeys.insert (track.key);
        else
            hiddenKeys.erase (track.key);

        track.visible = !track.visible;
        repaint();
        return;
    }
}

//==============================================================================================
void MultiTrackOverlay::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int ph = std::max (h - frequencyStripHeight, 0);
    const auto fw = (float) w;
    const auto fph = (float) ph;

    // The view is declared opaque, so even the early returns below must cover it all. The normal
    // path fills its own background.
    if (tracks.empty() || ph <= 9)
        g.fillAll (plotBackground);

    if (tracks.empty())
    {
        // Nothing is labelled in this state, so the areas of an earlier paint must not go on
        // taking clicks.
        hitAreas.clear();
        const auto text = relayNumber < 1 ? juce::String ("NO TRACKS YET. ADD HALVERNIX RELAY TO YOUR TRACKS")
                                          : "NO TRACKS IN RELAY " + juce::String (relayNumber)
                + " YET. ADD HALVERNIX RELAY TO A TRACK AND SET IT TO RELAY " + juce::String (relayNumber);
        drawEmptyStateText (g, text, w, ph);
        return;
    }

    if (ph <= 9)
    {
        hitAreas.clear();
        return;
    }

    // At another scale the image would be resampled and blur, so the layers are then drawn on the
    // context. Only the clipped part of the view is composited.
    if (compositeCurves && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
    {
        paintPlotComposited (g, g.getClipBounds().getIntersection (getLocalBounds()), fw, fph);
    }
    else
    {
        g.fillAll (plotBackground);
        paintGrid (g, fw, fph);
        paintClashes (g, 0.0f, fw, 0.0f, fph);

        for (const auto& track : tracks)
            if (track.visible)
                paintTrackCurve (g, track, 0.0f, fw, 0.0f, fph);

        paintFrequencyLabels (g, 0.0f, fw, fph, true);
    }

    if (relayCount == 0)
        drawEmptyStateText (g, "ADD 'HALVERNIX RELAY' TO OTHER TRACKS TO COMPARE THEM HERE", w, ph);

    const juce::Rectangle<int> labelArea (
        labelInsetX, labelInsetY, std::max (w - 2 * labelInsetX, 0), std::max (ph - 2 * labelInsetY, 0));
    if (labelStyle == 1)
        paintCallouts (g, labelArea);
    else
        paintChips (g, labelArea);

    // Drawn last so that its box lies over the curves and labels.
    paintHoverReadout (g, 0.0f, 0.0f, fw, fph);
}

void MultiTrackOverlay::paintGrid (juce::Graphics& g, float width, float plotHeight)
{
    paintSpectrumGrid (g, 0.0f, 0.0f, width, plotHeight, floorDb, true);
}

// The plain form of a curve. Its alphas (0x1a for the fill, 0xff or 0xe6 for the stroke) and
// widths are repeated in paintPlotComposited and must be changed in both places to keep the two
// pictures alike.
void MultiTrackOverlay::paintTrackCurve (
    juce::Graphics& g, const OverlayTrack& track, float left, float right, float top, float bottom)
{
    const auto path = buildSpectrumPath (track.magnitudes.data(), track.numBins, track.sampleRate,
        tiltDbPerOct, calibDb, floorDb, left, top, right, bottom);
    const juce::Colour colour (track.colour);

    g.setColour (colour.withAlpha ((juce::uint8) 0x1a));
    g.fillPath (path);

    g.setColour (colour.withAlpha ((juce::uint8) (track.isMain ? 0xff : 0xe6)));
    g.strokePath (path, juce::PathStrokeType (track.isMain ? 2.0f : 1.4f));
}

void MultiTrackOverlay::paintPlotComposited (
    juce::Graphics& g, juce::Rectangle<int> clip, float width, float plotHeight)
{
    if (clip.isEmpty())
        return;

    // Everything under the curves goes into an opaque image of the repainted area; the nine fills
    // and strokes, each a pass over much of the plot when drawn one after another, are then
    // blended onto it in one pass, and the image is copied out once.
    const bool plotImageIsNew
        = plotImage.getWidth() != clip.getWidth() || plotImage.getHeight() != clip.getHeight();
    // The new image is not cleared, so its pixels mean nothing until the blend writes them. The
    // flag is passed on to blendOnto so that none of them is taken for an earlier paint's.
    if (plotImageIsNew)
        plotImage = juce::Image (
            juce::Image::RGB, clip.getWidth(), clip.getHeight(), false, juce::SoftwareImageType());

    // The plot under the curves (background, grid, clash marks, and the frequency labels in the
    // strip below it, which no curve reaches) changes only with the size, the floor, the flagged
    // bands and the colour-blind words: it is drawn for the whole view when one of them changes
    // (for the bands' columns alone when only bands flip) and copied from there otherwise. The
    // bands are found on every paint.
    const auto inputs = makeClashInputs();
    const PlotBaseKey key { getWidth(), getHeight(), floorDb, cbAssist,
        findClashBands (inputs.data(), inputs.size(), clashThreshDb, calibDb) };
    const bool baseRedrawn = plotBase.isNull() || !(key == plotBaseKey);
    // When only the flagged bands moved, only their columns are drawn again.
    juce::RectangleList<int> changed;
    if (baseRedrawn)
    {
        // With the old bands put into a copy of the new key, equality means that nothing but the
        // bands changed. If so, only the differing columns are redrawn; an empty result stands for
        // the whole view.
        auto sameButBands = key;
        sameButBands.bands = plotBaseKey.bands;
        if (!plotBase.isNull() && sameButBands == plotBaseKey)
            changed = clashChangeArea (plotBaseKey.bands, key.bands, 0.0f, width, 0.0f, plotHeight);
        if (plotBase.getWidth() != key.width || plotBase.getHeight() != key.height)
            plotBase
                = juce::Image (juce::Image::RGB, key.width, key.height, false, juce::SoftwareImageType());
        const juce::RectangleList<int> whole (plotBase.getBounds());
        const auto& area = changed.isEmpty() ? whole : changed;
        {
            // The opaque background, as fillAll sets it.
            const juce::Image::BitmapData data (plotBase, juce::Image::BitmapData::readWrite);
            // The fill and the row copies below treat a row as tightly packed PixelRGB values,
            // which holds only with this stride.
            jassert (data.pixelStride == (int) sizeof (juce::PixelRGB));
            juce::PixelRGB background;
            background.set (plotBackground.getPixelARGB());
            for (const auto& r : area)
            {
                const auto part = r.getIntersection (plotBase.getBounds());
                if (part.isEmpty())
                    continue;
                // One row filled pixel by pixel, the others copied from it.
                auto* first
                    = reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (part.getX(), part.getY()));
                std::fill (first, first + part.getWidth(), background);
                for (int y = part.getY() + 1; y < part.getBottom(); ++y)
                    std::memcpy (data.getPixelPointer (part.getX(), y), first,
                        (size_t) part.getWidth() * sizeof (juce::PixelRGB));
            }
        }
        juce::Graphics pg (plotBase);
        // Without the clip, grid lines and labels would be drawn a second time over columns whose
        // background was not refilled.
        pg.reduceClipRegion (area);
        paintGrid (pg, width, plotHeight);
        paintClashes (pg, 0.0f, width, 0.0f, plotHeight, &plotBase, {}, key.bands, &area);
        paintFrequencyLabels (pg, 0.0f, width, plotHeight, true);
        // Stored only after the redraw, since the old bands are needed above to work out the
        // changed columns.
        plotBaseKey = key;
    }
    // A curve whose track and inputs are as they were keeps its coverage from the last paint.
    if (const CurveInputs inputsNow { tiltDbPerOct, calibDb, floorDb, width, plotHeight };
        !(inputsNow == curveInputs))
    {
        curveInputs = inputsNow;
        ++curveRevision;
    }
    curveLayers.begin (plotImage.getBounds(), clip.getPosition());
    for (const auto& track : tracks)
    {
        if (!track.visible)
            continue;
        // The track's revision fills the upper 32 bits and the shared curve revision the lower: 3
        // and 5 give 0x300000005. A change to either gives a new key, as long as the curve
        // revision fits in 32 bits.
        const auto curveKey = (track.revision << 32) ^ curveRevision;
        const juce::Colour colour (track.colour);
        const auto fillColour = colour.withAlpha ((juce::uint8) 0x1a);
        const auto strokeColour = colour.withAlpha ((juce::uint8) (track.isMain ? 0xff : 0xe6));
        // A kept curve skips building its path.
        if (curveLayers.keepCurve (curveKey, fillColour, strokeColour))
            continue;

        // The path covers the whole plot in view coordinates, even for a small clip; begin was
        // given the clip's position to relate the two.
        const auto path = buildSpectrumPath (track.magnitudes.data(), track.numBins, track.sampleRate,
            tiltDbPerOct, calibDb, floorDb, 0.0f, 0.0f, width, plotHeight);

        // The stroke Graphics::strokePath fills at one device pixel per unit.
        curveLayers.addCurve (path, fillColour, track.isMain ? 2.0f : 1.4f, strokeColour, curveKey);
    }

    // The same curves over the same plot and pixels make the picture the image already holds.
    // Outside the columns drawn again, the plot image's rows above the curves are still the base's.
    if (baseRedrawn || !curveLayers.isAsLastPaint())
        curveLayers.blendOnto (plotImage, plotBase, clip.getPosition(),
            (!baseRedrawn || !changed.isEmpty()) && !plotImageIsNew, changed);

    g.setOpacity (1.0f); // images take the context's opacity
    g.drawImageAt (plotImage, clip.getX(), clip.getY());
}

void MultiTrackOverlay::paintHoverReadout (
    juce::Graphics& g, float left, float top, float right, float bottom)
{
    const auto hx = (float) hoverPos.x;
    const auto hy = (float) hoverPos.y;
    // The right and bottom edges are exclusive. The width test also protects the division below.
    if (!(left <= hx && hx < right && top <= hy && hy < bottom) || tracks.empty() || !(right - left > 1.0f))
        return;

    const float xs = std::clamp (hx, left, right);
    const float t = std::clamp ((xs - left) / (right - left), 0.0f, 1.0f);
    const float f = fractionToFrequency (t);

    g.setColour (juce::Colour (0x59f7f3eb));
    g.drawVerticalLine ((int) xs, top, bottom);

    struct Row
    {
        const OverlayTrack* track;
        float level;
    };
    std::vector<Row> rows;
    rows.reserve (tracks.size());

    for (const auto& track : tracks)
    {
        if (!track.visible)
            continue;
        const float b = bandLevel (
            track.magnitudes.data(), track.numBins, track.sampleRate, f, spectrumdisplay::curveBandOctaves);
        // A level too small for a useful logarithm gets -199, which the -198 test further down
        // prints as -INF.
        rows.push_back ({ &track, b > 1.0e-7f ? displayLevelDb (b, f, tiltDbPerOct, calibDb) : -199.0f });
    }

    if (rows.empty())
        return;

    // Stable, so tracks with equal levels, such as several silent ones, keep their list order and
    // do not swap rows between paints.
    std::stable_sort (
        rows.begin(), rows.end(), [] (const Row& a, const Row& b) { return a.level > b.level; });

    // The 24 is 20 above the first row for the frequency line and 4 below the last; three rows
    // give 63.
    const int bh = 24 + 13 * (int) rows.size();
    constexpr int bw = 172;
    // The box goes 10 px right of the line if its 172 px fit, else 10 px left of it. In a plot 400
    // wide, x = 100 puts it at 110, while x = 300 would need 482 and puts it at 118.
    int x0 = (float) ((int) xs + 182) <= right ? (int) xs + 10 : (int) xs - 182;
    // Where neither side has room the left edge wins: x = 150 in a width of 300 gives -32, which
    // becomes 2.
    x0 = std::max (x0, (int) (left + 2.0f));
    // Normally 8 below the top, but raised to stay 2 clear of the bottom: a 63 high box in a plot
    // 70 high starts at 5.
    const int y0 = (int) std::min (top + 8.0f, bottom - (float) bh - 2.0f);

    const juce::Rectangle<int> box (x0, y0, bw, bh);
    g.setColour (juce::Colour (0xe0180d17));
    g.fillRect (box);
    g.setColour (juce::Colour (0x73e9b94d));
    g.drawRect (box, 1);

    g.setColour (juce::Colour (0xfff7f3eb));
    readoutFrequencies.draw (g, frequencyReadoutText (f), x0 + 6, y0 + 4);

    for (size_t r = 0; r < rows.size(); ++r)
    {
        const int yr = y0 + 20 + 13 * (int) r;
        const auto& row = rows[r];

        g.setColour (juce::Colour (row.track->colour));
        g.fillRect (x0 + 6, yr + 3, 7, 7);

        g.setColour (juce::Colour (0xe6f7f3eb));
        readoutNames.draw (g, row.track->name, x0 + 18, yr);

        g.setColour (juce::Colour (0xffe9b94d));
        readoutLevels.draw (
            g, row.level <= -198.0f ? juce::String ("-INF") : juce::String (row.level, 1), x0 + 122, yr);
    }
}
