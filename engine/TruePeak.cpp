#include "engine/PluginProcessor.h"

void DravenelAudioProcessor::measureTruePeak (const Chunk&) noexcept { }
