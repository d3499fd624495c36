#pragma once

// Shared pieces of the measurement tests: a prepared analyser that is fed a whole signal in host
// blocks, and the test signals (sines, noise, level sequences) built in closed form.
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <random>
#include <vector>

namespace measure
{
using Signal = juce::AudioBuffer<float>;

inline float dbToGain (double db)
{
    return (float) std::pow (10.0, db / 20.0);
}

/** A prepared analyser with the given main layout, fed in host blocks of `blockSize`. */
struct Analyser
{
    DravenelAudioProcessor processor;
    juce::MidiBuffer midi;
    int blockSize;

    explicit Analyser (double rate, int hostBlockSize = 512,
        const juce::AudioChannelSet& layout = juce::AudioChannelSet::stereo())
        : blockSize (hostBlockSize)
    {
        auto buses = processor.getBusesLayout();
        buses.getChannelSet (true, 0) = layout;
        buses.getChannelSet (false, 0) = layout;
        EXPECT_TRUE (processor.setBusesLayout (buses));
        processor.prepareToPlay (rate, hostBlockSize);
    }

    int numChannels() const { return processor.getTotalNumInputChannels(); }

    /** Feeds the signal's channels (a mono signal goes to every input channel when `spread`);
        `afterBlock` runs after each host block. */
    void feed (const Signal& signal, const std::function<void()>& afterBlock = {}, bool spread = false)
    {
        juce::AudioBuffer<float> block (numChannels(), blockSize);
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const int n = std::min (blockSize, signal.getNumSamples() - start);
            block.setSize (numChannels(), n, false, false, true);
            block.clear();
            for (int ch = 0; ch < numChannels(); ++ch)
            {
                const int source = spread ? 0 : ch;
                if (source < signal.getNumChannels())
                    block.copyFrom (ch, 0, signal, source, start, n);
            }
            processor.processBlock (block, midi);
            if (afterBlock)
                afterBlock();
        }
    }
};

/** `channels` copies of a sine of peak `amplitude` at `frequency` Hz, starting at `phase` rad. */
inline Signal sine (
    double rate, double seconds, double frequency, double amplitude, int channels = 2, double phase = 0.0)
{
    const int n = (int) std::lround (seconds * rate);
    Signal s (channels, n);
    for (int i = 0; i < n; ++i)
    {
        const auto x = (float) (amplitude
            * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate + phase));
        for (int ch = 0; ch < channels; ++ch)
            s.setSample (ch, i, x);
    }
    return s;
}

inline Signal silence (double rate, double seconds, int channels = 2)
{
    Signal s (channels, (int) std::lround (seconds * rate));
    s.clear();
    return s;
}

/** Independent uniform white noise per channel of RMS `rms`, fixed seed. */
inline Signal noise (double rate, double seconds, double rms, int channels, unsigned seed)
{
    std::mt19937 random (seed);
    const double a = rms * std::sqrt (3.0);
    std::uniform_real_distribution<double> uniform (-a, a);
    Signal s (channels, (int) std::lround (seconds * rate));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < s.getNumSamples(); ++i)
            s.setSample (ch, i, (float) uniform (random));
    return s;
}

inline Signal concat (std::initializer_list<Signal> parts)
{
    int channels = 0, length = 0;
    for (const auto& p : parts)
    {
        channels = std::max (channels, p.getNumChannels());
        length += p.getNumSamples();
    }
    Signal s (channels, length);
    s.clear();
    int at = 0;
    for (const auto& p : parts)
    {
        for (int ch = 0; ch < p.getNumChannels(); ++ch)
            s.copyFrom (ch, at, p, ch, 0, p.getNumSamples());
        at += p.getNumSamples();
    }
    return s;
}

struct ToneStep
{
    double seconds;
    double dbfs;
};

/** A 1 kHz sine whose peak level steps through `steps` (dBFS), phase continuous. */
inline Signal steppedSine (
    double rate, std::initializer_list<ToneStep> steps, int channels = 2, double frequency = 1000.0)
{
    int length = 0;
    for (const auto& st : steps)
        length += (int) std::lround (st.seconds * rate);
    Signal s (channels, length);
    int i = 0;
    for (const auto& st : steps)
    {
        const int n = (int) std::lround (st.seconds * rate);
        const double a = dbToGain (st.dbfs);
        for (int k = 0; k < n; ++k, ++i)
        {
            const auto x
                = (float) (a * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
            for (int ch = 0; ch < channels; ++ch)
                s.setSample (ch, i, x);
        }
    }
    return s;
}
} // namespace measure
