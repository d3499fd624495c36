// The five measurement steps together: bad samples change no result, a wide input is measured
// on its first two channels, and processBlock never allocates.
#include "MeasureSupport.h"
#include "tests/support/AllocationCounter.h"

namespace
{
using namespace measure;

constexpr double rate = 48000.0;

/** Everything the measurements publish or carry from chunk to chunk. */
struct Results
{
    // Compared element by element with exact float equality. A NaN equals nothing, not even
    // itself, so one that reached any of these values would fail the comparison even if both sides
    // held it.
    std::vector<float> values, spectrum, goniometerLeft, goniometerRight;
    bool operator== (const Results&) const = default;
};

Results resultsOf (DravenelAudioProcessor& p)
{
    Results r;
    // The last five values are running state rather than readings: a chunk that advanced a sum or
    // the hop position without publishing anything would still show here. The casts to float limit
    // the comparison of the wider sums to single precision.
    r.values = { p.stereoWidth, p.stereoBalance, p.stereoCorrelation, p.peakLeft, p.peakRight, p.rmsLeft,
        p.rmsRight, p.momentaryLufs, p.shortTermLufs, p.integratedLufs, p.loudnessRangeLu, p.truePeakDbtp,
        (float) p.rmsMeanSquareLeft, (float) p.stereoSums.productSum, (float) p.currentBlockEnergy,
        (float) p.currentBlockSamples, (float) p.spectrumRing.samplesSinceHop };
    r.spectrum.assign (p.smoothedSpectrum.begin(), p.smoothedSpectrum.end());
    r.goniometerLeft.resize (1024);
    r.goniometerRight.resize (1024);
    p.copyGoniometerPoints (r.goniometerLeft.data(), r.goniometerRight.data(), 1024);
    return r;
}

// Noise of RMS 0.1 on every channel, plus a 330 Hz tone of peak 0.2 on the first two only. Those
// two reach an RMS of about sqrt (0.01 + 0.02) = 0.17, or -15 dBFS.
Signal programme (double seconds, int channels, unsigned seed)
{
    auto s = noise (rate, seconds, 0.1, channels, seed);
    const auto tone = sine (rate, seconds, 330.0, 0.2, 2);
    for (int ch = 0; ch < std::min (2, channels); ++ch)
        s.addFrom (ch, 0, tone, ch, 0, s.getNumSamples());
    return s;
}

TEST (MeasurementChain, BadSamplesChangeNoResult)
{
    const auto before = programme (5.0, 2, 1), after = programme (5.0, 2, 2);
    Analyser clean (rate, 1024);
    clean.feed (before);

    struct Case
    {
        const char* name;
        float sample;
        int channel, index;
    };
    const Case cases[] = {
        { "NaN first", std::numeric_limits<float>::quiet_NaN(), 0, 0 },
        { "+inf last", std::numeric_limits<float>::infinity(), 1, 1023 },
        { "-inf", -std::numeric_limits<float>::infinity(), 0, 500 },
        { "beyond 1e6", 1.5e6f, 1, 77 },
        { "beyond -1e6", -2.0e7f, 0, 900 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Analyser dirty (rate, 1024);
        dirty.feed (before);
        // 240,000 samples end 384 samples into a 1024-sample hop, so the snapshot is taken with a
        // hop half done.
        const auto reference = resultsOf (dirty.processor);

        // Exactly one block of 1024 samples, the prepared chunk size, so the single bad sample
        // must discard all of it. The other 1023 frames are ordinary programme and would move the
        // results if they were measured.
        auto bad = programme (1024 / rate, 2, 3);
        bad.setSample (c.channel, c.index, c.sample);
        dirty.feed (bad);
        EXPECT_TRUE (resultsOf (dirty.processor) == reference);

        // And the measurement goes on as if the bad block had never come.
        dirty.feed (after);
        Analyser same (rate, 1024);
        same.feed (before);
        same.feed (after);
        // Catches state that Results does not list: anything the bad block left behind would show
        // up in the five seconds that follow.
        EXPECT_TRUE (resultsOf (dirty.processor) == resultsOf (same.processor));
    }
}

TEST (MeasurementChain, WideInputIsMeasuredOnItsFirstTwoChannels)
{
    auto surround = programme (4.0, 6, 4);
    // Loud, different audio on the four other channels.
    for (int ch = 2; ch < 6; ++ch)
        surround.applyGain (ch, 0, surround.getNumSamples(), 8.0f);

    Analyser wide (rate, 512, juce::AudioChannelSet::create5point1());
    Analyser stereo (rate, 512);
    ASSERT_EQ (wide.numChannels(), 6);
    wide.feed (surround);
    // The same six-channel signal: feed copies only as many channels as the analyser has, so this
    // one receives just the first two.
    stereo.feed (surround);
    EXPECT_TRUE (resultsOf (wide.processor) == resultsOf (stereo.processor));
    // Two analysers that measured nothing would also agree, both resting at -120.
    EXPECT_GT (wide.processor.integratedLufs.load(), -30.0f);
}

TEST (MeasurementChain, ProcessBlockNeverAllocates)
{
    const auto signal = programme (4.0, 2, 5);
    for (int blockSize : { 64, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        Analyser a (rate, blockSize);
        a.feed (signal); // warm: every path once

        juce::AudioBuffer<float> block (2, blockSize);
        juce::AudioBuffer<float> longBlock (2, 3 * blockSize + 5);
        block.clear();
        longBlock.clear();

        // Opened after the warm-up and after both buffers exist, because their own allocations
        // would otherwise be counted.
        const ScopedAllocationCounter counter;
        for (int start = 0; start + blockSize <= signal.getNumSamples(); start += blockSize)
        {
            block.copyFrom (0, 0, signal, 0, start, blockSize);
            block.copyFrom (1, 0, signal, 1, start, blockSize);
            a.processor.processBlock (block, a.midi);
            // Asks for a reset after every eighth block, starting with the first. The following
            // processBlock carries it out, so the reset path is counted too.
            if (start % (8 * blockSize) == 0)
                a.processor.requestLoudnessReset();
        }
        a.processor.processBlock (longBlock, a.midi); // cut into chunks
        a.processor.frozen = true;
        a.processor.processBlock (block, a.midi);
        a.processor.frozen = false;
        EXPECT_EQ (counter.allocations(), 0u);
    }
}
} // namespace
