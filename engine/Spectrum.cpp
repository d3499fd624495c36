#include "engine/PluginProcessor.h"

void DravenelAudioProcessor::measureSpectrum (const Chunk&) noexcept { }
void DravenelAudioProcessor::pushSpectrumSamples (const float*, int) noexcept { }
void DravenelAudioProcessor::copySpectrum (float*, int) const noexcept { }
