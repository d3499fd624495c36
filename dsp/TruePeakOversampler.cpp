#include "dsp/TruePeakOversampler.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define HALVERNIX_TRUE_PEAK_SSE 1
#endif

void TruePeakOversampler::Stage::design (float transitionWidth, float stopBandDb)
{
    const auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (
        transitionWidth, stopBandDb);
    const auto* fir = coefficients->getRawCoefficients();
    const auto length = (int) coefficients->getFilterOrder() + 1; // N, odd
    const int half = length / 2;                                  // N / 2 in the framework's code

    taps.clear();
    for (int k = 0; k < half; k += 2)
        taps.push_back (fir[k]);
    centreTap = fir[half];
    historyLength = (length + 1) / 2;
    // The framework reads its delay line at N/2 + 1, an even slot that holds the sample
    // (N - 1 - (N/2 + 1)) / 2 steps before the newest.
    centreOffset = historyLength - 1 - (length - 1 - (half + 1)) / 2;
}

void TruePeakOversampler::Stage::run (const float* history, int n, float* out) const noexcept
{
    const int m = historyLength;
    const int numTaps = (int) taps.size();
    const float* c = taps.data();

    // Output t sums (x[t + j] + x[t + m - 1 - j]) * c[j] over j in this order, as the framework
    // does for each sample; four neighbouring outputs run side by side in one register.
    int t = 0;
#if HALVERNIX_TRUE_PEAK_SSE
    for (; t + 8 <= n; t += 8)
    {
        __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps();
        const float* lo = history + t;
        const float* hi = history + t + m - 1;
        for (int j = 0; j < numTaps; ++j)
        {
            const __m128 tap = _mm_set1_ps (c[j]);
            a0 = _mm_add_ps (a0, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (lo + j), _mm_loadu_ps (hi - j)), tap));
            a1 = _mm_add_ps (
                a1, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (lo + j + 4), _mm_loadu_ps (hi - j + 4)), tap));
        }
        const __m128 centre = _mm_set1_ps (centreTap);
        const __m128 c0 = _mm_mul_ps (_mm_loadu_ps (history + t + centreOffset), centre);
        const __m128 c1 = _mm_mul_ps (_mm_loadu_ps (history + t + 4 + centreOffset), centre);
        _mm_storeu_ps (out + 2 * t, _mm_unpacklo_ps (a0, c0));
        _mm_storeu_ps (out + 2 * t + 4, _mm_unpackhi_ps (a0, c0));
        _mm_storeu_ps (out + 2 * t + 8, _mm_unpacklo_ps (a1, c1));
        _mm_storeu_ps (out + 2 * t + 12, _mm_unpackhi_ps (a1, c1));
    }
#endif
    for (; t < n; ++t)
    {
        float acc = 0.0f;
        for (int j = 0; j < numTaps; ++j)
            acc += (history[t + j] + history[t + m - 1 - j]) * c[j];
        out[2 * t] = acc;
        out[2 * t + 1] = history[t + centreOffset] * centreTap;
    }
}

TruePeakOversampler::TruePeakOversampler (int maxInputSamples) : maxInput (std::max (1, maxInputSamples))
{
    stage1.design (0.05f, -90.0f);
    stage2.design (0.10f, -80.0f);

    for (auto& ch : channels)
    {
        ch.history1.assign ((size_t) (stage1.historyLength - 1 + maxInput), 0.0f);
        ch.history2.assign ((size_t) (stage2.historyLength - 1 + 2 * maxInput), 0.0f);
        ch.stage1Out.assign ((size_t) (2 * maxInput), 0.0f);
        ch.stage2Out.assign ((size_t) (4 * maxInput), 0.0f);
    }
}

void TruePeakOversampler::reset() noexcept
{
    for (auto& ch : channels)
    {
        std::fill (ch.history1.begin(), ch.history1.end(), 0.0f);
        std::fill (ch.history2.begin(), ch.history2.end(), 0.0f);
    }
}

float TruePeakOversampler::process (int channel, const float* input, int n, float* output) noexcept
{
    if (channel < 0 || channel >= numChannels || n < 1 || n > maxInput)
        return 0.0f;

    auto& ch = channels[channel];
    const int held1 = stage1.historyLength - 1;
    const int held2 = stage2.historyLength - 1;

    // Each stage doubles its input before filtering (the 2x gain of zero-stuffing); doubling is
    // exact, so it is done once here as the framework does it per sample.
    float* h1 = ch.history1.data();
    for (int i = 0; i < n; ++i)
        h1[held1 + i] = 2.0f * input[i];
    stage1.run (h1, n, ch.stage1Out.data());
    std::copy (h1 + n, h1 + n + held1, h1);

    float* h2 = ch.history2.data();
    for (int i = 0; i < 2 * n; ++i)
        h2[held2 + i] = 2.0f * ch.stage1Out[(size_t) i];
    float* out = output != nullptr ? output : ch.stage2Out.data();
    stage2.run (h2, 2 * n, out);
    std::copy (h2 + 2 * n, h2 + 2 * n + held2, h2);

    float peak = 0.0f;
    for (int i = 0; i < 4 * n; ++i)
        peak = std::max (peak, std::abs (out[i]));
    return peak;
}
