// What the Relay measures on its track after the Auto-Mixer gain: the smoothed spectrum it
// publishes every 1024 samples and the 3 s short-term loudness. Both follow the analyser's
// conventions so the analyser can draw and compare them on its own scales.
#include "relay/RelayProcessor.h"

#include "dsp/KWeighting.h"
#include "dsp/SpectrumFrame.h"
#include "hub/RelayHubProtocol.h"

#include <algorithm>
#include <cmath>

//==============================================================================
float DravenelRelayProcessor::hubSmoothing() const noexcept
{
    auto* block = hubLink.getView();
    if (!RelayHubLink::isValid (block))
        return relayhub::defaultSmoothing;

    return relayhub::decodeSmoothing (relayhub::loadPlain (block->header.smoothingCode));
}

void DravenelRelayProcessor::resetSpectrum() noexcept
{
    spectrumRing.clear();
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

    spectrumRing.pushMonoMix (left, right, numSamples,
        [&]
        {
            // The latest 4096 samples, oldest first, as magnitudes in fftBuffer[0..2047].
            spectrumTransform.computeMagnitudes (
                spectrumRing.data(), spectrumRing.oldest(), windowTable.data(), fftBuffer.data());

            for (size_t k = 0; k < (size_t) spectrumBins; ++k)
                smoothedSpectrum[k]
                    = (fftBuffer[k] * spectrumframe::magnitudeScale) * (1.0f - a) + a * smoothedSpectrum[k];

            publishToHub (smoothedSpectrum.data());
        });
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
    loudnessBlocks.clear();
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
        run (
            [&] (int i)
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
    loudnessBlocks.push (energyOfBlock, samplesInBlock);
    if (!loudnessBlocks.holds (loudnessblocks::shortTermBlocks))
        return;

    // Mean square of the latest 3 s, no gating: BS.1770 short-term loudness.
    const auto sum = loudnessBlocks.sumOfLatest (loudnessblocks::shortTermBlocks);
    const double energy = sum.energy;
    const std::int64_t count = sum.samples;

    float lufs = -120.0f;
    if (count > 0 && energy > 1e-12)
        lufs = (float) std::log10 (energy / (double) count) * 10.0f - 0.691f;

    shortTermReady.store (true, std::memory_order_relaxed);
    shortTermLufs.store (lufs, std::memory_order_relaxed);
}
