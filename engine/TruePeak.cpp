#include "engine/PluginProcessor.h"

#include <cmath>

void DravenelAudioProcessor::measureTruePeak (const Chunk& chunk) noexcept
{
    const int numChannels = (int) chunk.getNumChannels();
    const int numSamples = (int) chunk.getNumSamples();
    if (numSamples < 1 || numChannels < 1)
        return;
    if (oversampler == nullptr || numSamples > truePeakBuffer.getNumSamples()
        || numSamples > oversampler->getMaxInputSamples())
    {
        jassertfalse; // prepareToPlay builds the up-sampler for the largest chunk
        return;
    }

    // The up-sampler reads the chunk where it lies; a mono input is measured on both channels.
    const float* left = chunk.getChannelPointer (0);
    const float* right = numChannels >= 2 ? chunk.getChannelPointer (1) : left;
    const float peak
        = std::max (oversampler->process (0, left, numSamples), oversampler->process (1, right, numSamples));

    const float level = peak > 1.0e-7f ? 20.0f * std::log10 (peak) : -120.0f;
    if (level > truePeakDbtp.load (std::memory_order_relaxed))
        truePeakDbtp.store (level, std::memory_order_relaxed);
}
