#pragma once

#include "lookandfeel/LookAndFeelV2.h"
#include "lookandfeel/SketchGeometry.h"

#include <juce_audio_processors/juce_audio_processors.h>

class DravenelRelayProcessor;

/** The status line of the Relay's window for a link status (a `RelayLinkStatus` value; any value
    outside 1..4 reads as "no hub") on relay number `relayNumber`. */
juce::String relayStatusText (int status, int relayNumber);

/** The Relay's window, fixed at 360 x 250: the track name and relay number the user picks, and
    the link status and short-term loudness the processor reports. The status, the loudness, the
    name and the relay box are re-read from the processor every 250 ms; the status line reads the
    relay number live whenever it is painted. The only writes back are the name (at every
    keystroke) and the relay number (at every change of the box). [message thread]
*/
class DravenelRelayEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int editorWidth = 360;
    static constexpr int editorHeight = 250;
    static constexpr int timerIntervalMs = 250;

    explicit DravenelRelayEditor (DravenelRelayProcessor& owner);
    ~DravenelRelayEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** One refresh from the processor: link status, loudness, then the name and the relay number
        unless the user is editing them; repaints. Runs every 250 ms, and tests call it directly. */
    void timerCallback() override;

    DravenelRelayProcessor& audioProcessor;

    // Declared ahead of every widget, so it outlives them all.
    vexo::LookAndFeelV2 lookAndFeel;

    juce::Label nameLabel;
    juce::TextEditor nameEditor;
    juce::Label relayLabel;
    juce::ComboBox relayBox;

    // What the last refresh read from the processor.
    int status = 1;            // a RelayLinkStatus value
    float shownLufs = -120.0f; // LUFS; -120 = no value
    bool shownLufsReady = false;

    SketchTitle title;
    juce::Rectangle<int> sendPanel;   // set by resized
    juce::Rectangle<int> statusPanel; // set by resized

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravenelRelayEditor)
};
