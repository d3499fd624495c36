// Paint cost of the mixer view with the framework's software renderer at the size the default
// 1040 x 680 window gives it (1040 x 551), with eight tracks, in Auto (table) and Manual (faders)
// mode. `tick_fraction` is the share of the window's 33 ms tick one paint takes.
//
//   taskset -c 12 build/bench/views/views_mixer_bench
#include "bench/support/BenchSupport.h"
#include "views/MixerView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

std::vector<MixerRow> eightRows()
{
    std::vector<MixerRow> rows;
    for (int i = 0; i < 8; ++i)
    {
        MixerRow row;
        row.colour = 0xff000000u | static_cast<juce::uint32> (0x2040a0 + 0x153011 * i);
        row.name = "Track " + juce::String (i + 1);
        row.role = i % 2 == 0 ? "Drums" : "Vocal";
        row.measuredValid = true;
        row.measuredLufs = -14.0f - static_cast<float> (i);
        row.hasSuggestion = true;
        row.suggestDb = 0.7f * static_cast<float> (i - 4);
        row.appliedDb = 1.3f * static_cast<float> (4 - i);
        row.pan = 0.2f * static_cast<float> (i % 5) - 0.4f;
        row.trackId = 100 + i;
        row.locked = i == 2;
        rows.push_back (row);
    }
    return rows;
}

void mixerPaint (benchmark::State& state)
{
    MixerView view;
    view.setStatus (true, -14.0f, "Pop", true);
    view.setRows (eightRows());
    view.setManualMode (state.range (0) != 0);
    view.setSize (1040, 551);

    // The view paints no background of its own: the editor's page behind it is drawn once here and
    // not timed.
    juce::Image image (juce::Image::ARGB, 1040, 551, true, juce::SoftwareImageType());
    juce::Graphics (image).fillAll (juce::Colour (0xff180d17));
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paint (g);
        benchmark::ClobberMemory();
    }

    state.SetLabel (state.range (0) != 0 ? "manual" : "auto");
    benchsupport::setTickFraction (state);
}
} // namespace

BENCHMARK (mixerPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    return benchsupport::runBenchmarks (argc, argv);
}
