// A Relay processor in a process of its own, playing a sine in real time (480-sample blocks at
// 48 kHz every 10 ms) on the relay number given, until it is killed or told to end with SIGTERM
// (it then gives its entry back as a closing plug-in does).
//
//   automix_track_peer <relay number> <track name> <frequency Hz> <amplitude>
// Prints "id <instance id>" once built and "entry <index>" whenever it holds a different entry.
#include "relay/RelayProcessor.h"
#include "tests/support/RelayPeerSupport.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

using relaypeer::endRequested;
using relaypeer::heldEntry;
using relaypeer::say;

int main (int argc, char** argv)
{
    if (argc < 5)
        return 2;
    relaypeer::endOnSigterm();

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        DravenelRelayProcessor relay;
        relay.setSlot (std::atoi (argv[1]));
        relay.setTrackName (juce::String::fromUTF8 (argv[2]));
        const double frequency = std::atof (argv[3]);
        const auto amplitude = (float) std::atof (argv[4]);

        constexpr double rate = 48000.0;
        constexpr int blockSize = 480;
        relay.prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const double step = juce::MathConstants<double>::twoPi * frequency / rate;
        double phase = 0.0;

        say ("id", relay.instanceId);

        int reportedEntry = -1;
        auto nextBlock = std::chrono::steady_clock::now();
        while (endRequested == 0)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = amplitude * (float) std::sin (phase);
                phase = std::fmod (phase + step, juce::MathConstants<double>::twoPi);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            relay.processBlock (buffer, midi);

            const int entry = heldEntry (relay);
            if (entry >= 0 && entry != reportedEntry)
                say ("entry", (unsigned) entry);
            reportedEntry = entry;

            nextBlock += std::chrono::milliseconds (10);
            std::this_thread::sleep_until (nextBlock);
        }
    }
    say ("ended");
    return 0;
}
