// Paint cost of the dynamics meter in each of its layouts, on the framework's software renderer,
// fed before every paint as the editor's tick does.
#include "views/DynamicsMeter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
constexpr double tickSeconds = 0.033;

struct Form
{
    bool hud;
    int width, height;
};

// The window's sizes (roomy, with the advice row), and a short panel for the compact forms.
constexpr Form forms[] = { { false, 500, 242 }, { true, 519, 260 }, { false, 500, 150 }, { true, 519, 150 } };

void dynamicsPaint (benchmark::State& state)
{
    const auto form = forms[static_cast<size_t> (state.range (0))];

    DynamicsMeter meter;
    meter.setHudMode (form.hud);
    meter.setBounds (0, 0, form.width, form.height);

    juce::Image image (juce::Image::ARGB, form.width, form.height, true, juce::SoftwareImageType());
    int feed = 0;
    for (auto _ : state)
    {
        const auto level = 0.3f + 0.2f * static_cast<float> (feed++ % 7) / 7.0f;
        meter.setCbAssist (true);
        meter.setMeters (level, level * 0.9f, level * 0.4f, level * 0.35f);
        meter.setLoudness (-11.0f, -13.4f, -14.1f, 6.2f, -0.7f);
        juce::Graphics g (image);
        meter.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (form.width / 2, form.height / 2));
    }
    state.counters["tick_fraction"]
        = benchmark::Counter (static_cast<double> (state.iterations()) / tickSeconds,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (dynamicsPaint)
    ->Name ("DynamicsMeter")
    ->ArgName ("form")
    ->DenseRange (0, 3)
    ->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    if (std::getenv ("HALVERNIX_HUB_NAMESPACE") == nullptr)
        setenv ("HALVERNIX_HUB_NAMESPACE", ("bench" + std::to_string (getpid())).c_str(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::AddCustomContext ("forms",
        "0 window roomy 500x242, 1 HUD window roomy 519x260, 2 compact 500x150, "
        "3 HUD compact 519x150");
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
