#pragma once

#include <juce_dsp/juce_dsp.h>

/** One frame of the spectrum convention the analyser and the Relay share: the latest 4096 mono
    samples, Hann-windowed (normalised to sum 4096) and transformed, as magnitudes |X[k]| of bins
    0..2047 (the caller scales them by 1/2048 and smooths them). */
namespace spectrumframe
{
constexpr int fftOrder = 12;
constexpr int fftSize = 1 << fftOrder; // 4096
constexpr int bins = fftSize / 2;

/** Copies the 4096 samples of `ring` oldest first (the oldest at index `oldest`) into `work`
    (8192 floats), applies `window` and `fft`, and leaves |X[k]| for k = 0..2047 in work[0..2047].
    `input` (4096 values) holds the windowed frame as the transform's complex input.
    [audio thread; allocates nothing] */
void computeMagnitudes (const float* ring, int oldest, const juce::dsp::WindowingFunction<float>& window,
    juce::dsp::FFT& fft, juce::dsp::Complex<float>* input, float* work) noexcept;

/** Writes the 4096 values of `window` into `table`, so that a frame can be windowed while it is
    copied out of the ring. */
void readWindowTable (const juce::dsp::WindowingFunction<float>& window, float* table) noexcept;

/** The same frame, bit for bit, with the window given as its table (from `readWindowTable`):
    one pass copies, windows and fills `input`. [audio thread; allocates nothing] */
void computeMagnitudes (const float* ring, int oldest, const float* windowTable, juce::dsp::FFT& fft,
    juce::dsp::Complex<float>* input, float* work) noexcept;
} // namespace spectrumframe
