// The Relay's audio callback at 48 kHz stereo: nanoseconds per sample frame and how many times
// faster than real time it runs; then 64 Relays (eight full groups) and one analyser processing
// side by side in one process, with the CPU time each Relay takes.
#include "bench/support/BenchSupport.h"
#include "dsp/SpectrumFrame.h"
#include "engine/PluginProcessor.h"
#include "relay/RelayProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Fixed-seed noise at about -12 dBFS on both channels: every hop, every filter and the ramp-free
// unity path run as they would on a real track.
juce::AudioBuffer<float> makeNoise (int numSamples, unsigned seed)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-0.25f, 0.25f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, sample (random));
    return buffer;
}

void setFrameCounters (benchmark::State& state, double frames)
{
    state.counters["ns_per_frame"]
        = benchmark::Counter (frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}

void relayProcessBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    DravenelRelayProcessor relay;
    relay.prepareToPlay (rate, blockSize);
    // No analyser sets a gain, so the Relay passes the noise through unchanged, bit for bit:
    // every call sees the same block.
    auto buffer = makeNoise (blockSize, 7);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        relay.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    setFrameCounters (state, (double) state.iterations() * blockSize);
}
BENCHMARK (relayProcessBlock)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);

// The 4096-point transform alone, shared out over the 1024 frames of its hop: the spectrum frame
// as the Relay runs it (windowing and magnitudes included), beside the framework's out-of-place
// complex transform and its in-place real one (which FFTW runs with an allocation inside).
void transformAlone (benchmark::State& state)
{
    constexpr int n = DravenelRelayProcessor::fftSize;
    const int variant = (int) state.range (0);
    juce::dsp::FFT fft (DravenelRelayProcessor::fftOrder);
    const auto noise = makeNoise (n, 5);
    std::vector<juce::dsp::Complex<float>> input ((size_t) n);
    for (size_t m = 0; m < input.size(); ++m)
        input[m] = { noise.getSample (0, (int) m), 0.0f };
    std::vector<float> work (2 * n), windowTable ((size_t) n);
    juce::dsp::WindowingFunction<float> window ((size_t) n, juce::dsp::WindowingFunction<float>::hann, true);
    spectrumframe::readWindowTable (window, windowTable.data());
    spectrumframe::FrameTransform frame (fft);

    for (auto _ : state)
    {
        if (variant == 0)
        {
            frame.computeMagnitudes (noise.getReadPointer (0), 1000, windowTable.data(), work.data());
        }
        else if (variant == 1)
        {
            fft.perform (input.data(), reinterpret_cast<juce::dsp::Complex<float>*> (work.data()), false);
        }
        else
        {
            for (size_t m = 0; m < input.size(); ++m)
                work[m] = input[m].real();
            fft.performRealOnlyForwardTransform (work.data(), true);
        }
        benchmark::DoNotOptimize (work.data());
    }
    const char* labels[]
        = { frame.runsFftwRealTransform() ? "spectrum frame, FFTW real" : "spectrum frame, fallback",
              "framework out-of-place complex", "framework in-place real" };
    state.SetLabel (labels[variant]);
    setFrameCounters (state, (double) state.iterations() * DravenelRelayProcessor::spectrumHop);
}
BENCHMARK (transformAlone)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// One analyser on the mix and 64 Relays, all on this thread as one host audio callback would run
// them. The Relays' share is timed on its own and divided among them.
void sixtyFourRelaysAndOneAnalyser (benchmark::State& state)
{
    constexpr int numRelays = 64;
    const int blockSize = (int) state.range (0);

    DravenelAudioProcessor analyser;
    analyser.prepareToPlay (rate, blockSize);
    std::vector<std::unique_ptr<DravenelRelayProcessor>> relays;
    std::vector<juce::AudioBuffer<float>> sources, buffers;
    for (int i = 0; i < numRelays; ++i)
    {
        relays.push_back (std::make_unique<DravenelRelayProcessor>());
        relays.back()->setSlot (i / 8 + 1);
        relays.back()->setTrackName ("Track " + juce::String (i));
        relays.back()->prepareToPlay (rate, blockSize);
        sources.push_back (makeNoise (blockSize, (unsigned) i + 1));
        buffers.emplace_back (2, blockSize);
    }
    const auto mixSource = makeNoise (blockSize, 99);
    juce::AudioBuffer<float> mix (2, blockSize);
    juce::MidiBuffer midi;

    std::chrono::nanoseconds relayTime {};
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < numRelays; ++i)
        {
            buffers[(size_t) i].makeCopyOf (sources[(size_t) i], true);
            relays[(size_t) i]->processBlock (buffers[(size_t) i], midi);
        }
        relayTime += std::chrono::steady_clock::now() - start;

        mix.makeCopyOf (mixSource, true);
        analyser.processBlock (mix, midi);
        benchmark::DoNotOptimize (mix.getReadPointer (0));
    }

    const double frames = (double) state.iterations() * blockSize;
    const double relayNsPerFrame = (double) relayTime.count() / (frames * numRelays);
    state.counters["relay_ns_per_frame"] = relayNsPerFrame;
    state.counters["relay_x_realtime"] = 1e9 / (relayNsPerFrame * rate);
    state.counters["relay_cpu_percent"] = relayNsPerFrame * rate * 1e-7;
}
BENCHMARK (sixtyFourRelaysAndOneAnalyser)->Arg (512)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    benchsupport::useOwnHubNamespace();
    return benchsupport::runBenchmarks (argc, argv);
}
