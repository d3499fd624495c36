// The analyser window's 33 ms tick, alone and followed by a whole-window paint at 1040 x 680 with
// the software renderer, per page: SINGLE CHANNEL on a full signal, MULTI-TRACK with the main
// curve and eight Relay tracks that clash, SETTINGS. Each reports its cost as a fraction of the
// tick period (`of_tick`).
#include "bench/support/BenchSupport.h"
#include "editor/DravenelAudioProcessorEditor.h"

#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** An analyser that has measured two seconds of fixed-seed noise with a tone on top, so every
    meter, the goniometer and the spectrum hold real values. */
std::unique_ptr<DravenelAudioProcessor> makeAnalyser()
{
    auto analyser = std::make_unique<DravenelAudioProcessor>();
    analyser->setPlayConfigDetails (2, 2, rate, blockSize);
    analyser->prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.2f, 0.2f);
    double phase = 0.0;
    for (int b = 0; b < (int) (2.0 * rate / blockSize); ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float tone = 0.3f * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * 220.0 / rate;
            buffer.setSample (0, i, tone + noise (random));
            buffer.setSample (1, i, 0.8f * tone + noise (random));
        }
        analyser->processBlock (buffer, midi);
    }
    return analyser;
}

/** Eight live Relay entries in group 1 of the analyser's hub block, loud enough across the low and
    middle bands that they clash; their heartbeats are renewed on every call. */
void publishRelays (DravenelAudioProcessor& analyser)
{
    auto* block = analyser.hubLink.getView();
    if (!RelayHubLink::isValid (block))
        return;
    auto& group = block->groups[0];
    const auto now = platform::tickCountMs();
    for (int e = 0; e < relayhub::entriesPerGroup; ++e)
    {
        auto& entry = group.entries[e];
        if (entry.state.load() != relayhub::entryLive)
        {
            entry.instanceId = 1000u + (unsigned) e;
            entry.sampleRate = rate;
            entry.loudnessLufs = -14.0f - (float) e;
            entry.gainDb = 0.0f;
            const auto name = "Track " + std::to_string (e + 1);
            std::memset (entry.name, 0, sizeof (entry.name));
            std::memcpy (entry.name, name.data(), name.size());
            for (int bin = 0; bin < relayhub::spectrumBins; ++bin)
            {
                // A broad hump per track, each centred an octave or so apart, overlapping its neighbours.
                const double centre = 40.0 * std::pow (1.9, e);
                const double f = (bin + 0.5) * rate / 4096.0;
                const double octaves = std::log2 (f / centre);
                entry.spectrum[bin] = (float) (0.2 * std::exp (-octaves * octaves));
            }
            entry.state.store (relayhub::entryLive);
        }
        entry.heartbeatMs = now;
    }
}

std::unique_ptr<DravenelAudioProcessorEditor> openPage (DravenelAudioProcessor& analyser, int page)
{
    auto editor = std::make_unique<DravenelAudioProcessorEditor> (analyser);
    editor->stopTimer(); // the benchmark runs the ticks itself
    editor->setPage (page);
    return editor;
}

void keepSignalLive (DravenelAudioProcessor& analyser)
{
    analyser.lastSignalTickMs.store (platform::tickCountMs());
}

void runPage (benchmark::State& state, bool paint, bool staticCache = true)
{
    const int page = (int) state.range (0);
    const juce::ScopedJuceInitialiser_GUI gui;
    auto analyser = makeAnalyser();
    analyser->mainCurve = page == 1;
    publishRelays (*analyser);
    auto editor = openPage (*analyser, page);
    editor->useStaticLayerCache = staticCache;
    juce::Image image (
        juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        keepSignalLive (*analyser);
        publishRelays (*analyser);
        editor->timerCallback();
        if (paint)
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
        }
        benchmark::DoNotOptimize (image.getPixelAt (500, 300));
    }

    if (page == 1 && editor->multiTrackOverlay.getTracks().size() != 9)
        state.SkipWithError ("the overlay does not hold the main curve and eight Relay tracks");
    benchsupport::setTickFraction (state, "of_tick");
}

void BM_Tick (benchmark::State& state)
{
    runPage (state, false);
}

void BM_TickAndPaint (benchmark::State& state)
{
    runPage (state, true);
}

void BM_TickAndPaintWithoutStaticLayers (benchmark::State& state)
{
    runPage (state, true, false);
}
} // namespace

BENCHMARK (BM_Tick)->Arg (0)->Arg (1)->Arg (3)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TickAndPaint)->Arg (0)->Arg (1)->Arg (3)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TickAndPaintWithoutStaticLayers)->Arg (0)->Arg (1)->Arg (3)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // The fake Relays go into a hub of the benchmark's own, never into the user's.
    benchsupport::useOwnHubNamespace();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
