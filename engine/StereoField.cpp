#include "engine/PluginProcessor.h"

void DravenelAudioProcessor::measureStereo (const Chunk&) noexcept { }
void DravenelAudioProcessor::measureLevels (const Chunk&) noexcept { }
int DravenelAudioProcessor::copyGoniometerPoints (float*, float*, int) const noexcept
{
    return 0;
}
