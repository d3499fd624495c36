#pragma once

#include "common/SpectrumMagnitude.h"
#include "views/ClashDetection.h"
#include "views/PathLayerStack.h"
#include "views/TextLayouts.h"
#include "views/TrackLabels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

/** One curve of the multi-track overlay, held by value. */
struct OverlayTrack
{
    static constexpr int maxBins = 2048;

    juce::String name;                        ///< display name; also the key of its callout state
    juce::String key;                         ///< identity for hiding ("main", "relay:<id>"); never empty
    std::array<float, maxBins> magnitudes {}; ///< linear magnitudes; entries past numBins are 0
    int numBins = 0;                          ///< 0 to 2048
    double sampleRate = 0.0;                  ///< Hz
    std::uint32_t colour = 0;                 ///< ARGB
    bool visible = true;                      ///< false while its key is hidden
    bool isMain = false;                      ///< the analyser's own curve
    std::uint64_t revision = 0;               ///< new whenever a feed changes the track
};

/** The MULTI-TRACK page's plot: the spectra of the main input and of the viewed relay group's
    tracks in one log-frequency plot, the clash bands behind them, track labels (chips or callouts)
    that hide and show single tracks on a click, and a per-track level readout under the mouse.

    The editor's tick feeds the whole track list (the setters, beginTracks, addTrack per track,
    endTracks); a track that comes again as it was is left as it is, and the view repaints only
    when something it draws changed, or while the callouts are still gliding into place. The
    hidden keys and the callout smoothing outlive the list. Layout is taken
    from the size in paint; the hit areas of the last paint are what a click is tested against.
    No callbacks. [message thread only]

    Relay spectra come from other processes: addTrack keeps magnitudes as harmlessMagnitude makes
    them (0 when not finite or negative, at most 1e6) and a sample rate that is finite and in
    (0, 1e7] Hz (else 0, which gives a silent curve), so nothing non-finite can reach a path, a
    text or a callout state.
*/
class MultiTrackOverlay : public juce::Component
{
public:
    /** Largest magnitude kept from a feed; far above anything a full-scale signal produces. */
    static constexpr float maxMagnitude = maxSpectrumMagnitude;
    /** Highest sample rate kept from a feed, Hz. */
    static constexpr double maxSampleRate = 1.0e7;

    MultiTrackOverlay();
    ~MultiTrackOverlay() override;

    // Feed -------------------------------------------------------------------------------------

    /** Removes every track; hidden keys, callout states and settings stay. Repaints when there
        were tracks. */
    void clearTracks();

    /** Starts feeding the list again from its first track: each addTrack that follows takes the
        next place, and endTracks drops the places not fed. */
    void beginTracks();

    /** Feeds the next track: the first min(count, 2048) magnitudes (made harmless as above), the
        rest 0; an empty key takes the name; visible unless its key is hidden. Repaints when the
        track differs from the one in its place. */
    void addTrack (const juce::String& name, const float* magnitudes, int count, double sampleRate,
        std::uint32_t colourArgb, const juce::String& key, bool isRelay);

    /** Ends a feed: drops the tracks past the last one fed (repainting when there were any), and
        repaints while the callouts are still moving towards their places. */
    void endTracks();

    /** Shows every track again and forgets the hidden keys. Repaints. */
    void showAllTracks();

    // Each repaints on a change.
    void setRelayNumber (int number);    ///< viewed relay group 1..8 for the empty text
    void setClashThreshold (float dB);   ///< display dB
    void setTilt (float dBPerOct);       ///< dB per octave
    void setCalibration (float dB);      ///< dB
    void setFloor (float dB);            ///< bottom of the dB axis
    void setLabelStyle (int style);      ///< 1 = callouts, else chips
    void setColourBlindAssist (bool on); ///< "CLASH" words on the plot

    // State, read-only -------------------------------------------------------------------------

    const std::vector<OverlayTrack>& getTracks() const noexcept { return tracks; }
    std::uint64_t getRelayCount() const noexcept { return relayCount; }
    int getRelayNumber() const noexcept { return relayNumber; }
    const std::vector<LabelHitArea>& getHitAreas() const noexcept { return hitAreas; }
    const std::set<juce::String>& getHiddenKeys() const noexcept { return hiddenKeys; }
    const std::map<juce::String, CalloutState>& getCallouts() const noexcept { return callouts; }
    float getClashThreshold() const noexcept { return clashThreshDb; }
    int getLabelStyle() const noexcept { return labelStyle; }
    bool getColourBlindAssist() const noexcept { return cbAssist; }
    float getTilt() const noexcept { return tiltDbPerOct; }
    float getCalibration() const noexcept { return calibDb; }
    float getFloor() const noexcept { return floorDb; }
    juce::Point<int> getHoverPos() const noexcept { return hoverPos; }

    /** Where one image pixel is one device pixel, the plot (background, grid, clash marks,
        frequency labels and the curves' fills and strokes) is drawn into an image of the view's own
        and the curves are blended onto it in one pass (PathLayerStack): within 4/255 per channel of
        drawing every step on the context. False draws every step on the context, the plain form. */
    bool compositeCurves = true;

    /** One clash input per track, in track order, main curve included. Views into `tracks`. */
    std::vector<ClashTrack> makeClashInputs() const;

    // Painting steps, public so each can be drawn and checked alone ----------------------------

    /** Shades the flagged clash bands over the plot (left, right, top, bottom): a faint column, an
        orange top bar, a "CLASH" word per run with the colour-blind assist, 45-degree hatching. */
    void paintClashes (juce::Graphics& g, float left, float right, float top, float bottom);

    /** The same marks with the hatching drawn line by line through a clip list: the plain form of
        the drawing, which paintClashes matches within 2/255 per channel. */
    void paintClashesReference (juce::Graphics& g, float left, float right, float top, float bottom);

    /** Legend chips in a wrapped row; the hit areas become the chips drawn. */
    void paintChips (juce::Graphics& g, juce::Rectangle<int> area);

    /** Callout tags at each visible track's loudest frequency, pills for hidden tracks; the hit
        areas become the tags and pills drawn. Advances the callout smoothing. */
    void paintCallouts (juce::Graphics& g, juce::Rectangle<int> area);

    // juce::Component --------------------------------------------------------------------------
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override { }

private:
    void paintGrid (juce::Graphics& g, float width, float plotHeight);
    void paintTrackCurve (
        juce::Graphics& g, const OverlayTrack& track, float left, float right, float top, float bottom);
    void paintPlotComposited (juce::Graphics& g, juce::Rectangle<int> clip, float width, float plotHeight);
    void paintHoverReadout (juce::Graphics& g, float left, float top, float right, float bottom);
    /** paintClashes onto a context that draws into `image` with image pixel (0, 0) at `origin`
        of the view, an image the view owns: the tint-and-hatch layer is blended into its pixels
        directly, as drawing it through the clip would. */
    void paintClashes (juce::Graphics& g, float left, float right, float top, float bottom,
        juce::Image* image, juce::Point<int> origin);
    /** The same with the flagged bands given, drawing only inside `within` (the context is
        clipped to it too). */
    void paintClashes (juce::Graphics& g, float left, float right, float top, float bottom,
        juce::Image* image, juce::Point<int> origin, const ClashBands& bands,
        const juce::RectangleList<int>* within);
    /** The whole-height columns of the plot (left, right, top, bottom) whose clash marks differ
        between `before` and `after`: the flipped bands and the words of runs that start or stop.
        Empty when the marks cannot be told apart by column (a plot too narrow for whole columns),
        where the whole plot must be drawn again. */
    juce::RectangleList<int> clashChangeArea (const ClashBands& before, const ClashBands& after, float left,
        float right, float top, float bottom) const;
    void paintClashColumns (juce::Graphics& g, const ClashBands& bands, float left, float right, float top,
        float bottom, juce::RectangleList<int>& hatchArea, const juce::RectangleList<int>* columnClip);
    void paintClashLegend (juce::Graphics& g, int x, int y);
    /** The width of a track's name in the labels' regular or bold font, as the framework lays it out. */
    float labelWidth (const juce::String& name, bool bold);
    struct HatchTiles
    {
        juce::Image inner;     // 9 x 9: the lines away from their ends
        juce::Image topRow;    // 9 x 1: the plot's top row, where every line ends
        juce::Image bottomRow; // 9 x 1: the plot's bottom row, where every line starts
    };
    const HatchTiles& getHatchTiles();
    const juce::Image& getClashLayer (int width, int height);

    std::vector<OverlayTrack> tracks;
    std::size_t fedTracks = 0; ///< places fed since beginTracks
    std::uint64_t relayCount = 0;
    bool calloutsMoving = false; ///< the last paint moved a callout
    int relayNumber = 0;
    std::vector<LabelHitArea> hitAreas;
    std::set<juce::String> hiddenKeys;
    std::map<juce::String, CalloutState> callouts;
    float clashThreshDb = -24.0f;
    int labelStyle = 0;
    bool cbAssist = false;
    float tiltDbPerOct = 4.5f;
    float calibDb = 0.0f;
    float floorDb = -60.0f;
    juce::Point<int> hoverPos { -1, -1 };
    std::map<juce::String, float> labelWidths[2]; ///< labelWidth's, regular and bold, by name
    // The readout's lines: its frequency, and each row's name and level, which move on every tick.
    TextLayouts readoutFrequencies, readoutNames, readoutLevels;

    struct PlotBaseKey
    {
        int width = -1, height = -1;
        float floor = 0.0f;
        bool colourBlindWords = false;
        ClashBands bands {};
        bool operator== (const PlotBaseKey&) const = default;
    };

    HatchTiles hatchTiles;  // one period of the hatching, drawn on first use
    juce::Image clashLayer; // column tint and hatching for the last plot size
    juce::Image plotBase;   // the whole view's plot under the curves, for plotBaseKey
    PlotBaseKey plotBaseKey;
    juce::Image plotImage; // the plot as drawn by the last composited paint
    PathLayerStack curveLayers;

    // What every curve's outline depends on besides its track; `curveRevision` moves on when it
    // changes, so a curve's key (its track's revision and this) is new whenever its outline is.
    struct CurveInputs
    {
        float tilt = 0.0f, calibration = 0.0f, floor = 0.0f, width = -1.0f, plotHeight = -1.0f;
        bool operator== (const CurveInputs&) const = default;
    };
    CurveInputs curveInputs;
    std::uint64_t curveRevision = 0;
    std::uint64_t trackRevisions = 0; ///< the last revision given to a track

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiTrackOverlay)
};
