// Paint cost of the stereo field view at the sizes the 1040 x 680 window gives it, on the
// framework's software renderer, with a full goniometer ring fed before every paint as the
// editor's tick does.
#include "bench/support/BenchSupport.h"
#include "views/StereoFieldView.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace
{
using benchsupport::setTickShare;
using benchsupport::threadSeconds;

void stereoFieldPaint (benchmark::State& state)
{
    const bool hud = state.range (0) != 0;
    const int width = hud ? 520 : 500, height = hud ? 260 : 242;

    StereoFieldView view;
    view.setHudMode (hud);
    view.setBounds (0, 0, width, height);

    // Two detuned sines: a wide, moving trace over the whole ring.
    std::array<float, StereoFieldView::maxPoints> left {}, right {};
    for (size_t i = 0; i < left.size(); ++i)
    {
        const auto t = static_cast<float> (i);
        left[i] = 0.7f * std::sin (0.031f * t);
        right[i] = 0.6f * std::sin (0.029f * t + 0.4f);
    }

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    int tick = 0;
    const auto start = threadSeconds();
    for (auto _ : state)
    {
        view.pushPoints (left.data(), right.data(), static_cast<int> (left.size()));
        // Width, balance and correlation move on every tick, so their texts are new each paint.
        const auto drift = 0.01f * static_cast<float> (tick++ % 37);
        view.setMetrics (0.8f + drift, 0.1f - drift, 0.6f - drift, true);
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (width / 2, height / 2));
    }
    setTickShare (state, threadSeconds() - start);
}
BENCHMARK (stereoFieldPaint)
    ->Name ("StereoFieldView/1024 points")
    ->ArgName ("hud")
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    benchsupport::useOwnHubNamespace();

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
