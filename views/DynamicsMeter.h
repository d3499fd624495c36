#pragma once

#include "views/DynamicsMeterMaths.h"
#include "views/PaintCaches.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>

/** The dynamics panel of the single-channel page: left and right level bars over -48..0 dB with
    coloured zones, a falling peak tick, a smoothed RMS body, held PK and RMS readouts and a dB
    scale between the bars; above them the loudness readouts (momentary, short-term, integrated,
    range, true peak), the mix-bus headroom advice and a RESET box.

    A pure display fed by the editor on each tick (setCbAssist, setMeters, setLoudness). It lays
    itself out in paint from its current size; a click is tested against the last paint. Values
    that are not finite or absurd are made harmless in the setters (see DynamicsMeterMaths.h).
    [message thread]
*/
class DynamicsMeter : public juce::Component
{
public:
    DynamicsMeter();
    ~DynamicsMeter() override;

    /** Called when the RESET box is clicked. */
    std::function<void()> onReset;

    /** Linear peak and RMS levels (1 = full scale). Runs the ballistics for both channels,
        advances the readout refresh and repaints when a bar, a tick or a readout changes as drawn
        (a level below a bar's floor shows as the floor). */
    void setMeters (float peakLeft, float peakRight, float rmsLeft, float rmsRight);

    /** Loudness in LUFS (-120 = no value), range in LU, true peak in dBTP. Repaints when a text
        or colour they are drawn with changes. */
    void setLoudness (
        float momentaryLufs, float shortTermLufs, float integratedLufs, float lraLu, float truePeakDbtp);

    /** Colour-blind zone words on the right bar. Repaints only on a change. */
    void setCbAssist (bool on);

    /** The single-page HUD look: no panel, no inset, its own loudness block forms. Repaints on a
        change. */
    void setHudMode (bool on);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // What the meter holds, for the window and for tests. Channel 0 is left, 1 right.
    float getPeakDb (int channel) const noexcept { return ballistics[index (channel)].peakDb; }
    float getRmsDb (int channel) const noexcept { return ballistics[index (channel)].rmsDb; }
    float getHeldPeakDb (int channel) const noexcept { return heldPeakDb[index (channel)]; }
    float getHeldRmsDb (int channel) const noexcept { return heldRmsDb[index (channel)]; }
    float getMomentaryLufs() const noexcept { return momentaryLufs; }
    float getShortTermLufs() const noexcept { return shortTermLufs; }
    float getIntegratedLufs() const noexcept { return integratedLufs; }
    float getLraLu() const noexcept { return lraLu; }
    float getTruePeakDbtp() const noexcept { return truePeakDbtp; }
    bool isCbAssist() const noexcept { return cbAssist; }
    bool isHudMode() const noexcept { return hudMode; }
    int getTickCount() const noexcept { return tickCount; }
    /** The RESET hit area of the last paint; empty before the first. */
    juce::Rectangle<int> getResetBounds() const noexcept { return resetBounds; }
    /** The readout strip height of the last paint: 32 or 16. */
    int getReadoutHeight() const noexcept { return readoutHeight; }

private:
    static size_t index (int channel) noexcept { return channel == 1 ? 1u : 0u; }

    void paintLayer (juce::Graphics& g, const dynamics::Layout& layout, bool still);
    void setInk (juce::Graphics& g, juce::Colour colour);
    void setInkFont (juce::Graphics& g, const juce::Font& font);
    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
        juce::Justification justification, bool ellipsis);
    void paintLoudnessBlock (juce::Graphics& g, juce::Rectangle<int>& area, bool roomy);
    void paintHudLoudness (juce::Graphics& g, const dynamics::LoudnessBlockLayout& block, bool roomy);
    void paintLoudnessCell (juce::Graphics& g, juce::Rectangle<int> cell, const juce::String& label,
        const juce::String& value, juce::Colour colour);
    void paintValueRow (juce::Graphics& g, juce::Rectangle<int>& area, int rowHeight,
        const juce::String& label, const juce::String& value, juce::Colour colour);
    void paintResetBox (juce::Graphics& g, juce::Rectangle<int> box, bool inHeader);
    void paintHeadroomAdvice (juce::Graphics& g, juce::Rectangle<int> row);
    void paintBar (juce::Graphics& g, juce::Rectangle<int> area, int channel, const char* label, bool right);
    void paintZoneLabels (juce::Graphics& g, int x, int w, int t, int bh);
    void paintScale (juce::Graphics& g, const dynamics::Layout& layout);

    /** What a paint shows of the values, as drawn: bar and tick heights in pixels (0 where none
        is drawn), the readout texts and their colours. */
    struct Shown
    {
        bool valid = false;
        bool hud = false, cbAssist = false;
        int width = 0, height = 0;
        std::array<float, 4> barPixels {}; // per channel: RMS body, peak tick
        std::array<juce::uint32, 2> bodyColours {};
        std::array<juce::String, 4> heldTexts {};
        std::array<juce::uint32, 2> heldColours {};
        std::array<juce::String, 7> loudnessTexts {};
        std::array<juce::uint32, 2> loudnessColours {};

        bool operator== (const Shown&) const = default;
    };
    void computeShown (Shown& into) const;
    void repaintIfChanged();

    std::array<float, 2> peakLin {};
    std::array<float, 2> rmsLin {};
    float momentaryLufs = dynamics::noLoudness;
    float shortTermLufs = dynamics::noLoudness;
    float integratedLufs = dynamics::noLoudness;
    float lraLu = 0.0f;
    float truePeakDbtp = dynamics::noLoudness;
    bool hudMode = false;
    bool cbAssist = false;
    std::array<dynamics::ChannelBallistics, 2> ballistics {};
    int tickCount = 0;
    std::array<float, 2> heldPeakDb { dynamics::floorDb, dynamics::floorDb };
    std::array<float, 2> heldRmsDb { dynamics::floorDb, dynamics::floorDb };
    juce::Rectangle<int> resetBounds;
    int readoutHeight = 32;

    // Paint caches: they change what is drawn by no pixel beyond rounding.
    bool paintingStill = false; ///< the steps are painting what depends only on size and mode
    SketchOutlineCache outlines;
    TextStampCache texts;
    juce::Colour inkColour; ///< colour and font of the next text, as set on g
    juce::Font inkFont { juce::FontOptions {} };
    juce::String headlineText;
    juce::Font headlineTextFont { juce::FontOptions {} };
    int headlineWidth = 0;
    std::map<juce::String, float> chipTextWidths;
    Shown shown, nextShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsMeter)
};
