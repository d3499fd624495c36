// The 40 ms gain ramp: exact values where the ramp starts, runs and ends, retargeting, and unity
// passing audio bit for bit.
#include "relay/GainRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr int rampAt48k = 1920; // 40 ms at 48 kHz

GainRamp makeRamp()
{
    GainRamp ramp;
    ramp.rampSamples = rampAt48k;
    return ramp;
}

// The gains the ramp applies, one per sample, read back from a block of ones.
std::vector<float> appliedGains (GainRamp& ramp, int numSamples, int channels = 1)
{
    std::vector<std::vector<float>> data ((size_t) channels, std::vector<float> ((size_t) numSamples, 1.0f));
    std::vector<float*> pointers;
    for (auto& ch : data)
        pointers.push_back (ch.data());
    ramp.applyTo (pointers.data(), channels, numSamples);
    for (int ch = 1; ch < channels; ++ch)
        EXPECT_EQ (data[(size_t) ch], data[0]) << "every channel carries the same gain";
    return data[0];
}

TEST (GainRamp, StartsAtUnityAndPassesAudioBitForBit)
{
    GainRamp ramp;
    EXPECT_EQ (ramp.rampSamples, 1);
    EXPECT_EQ (ramp.remaining, 0);
    EXPECT_EQ (ramp.current, 1.0f);
    EXPECT_EQ (ramp.target, 1.0f);
    EXPECT_EQ (ramp.step, 0.0f);

    // Values whose product with 1.0f would still compare equal but are not kept as they are by
    // every arithmetic path: a signalling-looking NaN payload, a denormal, negative zero.
    std::vector<float> samples = { 0.25f, -0.0f, std::numeric_limits<float>::denorm_min(), -1.0e6f, 0.1f };
    std::uint32_t nanBits = 0x7fa00001u;
    float nan;
    std::memcpy (&nan, &nanBits, sizeof nan);
    samples.push_back (nan);
    const auto original = samples;

    ramp.setTarget (1.0f);
    float* channel = samples.data();
    ramp.applyTo (&channel, 1, (int) samples.size());
    EXPECT_EQ (std::memcmp (samples.data(), original.data(), samples.size() * sizeof (float)), 0);
}

TEST (GainRamp, SixDecibelsRampLinearlyOver1920SamplesAndHold)
{
    auto ramp = makeRamp();
    const float target = std::pow (10.0f, 0.3f); // +6 dB
    ramp.setTarget (target);
    EXPECT_EQ (ramp.remaining, rampAt48k);

    const auto gains = appliedGains (ramp, 3000, 2);
    const double slope = (double (target) - 1.0) / rampAt48k;

    // The increment comes first: sample 0 already carries one step.
    EXPECT_FLOAT_EQ (gains[0], float (1.0 + slope));
    EXPECT_GT (gains[0], 1.0f);
    // Halfway: 960 steps up, within the rounding of 960 single-precision additions (at most
    // 960 half-ulps of 1.5, about 6e-5, under 0.001 dB).
    EXPECT_NEAR (gains[959], 1.0 + 960 * slope, 6.0e-5);
    // The last ramp sample carries the target exactly, and it holds from then on.
    EXPECT_LT (gains[rampAt48k - 2], target);
    EXPECT_EQ (gains[rampAt48k - 1], target);
    for (int i = rampAt48k; i < 3000; ++i)
        ASSERT_EQ (gains[(size_t) i], target) << i;

    for (int i = 1; i < rampAt48k; ++i)
        ASSERT_GT (gains[(size_t) i], gains[(size_t) i - 1]) << "rises monotonically at " << i;
    EXPECT_EQ (ramp.remaining, 0);
}

TEST (GainRamp, ReturnToUnityEndsExactlyAtOneAndThenLeavesAudioAlone)
{
    auto ramp = makeRamp();
    ramp.setTarget (std::pow (10.0f, 0.3f));
    appliedGains (ramp, rampAt48k);

    ramp.setTarget (1.0f);
    const auto down = appliedGains (ramp, rampAt48k);
    EXPECT_LT (down[0], std::pow (10.0f, 0.3f));
    EXPECT_EQ (down.back(), 1.0f);
    EXPECT_EQ (ramp.current, 1.0f);

    std::vector<float> samples = { 0.3f, -0.7f, 1.0e-30f };
    const auto original = samples;
    float* channel = samples.data();
    ramp.applyTo (&channel, 1, 3);
    EXPECT_EQ (samples, original);
}

TEST (GainRamp, RampRunsAcrossBlockBoundaries)
{
    auto oneBlock = makeRamp();
    oneBlock.setTarget (0.5f);
    const auto whole = appliedGains (oneBlock, 2048);

    auto inPieces = makeRamp();
    inPieces.setTarget (0.5f);
    std::vector<float> pieces;
    for (int size : { 1, 63, 512, 1000, 472 })
    {
        const auto part = appliedGains (inPieces, size);
        pieces.insert (pieces.end(), part.begin(), part.end());
    }
    EXPECT_EQ (pieces, whole);
}

TEST (GainRamp, NewTargetMidRampStartsAFreshFullRampFromTheCurrentGain)
{
    auto ramp = makeRamp();
    ramp.setTarget (2.0f);
    const auto first = appliedGains (ramp, 480);
    const float reached = first.back();

    ramp.setTarget (0.5f);
    EXPECT_EQ (ramp.remaining, rampAt48k);
    EXPECT_FLOAT_EQ (ramp.step, (0.5f - reached) / rampAt48k);
    const auto second = appliedGains (ramp, rampAt48k);
    EXPECT_LT (second[0], reached);
    EXPECT_EQ (second.back(), 0.5f);
}

TEST (GainRamp, SameTargetOrCurrentValueStartsNoRamp)
{
    auto ramp = makeRamp();
    ramp.setTarget (1.0f);
    EXPECT_EQ (ramp.remaining, 0);

    ramp.setTarget (2.0f);
    appliedGains (ramp, 100);
    ramp.setTarget (2.0f); // unchanged target: the running ramp goes on
    EXPECT_EQ (ramp.remaining, rampAt48k - 100);

    // Back to the value the gain happens to sit on: steady at once.
    GainRamp steady = makeRamp();
    steady.current = 0.5f;
    steady.target = 2.0f;
    steady.remaining = 10;
    steady.setTarget (0.5f);
    EXPECT_EQ (steady.remaining, 0);
    EXPECT_EQ (steady.step, 0.0f);
}

TEST (GainRamp, EmptyCallsChangeNothing)
{
    auto ramp = makeRamp();
    ramp.setTarget (2.0f);
    float sample = 1.0f;
    float* channel = &sample;
    ramp.applyTo (&channel, 0, 1);
    ramp.applyTo (&channel, 1, 0);
    EXPECT_EQ (ramp.remaining, rampAt48k);
    EXPECT_EQ (sample, 1.0f);
}
} // namespace
