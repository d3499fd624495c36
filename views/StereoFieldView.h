#pragma once

#include "views/PaintCaches.h"
#include "views/StereoFieldMaths.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

/** The stereo panel of the single-channel page: correlation meter, 3-second averages, width and
    balance readouts, a verdict in words and a goniometer whose trace fades over repaints.

    A pure display fed by the editor on each tick: pushPoints (when it got new sample pairs), then
    setMetrics. It lays itself out in paint from its current size. Values that are not finite or
    out of range are made harmless in the setters (see StereoFieldMaths.h), so nothing
    non-finite reaches a path or a text. [message thread]
*/
class StereoFieldView : public juce::Component
{
public:
    static constexpr int maxPoints = 1024;

    StereoFieldView();
    ~StereoFieldView() override;

    /** Copies the latest left/right sample pairs, oldest first: min(count, 1024) of them; a
        count of 0 or below (or a missing array) empties the trace. Does not repaint; the next
        setMetrics does when the pairs differ from those the trace last drew. */
    void pushPoints (const float* left, const float* right, int count);

    /** Stores width (0..2), balance (-1..+1), correlation (-1..+1) and whether a signal is
        present, updates the 3-second averages and repaints when a text, a colour or the meter
        changes as drawn, when new pairs came, or while the trace is still fading. */
    void setMetrics (float width, float balance, float correlation, bool active);

    /** The single-page HUD look: no panel, no inset, window-coloured plot background. Repaints on
        a change. */
    void setHudMode (bool on);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // What the view holds, for the window and for tests.
    float getWidthValue() const noexcept { return width; }
    float getBalance() const noexcept { return balance; }
    float getCorrelation() const noexcept { return correlation; }
    bool isActive() const noexcept { return active; }
    bool isHudMode() const noexcept { return hudMode; }
    const stereofield::Averages& getAverages() const noexcept { return averages; }
    int getNumPoints() const noexcept { return numPoints; }
    /** The persistent goniometer image (null before the first paint with room for it). */
    const juce::Image& getTraceImage() const noexcept { return traceImage; }

private:
    void paintCorrelationMeter (juce::Graphics& g, juce::Rectangle<int> area);
    void paintWidthBalance (juce::Graphics& g, juce::Rectangle<int> row, juce::Rectangle<int> verdictRow);
    void paintGoniometer (juce::Graphics& g, juce::Rectangle<int> area);
    void paintGoniometerOverlay (juce::Graphics& g, juce::Rectangle<int> square);
    static juce::Rectangle<float> meterTrack (juce::Rectangle<int> meterArea);

    /** What a paint shows of the values, as drawn, apart from the trace. */
    struct Shown
    {
        bool valid = false;
        bool hud = false, active = false;
        float meterCorrelation = 0.0f; // where the meter's bar ends; 0 while inactive
        int width = 0, height = 0;
        std::array<juce::String, 5> texts {}; // correlation, averages, width, balance, verdict
        juce::uint32 verdictColour = 0;

        bool operator== (const Shown&) const = default;
    };
    void computeShown (Shown& into) const;

    float width = 0.0f;
    float balance = 0.0f;
    float correlation = 1.0f;
    bool hudMode = false;
    bool active = true;
    stereofield::Averages averages;
    std::array<float, maxPoints> traceLeft {};
    std::array<float, maxPoints> traceRight {};
    int numPoints = 0;
    juce::Image traceImage;
    bool pointsChanged = true;            ///< pairs came that the trace has not been asked to draw
    bool traceAtRest = false;             ///< the last paint left the trace image as it found it
    std::vector<juce::uint8> traceBefore; ///< the trace's pixels before a paint's fade
    Shown shown, nextShown;

    // Paint caches: they change what is drawn by no pixel beyond rounding.
    SketchOutlineCache outlines;              ///< the panel's outline
    juce::Rectangle<int> guideSquare;         ///< the square the guide paths were made for
    float guidePixelScale = 1.0f;             ///< and the device pixels per unit they were made at
    juce::Path guideCircle;                   ///< the circle, stroked
    std::array<juce::Path, 2> guideDiagonals; ///< the two diagonals as 1 px line segments
    TextStampCache texts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoFieldView)
};
