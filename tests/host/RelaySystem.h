#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

/** What the end-to-end tests and their Relay host processes share: the tracks' signals and how a
    host sets a Relay module up. [message thread] */
namespace relaysystem
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A track: its name (UTF-8) and a sine centred on spectrum bin `bin` with amplitude `amplitude`
    on both channels. */
struct Track
{
    const char* name;
    int bin;
    float amplitude;
};

/** "<bin>:<amplitude>:<name>", the form a host process takes a track in. */
std::string describe (const Track& track);

/** The sine of a track, block after block. */
class Sine
{
public:
    explicit Sine (const Track& track);
    explicit Sine (int bin, float amplitude);
    void fill (juce::AudioBuffer<float>& buffer);

private:
    double phase = 0.0, increment = 0.0;
    float amplitude = 0.0f;
};

/** A Relay module instance on relay `relayNumber` named `name`, set through its saved state as a
    host restoring a project would, and prepared to play. Null when it cannot be loaded. */
std::unique_ptr<juce::AudioPluginInstance> loadRelay (int relayNumber, const juce::String& name);

/** The host-process side: loads one Relay per track description on relay `relayNumber`, prints
    "playing", then plays them in real time and prints "ratio <track index> <output/input>" for
    every tenth block. Runs until killed. */
int hostRelays (int relayNumber, const std::vector<std::string>& descriptions);
} // namespace relaysystem
