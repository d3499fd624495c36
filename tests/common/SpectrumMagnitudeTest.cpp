// A spectrum magnitude from another process is 0 unless it is finite and positive, and at most 1e6.
#include "common/SpectrumMagnitude.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Runs each table row through harmlessMagnitude and compares exactly, as every expected value is
// the input itself, 0 or the 1e6 cap.
TEST (SpectrumMagnitude, UntrustedValuesTable)
{
    using limits = std::numeric_limits<float>;
    struct Case
    {
        const char* name;
        float value;
        float expected;
    };
    // Floats near 1e6 lie 0.0625 apart, so 1.0000001e6f is stored as 1000000.125, truly above the
    // cap; a much closer literal would round to the cap itself.
    const Case cases[] = {
        { "well-formed passes", 0.25f, 0.25f },
        { "smallest positive passes", limits::denorm_min(), limits::denorm_min() },
        { "the cap itself passes", 1.0e6f, 1.0e6f },
        { "zero", 0.0f, 0.0f },
        { "minus zero", -0.0f, 0.0f },
        { "negative", -0.5f, 0.0f },
        { "quiet NaN", limits::quiet_NaN(), 0.0f },
        { "negative NaN", -limits::quiet_NaN(), 0.0f },
        { "signalling NaN", limits::signaling_NaN(), 0.0f },
        { "plus infinity is silence, not a spike", limits::infinity(), 0.0f },
        { "minus infinity", -limits::infinity(), 0.0f },
        { "just above the cap", 1.0000001e6f, 1.0e6f },
        { "huge", 1.0e30f, 1.0e6f },
        { "largest float", limits::max(), 1.0e6f },
    };
    for (const auto& c : cases)
    {
        const float m = harmlessMagnitude (c.value);
        // A NaN result fails here too, since NaN equals nothing.
        EXPECT_EQ (m, c.expected) << c.name;
        // EXPECT_EQ treats -0.0f and 0.0f as equal, so only the sign bit reveals a minus zero
        // passed through.
        EXPECT_FALSE (std::signbit (m)) << c.name;
    }
}
} // namespace
