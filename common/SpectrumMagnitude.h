#pragma once

#include <cmath>

/** The one rule for a spectrum magnitude that may come from another process (a Relay's hub entry)
    before it reaches a path, a text, a clash mark or a gain: a value that is not finite (NaN and
    both infinities) or not positive reads 0, a finite one above `maxSpectrumMagnitude` reads that
    cap. Well-formed magnitudes pass unchanged. Used by every view and by the Auto-Mixer. */
inline constexpr float maxSpectrumMagnitude = 1.0e6f; // far above anything a full-scale signal gives

inline float harmlessMagnitude (float m) noexcept
{
    // A corrupt +infinity must not become a full-height spike: it is silence like any non-number.
    if (!std::isfinite (m) || !(m > 0.0f))
        return 0.0f;
    return m <= maxSpectrumMagnitude ? m : maxSpectrumMagnitude;
}
