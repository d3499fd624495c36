#include "engine/PluginProcessor.h"

void DravenelAudioProcessor::getStateInformation (juce::MemoryBlock&) { }
void DravenelAudioProcessor::setStateInformation (const void*, int) { }
