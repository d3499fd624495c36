#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Loads the project's built VST3 modules the way a host does, through JUCE's own VST3 hosting.
    Call on the message thread (the test main runs there). */
namespace testhost
{
/** Bundle folders of the built modules. */
juce::File analyserBundle();
juce::File relayBundle();

/** The description scanned from a bundle (channel counts are those of the module's manifest). */
juce::PluginDescription describe (const juce::File& bundle);

/** A new instance of the bundle's plug-in, prepared for `sampleRate` and `blockSize`; fails the
    calling test when it cannot be created. */
std::unique_ptr<juce::AudioPluginInstance> load (
    const juce::File& bundle, double sampleRate = 48000.0, int blockSize = 512);

/** The plug-in's own state inside the host's container (JUCE keeps the VST3 component's stream
    as base64 text under "IComponent"). The wrapper may append its private data after it. */
juce::MemoryBlock componentState (const juce::MemoryBlock& hostState);

/** A host container holding `pluginBytes` as the component state, as JUCE's host writes it. */
juce::MemoryBlock hostStateFor (const juce::MemoryBlock& pluginBytes);
} // namespace testhost
