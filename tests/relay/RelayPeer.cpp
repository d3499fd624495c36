// A Relay processor in a process of its own, playing a quiet sine in real time (480-sample blocks
// at 48 kHz every 10 ms) on the relay number given, until it is stopped, killed or told to end
// with SIGTERM (it then gives its entry back as a closing plug-in does).
//
//   relay_peer <relay number> <track name> [lock | ratio [amplitude]]
// Prints "id <instance id>" once built, then "entry <index>" whenever it holds a different entry
// and "full" whenever it finds the group full. With "ratio" it also prints "ratio <output/input>"
// (mean absolute level of the left channel) for every tenth block, 100 ms apart, and plays its
// sine at `amplitude` (0.1 unless given). With "lock", once it holds
// an entry it locks it as a release would, prints "locked <lock word>" and stops processing: a Relay that
// dies in the middle of giving its entry back.
#include "relay/RelayProcessor.h"
#include "tests/support/RelayPeerSupport.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using relaypeer::endRequested;
using relaypeer::heldEntry;
using relaypeer::say;

int main (int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const bool lockOnceHeld = argc > 3 && std::strcmp (argv[3], "lock") == 0;
    const bool reportRatio = argc > 3 && std::strcmp (argv[3], "ratio") == 0;
    const float amplitude = reportRatio && argc > 4 ? std::strtof (argv[4], nullptr) : 0.1f;
    relaypeer::endOnSigterm();

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        DravenelRelayProcessor relay;
        relay.setSlot (std::atoi (argv[1]));
        relay.setTrackName (juce::String::fromUTF8 (argv[2]));

        constexpr double rate = 48000.0;
        constexpr int blockSize = 480;
        relay.prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;

        say ("id", relay.instanceId);

        int reportedEntry = -1;
        bool reportedFull = false;
        int blocksSinceReport = 0;
        auto nextBlock = std::chrono::steady_clock::now();
        while (endRequested == 0)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = amplitude * (float) std::sin (phase);
                phase = std::fmod (phase + juce::MathConstants<double>::twoPi * 440.0 / rate,
                    juce::MathConstants<double>::twoPi);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            double inputSum = 0.0;
            for (int i = 0; i < blockSize; ++i)
                inputSum += std::abs (buffer.getSample (0, i));
            relay.processBlock (buffer, midi);
            if (reportRatio && ++blocksSinceReport == 10)
            {
                double outputSum = 0.0;
                for (int i = 0; i < blockSize; ++i)
                    outputSum += std::abs (buffer.getSample (0, i));
                std::printf ("ratio %.6f\n", inputSum > 0.0 ? outputSum / inputSum : 0.0);
                std::fflush (stdout);
                blocksSinceReport = 0;
            }

            const int entry = heldEntry (relay);
            if (entry >= 0 && entry != reportedEntry)
                say ("entry", (unsigned) entry);
            const bool full = entry < 0 && relay.groupFull.load();
            if (full && !reportedFull)
                say ("full");
            reportedEntry = entry;
            reportedFull = full;

            if (lockOnceHeld && entry >= 0)
            {
                auto& state = relay.hubLink.getView()->groups[relay.slot.load() - 1].entries[entry].state;
                auto expected = relayhub::entryLive;
                const auto word = relayentry::lockWordAt (platform::tickCountMs());
                if (state.compare_exchange_strong (expected, std::int32_t (word)))
                {
                    say ("locked", word);
                    for (;;)
                        std::this_thread::sleep_for (std::chrono::seconds (1));
                }
            }

            nextBlock += std::chrono::milliseconds (10);
            std::this_thread::sleep_until (nextBlock);
        }
    }
    say ("ended");
    return 0;
}
