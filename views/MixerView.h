#pragma once

#include "hub/RelayHub.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** One row of the Auto-Mixer table: one relay track. A plain copyable value; the numbers come
    from Relays in other processes and may hold anything, the view makes them harmless. */
struct MixerRow
{
    juce::uint32 colour = 0;      ///< the track's colour (ARGB), drawn as its swatch
    juce::String name;            ///< track name, upper-cased when drawn
    juce::String role;            ///< role display name, upper-cased when drawn
    bool measuredValid = false;   ///< measuredLufs holds a value
    float measuredLufs = -120.0f; ///< the track's loudness, LUFS
    bool hasSuggestion = false;   ///< suggestDb holds a value
    float suggestDb = 0.0f;       ///< suggested change of the track's gain, dB
    float appliedDb = 0.0f;       ///< gain now written for the track, dB
    float pan = 0.0f;             ///< suggested pan, -1 (left) .. +1 (right)
    int trackId = 0;              ///< the Relay's instance id, passed back in the callbacks
    bool locked = false;          ///< Apply skips the track and its fader does not move
};

/** "+" when x >= 0, then x with exactly one decimal: "+0.0", "-3.5", "+12.0"; "--" for a value
    that is not a finite number. */
juce::String formatSignedDb (float x);

/** A pan as the table shows it: n = |p| x 100 rounded half away from zero; n <= 4 gives "C",
    otherwise "L" or "R" followed by n ("L40", "R35"). p is limited to -1..+1 first; a pan that
    is not a finite number gives "--". */
juce::String formatPan (float p);

/** The gain (dB) a fader with the given hit rectangle sets for a pointer at height y: +12 at the
    top, -12 at the bottom, linear between; y outside the fader counts as its nearest edge, and
    anything within 0.4 dB of the middle is 0. A fader without height, or a y that is not a
    number, gives 0: the result is always a finite gain within -12..+12. */
float yToGainDb (float y, juce::Rectangle<int> fader);

/** The AUTO-MIXER page: a beta banner, a status line, an ownership warning when another analyser
    drives the Relays, and either the suggestion table (Auto mode) or one channel strip with a
    fader per track (Manual mode). It owns no data: the editor's table feed hands it rows and
    status values, and it answers clicks only through onLockToggle and onGainChange. It lays
    itself out in paint; hit tests use the geometry of the last paint. [message thread]
*/
class MixerView : public juce::Component
{
public:
    /** The fader range: +12 dB at the top, 0 in the middle, -12 at the bottom: the gains the hub
        carries. */
    static constexpr float maxGainDb = relayhub::maxGainDb;

    MixerView() = default;
    ~MixerView() override;

    /** Manual mode: a LOCK button toggles its track, a click on an unlocked fader starts a drag
        and sends its gain. Auto mode: a click at or below the first table row toggles the lock
        of the row index it falls on, if such a row exists. */
    void mouseDown (const juce::MouseEvent&) override;
    /** Every step of a fader drag sends a gain. */
    void mouseDrag (const juce::MouseEvent&) override;
    /** Ends a drag (in either mode). */
    void mouseUp (const juce::MouseEvent&) override;
    /** A double-click on an unlocked fader sends 0 dB. */
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Replaces the rows; repaints when a row would be drawn differently (a loudness shows with
        one decimal, or as "--" without a value; a gain moves its fader). */
    void setRows (std::vector<MixerRow> newRows);

    /** Stores the status line's values; repaints when the line would read differently. */
    void setStatus (bool newMixRefValid, float newMixRefLufs, juce::String newGenreName, bool newAutoOn);

    /** Whether this analyser drives the Relays (false shows the ownership warning); repaints on a
        change. */
    void setDrivesRelays (bool drives);

    /** Faders (true) or table (false). A change ends any drag and repaints; otherwise nothing. */
    void setManualMode (bool on);

    /** Asks the owner to lock or unlock a track (its trackId). Called only when set. */
    std::function<void (int trackId)> onLockToggle;
    /** A fader wants this gain for the track. Only ever called with a finite gain within
        -12..+12 dB. Called only when set. */
    std::function<void (int trackId, float gainDb)> onGainChange;

    bool mixRefValid = false;
    float mixRefLufs = -120.0f; // the main input's short-term loudness, LUFS
    juce::String genreName;
    bool autoOn = false;      // the Auto-Mixer is on (gains are applied)
    bool manualMode = false;  // faders (true) or suggestion table (false)
    bool drivesRelays = true; // false shows the ownership warning; the feed writes it and repaints
    std::vector<MixerRow> rows;

    // Geometry of the last paint, used by the hit tests.
    int tableTop = 0;                             // y of the first table row
    int rowHeight = 26;                           // height of a table row; the table painter sets 30
    std::vector<juce::Rectangle<int>> faderRects; // index = row
    std::vector<juce::Rectangle<int>> lockRects;  // index = row

    // The fader drag under way.
    int dragTrackId = 0;
    int dragRow = -1; // -1 when none
    float dragGainDb = 0.0f;
    bool dragging = false;

private:
    void paintTable (juce::Graphics&, int x, int y, int w, int h);
    void paintFaders (juce::Graphics&, int x, int y, int w, int h);
    void sendGain (int trackId, float gainDb);
    const juce::Path& lockOutline (size_t strip, juce::Rectangle<int> lock, float pixelScale);

    // The stroked outline of each strip's LOCK button, made again only when its place changes.
    struct LockOutline
    {
        juce::Rectangle<int> rect;
        float pixelScale = 0.0f;
        juce::Path stroke;
    };
    std::vector<LockOutline> lockOutlines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerView)
};
