#include "dsp/KWeighting.h"

#include <cmath>

KWeightingCoefficients designKWeightingCoefficients (double sampleRate) noexcept
{
    KWeightingCoefficients result;

    // Stage 1: high shelf, f0 = 1681.974450955533 Hz, +3.999843853973347 dB; the tangent's
    // constant is pi * f0 and Vh's exponent is the gain / 20.
    {
        const double k = std::tan (5284.078578647628 / sampleRate);
        const double vh = std::pow (10.0, 0.19999219269866736);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double q = 0.7071752369554196;
        const double a0 = 1.0 + k / q + k * k;

        auto& c = result.shelf;
        c.b0 = (vh + vb * k / q + k * k) / a0;
        c.b1 = 2.0 * (k * k - vh) / a0;
        c.b2 = (vh - vb * k / q + k * k) / a0;
        c.a1 = 2.0 * (k * k - 1.0) / a0;
        c.a2 = (1.0 - k / q + k * k) / a0;
    }

    // Stage 2: high-pass, f0 = 38.13547087602444 Hz. Its numerator stays 1, -2, 1 (unscaled), as
    // in the published table.
    {
        const double k = std::tan (119.8061151453059 / sampleRate);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;

        auto& c = result.highPass;
        c.b0 = 1.0;
        c.b1 = -2.0;
        c.b2 = 1.0;
        c.a1 = 2.0 * (k * k - 1.0) / a0;
        c.a2 = (1.0 - k / q + k * k) / a0;
    }

    return result;
}
