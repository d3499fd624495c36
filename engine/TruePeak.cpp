#include "engine/PluginProcessor.h"

#include <cmath>

void DravenelAudioProcessor::measureTruePeak (const Chunk& chunk) noexcept
{
    const int numChannels = (int) chunk.getNumChannels();
    const int numSamples = (int) chunk.getNumSamples();
    if (oversampler == nullptr || numSamples < 1 || numChannels < 1
        || numSamples > truePeakBuffer.getNumSamples())
        return;

    // A mono input is measured on both oversampler channels.
    truePeakBuffer.copyFrom (0, 0, chunk.getChannelPointer (0), numSamples);
    truePeakBuffer.copyFrom (1, 0, chunk.getChannelPointer (numChannels >= 2 ? 1 : 0), numSamples);

    const auto input
        = juce::dsp::AudioBlock<const float> (truePeakBuffer).getSubBlock (0, (size_t) numSamples);
    const auto upsampled = oversampler->processSamplesUp (input);

    float peak = 0.0f;
    for (size_t ch = 0; ch < upsampled.getNumChannels(); ++ch)
    {
        const float* x = upsampled.getChannelPointer (ch);
        for (size_t i = 0; i < upsampled.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (x[i]));
    }

    const float level = peak > 1.0e-7f ? 20.0f * std::log10 (peak) : -120.0f;
    if (level > truePeakDbtp.load (std::memory_order_relaxed))
        truePeakDbtp.store (level, std::memory_order_relaxed);
}
