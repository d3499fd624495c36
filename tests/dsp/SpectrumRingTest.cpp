// The spectrum ring: a frame every 1024 samples whatever the lengths the samples come in, holding
// the latest 4096 samples oldest first.
#include "dsp/SpectrumRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using spectrumframe::fftSize;
using spectrumframe::hop;

TEST (SpectrumRing, AFrameFallsEveryHopAndHoldsTheLatestSamplesOldestFirst)
{
    // 12788 samples: 12 whole hops and 500 left over, so the end falls between frames.
    constexpr int total = 3 * fftSize + 500;
    std::vector<float> left (total), right (total), mono (total);
    for (int i = 0; i < total; ++i)
    {
        left[(size_t) i] = (float) i;
        right[(size_t) i] = (float) (2 * i);
        // The mean is 1.5 * i, different for each sample and exact in a float, so a misplaced
        // sample shows up under an exact comparison.
        mono[(size_t) i] = (left[(size_t) i] + right[(size_t) i]) * 0.5f;
    }

    // Lengths below, at and above a hop; 5000 exceeds the whole ring, so one push must report
    // several frames.
    for (const int length : { 1, 7, 1000, 1024, 4096, 5000 })
    {
        SCOPED_TRACE (length);
        spectrumframe::SpectrumRing fromMono, fromMix;
        std::vector<int> framesAt;
        int done = 0;
        for (; done < total; done += length)
        {
            const int n = std::min (length, total - done);
            fromMono.pushMono (mono.data() + done, n, [] {});
            // The ring is read inside the callback, since later samples of the same push overwrite
            // the frame.
            fromMix.pushMonoMix (left.data() + done, right.data() + done, n,
                [&]
                {
                    // The frame ends at the hop just completed.
                    const int end = (int) framesAt.size() * hop + hop;
                    framesAt.push_back (end);
                    for (int m = 0; m < fftSize; ++m)
                    {
                        // Negative in the first three frames: at end 1024 it starts at -3072, and
                        // those places must still hold zero.
                        const int sample = end - fftSize + m;
                        const float expected = sample >= 0 ? mono[(size_t) sample] : 0.0f;
                        ASSERT_EQ (fromMix.data()[(fromMix.oldest() + m) % fftSize], expected) << m;
                    }
                });
        }
        // Also catches a callback that never ran, which would skip the checks inside it.
        EXPECT_EQ (framesAt.size(), (size_t) (total / hop));
        EXPECT_EQ (fromMono.samples, fromMix.samples);
        EXPECT_EQ (fromMix.samplesSinceHop, total % hop);
    }
}
} // namespace
