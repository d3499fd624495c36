#pragma once

/** One biquad section normalised to a leading denominator coefficient of 1:
    y[n] = b0·x[n] + b1·x[n−1] + b2·x[n−2] − a1·y[n−1] − a2·y[n−2]. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The BS.1770 K-weighting pre-filter: a high shelf (the head's acoustic effect) followed by a
    high-pass (the revised low-frequency B-curve), run in this order. */
struct KWeightingCoefficients
{
    BiquadCoefficients shelf;
    BiquadCoefficients highPass;
};

/** Designs the K-weighting pre-filter for `sampleRate` (Hz, > 0) by the bilinear transform of its
    analogue prototype, in double precision, so every rate gets the filter the 48 kHz table in
    BS.1770 describes. The analyser runs it in double precision and the Relay in single precision;
    both share this design. Pure function, any thread. */
KWeightingCoefficients designKWeightingCoefficients (double sampleRate) noexcept;
