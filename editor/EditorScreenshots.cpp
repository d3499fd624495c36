#include "editor/DravenelAudioProcessorEditor.h"

// PNG screenshots of the whole window. Not in place yet: Snap does nothing so far.

void DravenelAudioProcessorEditor::takeScreenshot() { }

std::unique_ptr<juce::FileChooser> DravenelAudioProcessorEditor::makeScreenshotChooser (const juce::File&)
{
    return nullptr;
}

void DravenelAudioProcessorEditor::writeScreenshot (
    const juce::FileChooser&, const juce::Image&, juce::Component::SafePointer<DravenelAudioProcessorEditor>)
{
}
