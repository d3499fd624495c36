// The analyser processor's frame: buses, chunking, the guard against bad samples, the silence
// detector, freezing and the fixed answers a host asks for.
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using juce::AudioChannelSet;

constexpr double rate = 48000.0;
// The value silentSamples rests at before any signal. Silent chunks add their length to it, so the
// tests read "n samples analysed" as longSilence + n and "chunk refused" as longSilence unchanged.
constexpr std::int64_t longSilence = DravenelAudioProcessor::longSilence;

// The processor starts unprepared. A test has to call prepare, or set a layout and call
// prepareToPlay itself, before it runs a buffer.
struct PreparedProcessor : testing::Test
{
    DravenelAudioProcessor processor;
    juce::MidiBuffer midi;

    // Input and output get the same set because the processor accepts no other pairing, and the
    // layout is applied before prepareToPlay. The side-chains keep the state they had. A failed
    // ASSERT here leaves only this helper, not the calling test.
    void prepare (int blockSize, AudioChannelSet mainLayout = AudioChannelSet::stereo())
    {
        auto layout = processor.getBusesLayout();
        layout.getChannelSet (true, 0) = mainLayout;
        layout.getChannelSet (false, 0) = mainLayout;
        ASSERT_TRUE (processor.setBusesLayout (layout));
        processor.prepareToPlay (rate, blockSize);
    }

    // Takes its channel count from the layout in force, enabled side-chains included, so it must
    // be called after the layout is set.
    juce::AudioBuffer<float> makeBuffer (int numSamples, float value = 0.0f) const
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), numSamples);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);
        return buffer;
    }

    void run (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); }
};

TEST (AnalyserBuses, DeclaresMainAndEightSideChains)
{
    DravenelAudioProcessor processor;
    // Fatal on purpose: getBus returns null for a bus that does not exist, and the lines below
    // dereference it.
    ASSERT_EQ (processor.getBusCount (true), 9);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    for (int i = 1; i <= 8; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (processor.getBus (true, i)->getName(), "SC " + juce::String (i));
        // Disabled until the host enables it, but with a stereo default layout. A fresh processor
        // therefore has only the two main input channels.
        EXPECT_FALSE (processor.getBus (true, i)->isEnabled());
        EXPECT_EQ (processor.getBus (true, i)->getDefaultLayout(), AudioChannelSet::stereo());
    }
}

TEST (AnalyserBuses, LayoutRule)
{
    struct Case
    {
        const char* name;
        AudioChannelSet in, out, sideChain;
        bool accepted;
    };
    // The rule behind the cases: main input and output are identical and not empty, and a
    // side-chain is disabled, mono or stereo. An empty sideChain entry means disabled.
    const Case cases[] = {
        { "stereo / stereo", AudioChannelSet::stereo(), AudioChannelSet::stereo(), {}, true },
        { "mono / mono", AudioChannelSet::mono(), AudioChannelSet::mono(), {}, true },
        { "stereo in, mono out", AudioChannelSet::stereo(), AudioChannelSet::mono(), {}, false },
        { "empty main input", AudioChannelSet::disabled(), AudioChannelSet::disabled(), {}, false },
        { "5.1 / 5.1", AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), {}, true },
        { "5.1 in, stereo out", AudioChannelSet::create5point1(), AudioChannelSet::stereo(), {}, false },
        { "mono side-chain", AudioChannelSet::stereo(), AudioChannelSet::stereo(), AudioChannelSet::mono(),
            true },
        { "stereo side-chain", AudioChannelSet::stereo(), AudioChannelSet::stereo(),
            AudioChannelSet::stereo(), true },
        { "5.1 side-chain", AudioChannelSet::stereo(), AudioChannelSet::stereo(),
            AudioChannelSet::create5point1(), false },
        { "LCR side-chain", AudioChannelSet::stereo(), AudioChannelSet::stereo(),
            AudioChannelSet::createLCR(), false },
    };

    DravenelAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto layout = processor.getBusesLayout();
        layout.getChannelSet (true, 0) = c.in;
        layout.getChannelSet (false, 0) = c.out;
        layout.getChannelSet (true, 5) = c.sideChain;
        // Only asks whether the layout would do and never applies it, so one processor can serve
        // all the cases.
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (AnalyserIdentity, FixedAnswers)
{
    DravenelAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Halvernix");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    // The settings are plain members of the processor, so a host sees nothing to automate.
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_NE (processor.instanceId, 0u);
}

TEST (AnalyserIdentity, RestValuesAndDefaults)
{
    // Left unprepared on purpose: these values must already hold before the first prepareToPlay,
    // when an editor or host may read them.
    DravenelAudioProcessor processor;
    EXPECT_EQ (processor.mainName, "Main");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (processor.getRelayName (i), "Relay " + juce::String (i + 1));
    // A new processor counts as silent for a long time already, which agrees with signalActive
    // being false.
    EXPECT_EQ (processor.silentSamples, longSilence);
    EXPECT_FALSE (processor.signalActive.load());
    EXPECT_EQ (processor.stereoCorrelation.load(), 1.0f);
    // -120 is the resting level of the loudness and true-peak readings. The loudness range below
    // is a difference of levels, so it rests at 0.
    EXPECT_EQ (processor.integratedLufs.load(), -120.0f);
    EXPECT_EQ (processor.truePeakDbtp.load(), -120.0f);
    EXPECT_EQ (processor.loudnessRangeLu.load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.smoothing.load(), 0.7f);
    EXPECT_FLOAT_EQ (processor.spectrumTilt.load(), 4.5f);
    EXPECT_FLOAT_EQ (processor.clashThresh.load(), -12.0f);
    EXPECT_TRUE (processor.cbAssist.load());
    EXPECT_FALSE (processor.autoMix.load());
    EXPECT_EQ (processor.maxBlockSize, 256);
    // Created by prepareToPlay, so it is still null here.
    EXPECT_EQ (processor.oversampler, nullptr);
}

TEST_F (PreparedProcessor, AnalysisChunkIsAtLeast256Samples)
{
    prepare (64);
    EXPECT_EQ (processor.maxBlockSize, 256);
    EXPECT_EQ (processor.monoBuffer.size(), 256);
    EXPECT_NE (processor.oversampler, nullptr);
    EXPECT_EQ (processor.truePeakBuffer.getNumSamples(), 256);
    // Prepared again on the same processor: the buffers must follow the new size and not stay at
    // the first one.
    prepare (1024);
    EXPECT_EQ (processor.maxBlockSize, 1024);
    EXPECT_EQ (processor.truePeakBuffer.getNumSamples(), 1024);
}

// The silence detector counts the samples of every analysed chunk, so a bad sample reveals which
// chunk it fell into: a block of 1000 is cut as 256, 256, 256 and 232.
TEST_F (PreparedProcessor, CutsLongBlocksIntoChunksAndSkipsOnlyTheBadOne)
{
    prepare (256);
    struct Case
    {
        int badIndex;
        std::int64_t analysed;
    };
    // The expected count is 1000 less the length of the chunk holding the bad sample. Indices 255
    // and 256 lie on either side of the first cut and each cost 256, leaving 744. Index 768 opens
    // the last chunk, which is only 232 long, leaving 768. Index -1 means no bad sample.
    for (const auto c : { Case { -1, 1000 }, Case { 0, 744 }, Case { 255, 744 }, Case { 256, 744 },
             Case { 700, 744 }, Case { 768, 768 }, Case { 999, 768 } })
    {
        SCOPED_TRACE (c.badIndex);
        // The count runs on from block to block, so each case puts it back to its starting value.
        processor.silentSamples = longSilence;
        auto buffer = makeBuffer (1000);
        // Placed in the second channel, so a guard that looked only at the first would miss it.
        if (c.badIndex >= 0)
            buffer.setSample (1, c.badIndex, std::numeric_limits<float>::quiet_NaN());
        run (buffer);
        EXPECT_EQ (processor.silentSamples, longSilence + c.analysed);
    }
}

TEST_F (PreparedProcessor, GuardRefusesNonNumbersInfinitiesAndHugeSamples)
{
    prepare (512);
    struct Case
    {
        const char* name;
        float sample;
        bool analysed;
    };
    // The limit itself is still accepted. Floats near 1,000,000 are 0.0625 apart, so 1,000,001 is
    // represented exactly and really lies beyond it.
    const Case cases[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
        { "+inf", std::numeric_limits<float>::infinity(), false },
        { "-inf", -std::numeric_limits<float>::infinity(), false },
        { "1,000,001", 1000001.0f, false },
        { "-1,000,001", -1000001.0f, false },
        { "exactly 1,000,000", 1000000.0f, true },
        { "exactly -1,000,000", -1000000.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Refusal is recognised by the resting state being untouched (inactive, longSilence), so
        // each case has to begin from that state.
        processor.prepareToPlay (rate, 512);
        auto buffer = makeBuffer (512);
        buffer.setSample (0, 100, c.sample);
        run (buffer);
        // A refused chunk is not even seen by the silence detector.
        EXPECT_EQ (processor.signalActive.load(), c.analysed);
        // One loud sample among 511 zeros is enough to make the whole chunk count as signal and
        // set the silent count to 0.
        EXPECT_EQ (processor.silentSamples, c.analysed ? 0 : longSilence);
    }
}

TEST_F (PreparedProcessor, PassesAudioThroughUnchanged)
{
    prepare (256);
    auto buffer = makeBuffer (1000);
    juce::Random random (7);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    // Puts a refused chunk into the block: samples that are not measured must still reach the
    // output.
    buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());

    // A deep copy, taken before the run because processBlock works in place.
    const juce::AudioBuffer<float> input (buffer);
    run (buffer);
    // Compared as bytes, since the NaN would never compare equal as a float.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        EXPECT_EQ (
            std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch), 1000 * sizeof (float)), 0);
}

TEST_F (PreparedProcessor, SideChainsAreNeverRead)
{
    auto layout = processor.getBusesLayout();
    for (int i = 1; i <= 8; ++i)
        layout.getChannelSet (true, i) = AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (rate, 512);
    // Two main channels plus eight stereo side-chains.
    ASSERT_EQ (processor.getTotalNumInputChannels(), 18);

    auto buffer = makeBuffer (512);
    for (int ch = 2; ch < 18; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
    // Channel 9 is the right channel of the fourth side-chain, as channels 0 and 1 belong to the
    // main bus.
    buffer.setSample (9, 10, std::numeric_limits<float>::quiet_NaN());

    const juce::AudioBuffer<float> input (buffer);
    run (buffer);

    // Signal and a NaN on the side-chains only: analysed (not refused) and silent.
    EXPECT_EQ (processor.silentSamples, longSilence + 512);
    EXPECT_FALSE (processor.signalActive.load());
    EXPECT_EQ (processor.peakLeft.load(), 0.0f);
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (0), input.getReadPointer (0), 512 * sizeof (float)), 0);
}

TEST_F (PreparedProcessor, WideInputIsGuardedOnEveryChannel)
{
    prepare (512, AudioChannelSet::create5point1());
    ASSERT_EQ (processor.getTotalNumInputChannels(), 6);

    auto buffer = makeBuffer (512);
    buffer.setSample (5, 20, std::numeric_limits<float>::quiet_NaN());
    run (buffer);
    // A chunk that was analysed would have added 512, since everything but the NaN is silent.
    EXPECT_EQ (processor.silentSamples, longSilence) << "a NaN in the sixth channel refuses the chunk";

    // Signal only in the third channel: counts for the silence detector, not for the meters.
    buffer = makeBuffer (512);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (2), 0.5f, 512);
    run (buffer);
    // The guard and the silence detector look at all main channels, while the peak meters read
    // only the first two.
    EXPECT_TRUE (processor.signalActive.load());
    EXPECT_EQ (processor.peakLeft.load(), 0.0f);
    EXPECT_EQ (processor.peakRight.load(), 0.0f);
}

TEST_F (PreparedProcessor, SilenceDetectorThresholdAndHold)
{
    // 300 ms at 48 kHz is 14,400 samples; the granularity is one chunk.
    constexpr std::int64_t holdSamples = 14400;
    // Silence needed until the detector lets go: 225 blocks of 64 (14,400), 57 of 256 (14,592), 15
    // of 1000 (15,000) and 4 of 4096 (16,384).
    for (const int blockSize : { 64, 256, 1000, 4096 })
    {
        SCOPED_TRACE (blockSize);
        prepare (blockSize);
        EXPECT_FALSE (processor.signalActive.load());

        auto quiet = makeBuffer (blockSize, 3.1622778e-5f); // exactly -90 dBFS: still silence
        run (quiet);
        EXPECT_FALSE (processor.signalActive.load());

        // About 0.1 dB above the threshold. The buffers hold a constant, so their peak and RMS are
        // the same.
        auto loud = makeBuffer (blockSize, 3.2e-5f);
        run (loud);
        EXPECT_TRUE (processor.signalActive.load());
        EXPECT_TRUE (processor.isSignalLive());

        std::int64_t silentSoFar = 0;
        auto silence = makeBuffer (blockSize);
        while (processor.signalActive.load())
        {
            run (silence);
            silentSoFar += blockSize;
            // Also ends the loop if the detector never lets go.
            ASSERT_LE (silentSoFar, holdSamples + blockSize);
        }
        // Together these two bounds pin the release to the first block that completes the hold:
        // the total reaches 14,400, and without the last block it falls short.
        EXPECT_GE (silentSoFar, holdSamples);
        EXPECT_LT (silentSoFar - blockSize, holdSamples);
        EXPECT_FALSE (processor.isSignalLive());
    }
}

TEST_F (PreparedProcessor, SilenceHoldFollowsTheSampleRate)
{
    // 300 ms at 44.1 kHz is 13,230 samples. With a chunk that long, 13,229 silent samples arrive
    // in one piece and the single sample after them completes the hold exactly.
    processor.prepareToPlay (44100.0, 13230);
    auto loud = makeBuffer (13230, 0.5f);
    run (loud);
    auto silence = makeBuffer (13229);
    run (silence);
    EXPECT_TRUE (processor.signalActive.load()) << "13,229 silent samples are less than 300 ms at 44.1 kHz";
    auto one = makeBuffer (1);
    run (one);
    EXPECT_FALSE (processor.signalActive.load());
}

TEST_F (PreparedProcessor, FrozenMeasuresNothingButStillResetsLoudness)
{
    prepare (512);
    processor.frozen = true;
    processor.requestLoudnessReset();
    // Planted readings that differ from the resting -120, so that the reset is visible.
    processor.integratedLufs = -23.0f;
    processor.truePeakDbtp = -1.0f;

    auto loud = makeBuffer (512, 0.5f);
    run (loud);
    EXPECT_FALSE (processor.signalActive.load());
    EXPECT_EQ (processor.silentSamples, longSilence);
    // A frozen processBlock still takes the request and clears it, although it leaves the audio
    // unmeasured.
    EXPECT_FALSE (processor.loudnessResetRequested.load());
    EXPECT_EQ (processor.integratedLufs.load(), -120.0f);
    EXPECT_EQ (processor.truePeakDbtp.load(), -120.0f);

    processor.frozen = false;
    // The same buffer is measured once unfrozen, so it was freezing alone that kept the detector
    // inactive above.
    run (loud);
    EXPECT_TRUE (processor.signalActive.load());

    // While frozen the display keeps the activity it had.
    processor.frozen = true;
    // A tick from the distant past. signalActive is still true from the last run, so the age of
    // the tick alone decides: it is ignored while frozen and makes the signal count as gone once
    // unfrozen.
    processor.lastSignalTickMs = 1;
    EXPECT_TRUE (processor.isSignalLive());
    processor.frozen = false;
    EXPECT_FALSE (processor.isSignalLive());
}

TEST_F (PreparedProcessor, MonoInputIsMeasured)
{
    prepare (256, AudioChannelSet::mono());
    auto buffer = makeBuffer (256, 0.25f);
    run (buffer);
    EXPECT_TRUE (processor.signalActive.load());
    // Reaching 0 shows that the chunk passed the guard and was analysed with no second channel to
    // read.
    EXPECT_EQ (processor.silentSamples, 0);
}
} // namespace
