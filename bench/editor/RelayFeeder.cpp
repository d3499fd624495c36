// Eight Relays in one process, each playing a signal of its own in real time (480-sample blocks at
// 48 kHz every 10 ms) on relay group 1, so the analyser's MULTI-TRACK page sees moving spectra:
// a tone gliding over two octaves and back at its own rate, over noise that swells and fades.
// Runs until SIGTERM; each Relay then gives its entry back as a closing plug-in does.
//
//   relay_feeder [count]
#include "relay/RelayProcessor.h"

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
volatile std::sig_atomic_t endRequested = 0;
} // namespace

int main (int argc, char** argv)
{
    const int count = argc > 1 ? std::clamp (std::atoi (argv[1]), 1, 8) : 8;
    std::signal (SIGTERM, [] (int) { endRequested = 1; });

    const juce::ScopedJuceInitialiser_GUI juce;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    struct Track
    {
        std::unique_ptr<DravenelRelayProcessor> relay;
        double phase = 0.0, time = 0.0, baseHz = 0.0, glideHz = 0.0, swellHz = 0.0;
        float noiseState = 0.0f;
    };
    std::vector<Track> tracks ((size_t) count);
    for (int t = 0; t < count; ++t)
    {
        auto& track = tracks[(size_t) t];
        track.relay = std::make_unique<DravenelRelayProcessor>();
        track.relay->setSlot (1);
        track.relay->setTrackName ("Track " + juce::String (t + 1));
        track.relay->prepareToPlay (rate, blockSize);
        track.baseHz = 60.0 * std::pow (1.8, t);
        track.glideHz = 0.07 + 0.031 * t;
        track.swellHz = 0.23 + 0.017 * t;
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    auto nextBlock = std::chrono::steady_clock::now();
    while (endRequested == 0)
    {
        for (auto& track : tracks)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const double hz
                    = track.baseHz * std::exp2 (2.0 * std::sin (twoPi * track.glideHz * track.time));
                track.phase = std::fmod (track.phase + twoPi * hz / rate, twoPi);
                const auto swell = (float) (0.5 + 0.5 * std::sin (twoPi * track.swellHz * track.time));
                // One-pole low-passed noise: a broad bed under the tone.
                track.noiseState += 0.2f * (noise (random) - track.noiseState);
                const float x = 0.15f * (float) std::sin (track.phase) + 0.08f * swell * track.noiseState;
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
                track.time += 1.0 / rate;
            }
            track.relay->processBlock (buffer, midi);
        }
        nextBlock += std::chrono::milliseconds (10);
        std::this_thread::sleep_until (nextBlock);
    }

    for (auto& track : tracks)
        track.relay->releaseResources();
    return 0;
}
