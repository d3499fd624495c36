// Stereo field (width, balance, correlation, goniometer ring) and the peak and RMS meters.
#include "MeasureSupport.h"

namespace
{
using namespace measure;

constexpr double rate = 48000.0;

struct StereoReading
{
    // The cases and stereoOf fill these by position, so the order must stay width, balance,
    // correlation.
    float width, balance, correlation;
};

// Each signal gets its own Analyser, so the averages hold nothing from an earlier signal.
StereoReading stereoOf (const Signal& signal)
{
    Analyser a (rate);
    a.feed (signal);
    return { a.processor.stereoWidth, a.processor.stereoBalance, a.processor.stereoCorrelation };
}

// Takes the first channel of each input. The left one sets the length, so the right one must be at
// least as long.
Signal withChannels (const Signal& left, const Signal& right)
{
    Signal s (2, left.getNumSamples());
    s.copyFrom (0, 0, left, 0, 0, left.getNumSamples());
    s.copyFrom (1, 0, right, 0, 0, left.getNumSamples());
    return s;
}

TEST (StereoField, EdgeCases)
{
    const auto tone = sine (rate, 1.0, 440.0, 0.5, 1);
    auto inverted = tone;
    inverted.applyGain (-1.0f);
    const auto quiet = silence (rate, 1.0, 1);
    struct Case
    {
        const char* name;
        Signal signal;
        StereoReading expected;
        float tolerance;
    };
    // With one side silent, the sum and the difference of the channels are equally strong, so
    // width is 1, and balance is (0 - 1) / (0 + 1) = -1. Opposite channels have no sum to divide
    // by and must read 2. The noises are uncorrelated only on average over their two seconds,
    // hence the wider tolerance.
    const Case cases[] = {
        { "identical channels", withChannels (tone, tone), { 0.0f, 0.0f, 1.0f }, 1.0e-6f },
        { "left = -right", withChannels (tone, inverted), { 2.0f, 0.0f, -1.0f }, 1.0e-6f },
        { "left only", withChannels (tone, quiet), { 1.0f, -1.0f, 0.0f }, 1.0e-6f },
        { "right only", withChannels (quiet, tone), { 1.0f, 1.0f, 0.0f }, 1.0e-6f },
        { "independent noises", withChannels (noise (rate, 2.0, 0.2, 1, 1), noise (rate, 2.0, 0.2, 1, 2)),
            { 1.0f, 0.0f, 0.0f }, 0.05f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = stereoOf (c.signal);
        EXPECT_NEAR (r.width, c.expected.width, c.tolerance);
        EXPECT_NEAR (r.balance, c.expected.balance, c.tolerance);
        EXPECT_NEAR (r.correlation, c.expected.correlation, c.tolerance);
    }
}

// A right channel at half the left's level: balance (0.5 - 1) / (0.5 + 1) = -1/3, width
// |0.25| / |0.75| = 1/3, correlation 1.
TEST (StereoField, LevelDifferenceGivesBalanceAndWidth)
{
    auto right = sine (rate, 1.0, 440.0, 0.25, 1);
    const auto r = stereoOf (withChannels (sine (rate, 1.0, 440.0, 0.5, 1), right));
    EXPECT_NEAR (r.balance, -1.0f / 3.0f, 1.0e-4f);
    EXPECT_NEAR (r.width, 1.0f / 3.0f, 1.0e-4f);
    // The right channel is a scaled copy of the left, and correlation does not depend on level.
    EXPECT_NEAR (r.correlation, 1.0f, 1.0e-5f);
}

TEST (StereoField, SilenceOf300msResetsTheAverages)
{
    Analyser a (rate);
    const auto tone = sine (rate, 1.0, 440.0, 0.5, 1);
    a.feed (withChannels (tone, silence (rate, 1.0, 1))); // hard left
    // Just over the 300 ms after which the averages are cleared.
    a.feed (silence (rate, 0.31));
    EXPECT_EQ (a.processor.stereoWidth.load(), 0.0f);
    EXPECT_EQ (a.processor.stereoBalance.load(), 0.0f);
    EXPECT_EQ (a.processor.stereoCorrelation.load(), 1.0f);
    // Exactly zero: the sums are cleared, since mere decay would leave a small remainder.
    EXPECT_EQ (a.processor.stereoSums.weightSum, 0.0);

    // The averages start afresh: the hard-left past no longer pulls the balance.
    a.feed (withChannels (silence (rate, 0.1, 1), sine (rate, 0.1, 440.0, 0.5, 1)));
    // If the past second had remained in the averages, 0.1 s of the other side could not bring the
    // balance this close to 1.
    EXPECT_NEAR (a.processor.stereoBalance.load(), 1.0f, 1.0e-6f);
}

TEST (StereoField, MonoInputReadsCentredAndMirrorsTheMeters)
{
    Analyser a (rate, 512, juce::AudioChannelSet::mono());
    a.feed (noise (rate, 1.0, 0.2, 1, 9));
    EXPECT_EQ (a.processor.stereoWidth.load(), 0.0f);
    EXPECT_EQ (a.processor.stereoBalance.load(), 0.0f);
    EXPECT_EQ (a.processor.stereoCorrelation.load(), 1.0f);
    EXPECT_EQ (a.processor.peakRight.load(), a.processor.peakLeft.load());
    EXPECT_EQ (a.processor.rmsRight.load(), a.processor.rmsLeft.load());

    std::vector<float> left (1024), right (1024);
    ASSERT_EQ (a.processor.copyGoniometerPoints (left.data(), right.data(), 1024), 1024);
    EXPECT_EQ (left, right);
    // Two empty rings would also be equal, so this shows that the noise was recorded.
    EXPECT_NE (left[1023], 0.0f);
}

TEST (StereoField, GoniometerHoldsTheLatestPairsOldestFirst)
{
    Analyser a (rate, 512);
    Signal ramp (2, 1500);
    for (int i = 0; i < 1500; ++i)
    {
        // Each sample holds its own position counted from 1, so a value read back tells which pair
        // it was.
        ramp.setSample (0, i, (float) (i + 1));
        ramp.setSample (1, i, (float) -(i + 1));
    }
    a.feed (ramp);

    std::vector<float> left (2000, -1.0f), right (2000, -1.0f);
    ASSERT_EQ (a.processor.copyGoniometerPoints (left.data(), right.data(), 2000), 1024);
    // The ring keeps 1024 of the 1500 pairs, so the oldest left is 1500 - 1024 + 1 = 477.
    EXPECT_EQ (left[0], 477.0f);
    EXPECT_EQ (right[0], -477.0f);
    EXPECT_EQ (left[1023], 1500.0f);
    // Asking for 2000 returns 1024, and the places beyond them are not written.
    EXPECT_EQ (left[1024], -1.0f);
    EXPECT_EQ (a.processor.copyGoniometerPoints (left.data(), right.data(), 0), 0);

    // A held lock is never waited for, on either side.
    a.processor.goniometerLock.enter();
    // The lock is held by this same thread, so the test needs one that also refuses its owner.
    EXPECT_EQ (a.processor.copyGoniometerPoints (left.data(), right.data(), 1024), 0);
    a.feed (silence (rate, 100 / rate));
    a.processor.goniometerLock.exit();
    a.processor.copyGoniometerPoints (left.data(), right.data(), 1024);
    // Had the 100 silent pairs been recorded, the newest would be 0.
    EXPECT_EQ (left[1023], 1500.0f); // the pairs seen while it was held were not recorded
}

TEST (LevelMeters, PeakFalls24DbPerSecondAndRmsSettles)
{
    Analyser a (rate, 480);
    Signal click (2, 480);
    click.clear();
    click.setSample (0, 0, 1.0f);
    click.setSample (1, 0, 0.5f);
    a.feed (click);
    // The peak rises at once and does not fall within the block that set it.
    EXPECT_EQ (a.processor.peakLeft.load(), 1.0f);
    EXPECT_EQ (a.processor.peakRight.load(), 0.5f);
    a.feed (silence (rate, 1.0));
    // One second of silence is a fall of 24 dB, a factor of about 0.063; both channels fall by the
    // same factor from their own peaks.
    EXPECT_NEAR (a.processor.peakLeft.load(), std::pow (10.0f, -24.0f / 20.0f), 1.0e-4f);
    EXPECT_NEAR (a.processor.peakRight.load(), 0.5f * std::pow (10.0f, -24.0f / 20.0f), 1.0e-4f);

    a.feed (sine (rate, 3.0, 1000.0, 1.0));
    // A sine of amplitude 1 has an RMS of 1 / sqrt (2), and three seconds give the average time to
    // reach it.
    EXPECT_NEAR (a.processor.rmsLeft.load(), 0.70711f, 1.0e-3f);
    EXPECT_NEAR (a.processor.rmsRight.load(), 0.70711f, 1.0e-3f);
    // Over a 480-sample block the peak would fall by 0.24 dB, to about 0.973. Each block holds ten
    // periods, whose crests lift it back to 1.
    EXPECT_NEAR (a.processor.peakLeft.load(), 1.0f, 1.0e-3f);
}
} // namespace
