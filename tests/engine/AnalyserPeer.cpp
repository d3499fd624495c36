// An analyser processor in a process of its own: runs its audio callback every 10 ms and its
// message-thread hub sync every 33 ms, as a host with an open editor would, until it is told to
// stop or is killed.
//
//   analyser_peer <automix 0|1> <run ms>
// Prints "id <instance id>" once built and "owner" once it holds the Auto-Mixer ownership.
#include "engine/PluginProcessor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main (int argc, char** argv)
{
    if (argc < 3)
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    DravenelAudioProcessor processor;
    processor.autoMix = std::atoi (argv[1]) != 0; // forced for the test, whatever the build switch
    const auto runFor = std::chrono::milliseconds (std::atoi (argv[2]));

    processor.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    juce::MidiBuffer midi;

    std::printf ("id %u\n", (unsigned) processor.instanceId);
    std::fflush (stdout);

    bool reportedOwner = false;
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; std::chrono::steady_clock::now() - start < runFor; ++tick)
    {
        processor.processBlock (buffer, midi);
        if (tick % 3 == 0)
            processor.syncHub();
        if (processor.hubOwner && !reportedOwner)
        {
            std::printf ("owner\n");
            std::fflush (stdout);
            reportedOwner = true;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return 0;
}
