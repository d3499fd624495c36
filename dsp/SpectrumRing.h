#pragma once

#include "dsp/SpectrumFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>

namespace spectrumframe
{
/** The latest `fftSize` mono samples and the count to the next frame: a frame falls every `hop`
    samples, whatever lengths the samples arrive in. Samples are written in runs that end at a hop
    or at the ring's end, so each run is a plain copy or two vector passes. Plain data, no
    allocation. [audio thread] */
class SpectrumRing
{
public:
    /** Zeroes the samples and restarts the hop count. */
    void clear() noexcept
    {
        samples.fill (0.0f);
        writePos = 0;
        samplesSinceHop = 0;
    }

    /** Writes `numSamples` mono samples; calls `onFrame()` whenever a hop completes, with the
        ring holding the latest frame (oldest sample at `oldest()`). */
    template <typename OnFrame> void pushMono (const float* mono, int numSamples, OnFrame&& onFrame) noexcept
    {
        push (
            numSamples,
            [mono] (float* out, int first, int run) { std::copy (mono + first, mono + first + run, out); },
            onFrame);
    }

    /** The same for the mono mix (left + right) * 0.5 of two channels. */
    template <typename OnFrame>
    void pushMonoMix (const float* left, const float* right, int numSamples, OnFrame&& onFrame) noexcept
    {
        push (
            numSamples,
            [left, right] (float* out, int first, int run)
            {
                juce::FloatVectorOperations::add (out, left + first, right + first, run);
                juce::FloatVectorOperations::multiply (out, 0.5f, run);
            },
            onFrame);
    }

    const float* data() const noexcept { return samples.data(); }
    /** Index of the oldest sample, which is also where the next one goes. */
    int oldest() const noexcept { return writePos; }

    std::array<float, fftSize> samples {};
    int writePos = 0;
    int samplesSinceHop = 0;

private:
    template <typename Write, typename OnFrame>
    void push (int numSamples, Write&& write, OnFrame& onFrame) noexcept
    {
        for (int i = 0; i < numSamples;)
        {
            const int run = std::min ({ numSamples - i, hop - samplesSinceHop, fftSize - writePos });
            write (samples.data() + writePos, i, run);
            i += run;
            writePos = (writePos + run) % fftSize;
            samplesSinceHop += run;
            if (samplesSinceHop < hop)
                continue;
            samplesSinceHop = 0;
            onFrame();
        }
    }
};
} // namespace spectrumframe
