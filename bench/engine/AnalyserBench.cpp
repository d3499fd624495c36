// Cost of the analyser's measurement chain per sample frame at 48 kHz stereo, for the whole
// processBlock and for each step alone, beside libebur128 measuring momentary, short-term,
// integrated loudness, loudness range and true peak of the same audio.
//
//   build/bench/engine/analyser_bench
#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <unistd.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int seconds = 10;
constexpr int frames = (int) rate * seconds;

/** Ten seconds of programme-like stereo audio: filtered noise whose level steps every two
    seconds, a stepped sine melody, partly correlated channels and a short silence. */
const juce::AudioBuffer<float>& programme()
{
    static const juce::AudioBuffer<float> audio = []
    {
        juce::AudioBuffer<float> b (2, frames);
        std::mt19937 random (42);
        std::normal_distribution<float> white (0.0f, 1.0f);
        float lowL = 0.0f, lowR = 0.0f;
        double phase = 0.0;
        for (int i = 0; i < frames; ++i)
        {
            const int step = i / (2 * (int) rate);
            const float level = std::pow (10.0f, (-30.0f + 4.0f * (float) step) / 20.0f);
            const bool gap = (i % (2 * (int) rate)) > (int) (1.8 * rate);
            const float common = white (random);
            lowL = 0.9f * lowL + 0.1f * (common + 0.5f * white (random));
            lowR = 0.9f * lowR + 0.1f * (common + 0.5f * white (random));
            phase += 2.0 * juce::MathConstants<double>::pi * (220.0 * (1 + (i / 12000) % 5)) / rate;
            const auto tone = (float) (0.1 * std::sin (phase));
            b.setSample (0, i, gap ? 0.0f : level * 3.0f * lowL + tone);
            b.setSample (1, i, gap ? 0.0f : level * 3.0f * lowR + 0.8f * tone);
        }
        return b;
    }();
    return audio;
}

/** Time per stereo sample frame (shown in ns) and the real-time factor at 48 kHz. */
void setCounters (benchmark::State& state)
{
    const auto processed = (double) state.iterations() * frames;
    state.counters["per_frame"]
        = benchmark::Counter (processed, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (processed / rate, benchmark::Counter::kIsRate);
}

void processBlockBench (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    DravenelAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto& audio = programme();

    for (auto _ : state)
    {
        for (int start = 0; start + blockSize <= frames; start += blockSize)
        {
            block.copyFrom (0, 0, audio, 0, start, blockSize);
            block.copyFrom (1, 0, audio, 1, start, blockSize);
            processor.processBlock (block, midi);
        }
        benchmark::DoNotOptimize (processor.integratedLufs.load());
    }
    setCounters (state);
}
BENCHMARK (processBlockBench)
    ->Name ("processBlock")
    ->Arg (64)
    ->Arg (512)
    ->Arg (4096)
    ->Unit (benchmark::kMillisecond);

using Step = void (DravenelAudioProcessor::*) (const DravenelAudioProcessor::Chunk&) noexcept;

/** One measurement step alone, called on 512-sample chunks of the audio. */
void stepBench (benchmark::State& state, Step step)
{
    constexpr int chunkSize = 512;
    DravenelAudioProcessor processor;
    processor.prepareToPlay (rate, chunkSize);
    processor.signalActive = true;
    const auto& audio = programme();

    for (auto _ : state)
    {
        for (int start = 0; start + chunkSize <= frames; start += chunkSize)
        {
            const DravenelAudioProcessor::Chunk chunk (
                audio.getArrayOfReadPointers(), 2, (size_t) start, (size_t) chunkSize);
            (processor.*step) (chunk);
        }
        benchmark::DoNotOptimize (processor.truePeakDbtp.load());
    }
    setCounters (state);
}
BENCHMARK_CAPTURE (stepBench, spectrum, &DravenelAudioProcessor::measureSpectrum)
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (stepBench, stereo, &DravenelAudioProcessor::measureStereo)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (stepBench, levels, &DravenelAudioProcessor::measureLevels)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (stepBench, loudness, &DravenelAudioProcessor::measureLoudness)
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (stepBench, truePeak, &DravenelAudioProcessor::measureTruePeak)
    ->Unit (benchmark::kMillisecond);

void loudnessAndTruePeakBench (benchmark::State& state)
{
    constexpr int chunkSize = 512;
    DravenelAudioProcessor processor;
    processor.prepareToPlay (rate, chunkSize);
    const auto& audio = programme();

    for (auto _ : state)
    {
        for (int start = 0; start + chunkSize <= frames; start += chunkSize)
        {
            const DravenelAudioProcessor::Chunk chunk (
                audio.getArrayOfReadPointers(), 2, (size_t) start, (size_t) chunkSize);
            processor.measureLoudness (chunk);
            processor.measureTruePeak (chunk);
        }
        benchmark::DoNotOptimize (processor.truePeakDbtp.load());
    }
    setCounters (state);
}
BENCHMARK (loudnessAndTruePeakBench)->Name ("stepBench/loudness+truePeak")->Unit (benchmark::kMillisecond);

/** The framework's 4x oversampler configured as the true-peak meter once used it, against its
    replacement, on the same 512-sample chunks: the reason for the replacement. */
void juceOversamplingBench (benchmark::State& state)
{
    constexpr int chunkSize = 512;
    juce::dsp::Oversampling<float> oversampling (
        2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    oversampling.initProcessing (chunkSize);
    const auto& audio = programme();
    float peak = 0.0f;
    for (auto _ : state)
    {
        for (int start = 0; start + chunkSize <= frames; start += chunkSize)
        {
            const juce::dsp::AudioBlock<const float> chunk (
                audio.getArrayOfReadPointers(), 2, (size_t) start, (size_t) chunkSize);
            const auto up = oversampling.processSamplesUp (chunk);
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < up.getNumSamples(); ++i)
                    peak = std::max (peak, std::abs (up.getSample ((int) ch, (int) i)));
        }
        benchmark::DoNotOptimize (peak);
    }
    setCounters (state);
}
BENCHMARK (juceOversamplingBench)
    ->Name ("oversampler/juce::dsp::Oversampling")
    ->Unit (benchmark::kMillisecond);

void truePeakOversamplerBench (benchmark::State& state)
{
    constexpr int chunkSize = 512;
    TruePeakOversampler oversampler (chunkSize);
    const auto& audio = programme();
    float peak = 0.0f;
    for (auto _ : state)
    {
        for (int start = 0; start + chunkSize <= frames; start += chunkSize)
            for (int ch = 0; ch < 2; ++ch)
                peak = std::max (peak, oversampler.process (ch, audio.getReadPointer (ch, start), chunkSize));
        benchmark::DoNotOptimize (peak);
    }
    setCounters (state);
}
BENCHMARK (truePeakOversamplerBench)
    ->Name ("oversampler/TruePeakOversampler")
    ->Unit (benchmark::kMillisecond);

/** libebur128 with the same results: momentary and short-term read every 100 ms (as the
    analyser publishes them), integrated, range and true peak read once per pass. Its histogram
    mode (second argument 1) keeps the gating memory bounded like ours; its default mode keeps a
    list of every block. */
void ebur128Bench (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const int histogram = state.range (1) != 0 ? EBUR128_MODE_HISTOGRAM : 0;
    auto* meter = ebur128_init (2, (unsigned long) rate,
        EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK
            | histogram);
    const auto& audio = programme();
    std::vector<float> interleaved ((size_t) frames * 2);
    for (int i = 0; i < frames; ++i)
    {
        interleaved[(size_t) (2 * i)] = audio.getSample (0, i);
        interleaved[(size_t) (2 * i + 1)] = audio.getSample (1, i);
    }

    double sink = 0.0;
    for (auto _ : state)
    {
        int sinceRead = 0;
        for (int start = 0; start + blockSize <= frames; start += blockSize)
        {
            ebur128_add_frames_float (meter, interleaved.data() + 2 * start, (size_t) blockSize);
            if ((sinceRead += blockSize) >= 4800)
            {
                sinceRead -= 4800;
                double m = 0.0, s = 0.0;
                ebur128_loudness_momentary (meter, &m);
                ebur128_loudness_shortterm (meter, &s);
                sink += m + s;
            }
        }
        double i = 0.0, lra = 0.0, tpL = 0.0, tpR = 0.0;
        ebur128_loudness_global (meter, &i);
        ebur128_loudness_range (meter, &lra);
        ebur128_true_peak (meter, 0, &tpL);
        ebur128_true_peak (meter, 1, &tpR);
        sink += i + lra + tpL + tpR;
    }
    benchmark::DoNotOptimize (sink);
    ebur128_destroy (&meter);
    setCounters (state);
}
BENCHMARK (ebur128Bench)
    ->Name ("libebur128")
    ->ArgNames ({ "block", "histogram" })
    ->ArgsProduct ({ { 64, 512, 4096 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    // A hub of its own, so a run never meets the user's plug-ins.
    if (std::getenv ("HALVERNIX_HUB_NAMESPACE") == nullptr)
        setenv ("HALVERNIX_HUB_NAMESPACE", ("bench" + std::to_string (getpid())).c_str(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    {
        // The spectrum frame picks its transform at run time: FFTW's real transform when
        // libfftw3f can be loaded, else the framework's FFT.
        const DravenelAudioProcessor probe;
        benchmark::AddCustomContext ("fft_engine",
            probe.spectrumTransform.runsFftwRealTransform() ? "FFTW real transform (libfftw3f)"
                                                            : "JUCE built-in");
    }
    benchmark::AddCustomContext ("true_peak_upsampler", "TruePeakOversampler");
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
