/*
 * Scans a VST3 bundle, creates an instance from the description found, and converts between
 * plug-in state bytes and JUCE's XML container. Failed checks use EXPECT, which lets the test run
 * on, so callers can still receive an empty description, a null instance or an empty block.
 */
#include "tests/support/PluginHost.h"

#include <gtest/gtest.h>

namespace testhost
{
juce::File analyserBundle()
{
    return juce::File (HALVERNIX_ANALYSER_VST3);
}

juce::File relayBundle()
{
#ifdef HALVERNIX_RELAY_VST3
    return juce::File (HALVERNIX_RELAY_VST3);
#else
    // An empty File when the build defines no relay path.
    return {};
#endif
}

juce::PluginDescription describe (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    EXPECT_EQ (found.size(), 1) << bundle.getFullPathName();
    // With several types found, the first is returned although the count check has failed.
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describe (bundle), sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock bytes;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    EXPECT_NE (xml, nullptr);
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    EXPECT_NE (component, nullptr);
    if (component != nullptr)
    {
        EXPECT_TRUE (bytes.fromBase64Encoding (component->getAllSubText()));
    }
    return bytes;
}

juce::MemoryBlock hostStateFor (const juce::MemoryBlock& pluginBytes)
{
    juce::XmlElement state ("VST3PluginState");
    // JUCE's base64 text starts with the byte count and a dot, so 3 bytes become "3." plus four
    // characters; fromBase64Encoding in componentState needs that prefix.
    state.createNewChildElement ("IComponent")->addTextElement (pluginBytes.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (state, out);
    return out;
}
} // namespace testhost
