// What the Relay measures on its track after the Auto-Mixer gain: the smoothed spectrum it
// publishes every 1024 samples and the 3 s short-term loudness. Both follow the analyser's
// conventions so the analyser can draw and compare them on its own scales.
#include "relay/RelayProcessor.h"

#include "dsp/KWeighting.h"
#include "dsp/SpectrumFrame.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float defaultSmoothing = 0.7f;
constexpr float smoothingCodeMin = 1.0f;
constexpr float smoothingCodeMax = 1.9901f;
constexpr float maxSmoothing = 0.99f;
} // namespace

//==============================================================================
float DravenelRelayProcessor::hubSmoothing() const noexcept
{
    auto* block = hubLink.getView();
    if (!RelayHubLink::isValid (block))
        return defaultSmoothing;

    // The code is 1 + the analyser's smoothing; anything else (0 after a wipe, NaN) means none.
    const float code = relayentry::loadPlain (block->header.smoothingCode);
    if (code >= smoothingCodeMin && code <= smoothingCodeMax)
        return std::min (code - 1.0f, maxSmoothing);
    return defaultSmoothing;
}

void DravenelRelayProcessor::resetSpectrum() noexcept
{
    ringWritePos = 0;
    samplesSinceHop = 0;
    spectrumRing.fill (0.0f);
    smoothedSpectrum.fill (0.0f);
}

void DravenelRelayProcessor::pushSpectrumSamples (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 1 || numSamples < 1)
        return;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);
    const float a = hubSmoothing();

    // The mono mix, (left + right) * 0.5, goes into the ring in runs that end at a hop or at the
    // ring's end, so each run is two vector passes.
    for (int i = 0; i < numSamples;)
    {
        const int run = std::min ({ numSamples - i, spectrumHop - samplesSinceHop, fftSize - ringWritePos });
        float* ring = spectrumRing.data() + ringWritePos;
        juce::FloatVectorOperations::add (ring, left + i, right + i, run);
        juce::FloatVectorOperations::multiply (ring, 0.5f, run);
        i += run;
        ringWritePos = (ringWritePos + run) % fftSize;
        samplesSinceHop += run;
        if (samplesSinceHop < spectrumHop)
            continue;
        samplesSinceHop = 0;

        // The latest 4096 samples, oldest first, as magnitudes in fftBuffer[0..2047].
        spectrumTransform.computeMagnitudes (spectrumRing.data(), ringWritePos, windowTable.data(), fftBuffer.data());

        for (size_t k = 0; k < (size_t) spectrumBins; ++k)
            smoothedSpectrum[k] = (fftBuffer[k] * spectrumframe::magnitudeScale) * (1.0f - a) + a * smoothedSpectrum[k];

        publishToHub (smoothedSpectrum.data());
    }
}

//==============================================================================
void DravenelRelayProcessor::designKWeighting (double rate)
{
    const auto design = designKWeightingCoefficients (rate);

    // The Relay runs the analyser's design in single precision: close enough for a 3 s reading
    // and half the cost.
    kStage1Left.setCoefficients (design.shelf);
    kStage1Right.setCoefficients (design.shelf);
    kStage2Left.setCoefficients (design.highPass);
    kStage2Right.setCoefficients (design.highPass);

    kStage1Left.reset();
    kStage1Right.reset();
    kStage2Left.reset();
    kStage2Right.reset();
}

void DravenelRelayProcessor::resetLoudnessBlocks (double rate) noexcept
{
    loudnessBlockSize = loudnessblocks::blockLength (rate);
    blockEnergies.fill (0.0f);
    blockSampleCounts.fill (0);
    blockIndex = 0;
    blocksFilled = 0;
    currentBlockEnergy = 0.0f;
    currentBlockSamples = 0;
    shortTermLufs.store (-120.0f, std::memory_order_relaxed);
    shortTermReady.store (false, std::memory_order_relaxed);
}

void DravenelRelayProcessor::measureLoudness (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 1 || numSamples < 1)
        return;

    // Local copies keep the filter states and the open block in registers.
    float blockEnergy = currentBlockEnergy;
    int blockSamples = currentBlockSamples;

    const auto run = [&] (auto energyOfFrame)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            blockEnergy += energyOfFrame (i);
            if (++blockSamples < loudnessBlockSize)
                continue;
            finishLoudnessBlock (blockEnergy, blockSamples);
            blockEnergy = 0.0f;
            blockSamples = 0;
        }
    };

    const float* left = buffer.getReadPointer (0);
    if (buffer.getNumChannels() > 1)
    {
        const float* right = buffer.getReadPointer (1);
        StereoKWeighting filters (kStage1Left, kStage1Right, kStage2Left, kStage2Right);
        run ([&] (int i) { return filters.energyOf (left[i], right[i]); });
        filters.storeStates (kStage1Left, kStage1Right, kStage2Left, kStage2Right);
    }
    else
    {
        // A mono track counts its one channel once (channel weights are 1).
        auto shelf = kStage1Left, highPass = kStage2Left;
        run ([&] (int i)
            {
                const float y = highPass.processSample (shelf.processSample (left[i]));
                return y * y;
            });
        kStage1Left = shelf;
        kStage2Left = highPass;
    }

    currentBlockEnergy = blockEnergy;
    currentBlockSamples = blockSamples;
}

void DravenelRelayProcessor::finishLoudnessBlock (float energyOfBlock, int samplesInBlock) noexcept
{
    blockEnergies[(size_t) blockIndex] = energyOfBlock;
    blockSampleCounts[(size_t) blockIndex] = samplesInBlock;
    blockIndex = (blockIndex + 1) % loudnessRingBlocks;
    blocksFilled = std::min (loudnessRingBlocks, blocksFilled + 1);

    if (blocksFilled < loudnessRingBlocks)
        return;

    // Mean square of the latest 3 s, no gating: BS.1770 short-term loudness.
    double energy = 0.0;
    std::int64_t count = 0;
    for (int b = 0; b < loudnessRingBlocks; ++b)
    {
        energy += (double) blockEnergies[(size_t) b];
        count += blockSampleCounts[(size_t) b];
    }

    float lufs = -120.0f;
    if (count > 0 && energy > 1e-12)
        lufs = (float) std::log10 (energy / (double) count) * 10.0f - 0.691f;

    shortTermReady.store (true, std::memory_order_relaxed);
    shortTermLufs.store (lufs, std::memory_order_relaxed);
}
