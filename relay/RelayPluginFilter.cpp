#include "relay/RelayProcessor.h"

// The factory function the framework's VST3 wrapper calls.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DravenelRelayProcessor();
}
