// The Relay's VST3 module as a host sees it: identity, accepted layouts, pass-through.
#include "tests/support/PluginHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
using juce::AudioChannelSet;

// Looks at the module twice: first as the description read from its bundle, then as a loaded
// instance with its buses and parameters.
TEST (RelayModule, DescribesItselfAsTheRelay)
{
    const auto description = testhost::describe (testhost::relayBundle());
    EXPECT_EQ (description.name, "Halvernix Relay");
    EXPECT_EQ (description.manufacturerName, "Kestrova");
    EXPECT_EQ (description.version, "1.2.1");
    EXPECT_EQ (description.category, "Fx|Analyzer");
    EXPECT_FALSE (description.isInstrument);

    auto instance = testhost::load (testhost::relayBundle());
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Halvernix Relay");
    EXPECT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (instance->hasEditor());
    EXPECT_FALSE (instance->acceptsMidi());

    const auto& parameters = instance->getParameters();
    // An assertion, not an expectation, because parameters[0] below needs a list that is not
    // empty. The relay number and track name are not parameters; they travel in the saved state.
    ASSERT_EQ (parameters.size(), 1);
    EXPECT_EQ (parameters[0]->getName (100), "Bypass");
}

TEST (RelayModule, AcceptsOnlyEqualInputAndOutputLayouts)
{
    struct Case
    {
        const char* name;
        AudioChannelSet in, out;
        bool accepted;
    };
    const Case cases[] = {
        { "stereo", AudioChannelSet::stereo(), AudioChannelSet::stereo(), true },
        { "mono", AudioChannelSet::mono(), AudioChannelSet::mono(), true },
        { "mono in, stereo out", AudioChannelSet::mono(), AudioChannelSet::stereo(), false },
        { "stereo in, mono out", AudioChannelSet::stereo(), AudioChannelSet::mono(), false },
    };
    auto instance = testhost::load (testhost::relayBundle());
    ASSERT_NE (instance, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from the instance's own layout and replaces the channel set of bus 0 on
        // both sides; true selects the input side, false the output.
        auto layout = instance->getBusesLayout();
        layout.getChannelSet (true, 0) = c.in;
        layout.getChannelSet (false, 0) = c.out;
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (RelayModule, WithoutAnAnalyserTheAudioPassesBitForBit)
{
    auto instance = testhost::load (testhost::relayBundle());
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    std::mt19937 random (5);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, 512), original (2, 512);
    juce::MidiBuffer midi;
    // Twenty blocks are 10240 samples, about 213 ms. That outlasts the 1920-sample ramp of a relay
    // gain, so a gain creeping in would show.
    for (int block = 0; block < 20; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                original.setSample (ch, i, sample (random));
        // processBlock works in place, so the noise stays in original for the comparison and
        // buffer is filled afresh for each block.
        buffer.makeCopyOf (original);
        instance->processBlock (buffer, midi);
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 are equal as floats but
        // differ here.
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (
                std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), 512 * sizeof (float)),
                0)
                << "block " << block << ", channel " << ch;
    }
}
} // namespace
