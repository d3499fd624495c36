// The BS.1770 K-weighting design against the published table and its curve at every rate.
#include "dsp/KWeighting.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>

namespace
{
// ITU-R BS.1770-4, tables 1 and 2 (48 kHz).
TEST (KWeighting, MatchesThePublishedTableAt48kHz)
{
    const auto k = designKWeightingCoefficients (48000.0);
    EXPECT_NEAR (k.shelf.b0, 1.53512485958697, 1.0e-6);
    EXPECT_NEAR (k.shelf.b1, -2.69169618940638, 1.0e-6);
    EXPECT_NEAR (k.shelf.b2, 1.19839281085285, 1.0e-6);
    EXPECT_NEAR (k.shelf.a1, -1.69065929318241, 1.0e-6);
    EXPECT_NEAR (k.shelf.a2, 0.73248077421585, 1.0e-6);
    EXPECT_EQ (k.highPass.b0, 1.0);
    EXPECT_EQ (k.highPass.b1, -2.0);
    EXPECT_EQ (k.highPass.b2, 1.0);
    EXPECT_NEAR (k.highPass.a1, -1.99004745483398, 1.0e-6);
    EXPECT_NEAR (k.highPass.a2, 0.99007225036621, 1.0e-6);
}

double responseDb (const KWeightingCoefficients& k, double frequency, double rate)
{
    const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate);
    const auto h = [z] (const BiquadCoefficients& c)
    { return (c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z); };
    return 20.0 * std::log10 (std::abs (h (k.shelf) * h (k.highPass)));
}

// The curve is the same at every rate: about +0.691 dB at 997 Hz (which the -0.691 of the
// loudness formula cancels), about +4 dB high up and a steep cut below 40 Hz. The high-pass keeps
// the table's unscaled numerator 1, -2, 1, so its pass-band gain is its a0 (+0.043 dB at 48 kHz,
// +0.065 dB at 32 kHz, +0.011 dB at 192 kHz): rates differ by up to 0.05 dB.
TEST (KWeighting, SameCurveAtEveryRate)
{
    const auto reference = designKWeightingCoefficients (48000.0);
    for (double rate : { 32000.0, 44100.0, 88200.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const auto k = designKWeightingCoefficients (rate);
        EXPECT_NEAR (responseDb (k, 997.0, rate), 0.691, 0.05);
        for (double f : { 20.0, 50.0, 100.0, 1000.0, 4000.0, 10000.0 })
            EXPECT_NEAR (responseDb (k, f, rate), responseDb (reference, f, 48000.0), f > 5000 ? 0.1 : 0.05)
                << f;
    }
}
} // namespace
