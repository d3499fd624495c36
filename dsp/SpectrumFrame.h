#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

/** One frame of the spectrum convention the analyser and the Relay share: the latest 4096 mono
    samples, Hann-windowed (normalised to sum 4096) and transformed, as magnitudes |X[k]| of bins
    0..2047 (the caller scales them by 1/2048 and smooths them). */
namespace spectrumframe
{
constexpr int fftOrder = 12;
constexpr int fftSize = 1 << fftOrder; // 4096
constexpr int bins = fftSize / 2;
/** Samples between two frames. */
constexpr int hop = 1024;
/** Scales |X[k]| so that a sine of amplitude A centred on a bin reads A. */
constexpr float magnitudeScale = 1.0f / (float) bins;

/** Writes the 4096 values of `window` into `table`, so that a frame can be windowed while it is
    copied out of the ring (the same products the windowing function makes). */
void readWindowTable (const juce::dsp::WindowingFunction<float>& window, float* table) noexcept;

/** The 4096-point transform of a frame, turned into magnitudes.

    Where libfftw3f can be loaded this runs FFTW's real-input transform on aligned buffers of its
    own. The framework plans FFTW for unaligned data, which leaves FFTW's vector code out (a
    third of the speed), and its real transform runs in place, where FFTW allocates on every
    call. Elsewhere it runs `fallback`'s out-of-place complex transform: on the framework's own
    engine that is how its real transform is computed, so there the bits are the same.

    Construction plans the transform and allocates; do it off the audio thread. */
class FrameTransform
{
public:
    explicit FrameTransform (juce::dsp::FFT& fallback);
    ~FrameTransform();

    FrameTransform (const FrameTransform&) = delete;
    FrameTransform& operator= (const FrameTransform&) = delete;

    /** Windows the 4096 samples of `ring`, oldest first (the oldest at index `oldest`), with
        `windowTable` (from `readWindowTable`), transforms them and leaves |X[k]| for
        k = 0..2047 in `work` (8192 floats, the rest of it scratch).
        [audio thread; allocates nothing] */
    void computeMagnitudes (const float* ring, int oldest, const float* windowTable, float* work) noexcept;

    /** True when FFTW's real transform runs, false on the fallback. */
    bool runsFftwRealTransform() const noexcept { return fftwPlan != nullptr; }

private:
    struct FftwPlan;

    juce::dsp::FFT& fft;
    std::unique_ptr<FftwPlan> fftwPlan;
    juce::HeapBlock<juce::dsp::Complex<float>> complexInput; // the fallback's windowed frame
};
} // namespace spectrumframe
