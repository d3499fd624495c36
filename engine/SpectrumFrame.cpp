#include "engine/SpectrumFrame.h"

#include <algorithm>
#include <cmath>

namespace spectrumframe
{
void computeMagnitudes (const float* ring, int oldest, const juce::dsp::WindowingFunction<float>& window,
    juce::dsp::FFT& fft, juce::dsp::Complex<float>* input, float* work) noexcept
{
    // The ring is copied out in two pieces rather than rotated.
    std::copy (ring + oldest, ring + fftSize, work);
    std::copy (ring, ring + oldest, work + (fftSize - oldest));
    std::fill (work + fftSize, work + 2 * fftSize, 0.0f);

    window.multiplyWithWindowingTable (work, (size_t) fftSize);

    // Only bins 0..2047 are used, so only they are turned into magnitudes. The double-precision
    // square root of the widened squares is exactly the single-precision hypotenuse for every
    // finite input, and it vectorises where hypotf cannot.
    // A complex transform from a separate input: the framework's real transform runs in place,
    // and FFTW allocates a work buffer inside every in-place real transform. This is what the
    // framework's own engine does for a real transform, so there the result is the same.
    for (int m = 0; m < fftSize; ++m)
        input[m] = { work[m], 0.0f };
    fft.perform (input, reinterpret_cast<juce::dsp::Complex<float>*> (work), false);
    for (int k = 0; k < bins; ++k)
    {
        const double re = work[2 * k];
        const double im = work[2 * k + 1];
        work[k] = (float) std::sqrt (re * re + im * im);
    }
}
} // namespace spectrumframe
