#include "engine/PluginProcessor.h"

#include "dsp/SpectrumFrame.h"

#include <cmath>

void DravenelAudioProcessor::measureSpectrum (const Chunk& chunk) noexcept
{
    const int numChannels = (int) chunk.getNumChannels();
    const int numSamples = (int) chunk.getNumSamples();
    if (numChannels < 1)
        return;
    if (monoBuffer.size() < numSamples)
    {
        jassertfalse; // prepareToPlay sizes it for the largest chunk
        return;
    }

    const float* left = chunk.getChannelPointer (0);
    const float* right = numChannels >= 2 ? chunk.getChannelPointer (1) : left;
    float* mono = monoBuffer.getRawDataPointer();

    for (int i = 0; i < numSamples; ++i)
        mono[i] = (left[i] + right[i]) * 0.5f;

    pushSpectrumSamples (mono, numSamples);
}

void DravenelAudioProcessor::pushSpectrumSamples (const float* samples, int numSamples) noexcept
{
    // One smoothing factor for the whole call, whatever the editor writes meanwhile.
    const float a = smoothing.load (std::memory_order_relaxed);
    const float oneMinusA = 1.0f - a;

    spectrumRing.pushMono (samples, numSamples,
        [&]
        {
            // The latest 4096 samples, oldest first, as magnitudes in fftBuffer[0..2047].
            spectrumTransform.computeMagnitudes (
                spectrumRing.data(), spectrumRing.oldest(), windowTable.data(), fftBuffer.data());

            constexpr float binScale = spectrumframe::magnitudeScale;
            for (int k = 0; k < spectrumBins; ++k)
                smoothedSpectrum[(size_t) k]
                    = fftBuffer[(size_t) k] * binScale * oneMinusA + a * smoothedSpectrum[(size_t) k];

            // Never wait for the editor: a busy lock costs this frame's publication only.
            const juce::SpinLock::ScopedTryLockType lock (spectrumLock);
            if (lock.isLocked())
                publishedSpectrum = smoothedSpectrum;
        });
}

void DravenelAudioProcessor::copySpectrum (float* destination, int maxBins) const noexcept
{
    const juce::SpinLock::ScopedLockType lock (spectrumLock);

    const int count = std::min (maxBins, spectrumBins);
    if (count > 0)
        std::copy_n (publishedSpectrum.begin(), count, destination);
}
