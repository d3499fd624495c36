// The Auto-Mixer's suggestions for a full relay group of 8 tracks, as the AUTO-MIXER page asks
// for them on every 33 ms tick: the time of one computeAutoMix as a fraction of the tick, and the
// allocations it makes beyond its result. The snapshot copy it starts with is timed alone too.
#include "automixer/AutoMixSuggestions.h"
#include "engine/PluginProcessor.h"

#include "bench/support/BenchSupport.h"
#include "platform/Platform.h"
#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
constexpr int group = 0;

// Fills the group with eight live Relays of a typical session: names of every kind, loudness and
// gains that differ, and a pink-ish spectrum each. Heartbeats stamped ahead keep them live for the
// whole run (a stamp in the future counts as fresh).
void fillGroup (DravenelAudioProcessor& analyser, MeasuredLevels& measured)
{
    auto* block = analyser.hubLink.getView();
    if (!RelayHubLink::isValid (block))
        return;

    const char* names[]
        = { "Kick", "Sub 808", "Snare Top", "Hats", "Reese Bass", "Lead Synth", "Pad Chords", "Lead Vox" };
    std::mt19937 random (42);
    std::uniform_real_distribution<float> jitter (0.5f, 1.5f);
    for (int e = 0; e < relayhub::entriesPerGroup; ++e)
    {
        auto& entry = block->groups[group].entries[e];
        entry.instanceId = (std::uint32_t) (1000 + e);
        entry.state = relayhub::entryLive;
        entry.sampleRate = 48000.0;
        entry.heartbeatMs = platform::tickCountMs() + 3'600'000;
        entry.loudnessLufs = -12.0f - 1.5f * (float) e;
        entry.gainDb = (float) (e % 3) - 1.0f;
        std::memset (entry.name, 0, sizeof (entry.name));
        std::strncpy (entry.name, names[e], sizeof (entry.name) - 1);
        for (int k = 0; k < relayhub::spectrumBins; ++k)
            entry.spectrum[k] = jitter (random) * 0.05f / std::sqrt ((float) (k + 1 + 20 * e));
        measured[entry.instanceId] = entry.loudnessLufs - 0.5f;
    }
}

void computeAutoMixFullGroup (benchmark::State& state)
{
    DravenelAudioProcessor analyser;
    MeasuredLevels measured;
    fillGroup (analyser, measured);
    if (computeAutoMix (analyser.getRelayTracks ((unsigned int) group), (int) Genre::house, &measured)
            .tracks.size()
        != 8)
    {
        state.SkipWithError ("the group is not full");
        return;
    }

    // Allocations of one call, beside those of the snapshot list alone: the plan's other three
    // lists are the rest of its result.
    std::size_t planAllocations = 0, snapshotAllocations = 0;
    {
        const ScopedAllocationCounter counter;
        benchmark::DoNotOptimize (
            computeAutoMix (analyser.getRelayTracks ((unsigned int) group), (int) Genre::house, &measured));
        planAllocations = counter.allocations();
    }
    {
        const ScopedAllocationCounter counter;
        benchmark::DoNotOptimize (analyser.getRelayTracks (group));
        snapshotAllocations = counter.allocations();
    }

    for (auto _ : state)
    {
        auto plan
            = computeAutoMix (analyser.getRelayTracks ((unsigned int) group), (int) Genre::house, &measured);
        benchmark::DoNotOptimize (plan.gains.data());
    }

    benchsupport::setTickFraction (state);
    state.counters["allocations"] = (double) planAllocations;
    state.counters["result_allocations"] = (double) (snapshotAllocations + 3);
    state.counters["beyond_result"] = (double) planAllocations - (double) (snapshotAllocations + 3);
}
BENCHMARK (computeAutoMixFullGroup)->Unit (benchmark::kMicrosecond);

// The copy of the eight live entries alone, which computeAutoMix starts with.
void snapshotFullGroup (benchmark::State& state)
{
    DravenelAudioProcessor analyser;
    MeasuredLevels measured;
    fillGroup (analyser, measured);

    for (auto _ : state)
    {
        auto tracks = analyser.getRelayTracks (group);
        benchmark::DoNotOptimize (tracks.data());
    }
    benchsupport::setTickFraction (state);
}
BENCHMARK (snapshotFullGroup)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    benchsupport::useOwnHubNamespace();
    return benchsupport::runBenchmarks (argc, argv);
}
