#include "engine/SpectrumFrame.h"

#include <algorithm>
#include <cmath>

namespace spectrumframe
{
void computeMagnitudes (const float* ring, int oldest, const juce::dsp::WindowingFunction<float>& window,
    juce::dsp::FFT& fft, float* work) noexcept
{
    // The ring is copied out in two pieces rather than rotated.
    std::copy (ring + oldest, ring + fftSize, work);
    std::copy (ring, ring + oldest, work + (fftSize - oldest));
    std::fill (work + fftSize, work + 2 * fftSize, 0.0f);

    window.multiplyWithWindowingTable (work, (size_t) fftSize);

    // Only bins 0..2047 are used, so only they are turned into magnitudes. The double-precision
    // square root of the widened squares is exactly the single-precision hypotenuse for every
    // finite input, and it vectorises where hypotf cannot.
    fft.performRealOnlyForwardTransform (work, true);
    for (int k = 0; k < bins; ++k)
    {
        const double re = work[2 * k];
        const double im = work[2 * k + 1];
        work[k] = (float) std::sqrt (re * re + im * im);
    }
}
} // namespace spectrumframe
