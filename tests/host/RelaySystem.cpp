/*
 * Plays sines through Relay modules in real time and reports what comes out, so that another
 * process can follow it. A track travels as text: describe writes it, hostRelays splits it, loads
 * a Relay of that name and keeps a matching sine at the same index. Each sine then fills a block,
 * its Relay processes a copy, and the ratio of the two is printed.
 */
#include "RelaySystem.h"

#include "tests/support/PluginHost.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace relaysystem
{
// The name goes last so that it may hold colons itself: Kick gives 17:0.500000:Kick.
std::string describe (const Track& track)
{
    return std::to_string (track.bin) + ":" + std::to_string (track.amplitude) + ":" + track.name;
}

Sine::Sine (const Track& track) : Sine (track.bin, track.amplitude) { }

// Bin 17 makes 17 turns in 4096 samples, about 199 Hz at 48 kHz.
Sine::Sine (int bin, float a) : increment (juce::MathConstants<double>::twoPi * bin / 4096.0), amplitude (a)
{
}

void Sine::fill (juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto x = amplitude * (float) std::sin (phase);
        // The phase carries over between calls, so blocks join without a jump.
        phase = std::fmod (phase + increment, juce::MathConstants<double>::twoPi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, x);
    }
}

std::unique_ptr<juce::AudioPluginInstance> loadRelay (int relayNumber, const juce::String& name)
{
    auto relay = testhost::load (testhost::relayBundle(), sampleRate, blockSize);
    if (relay == nullptr)
        return nullptr;

    // A VST3 host keeps the plug-in's own bytes as the component part of its state container.
    juce::ValueTree state ("RelayState");
    state.setProperty ("slot", relayNumber, nullptr);
    state.setProperty ("trackName", name, nullptr);
    juce::MemoryOutputStream component;
    state.writeToStream (component);
    juce::XmlElement container ("VST3PluginState");
    container.createNewChildElement ("IComponent")
        ->addTextElement (component.getMemoryBlock().toBase64Encoding());
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (container, bytes);
    relay->setStateInformation (bytes.getData(), (int) bytes.getSize());

    relay->prepareToPlay (sampleRate, blockSize);
    return relay;
}

// Returns only on failure, before "playing" is printed: 2 for a malformed description, 1 for a
// Relay that does not load.
int hostRelays (int relayNumber, const std::vector<std::string>& descriptions)
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> relays;
    std::vector<Sine> sines;
    for (const auto& d : descriptions)
    {
        // In 85:0.250000:Bass the colons are at 2 and 11. Without a first colon, first + 1 wraps
        // to 0 and the second search fails too.
        const auto first = d.find (':'), second = d.find (':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            return 2;
        relays.push_back (loadRelay (relayNumber, juce::String::fromUTF8 (d.c_str() + second + 1)));
        if (relays.back() == nullptr)
            return 1;
        sines.emplace_back (
            std::stoi (d.substr (0, first)), std::stof (d.substr (first + 1, second - first - 1)));
    }
    std::printf ("playing\n");
    std::fflush (stdout);

    juce::AudioBuffer<float> input (2, blockSize), output (2, blockSize);
    juce::MidiBuffer midi;
    // 512 samples at 48 kHz last 10666 whole microseconds. Deadlines advance by this period from
    // the start time, so processing time does not add up as delay.
    const auto period = std::chrono::microseconds ((long long) (1e6 * blockSize / sampleRate));
    auto next = std::chrono::steady_clock::now();
    for (long long n = 0;; ++n)
    {
        for (std::size_t i = 0; i < relays.size(); ++i)
        {
            sines[i].fill (input);
            output.makeCopyOf (input, true);
            relays[i]->processBlock (output, midi);
            if (n % 10 == 0)
            {
                double in = 0.0, out = 0.0;
                for (int s = 0; s < blockSize; ++s)
                {
                    in += std::abs (input.getSample (0, s));
                    out += std::abs (output.getSample (0, s));
                }
                // A gain of +6 dB reads about 1.995; silent input gives 0 instead of a division by
                // zero.
                std::printf ("ratio %zu %.6f\n", i, in > 0.0 ? out / in : 0.0);
            }
        }
        std::fflush (stdout);
        next += period;
        std::this_thread::sleep_until (next);
    }
}
} // namespace relaysystem
