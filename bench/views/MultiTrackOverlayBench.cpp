// Paint cost of the multi-track overlay with the framework's software renderer at the size the
// default 1040 x 680 window gives it (984 x 500): the main curve and 8 relay tracks with every
// clash band flagged, the colour-blind words on and the hover readout showing, in chip and in
// callout style, the same with every spectrum moving between paints, and in chip style with
// every step drawn on the context (the curves filled and stroked one after another); the clash
// detector alone; and the hatching laid from tiles beside the same hatching drawn line by line
// through a clip list; and chips over the spectra the window's Relays make, a new frame of each
// on every paint. Each figure also reads as a fraction of the editor's 33 ms tick. Runs over 20
// and 40 paints (chips moving, and the Relays' spectra) are there for instruction counts. The
// Relays' spectra are painted at the size a 1600 x 1200 window gives the overlay (1544 x 1020) too,
// and at both sizes after 26 ms of sleep before each paint, as the window paints between ticks.
#include "bench/support/BenchSupport.h"
#include "dsp/SpectrumFrame.h"
#include "views/ClashDetection.h"
#include "views/MultiTrackOverlay.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int width = 984;
constexpr int height = 500;

// Falling about 3 dB per octave with fixed-seed ripple and a bump of its own: loud enough in
// every band for every pair of tracks to clash there.
std::vector<float> trackSpectrum (unsigned seed, double bumpHz)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> ripple (0.5f, 1.0f);
    std::vector<float> mags (2048);
    for (size_t k = 0; k < mags.size(); ++k)
    {
        const double hz = (double) (k + 1) * rate / 4096.0;
        const double octaves = std::log2 (hz / bumpHz);
        mags[k] = ripple (random)
            * (float) (0.05 / std::sqrt ((double) (k + 1)) + 0.02 * std::exp (-octaves * octaves));
    }
    return mags;
}

using benchsupport::setTickFraction;

/** The nine spectra of one feed; `variant` changes every track's ripple. */
std::vector<std::vector<float>> fullSpectra (unsigned variant)
{
    std::vector<std::vector<float>> spectra { trackSpectrum (100 + 1000 * variant, 300.0) };
    for (unsigned i = 0; i < 8; ++i)
        spectra.push_back (trackSpectrum (i + 1 + 1000 * variant, 40.0 * std::pow (2.0, i)));
    return spectra;
}

/** Spectra as eight Relays publish them for the window's CPU measurement (its relay feeder's
    signals: a tone gliding over two octaves over low-passed noise that swells and fades, each
    track at rates of its own), one set per 1024-sample frame for `frames` frames after two
    seconds, the main curve silent as the window's is: far more jagged than the fixed curves. */
std::vector<std::vector<std::vector<float>>> relaySpectra (int frames)
{
    using namespace spectrumframe;
    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> window (
        (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true);
    std::vector<float> windowTable ((size_t) fftSize), work ((size_t) (2 * fftSize));
    readWindowTable (window, windowTable.data());
    FrameTransform transform (fft);

    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr int settleFrames = 94;
    std::vector<std::vector<std::vector<float>>> sets (
        (size_t) frames, std::vector<std::vector<float>> (9, std::vector<float> ((size_t) bins, 0.0f)));
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int t = 0; t < 8; ++t)
    {
        const double baseHz = 60.0 * std::pow (1.8, t), glideHz = 0.07 + 0.031 * t,
                     swellHz = 0.23 + 0.017 * t;
        double phase = 0.0, time = 0.0;
        float noiseState = 0.0f;
        std::vector<float> ring ((size_t) fftSize, 0.0f), smoothed ((size_t) bins, 0.0f);
        int writePos = 0;
        for (int frame = 0; frame < settleFrames + frames; ++frame)
        {
            for (int i = 0; i < hop; ++i)
            {
                const double hz = baseHz * std::exp2 (2.0 * std::sin (twoPi * glideHz * time));
                phase = std::fmod (phase + twoPi * hz / rate, twoPi);
                const auto swell = (float) (0.5 + 0.5 * std::sin (twoPi * swellHz * time));
                noiseState += 0.2f * (noise (random) - noiseState);
                ring[(size_t) writePos] = 0.15f * (float) std::sin (phase) + 0.08f * swell * noiseState;
                writePos = (writePos + 1) % fftSize;
                time += 1.0 / rate;
            }
            transform.computeMagnitudes (ring.data(), writePos, windowTable.data(), work.data());
            for (size_t k = 0; k < (size_t) bins; ++k)
                smoothed[k] = work[k] * magnitudeScale * 0.3f + 0.7f * smoothed[k];
            if (frame >= settleFrames)
                sets[(size_t) (frame - settleFrames)][(size_t) t + 1] = smoothed;
        }
    }
    return sets;
}

void feedSpectra (MultiTrackOverlay& overlay, const std::vector<std::vector<float>>& spectra)
{
    static const juce::uint32 colours[] = { 0xffef45a0, 0xff3c8ce6, 0xffe9b94d, 0xffa05cf0, 0xfff5793a,
        0xff4dd6c8, 0xff30d158, 0xfff7f3eb, 0xffb0e04d };
    overlay.beginTracks();
    overlay.addTrack ("Main", spectra[0].data(), 2048, rate, colours[0], "main", false);
    for (unsigned i = 0; i < 8; ++i)
        overlay.addTrack ("Track " + juce::String (i + 1), spectra[i + 1].data(), 2048, rate, colours[i + 1],
            "relay:" + juce::String (i + 1), true);
    overlay.endTracks();
}

void feedFull (MultiTrackOverlay& overlay)
{
    overlay.clearTracks();
    overlay.setClashThreshold (-24.0f);
    overlay.setTilt (4.5f);
    overlay.setCalibration (0.0f);
    overlay.setFloor (-60.0f);
    feedSpectra (overlay, fullSpectra (0));
}

void paintOverlay (benchmark::State& state, int labelStyle, bool composite = true, bool moving = false)
{
    MultiTrackOverlay overlay;
    overlay.compositeCurves = composite;
    overlay.setSize (width, height);
    overlay.setLabelStyle (labelStyle);
    overlay.setColourBlindAssist (true);
    feedFull (overlay);

    const auto inputs = overlay.makeClashInputs();
    const auto bands = findClashBands (inputs.data(), inputs.size(), -24.0f, 0.0f);
    if (std::count (bands.begin(), bands.end(), true) != clashBandCount)
        state.SkipWithError ("not every band is flagged");

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    overlay.mouseMove (juce::MouseEvent (source, { 620.0f, 240.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        &overlay, &overlay, now, { 620.0f, 240.0f }, now, 0, false));

    // Moving: every paint follows a feed in which every spectrum differs from the last, as the
    // Relays' do on every tick (the feed is timed too, a small part).
    const std::vector<std::vector<float>> variants[] = { fullSpectra (0), fullSpectra (1) };
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    size_t paints = 0;
    for (auto _ : state)
    {
        if (moving)
            feedSpectra (overlay, variants[++paints % 2]);
        juce::Graphics g (image);
        overlay.paint (g);
        benchmark::ClobberMemory();
    }
    setTickFraction (state);
}
BENCHMARK_CAPTURE (paintOverlay, chips, 0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintOverlay, callouts, 1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintOverlay, chips_moving, 0, true, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintOverlay, callouts_moving, 1, true, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintOverlay, chips_plain_steps, 0, false)->Unit (benchmark::kMillisecond);

// Chips with the Relays' own moving spectra, a new frame of each on every paint, at the size the
// default window gives the overlay or, with `large`, the size a 1600 x 1200 window gives it.
void paintRelayOverlay (benchmark::State& state, bool large, bool afterIdle = false)
{
    MultiTrackOverlay overlay;
    const int w = large ? 1544 : width, h = large ? 1020 : height;
    overlay.setSize (w, h);
    overlay.setLabelStyle (0);
    feedFull (overlay);
    const auto sets = relaySpectra (16);
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    size_t paints = 0;
    for (auto _ : state)
    {
        feedSpectra (overlay, sets[++paints % sets.size()]);
        juce::Graphics g (image);
        overlay.paint (g);
        benchmark::ClobberMemory();
        if (afterIdle)
        {
            state.PauseTiming();
            std::this_thread::sleep_for (std::chrono::milliseconds (26));
            state.ResumeTiming();
        }
    }
    setTickFraction (state);
}
BENCHMARK_CAPTURE (paintRelayOverlay, default, false)
    ->Name ("paintOverlay/relays_moving")
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintRelayOverlay, large, true)
    ->Name ("paintOverlay/relays_moving_1600x1200_window")
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintRelayOverlay, after_idle, false, true)
    ->Name ("paintOverlay/relays_moving_after_idle")
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintRelayOverlay, large_after_idle, true, true)
    ->Name ("paintOverlay/relays_moving_1600x1200_window_after_idle")
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintRelayOverlay, default, false)
    ->Name ("paintOverlay/relays_callgrind_20_paints")
    ->Iterations (20);
BENCHMARK_CAPTURE (paintRelayOverlay, default, false)
    ->Name ("paintOverlay/relays_callgrind_40_paints")
    ->Iterations (40);

// Chips moving over a set number of paints, for instruction counts: the difference of the two
// runs is 20 steady paints, whatever the first paint costs and however fast the machine runs.
BENCHMARK_CAPTURE (paintOverlay, callgrind_20_paints, 0, true, true)
    ->Iterations (20)
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintOverlay, callgrind_40_paints, 0, true, true)
    ->Iterations (40)
    ->Unit (benchmark::kMillisecond);

void clashBands (benchmark::State& state)
{
    MultiTrackOverlay overlay;
    feedFull (overlay);
    for (auto _ : state)
    {
        const auto inputs = overlay.makeClashInputs();
        benchmark::DoNotOptimize (findClashBands (inputs.data(), inputs.size(), -24.0f, 0.0f));
    }
    setTickFraction (state);
}
BENCHMARK (clashBands)->Unit (benchmark::kMicrosecond);

void clashMarks (benchmark::State& state, bool tiled)
{
    MultiTrackOverlay overlay;
    feedFull (overlay);
    overlay.setColourBlindAssist (true);
    juce::Image image (juce::Image::ARGB, width, height - 16, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        if (tiled)
            overlay.paintClashes (g, 0.0f, (float) width, 0.0f, (float) (height - 16));
        else
            overlay.paintClashesReference (g, 0.0f, (float) width, 0.0f, (float) (height - 16));
        benchmark::ClobberMemory();
    }
    setTickFraction (state);
}
BENCHMARK_CAPTURE (clashMarks, tiled_hatching, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (clashMarks, line_by_line_hatching, false)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
