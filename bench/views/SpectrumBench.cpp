// Paint cost of the spectrum view with the framework's software renderer at the sizes the default
// 1040 x 680 window gives it (1012 x 322 normal, 1040 x 332 HUD), fed a full 2048-bin spectrum
// shaped like programme material before every paint; and the curve outline alone. Each figure
// also reads as a fraction of the editor's 33 ms tick.
#include "bench/support/BenchSupport.h"
#include "views/SpectrumAnalyzer.h"
#include "views/SpectrumDisplayMaths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
using benchsupport::tickSeconds;

// Falling about 3 dB per octave with fixed-seed ripple: a curve that moves over most of the plot.
std::vector<float> programmeSpectrum (unsigned seed, float scale)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> ripple (0.3f, 1.0f);
    std::vector<float> mags (2048);
    for (size_t k = 0; k < mags.size(); ++k)
        mags[k] = scale * ripple (random) / std::sqrt (static_cast<float> (k + 1));
    return mags;
}

// Wall time per iteration as a fraction of the editor's tick.
void setTickFraction (benchmark::State& state, std::chrono::steady_clock::duration elapsed)
{
    const double seconds = std::chrono::duration<double> (elapsed).count();
    state.counters["tick_fraction"] = seconds / (static_cast<double> (state.iterations()) * tickSeconds);
}

void paintSpectrumAnalyzer (benchmark::State& state, bool hud, bool hover)
{
    SpectrumAnalyzer view;
    view.setSize (hud ? 1040 : 1012, hud ? 332 : 322);
    view.setHudMode (hud);
    if (hover)
        view.hoverPos = { 500, 150 };

    // The peak-hold line lies above the curve, as it does while music plays: a loud spectrum,
    // then every paint follows a feed of a quieter one over the loud one's peaks, as the editor's
    // tick feeds the view before it paints.
    const auto loud = programmeSpectrum (1, 0.2f), quiet = programmeSpectrum (2, 0.05f);
    view.pushSpectrum (loud.data(), 2048, rate);
    const auto loudPeaks = view.peakHold;
    const auto feed = [&]
    {
        view.peakHold = loudPeaks;
        view.pushSpectrum (quiet.data(), 2048, rate);
    };

    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    {
        // The first paint lays out the view and builds its images once for the size.
        feed();
        juce::Graphics g (image);
        view.paint (g);
    }

    // Only the paints are timed, on this thread's CPU clock: a loaded machine's waits for a core
    // do not count.
    double seconds = 0.0;
    for (auto _ : state)
    {
        feed();
        const double start = benchsupport::threadSeconds();
        {
            juce::Graphics g (image);
            view.paint (g);
            benchmark::ClobberMemory();
        }
        const double elapsed = benchsupport::threadSeconds() - start;
        state.SetIterationTime (elapsed);
        seconds += elapsed;
    }
    state.counters["tick_fraction"] = seconds / (static_cast<double> (state.iterations()) * tickSeconds);
}
BENCHMARK_CAPTURE (paintSpectrumAnalyzer, normal, false, false)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintSpectrumAnalyzer, normal_with_readout, false, true)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintSpectrumAnalyzer, hud, true, false)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintSpectrumAnalyzer, hud_with_readout, true, true)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

// The outline alone on the normal layout's 980 x 262 plot: 980 band levels and path points.
void buildSpectrumPathAlone (benchmark::State& state)
{
    const auto mags = programmeSpectrum (1, 0.2f);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        auto path
            = buildSpectrumPath (mags.data(), 2048, rate, 4.5f, 0.0f, -60.0f, 16.0f, 34.0f, 996.0f, 296.0f);
        benchmark::DoNotOptimize (path);
    }
    setTickFraction (state, std::chrono::steady_clock::now() - start);
}
BENCHMARK (buildSpectrumPathAlone)->Unit (benchmark::kMicrosecond);

// The curve's gradient fill and stroke on the normal layout's plot, drawn as the plain steps do
// (filling with the gradients) and as the view does (the fill's gradient image pre-rendered once
// and drawn through the outline as a clip, the stroke filled with its gradient): the same pixels,
// as the view's tests show.
void curveGradients (benchmark::State& state, bool cached)
{
    const float left = 16.0f, top = 34.0f, right = 996.0f, bottom = 296.0f;
    const auto mags = programmeSpectrum (1, 0.2f);
    const auto outline
        = buildSpectrumPath (mags.data(), 2048, rate, 4.5f, 0.0f, -60.0f, left, top, right, bottom);
    const juce::PathStrokeType stroke (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto gradient = [&] (float alpha, float x0, float x1)
    {
        juce::ColourGradient g (juce::Colour (0xffef45a0).withAlpha (alpha), x0, 0.0f,
            juce::Colour (0xffb0a3ad).withAlpha (alpha), x1, 0.0f, false);
        g.addColour (std::log10 (12.5) / 3.0, juce::Colour (0xffef45a0).withAlpha (alpha));
        g.addColour (2.0 / 3.0, juce::Colour (0xfff7f3eb).withAlpha (alpha));
        return g;
    };
    const auto gradientImage = [&] (float alpha)
    {
        juce::Image image (juce::Image::ARGB, 984, 266, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setGradientFill (gradient (alpha, 2.0f, 982.0f));
        g.fillAll();
        return image;
    };
    const auto fillImage = gradientImage (0.32f);

    juce::Image image (juce::Image::ARGB, 1012, 322, true, juce::SoftwareImageType());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        juce::Graphics g (image);
        if (cached)
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (outline);
            g.setOpacity (1.0f);
            g.drawImageAt (fillImage, 14, 32);
        }
        else
        {
            g.setGradientFill (gradient (0.32f, left, right));
            g.fillPath (outline);
        }
        g.setGradientFill (gradient (1.0f, left, right));
        g.strokePath (outline, stroke);
        benchmark::ClobberMemory();
    }
    setTickFraction (state, std::chrono::steady_clock::now() - start);
}
BENCHMARK_CAPTURE (curveGradients, plain_gradient_fills, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (curveGradients, cached_gradient_images, true)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    // Fonts and components need the framework's message manager.
    const juce::ScopedJuceInitialiser_GUI juce;
    return benchsupport::runBenchmarks (argc, argv);
}
