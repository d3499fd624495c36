// The analyser's VST3 module as a host sees it: identity, accepted layouts, pass-through.
#include "tests/support/PluginHost.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

namespace
{
using juce::AudioChannelSet;

TEST (AnalyserModule, DescribesItselfAsTheAnalyser)
{
    const auto description = testhost::describe (testhost::analyserBundle());
    EXPECT_EQ (description.name, "Halvernix");
    EXPECT_EQ (description.manufacturerName, "Kestrova");
    EXPECT_EQ (description.version, "1.2.1");
    EXPECT_EQ (description.category, "Fx|Analyzer");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");

    auto instance = testhost::load (testhost::analyserBundle());
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Halvernix");
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (instance->getBusCount (true), 9);
    EXPECT_EQ (instance->getBus (true, 1)->getName(), "SC 1");
    EXPECT_EQ (instance->getBus (true, 8)->getName(), "SC 8");
    EXPECT_FALSE (instance->getBus (true, 1)->isEnabled());
    EXPECT_TRUE (instance->hasEditor());
    EXPECT_FALSE (instance->acceptsMidi());

    // Only the wrapper's standard bypass parameter is published.
    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), 1);
    EXPECT_EQ (parameters[0]->getName (100), "Bypass");
}

struct LayoutCase
{
    const char* name;
    AudioChannelSet mainIn, mainOut, sideChain;
    bool accepted;
};

// A disabled main bus reaches a VST3 plug-in as its last enabled layout plus a deactivation, so
// "no main input" is only checked in-process.
TEST (AnalyserModule, AcceptsAndRefusesLayoutsThroughTheHost)
{
    const LayoutCase cases[] = {
        { "stereo in, stereo out", AudioChannelSet::stereo(), AudioChannelSet::stereo(),
            AudioChannelSet::disabled(), true },
        { "mono in, mono out", AudioChannelSet::mono(), AudioChannelSet::mono(), AudioChannelSet::disabled(),
            true },
        { "stereo in, mono out", AudioChannelSet::stereo(), AudioChannelSet::mono(),
            AudioChannelSet::disabled(), false },
        { "mono in, stereo out", AudioChannelSet::mono(), AudioChannelSet::stereo(),
            AudioChannelSet::disabled(), false },
        { "5.1 in, 5.1 out", AudioChannelSet::create5point1(), AudioChannelSet::create5point1(),
            AudioChannelSet::disabled(), true },
        { "mono side-chain", AudioChannelSet::stereo(), AudioChannelSet::stereo(), AudioChannelSet::mono(),
            true },
        { "stereo side-chain", AudioChannelSet::stereo(), AudioChannelSet::stereo(),
            AudioChannelSet::stereo(), true },
        { "5.1 side-chain", AudioChannelSet::stereo(), AudioChannelSet::stereo(),
            AudioChannelSet::create5point1(), false },
    };

    auto instance = testhost::load (testhost::analyserBundle());
    ASSERT_NE (instance, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto layout = instance->getBusesLayout();
        layout.getChannelSet (true, 0) = c.mainIn;
        layout.getChannelSet (false, 0) = c.mainOut;
        layout.getChannelSet (true, 1) = c.sideChain;
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted);
    }
}

// A VST3 host never sends more samples than it prepared for, so blocks longer than the analysis
// chunk are cut in-process (the processor tests); here every size up to the prepared 4096 runs.
TEST (AnalyserModule, PassesAudioThroughBitForBit)
{
    auto instance = testhost::load (testhost::analyserBundle(), 48000.0, 4096);
    ASSERT_NE (instance, nullptr);
    instance->enableAllBuses();
    instance->prepareToPlay (48000.0, 4096);

    std::mt19937 random (1234);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    juce::MidiBuffer midi;

    for (const int blockSize : { 1, 64, 255, 256, 257, 512, 1000, 4096 })
    {
        SCOPED_TRACE (blockSize);
        const int channels
            = std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, noise (random));
        // Also samples the guard refuses to measure: they must still pass unchanged.
        buffer.setSample (0, blockSize / 2, 3.0e6f);

        const juce::AudioBuffer<float> input (buffer);
        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (std::bit_cast<uint32_t> (buffer.getSample (ch, i)),
                    std::bit_cast<uint32_t> (input.getSample (ch, i)))
                    << "channel " << ch << " sample " << i;
    }
    instance->releaseResources();
}
} // namespace
