#include "engine/PluginProcessor.h"

void DravenelAudioProcessor::designKWeighting (double) { }
void DravenelAudioProcessor::resetLoudnessBlocks (double) noexcept { }
void DravenelAudioProcessor::resetLoudnessHistory() noexcept { }
void DravenelAudioProcessor::requestLoudnessReset() noexcept
{
    loudnessResetRequested.store (true);
}
void DravenelAudioProcessor::measureLoudness (const Chunk&) noexcept { }
