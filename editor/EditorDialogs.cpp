#include "editor/DravenelAudioProcessorEditor.h"

// The window's alert dialogs: one at a time, a child of the editor, centred on it, asynchronous.
// Only the centring is in place so far; the dialogs themselves come with the rename and Auto-Mixer
// confirmation work.

juce::AlertWindow* DravenelAudioProcessorEditor::openAlert (const juce::String&, const juce::String&)
{
    return nullptr;
}

void DravenelAudioProcessorEditor::centreAlert (juce::AlertWindow& window)
{
    window.setTopLeftPosition (
        getWidth() / 2 - window.getWidth() / 2, juce::jmax (0, getHeight() / 2 - window.getHeight() / 2));
}

void DravenelAudioProcessorEditor::showMessage (const juce::String&, const juce::String&) { }

void DravenelAudioProcessorEditor::showRenameDialog() { }

void DravenelAudioProcessorEditor::applyRelayRename (int, juce::AlertWindow&, int) { }

void DravenelAudioProcessorEditor::confirmAutoMixer (std::function<void()>, std::function<void()>) { }
