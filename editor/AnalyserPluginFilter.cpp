#include "editor/DravenelAudioProcessorEditor.h"

// The factory function the framework's VST3 and standalone wrappers call: a processor that opens
// the analyser's window.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DravenelAudioProcessor (createAnalyserEditor);
}
