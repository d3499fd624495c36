#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "views/PaintCaches.h"

#include <array>
#include <functional>
#include <vector>

/** The spectrum display of the SINGLE CHANNEL page: the main input's magnitude spectrum as a
    gradient-filled curve with a peak-hold line or, in the compact HUD layout, as 64 bars with peak
    ticks; a dB and frequency grid; a header with the title, the tilt and calibration controls, the
    VIEW button and a band legend; and a frequency / note / level readout under the mouse.

    Fed by the editor through pushSpectrum and setHudMode and by writing tiltDbPerOct and calibDb
    directly; it reports user actions through the three callbacks and never reaches into the
    processor. It lays itself out in paint: the hit rectangles describe the last paint, and a click
    is tested against them. [message thread]
*/
class SpectrumAnalyzer : public juce::Component
{
public:
    static constexpr int maxBins = 2048;

    /** Tilts the TILT text cycles through, dB per octave. */
    static constexpr std::array<float, 4> tiltPresets { 0.0f, 3.0f, 4.5f, 6.0f };

    /** The user clicked the VIEW button. */
    std::function<void()> onViewToggle;
    /** The user chose a new tilt (dB per octave), already stored in tiltDbPerOct. */
    std::function<void (float)> onTilt;
    /** The user changed the calibration (dB), already stored in calibDb. */
    std::function<void (float)> onCalib;

    /** Latest linear magnitudes (the system's spectrum convention) and their decaying per-bin
        maxima; numBins entries of each are valid. */
    std::array<float, maxBins> magnitudes {};
    std::array<float, maxBins> peakHold {};
    juce::int32 numBins = 0;
    double sampleRate = 44100.0;

    bool hudMode = false;
    /** Display tilt around 1 kHz, dB per octave; written by the editor on every tick. */
    float tiltDbPerOct = 4.5f;
    /** Display calibration, -24 to +24 dB; written by the editor on every tick. */
    float calibDb = 0.0f;
    /** Bottom of the dB range, -96 to -24 (the top is always +6); view-local, set by the wheel. */
    float floorDb = -60.0f;

    /** Last mouse position; x = -1 means none. */
    juce::Point<juce::int32> hoverPos { -1, -1 };

    // Rewritten by every paint, read by the mouse handlers; an empty rectangle contains no point.
    juce::Rectangle<juce::int32> plotArea;
    juce::Rectangle<juce::int32> tiltHitArea;     ///< the TILT text
    juce::Rectangle<juce::int32> calWheelArea;    ///< the whole CAL group, from "CAL" to "[+]"
    juce::Rectangle<juce::int32> calMinusHitArea; ///< "[-]"
    juce::Rectangle<juce::int32> calPlusHitArea;  ///< "[+]"
    juce::Rectangle<juce::int32> viewHitArea;     ///< "VIEW <->"

    SpectrumAnalyzer();
    ~SpectrumAnalyzer() override;

    /** Copies min(n, 2048) magnitudes measured at rate Hz, lets every peak-hold entry below that
        count fall by 0.4 dB or rise to its new magnitude, and repaints when the picture changes:
        the curve, the peak hold or the bars at any column, the header's tilt or calibration, the
        floor or the hover readout (tiltDbPerOct and calibDb written since count too). A level
        below the floor shows as the floor, so a peak hold decaying below it repaints nothing.
        Magnitudes are stored as harmlessMagnitude makes them: 0 when not finite or negative, at
        most 1e6. */
    void pushSpectrum (const float* mags, juce::int32 n, double rate);

    /** Switches the compact HUD layout on or off; repaints on a change. */
    void setHudMode (bool shouldBeHud);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    /** Does nothing: the view has no children and lays itself out in paint. */
    void resized() override;

private:
    void paintCurve (juce::Graphics& g, juce::Rectangle<float> plot);
    void paintBars (juce::Graphics& g, juce::Rectangle<float> plot);
    void paintHudScale (juce::Graphics& g, juce::Rectangle<float> plot);
    void paintHeader (juce::Graphics& g, juce::Rectangle<int> header);
    void paintHoverReadout (juce::Graphics& g, juce::Rectangle<int> plot);
    void clearHitAreas();
    /** The plot above the rows the curve's outline covers whole, in strips (normal layout). */
    juce::RectangleList<int> plotAboveCurve();
    /** Brings the plot images up to date with the plot, the floor and the layout. */
    void updatePlotImages();
    /** Brings the curve's gradient images up to date with the plot. */
    void updateGradientImages();
    /** The hover readout's level text ("-12.5 DB", "-INF DB") for the mouse at x over plot. */
    juce::String hoverLevelText (juce::Rectangle<int> plot) const;

    /** What a paint shows from the spectrum and the settings, in the plot's own units: levels
        clamped to its range at the columns (or bars) it draws, for the plot of the last paint. */
    struct Shown
    {
        bool painted = false; // false before the first paint: every feed repaints
        bool hud = false;
        float tilt = 0.0f, calib = 0.0f, floor = 0.0f;
        double rate = 0.0;
        juce::Rectangle<int> plot;
        juce::Point<int> hover;
        juce::String hoverText;
        std::vector<float> levels; // curve, then peak hold; empty when no curve is drawn

        bool operator== (const Shown&) const = default;
    };
    /** Computes what a paint would show into `into`, reusing its storage. */
    void computeShown (Shown& into) const;
    /** The clamped display level of `mags` in a band `octaves` wide around f, as a paint draws it. */
    float shownLevel (const float* mags, float f, float octaves) const;
    /** The curve's and then the peak hold's clamped levels at n columns, into `into`. */
    void computeCurveLevels (std::vector<float>& into, int n) const;
    /** The levels the normal layout's paint draws at n columns: those the last feed computed
        when they still hold for the spectrum and settings, else computed afresh. */
    const std::vector<float>& curveLevelsForPaint (int n);
    /** Marks curveLevels.levels as computed for the present spectrum and settings at n columns. */
    void keepCurveLevelsKey (int n);
    /** Repaints when what a paint would show differs from what was last asked to be painted. */
    void repaintIfChanged();

    Shown shown, nextShown;

    // Each feed computes the curve's levels to decide whether to repaint; the paint that follows
    // draws those instead of computing them again. They hold for the spectrum and settings they
    // were computed from, which anyone may have written since (the arrays are public).
    struct CurveLevels
    {
        std::vector<float> levels; // curve, then peak hold; empty: none kept
        int columns = 0;
        juce::int32 bins = 0;
        double rate = 0.0;
        float tilt = 0.0f, calib = 0.0f, floor = 0.0f;
        std::array<float, maxBins> magnitudes {}, peakHold {};
    };
    CurveLevels curveLevels;

    // The curve's fill gradient pre-rendered over the plot (with a margin), drawn through the
    // curve's outline as a clip: the same pixels as filling with the gradient, at less than half
    // the cost. Rebuilt when the plot's size changes.
    juce::Image fillGradientImage;
    juce::Rectangle<int> gradientImagePlot;

    // Where one image pixel is one device pixel: the plot's fill and grid pre-drawn into an
    // opaque image (plotBaseImage), and the same with what covers it blended over every pixel:
    // the curve's fill gradient in the normal layout (plotFilledImage), each bar colour in the
    // HUD layout (barImages). A paint copies the labels' boxes from the first and the pixels the
    // curve's fill or a bar covers whole from the others: the pixels drawing them there gives,
    // as copies. Rebuilt when the plot, the floor or the layout changes.
    juce::Image plotBaseImage, plotFilledImage;
    std::array<juce::Image, 3> barImages;
    std::vector<juce::Rectangle<int>> gridLabelBoxes;
    juce::Rectangle<int> plotImagesPlot;
    float plotImagesFloor = 0.0f;
    bool plotImagesHud = false;

    // The panel's sketched outline, stroked once per size.
    SketchOutlineCache panelOutline;
    TextStampCache texts; ///< the header's and the HUD scale's texts

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzer)
};
