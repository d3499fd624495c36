#include "engine/SpectrumFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace spectrumframe
{
namespace
{
// A complex transform from a separate input: the framework's real transform runs in place, and
// FFTW allocates a work buffer inside every in-place real transform. This is what the
// framework's own engine does for a real transform, so there the result is the same.
//
// Only bins 0..2047 are used, so only they are turned into magnitudes. The double-precision
// square root of the widened squares is exactly the single-precision hypotenuse for every
// finite input, and it vectorises where hypotf cannot: in chunks, because the magnitudes
// overwrite the transform they are made of. On x86 an AVX2 copy is picked at load time where
// the processor has it (the same operations on wider registers: the same bits).
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__ ((target_clones ("avx2", "default")))
#endif
void transformToMagnitudes (juce::dsp::FFT& fft, const juce::dsp::Complex<float>* input, float* work) noexcept
{
    fft.perform (input, reinterpret_cast<juce::dsp::Complex<float>*> (work), false);

    constexpr int chunk = 8;
    for (int k0 = 0; k0 < bins; k0 += chunk)
    {
        float magnitudes[chunk];
        for (int j = 0; j < chunk; ++j)
        {
            const double re = work[2 * (k0 + j)];
            const double im = work[2 * (k0 + j) + 1];
            magnitudes[j] = (float) std::sqrt (re * re + im * im);
        }
        std::copy (magnitudes, magnitudes + chunk, work + k0);
    }
}
} // namespace

void computeMagnitudes (const float* ring, int oldest, const juce::dsp::WindowingFunction<float>& window,
    juce::dsp::FFT& fft, juce::dsp::Complex<float>* input, float* work) noexcept
{
    // The ring is copied out in two pieces rather than rotated.
    std::copy (ring + oldest, ring + fftSize, work);
    std::copy (ring, ring + oldest, work + (fftSize - oldest));
    std::fill (work + fftSize, work + 2 * fftSize, 0.0f);

    window.multiplyWithWindowingTable (work, (size_t) fftSize);

    for (int m = 0; m < fftSize; ++m)
        input[m] = { work[m], 0.0f };
    transformToMagnitudes (fft, input, work);
}

void readWindowTable (const juce::dsp::WindowingFunction<float>& window, float* table) noexcept
{
    std::fill (table, table + fftSize, 1.0f);
    window.multiplyWithWindowingTable (table, (size_t) fftSize);
}

void computeMagnitudes (const float* ring, int oldest, const float* windowTable, juce::dsp::FFT& fft,
    juce::dsp::Complex<float>* input, float* work) noexcept
{
    // Sample times window, as the windowing function multiplies, in the ring's two pieces: four
    // at a time, interleaved with zero imaginary parts.
    const auto windowInto = [] (juce::dsp::Complex<float>* out, const float* samples, const float* w, int n)
    {
        using Lanes = float __attribute__ ((vector_size (16)));
        auto* outFloats = reinterpret_cast<float*> (out);
        int m = 0;
        for (; m + 4 <= n; m += 4)
        {
            Lanes x, y;
            std::memcpy (&x, samples + m, sizeof (x));
            std::memcpy (&y, w + m, sizeof (y));
            const Lanes p = x * y;
            const Lanes low { p[0], 0.0f, p[1], 0.0f };
            const Lanes high { p[2], 0.0f, p[3], 0.0f };
            std::memcpy (outFloats + 2 * m, &low, sizeof (low));
            std::memcpy (outFloats + 2 * m + 4, &high, sizeof (high));
        }
        for (; m < n; ++m)
            out[m] = { samples[m] * w[m], 0.0f };
    };
    const int firstPiece = fftSize - oldest;
    windowInto (input, ring + oldest, windowTable, firstPiece);
    windowInto (input + firstPiece, ring, windowTable + firstPiece, oldest);

    transformToMagnitudes (fft, input, work);
}
} // namespace spectrumframe
