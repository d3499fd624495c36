/*
 * Draws the mixer page and turns mouse input into lock requests and gains. The setters compare new
 * values with the stored ones by what they would look like on screen, always store them, and
 * repaint just when something visible differs. paint cuts the area from top to bottom and hands
 * the rest to paintTable or paintFaders, which record where rows, faders and LOCK buttons landed.
 * The mouse handlers search those records, so a click means nothing until a paint has run. Gains
 * leave through sendGain; the rows themselves change solely through setRows.
 */
#include "views/MixerView.h"

#include "hub/RelayHubProtocol.h"
#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "lookandfeel/SketchGeometry.h"
#include "views/ViewColours.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour faintCream { 0x2ef7f3eb };  // cream at alpha 0.18
const juce::Colour rowRule { 0x1af7f3eb };     // cream at alpha 0.1
const juce::Colour goldOutline { 0xb2e9b94d }; // gold at alpha 0.7

const juce::String bannerText {
    "  THE ONLY PART OF HALVERNIX THAT CHANGES YOUR AUDIO. OFF UNTIL YOU TURN IT ON."
};
const juce::String ownershipText {
    "ANOTHER HALVERNIX INSTANCE IS DRIVING THESE RELAYS; THIS ONE SUGGESTS ONLY"
};
const juce::String emptyGroupText {
    "NO ACTIVE RELAYS IN THIS GROUP; DROP AN HALVERNIX RELAY ON A TRACK AND MATCH ITS RELAY NUMBER"
};
const juce::String tableHintText { "CLICK A ROW TO [LOCK]; APPLY SKIPS LOCKED TRACKS" };

constexpr int tableRowHeight = 30;

// Loudness values come from Relays in other processes. Anything a meter can report (the
// engine's floor is -120 LUFS) lies well inside this range; a value outside it, or one that is
// not a number, is garbage and is shown as no value.
constexpr float lowestShownLufs = -200.0f;
constexpr float highestShownLufs = 200.0f;

bool loudnessShown (bool valid, float lufs)
{
    return valid && std::isfinite (lufs) && lufs >= lowestShownLufs && lufs <= highestShownLufs;
}

// The drawing code and the change tests in drawnAlike and setStatus share this text. A move from
// -14.21 to -14.24 reads "-14.2" both times and so causes no repaint.
juce::String loudnessText (bool valid, float lufs)
{
    return loudnessShown (valid, lufs) ? juce::String (lufs, 1) : juce::String ("--");
}

// A track's gain as the Relay applies it: every writer limits the hub's gain to +-12 dB, and the
// Relay limits it again and applies no gain for a value that is not a number. Showing the same
// keeps the table honest and keeps garbage out of texts and fader positions.
float shownGainDb (float gainDb)
{
    return relayhub::gainInForce (gainDb);
}

// A suggestion is limited to +-12 dB where it is made; one that is not a number is none at all.
bool suggestionShown (const MixerRow& row)
{
    return row.hasSuggestion && std::isfinite (row.suggestDb);
}

// Below 0.05 dB a gain rounds to zero at one decimal, so the grey colour goes with a text that
// reads as no change.
juce::Colour gainColour (float gainDb, juce::Colour loud)
{
    return std::abs (gainDb) < 0.05f ? ViewColours::guideGrey : loud;
}

void drawLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
    juce::Justification justification, juce::Colour colour, const juce::Font& font)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, area, justification, true);
}

juce::Rectangle<float> box (int x, int y, int w, int h)
{
    return juce::Rectangle<int> (x, y, w, h).toFloat();
}
} // namespace

juce::String formatSignedDb (float x)
{
    if (!std::isfinite (x))
        return "--";
    if (x == 0.0f)
        x = 0.0f; // -0 reads as +0.0, not "+-0.0"
    return (x >= 0.0f ? "+" : "") + juce::String (x, 1);
}

juce::String formatPan (float p)
{
    if (!std::isfinite (p))
        return "--";
    // Limiting comes before scaling, so a pan of 3 reads as 100 and the cast to int below cannot
    // overflow. -0.4 becomes 40 and gives "L40"; 0.04 becomes 4 and falls in the centre band. The
    // side has to be read from p, because n has lost its sign.
    const float n = std::round (std::abs (std::clamp (p, -1.0f, 1.0f)) * 100.0f);
    if (n <= 4.0f)
        return "C";
    return (p < 0.0f ? "L" : "R") + juce::String (static_cast<int> (n));
}

float yToGainDb (float y, juce::Rectangle<int> fader)
{
    const auto top = static_cast<float> (fader.getY());
    const auto height = static_cast<float> (fader.getHeight());

    // Without height the mapping has no answer; 0 dB is the one gain that changes nothing.
    if (!(height > 0.0f) || std::isnan (y))
        return 0.0f;

    // With a fader at y 100 and 200 high, a pointer at 150 has offset 50 and gives 12 - 24 * 50 /
    // 200 = +6 dB. paintFaders places the knob by the inverse of this formula, so the two must be
    // changed together.
    const float offset = std::min (std::max (y, top), top + height) - top;
    const float gainDb = std::clamp (MixerView::maxGainDb - 2.0f * MixerView::maxGainDb * offset / height,
        -MixerView::maxGainDb, MixerView::maxGainDb);
    // The catch zone makes 0 dB easy to hit with whole pixels. On a 200 px fader one pixel is 0.12
    // dB, so 3 px off the middle (0.36 dB) still snaps to 0, while 4 px (0.48 dB) does not.
    return std::abs (gainDb) < 0.4f ? 0.0f : gainDb;
}

MixerView::~MixerView() = default;

namespace
{
/** Whether two rows are drawn alike: the same texts and colours, and in Manual mode the same
    fader place; the table shows suggestions and, with the Auto-Mixer on, the applied gains as
    texts of one decimal. */
bool drawnAlike (const MixerRow& a, const MixerRow& b, bool faders, bool appliedShown)
{
    // Gains are limited before they are compared, as they are before they are drawn. Two different
    // values beyond the limit therefore count as alike.
    const auto gainText = [] (float db) { return formatSignedDb (shownGainDb (db)); };
    const auto suggestionText = [&gainText] (const MixerRow& row)
    { return suggestionShown (row) ? gainText (row.suggestDb) : "--"; };
    const bool common = a.colour == b.colour && a.name == b.name && a.role == b.role && a.locked == b.locked
        && loudnessText (a.measuredValid, a.measuredLufs) == loudnessText (b.measuredValid, b.measuredLufs)
        && formatPan (a.pan) == formatPan (b.pan);
    if (!common)
        return false;
    // The knob's place follows the gain continuously, so a step too small to alter the text can
    // still move it; hence the exact comparison. Suggestions are left out because the fader strips
    // do not draw them.
    if (faders)
        return juce::exactlyEqual (shownGainDb (a.appliedDb), shownGainDb (b.appliedDb));
    return suggestionText (a) == suggestionText (b)
        && (!appliedShown || gainText (a.appliedDb) == gainText (b.appliedDb));
}
} // namespace

void MixerView::setRows (std::vector<MixerRow> newRows)
{
    // The comparison has to run before the move, while the old rows still exist. Passing both end
    // iterators makes a different row count unequal too, so an added or removed track repaints.
    const bool alike = std::equal (rows.begin(), rows.end(), newRows.begin(), newRows.end(),
        [this] (const MixerRow& a, const MixerRow& b) { return drawnAlike (a, b, manualMode, autoOn); });
    // Stored even when nothing looks different: drawnAlike ignores trackId, and the callbacks must
    // pass on the ids of the newest rows.
    rows = std::move (newRows);
    if (!alike)
        repaint();
}

void MixerView::setStatus (
    bool newMixRefValid, float newMixRefLufs, juce::String newGenreName, bool newAutoOn)
{
    // Compared before the assignments below overwrite the old values. autoOn belongs here although
    // it is one flag, since it changes the mode text and also switches the table's APPLIED column
    // between gains and "OFF".
    const bool alike = loudnessText (mixRefValid, mixRefLufs) == loudnessText (newMixRefValid, newMixRefLufs)
        && genreName == newGenreName && autoOn == newAutoOn;
    mixRefValid = newMixRefValid;
    mixRefLufs = newMixRefLufs;
    genreName = std::move (newGenreName);
    autoOn = newAutoOn;
    if (!alike)
        repaint();
}

void MixerView::setDrivesRelays (bool drives)
{
    if (drives == drivesRelays)
        return;
    drivesRelays = drives;
    repaint();
}

void MixerView::setManualMode (bool on)
{
    if (on == manualMode)
        return;

    manualMode = on;
    // Ending the drag here makes the rest of a held gesture harmless: mouseDrag returns early,
    // even if the mode is switched back before the button is released.
    dragging = false;
    dragRow = -1;
    repaint();
}

// Shared by press, drag and double-click. A value that is not finite is dropped and nothing is
// sent, so the track keeps its gain; a finite one is limited first.
void MixerView::sendGain (int trackId, float gainDb)
{
    // The last gate before a gain leaves for the hub.
    if (onGainChange != nullptr && std::isfinite (gainDb))
        onGainChange (trackId, relayhub::limitGain (gainDb));
}

void MixerView::mouseDown (const juce::MouseEvent& e)
{
    if (rows.empty())
        return;

    const auto pos = e.getPosition();

    if (!manualMode)
    {
        // The y test is needed because integer division rounds toward zero: a click 10 px above
        // the first row would give -10 / 30 = 0 and toggle row 0. The height test keeps the
        // division from meeting a zero.
        if (rowHeight >= 1 && pos.y >= tableTop)
        {
            // With tableTop at 75 and rows 30 high, a click at y 140 gives 65 / 30 = 2, the third
            // row. The x position plays no part, so the whole width of a row responds.
            const auto k = static_cast<size_t> ((pos.y - tableTop) / rowHeight);
            if (k < rows.size() && onLockToggle != nullptr)
                onLockToggle (rows[k].trackId);
        }
        return;
    }

    // The rectangles date from the last paint, while setRows may have replaced the rows since.
    // Stopping at the shorter list keeps both indices valid. LOCK buttons are tried whether or not
    // the track is locked, as that is how it gets unlocked.
    for (size_t i = 0; i < std::min (lockRects.size(), rows.size()); ++i)
    {
        if (lockRects[i].contains (pos))
        {
            if (onLockToggle != nullptr)
                onLockToggle (rows[i].trackId);
            return;
        }
    }

    for (size_t i = 0; i < std::min (faderRects.size(), rows.size()); ++i)
    {
        // A strip that did not fit keeps an empty rectangle, which contains no point, so an
        // undrawn fader cannot be grabbed.
        if (faderRects[i].contains (pos) && !rows[i].locked)
        {
            dragRow = static_cast<int> (i);
            dragging = true;
            // The id is taken once, so later drag steps send to the same track even if the rows
            // are replaced or reordered meanwhile.
            dragTrackId = rows[i].trackId;
            dragGainDb = yToGainDb (static_cast<float> (pos.y), faderRects[i]);
            // The press itself sets the gain: a single click on the fader jumps to that height
            // without any drag.
            sendGain (dragTrackId, dragGainDb);
            repaint();
            return;
        }
    }
}

void MixerView::mouseDrag (const juce::MouseEvent& e)
{
    // The rectangles can shrink or vanish during a drag, for instance when the group becomes empty
    // and paint clears them, so the index is checked at each step. The pointer may leave the strip
    // sideways or past its ends; just its height counts, limited to the fader.
    if (!manualMode || !dragging || dragRow < 0 || static_cast<size_t> (dragRow) >= faderRects.size())
        return;

    // A fader painted without height (the view made too short mid-drag) keeps the gain it had.
    const auto fader = faderRects[static_cast<size_t> (dragRow)];
    if (fader.getHeight() > 0)
        dragGainDb = yToGainDb (static_cast<float> (e.getPosition().y), fader);

    sendGain (dragTrackId, dragGainDb);
    repaint();
}

void MixerView::mouseUp (const juce::MouseEvent&)
{
    // From the next paint the strip shows its row's appliedDb again in place of dragGainDb.
    dragging = false;
    dragRow = -1;
    repaint();
}

void MixerView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!manualMode || faderRects.empty() || rows.empty())
        return;

    const auto pos = e.getPosition();
    for (size_t i = 0; i < std::min (faderRects.size(), rows.size()); ++i)
    {
        if (faderRects[i].contains (pos) && !rows[i].locked)
        {
            // The presses of a double-click go through mouseDown first and send the gain under the
            // pointer; this 0 dB comes after them and is the one that lasts. The row is not
            // altered here, so the fader moves when setRows brings the new gain.
            sendGain (rows[i].trackId, 0.0f);
            repaint();
            return;
        }
    }
}

void MixerView::paint (juce::Graphics& g)
{
    const int x = 14;
    int y = 8;
    // Margins are 14 px at the sides and 8 px at top and bottom. A view smaller than its margins
    // gives zero rather than a negative size, which the slices and column sums below rely on.
    const int aw = std::max (0, getWidth() - 28);
    int ch = std::max (0, getHeight() - 16);

    // Each slice comes off the top of what is left.
    const auto take = [&y, &ch] (int wanted)
    {
        // When space runs out, later slices shrink to nothing instead of overlapping. A view 60 px
        // high has 44 to share: banner 18, gap 5 and status 16 leave 5, the next gap takes those,
        // and the table or faders get height 0.
        const int taken = std::min (ch, wanted);
        const int top = y;
        y += taken;
        ch -= taken;
        return std::pair { top, taken };
    };

    const auto [bannerY, bh] = take (18);
    g.setColour (ViewColours::warningOrange.withAlpha (static_cast<juce::uint8> (0x24)));
    g.fillRect (x, bannerY, aw, bh);
    const int badgeWidth = std::max (0, std::min (aw, 44));
    g.setColour (ViewColours::warningOrange);
    // The badge sits 2 px inside the banner band, which starts at y 8: from y 10, and 14 px high
    // when the band has its full 18.
    g.fillRect (x, 10, badgeWidth, std::max (0, bh - 4));
    drawLine (g, "BETA", box (x, 10, badgeWidth, std::max (0, bh - 4)), juce::Justification::centred,
        HouseColours::cream, monoFont (8.0f, 0.16f, true));
    drawLine (g, bannerText, box (x + std::min (aw, 44), bannerY, aw - std::min (aw, 44), bh),
        juce::Justification::centredLeft, HouseColours::cream, monoFont (8.5f, 0.1f, false));

    take (5);

    // Manual mode comes first, so while the faders show, the line does not tell whether the
    // Auto-Mixer is on.
    const juce::String modeText = manualMode ? "MANUAL: DRAG FADERS, DOUBLE-CLICK = 0"
        : autoOn                             ? "AUTO ON: APPLYING SUGGESTIONS"
                                             : "AUTO OFF: SUGGESTIONS ONLY";
    const auto mixRefText = loudnessShown (mixRefValid, mixRefLufs) ? juce::String (mixRefLufs, 1) + " LUFS"
                                                                    : juce::String ("WARMING UP...");
    const auto statusText
        = "MIX REF " + mixRefText + "   GENRE " + genreName.toUpperCase() + "   " + modeText;
    const auto [statusY, statusH] = take (16);
    drawLine (g, statusText, box (x, statusY, aw, statusH), juce::Justification::centredLeft,
        ViewColours::guideGrey, monoFont (8.5f, 0.12f, false));

    take (6);

    // The warning and its gap push everything below down by 18 px. The hit geometry is recorded
    // after this point, so clicks follow the shift once the view has been painted.
    if (!drivesRelays)
    {
        const auto [warnY, warnH] = take (14);
        drawLine (g, ownershipText, box (x, warnY, aw, warnH), juce::Justification::centredLeft,
            ViewColours::warningOrange, monoFont (8.5f, 0.12f, true));
        take (4);
    }

    if (rows.empty())
    {
        drawLine (g, emptyGroupText, box (x, y, aw, std::min (ch, 40)), juce::Justification::topLeft,
            HouseColours::mute, monoFont (10.0f, 0.0f, false));
        // Without this, rectangles from an earlier fader paint would outlive their strips and
        // could match a click as soon as new rows arrive, before the next paint.
        faderRects.clear();
        lockRects.clear();
    }
    else if (manualMode)
    {
        paintFaders (g, x, y, aw, ch);
    }
    else
    {
        paintTable (g, x, y, aw, ch);
    }
}

const juce::Path& MixerView::lockOutline (size_t strip, juce::Rectangle<int> lock, float pixelScale)
{
    // Stroking the sketched outline is a good part of a strip's cost, and its shape depends only on
    // the button's place and the pixel scale, which change with the layout alone. Filling the
    // stroke is what stroking the outline does.
    if (lockOutlines.size() <= strip)
        lockOutlines.resize (strip + 1);

    auto& cached = lockOutlines[strip];
    // A newly added entry has an empty stroke and is built on first use. The pixel scale is part
    // of the key because it sets how finely the stroke's curves are divided, so another display
    // scale needs a new path.
    if (cached.stroke.isEmpty() || cached.rect != lock || cached.pixelScale != pixelScale)
    {
        // The half-pixel offset and the size of 51 by 16 keep the centre of the 1 px line inside
        // the 52 by 17 button, on pixel centres rather than on pixel borders.
        const auto outline = sketchRect (juce::Rectangle<float> (static_cast<float> (lock.getX()) + 0.5f,
                                             static_cast<float> (lock.getY()) + 0.5f, 51.0f, 16.0f),
            708, 1.1f, 14.0f);
        cached.stroke.clear();
        juce::PathStrokeType (1.0f).createStrokedPath (cached.stroke, outline, {}, pixelScale);
        cached.rect = lock;
        cached.pixelScale = pixelScale;
    }
    // The reference points into lockOutlines and may dangle once a call for a higher strip grows
    // the vector, so use it before asking for the next one.
    return cached.stroke;
}

void MixerView::paintTable (juce::Graphics& g, int x, int y, int w, int h)
{
    // No faders exist in this mode. Emptying the lists means that after a switch to Manual a click
    // finds nothing until the first fader paint.
    faderRects.clear();
    lockRects.clear();

    const auto edge = [x, w] (float share) { return x + static_cast<int> (share * static_cast<float> (w)); };
    // Six columns need seven edges. Inner edges are shares of the width cut to whole pixels: with
    // x 14 and w 500, 0.30 gives 14 + 150 = 164. The last edge is x + w itself, so rounding cannot
    // leave a gap at the right.
    const int c[] = { x, edge (0.30f), edge (0.47f), edge (0.60f), edge (0.72f), edge (0.86f), x + w };

    const int hh = std::min (h, 18);
    const auto headerFont = monoFont (8.5f, 0.16f, false);
    const auto left = juce::Justification::centredLeft;
    const auto right = juce::Justification::centredRight;
    drawLine (g, "TRACK", box (c[0], y, c[1] - c[0] - 6, hh), left, ViewColours::guideGrey, headerFont);
    drawLine (g, "ROLE", box (c[1], y, c[2] - c[1] - 6, hh), left, ViewColours::guideGrey, headerFont);
    drawLine (g, "MEASURED", box (c[2], y, c[3] - c[2] - 6, hh), right, ViewColours::guideGrey, headerFont);
    drawLine (g, "PAN", box (c[3], y, c[4] - c[3] - 6, hh), right, ViewColours::guideGrey, headerFont);
    drawLine (g, "SUGGEST", box (c[4], y, c[5] - c[4] - 6, hh), right, ViewColours::guideGrey, headerFont);
    drawLine (g, "APPLIED", box (c[5], y, c[6] - c[5], hh), right, ViewColours::guideGrey, headerFont);

    g.setColour (faintCream);
    g.fillRect (x, y + hh, w, 1);

    const int gap = std::min (h - hh, 4);
    // mouseDown turns a click into a row index from these two values, so they must match the start
    // and step of the drawing loop below.
    tableTop = y + hh + gap;
    rowHeight = tableRowHeight;

    const auto nameFont = monoFont (11.0f, 0.04f, true);
    const auto roleFont = monoFont (9.0f, 0.1f, false);
    const auto numberFont = monoFont (15.0f, 0.0f, true);

    int ry = tableTop;
    int remaining = h - hh - gap;
    for (const auto& row : rows)
    {
        // A row is drawn whole or not at all. With h 100, header and gap leave 78: two rows fit,
        // and the remaining 18 px are enough for the hint line.
        if (remaining < tableRowHeight)
            break;

        g.setColour (juce::Colour (row.colour));
        // Centres the 8 px swatch in the 30 px row: (30 - 8) / 2 = 11.
        g.fillRect (c[0], ry + 11, 8, 8);

        const auto name = row.name.toUpperCase() + (row.locked ? "  [LOCK]" : "");
        drawLine (g, name, box (c[0] + 14, ry, c[1] - c[0] - 20, tableRowHeight), left,
            row.locked ? HouseColours::gold : HouseColours::cream, nameFont);
        drawLine (g, row.role.toUpperCase(), box (c[1], ry, c[2] - c[1] - 6, tableRowHeight), left,
            ViewColours::guideGrey, roleFont);

        // Numbers are right-aligned, so each column but the last gives up 6 px to stay clear of
        // its neighbour; the last runs to the table's edge. ry is captured by reference and stands
        // for the row being drawn.
        const auto cell = [&] (int column)
        {
            const int width = column == 5 ? c[6] - c[5] : c[column + 1] - c[column] - 6;
            return box (c[column], ry, width, tableRowHeight);
        };
        drawLine (g, loudnessText (row.measuredValid, row.measuredLufs), cell (2), right, HouseColours::cream,
            numberFont);
        drawLine (g, formatPan (row.pan), cell (3), right, HouseColours::mute, numberFont);

        // No suggestion reads "--", which keeps it apart from a suggestion of 0 dB, shown as a
        // number.
        if (suggestionShown (row))
        {
            const float suggestDb = shownGainDb (row.suggestDb);
            drawLine (g, formatSignedDb (suggestDb), cell (4), right,
                gainColour (suggestDb, HouseColours::gold), numberFont);
        }
        else
        {
            drawLine (g, "--", cell (4), right, ViewColours::guideGrey, numberFont);
        }

        // With the Auto-Mixer off the stored applied gain is hidden, which is why drawnAlike
        // leaves it out of the comparison in that case.
        if (autoOn)
        {
            const float appliedDb = shownGainDb (row.appliedDb);
            drawLine (g, formatSignedDb (appliedDb), cell (5), right,
                gainColour (appliedDb, HouseColours::cream), numberFont);
        }
        else
        {
            drawLine (g, "OFF", cell (5), right, ViewColours::guideGrey, numberFont);
        }

        g.setColour (rowRule);
        g.fillRect (x, ry + tableRowHeight, w, 1);

        ry += tableRowHeight;
        remaining -= tableRowHeight;
    }

    if (remaining > 16)
        drawLine (g, tableHintText, box (x, ry, w, std::min (remaining, 16)), left,
            ViewColours::guideGrey.withAlpha (static_cast<juce::uint8> (0xcc)),
            monoFont (8.0f, 0.12f, false));
}

void MixerView::paintFaders (juce::Graphics& g, int x, int y, int w, int h)
{
    const auto n = rows.size();
    // Every row gets an empty rectangle first. The loop fills in just the strips that fit, and the
    // others stay impossible to hit while the indices still match the rows.
    faderRects.assign (n, {});
    lockRects.assign (n, {});
    if (n < 1)
        return;

    // With w 600, 4 tracks would get 150 px each and are held to 132; 6 get 100; 10 would get 60
    // and are raised to 72, so eight strips fit and the last two are not drawn. The size test
    // comes before the cast so that a huge count never reaches int.
    const int pitch = std::clamp (n > static_cast<size_t> (w) ? 0 : w / static_cast<int> (n), 72, 132);
    const int iw = std::max (0, pitch - 12);
    const int h0 = std::max (0, h);

    const auto nameFont = monoFont (11.0f, 0.02f, true);
    const auto roleFont = monoFont (8.5f, 0.12f, false);
    const auto lockFont = monoFont (8.0f, 0.12f, true);
    const auto infoFont = monoFont (8.0f, 0.0f, false);
    const auto gainFont = monoFont (13.0f, 0.0f, true);
    const auto centred = juce::Justification::centred;

    for (size_t i = 0; i < n; ++i)
    {
        const int xi = x + 6 + static_cast<int> (i) * pitch;
        if (xi + iw > x + w)
            break; // this strip and every later one do not fit

        const auto& row = rows[i];

        g.setColour (rowRule);
        // The rule closes the strip: 6 px of margin, the inner width, then 6 px more make up one
        // pitch.
        g.fillRect (xi + iw + 6, y, 1, h);

        const int h1 = std::min (h0, 16);
        g.setColour (juce::Colour (row.colour));
        g.fillRect (xi, y + 4, 8, 8);
        drawLine (g, row.name.toUpperCase(), box (xi + 12, y, std::max (0, iw - 12), h1),
            juce::Justification::centredLeft, row.locked ? HouseColours::gold : HouseColours::cream,
            nameFont);

        int left = h0 - h1;
        const int roleH = std::min (left, 13);
        drawLine (g, row.role.toUpperCase(), box (xi, y + h1, iw, roleH), juce::Justification::centredLeft,
            ViewColours::guideGrey, roleFont);
        const int top = y + h1 + roleH;
        left -= roleH;

        // The LOCK row, the info line and the gain line come off the bottom of the band.
        const auto takeBottom = [&left, top] (int wanted)
        {
            const int taken = std::min (left, wanted);
            left -= taken;
            return std::pair { top + left, taken };
        };
        const auto [lockRowY, lh] = takeBottom (20);
        const auto [infoY, infoH] = takeBottom (14);
        const auto [gainY, gainH] = takeBottom (18);

        // Centred in the strip with 4 px free above and below. At height 0 it cannot be clicked,
        // and a drag under way holds its gain.
        const juce::Rectangle<int> fader (xi + (iw - 44) / 2, top + 4, 44, std::max (0, left - 8));
        faderRects[i] = fader;

        const juce::Rectangle<int> lock (xi + (iw - 52) / 2, lockRowY + (lh - 17) / 2, 52, 17);
        lockRects[i] = lock;
        g.setColour (row.locked ? goldOutline : faintCream);
        g.fillPath (lockOutline (i, lock, g.getInternalContext().getPhysicalPixelScaleFactor()));
        drawLine (g, row.locked ? "[LOCK]" : "LOCK", lock.toFloat(), centred,
            row.locked ? HouseColours::gold : HouseColours::mute, lockFont);

        drawLine (g, loudnessText (row.measuredValid, row.measuredLufs) + " LUFS  " + formatPan (row.pan),
            box (xi, infoY, iw, infoH), centred, ViewColours::guideGrey, infoFont);

        // During a drag the strip shows the pointer's gain, so the knob does not wait for the
        // owner to send rows back.
        const float gainDb
            = shownGainDb (dragging && dragRow == static_cast<int> (i) ? dragGainDb : row.appliedDb);
        drawLine (g, formatSignedDb (gainDb), box (xi, gainY, iw, gainH), centred,
            gainColour (gainDb, HouseColours::gold), gainFont);

        const auto cx = static_cast<float> (fader.getX() + 22);
        const auto fy = static_cast<float> (fader.getY());
        const auto fh = static_cast<float> (fader.getHeight());
        g.setColour (HouseColours::cream.withAlpha (static_cast<juce::uint8> (0x24)));
        g.fillRect (cx - 1.0f, fy, 2.0f, fh);
        g.setColour (faintCream);
        g.fillRect (cx - 7.0f, fy + fh / 2.0f - 0.5f, 14.0f, 1.0f);

        // The inverse of yToGainDb: +6 dB on a fader at y 100 and 200 high gives 100 + 200 * 6 /
        // 24 = 150. gainDb is already limited, so the knob's centre stays within the fader.
        const float ky = fy + fh * (maxGainDb - gainDb) / (2.0f * maxGainDb);
        const float mid = fy + fh / 2.0f;
        g.setColour (HouseColours::gold);
        // The bar runs between the middle and the knob. Taking the smaller y as its top and the
        // absolute distance as its height covers boost and cut alike.
        g.fillRect (cx - 1.0f, std::min (mid, ky), 2.0f, std::abs (ky - mid));

        // The knob is centred on ky and reaches 7 px past the fader at full boost or cut. Clicks
        // are tested against the fader rectangle, not against the knob.
        const juce::Rectangle<float> knob (cx - 13.0f, ky - 7.0f, 26.0f, 14.0f);
        g.setColour (HouseColours::ink);
        g.fillRect (knob);
        g.setColour (
            row.locked ? HouseColours::gold.withAlpha (static_cast<juce::uint8> (0x40)) : goldOutline);
        g.drawRect (knob, 1.0f);
    }
}
