#pragma once

#include <cstdint>

/** The Relay's gain ramp: a new target gain is reached linearly over `rampSamples` samples, and
    unity gain with no ramp running leaves the audio untouched (bit for bit). A plain record, owned
    and used by the audio thread only (and reset by `prepareToPlay`). */
struct GainRamp
{
    std::int32_t rampSamples = 1; // ramp length in samples, at least 1
    std::int32_t remaining = 0;   // samples left in the running ramp; 0 = steady
    float current = 1.0f;         // linear gain applied to the latest sample
    float target = 1.0f;          // linear gain the ramp heads for
    float step = 0.0f;            // per-sample increment of the running ramp

    /** Heads for `linear`. A target that differs from the current one starts a fresh full-length
        ramp from the current gain, also in the middle of a ramp. [audio thread] */
    void setTarget (float linear) noexcept;

    /** Multiplies `numSamples` samples of each of the `numChannels` channels by the ramped gain.
        Each sample first advances the ramp by one step, so the first sample of a ramp already
        carries one step and the last one carries exactly the target. [audio thread] */
    void applyTo (float* const* channels, int numChannels, int numSamples) noexcept;
};
