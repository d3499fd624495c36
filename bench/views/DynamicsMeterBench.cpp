// Paint cost of the dynamics meter in each of its layouts, on the framework's software renderer,
// fed before every paint as the editor's tick does.
#include "bench/support/BenchSupport.h"
#include "views/DynamicsMeter.h"

#include <benchmark/benchmark.h>

namespace
{
using benchsupport::setTickShare;
using benchsupport::threadSeconds;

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
    const auto start = threadSeconds();
    for (auto _ : state)
    {
        const auto level = 0.3f + 0.2f * static_cast<float> (feed++ % 7) / 7.0f;
        meter.setCbAssist (true);
        meter.setMeters (level, level * 0.9f, level * 0.4f, level * 0.35f);
        // Momentary and short-term loudness move on every tick, so their texts are new each paint.
        const auto drift = 0.1f * static_cast<float> (feed % 23);
        meter.setLoudness (-11.0f - drift, -13.4f + drift, -14.1f, 6.2f, -0.7f);
        juce::Graphics g (image);
        meter.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (form.width / 2, form.height / 2));
    }
    setTickShare (state, threadSeconds() - start);
}
BENCHMARK (dynamicsPaint)
    ->Name ("DynamicsMeter")
    ->ArgName ("form")
    ->DenseRange (0, 3)
    ->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    benchsupport::useOwnHubNamespace();

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::AddCustomContext ("forms",
        "0 window roomy 500x242, 1 HUD window roomy 519x260, 2 compact 500x150, "
        "3 HUD compact 519x150");
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
