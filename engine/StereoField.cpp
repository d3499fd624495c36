/*
 * Turns each chunk of audio into stereo-image and level readings for display. measureStereo folds
 * the chunk's sums into the decaying stereoSums, publishes width, balance and correlation from
 * their ratios, then records the raw pairs in a ring that copyGoniometerPoints reads back.
 * measureLevels keeps separate state for peak and RMS and ignores signalActive. Readings pass
 * through relaxed atomics, while the ring and its write position are guarded by goniometerLock,
 * which both sides only try and never wait for.
 */
#include "engine/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr double averagingSeconds = 0.3; // time constant of the stereo sums and the RMS meters
constexpr float peakFallDbPerSecond = 24.0f;
constexpr double correlationFloor = 1.0e-9; // mean square of -90 dBFS RMS

/** Records the chunk's pairs into the goniometer rings, unless the editor holds the lock. */
void recordGoniometer (juce::SpinLock& lock, float* ringLeft, float* ringRight, int& writePos,
    const float* left, const float* right, int numSamples) noexcept
{
    // If a copy is in progress the whole chunk is dropped and writePos stays put, so the ring
    // misses some audio but its order remains intact.
    const juce::SpinLock::ScopedTryLockType tryLock (lock);
    if (!tryLock.isLocked())
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        ringLeft[writePos] = left[i];
        ringRight[writePos] = right[i];
        // Afterwards writePos is the next slot to overwrite, which in a full ring holds the oldest
        // pair.
        writePos = (writePos + 1) % DravenelAudioProcessor::goniometerSize;
    }
}

struct ChannelLevels
{
    float peak = 0.0f;
    float rms = 0.0f;
};

ChannelLevels measureChannel (const float* x, int numSamples) noexcept
{
    float peak = 0.0f;
    double squares = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        peak = std::max (peak, std::abs (x[i]));
        squares += (double) x[i] * (double) x[i];
    }
    // Needs numSamples of at least 1, which measureLevels checks first; zero would divide 0 by 0.
    return { peak, (float) std::sqrt (squares / numSamples) };
}
} // namespace

void DravenelAudioProcessor::measureStereo (const Chunk& chunk) noexcept
{
    const int numChannels = (int) chunk.getNumChannels();
    const int numSamples = (int) chunk.getNumSamples();
    const float* left = numChannels >= 1 ? chunk.getChannelPointer (0) : nullptr;

    // These fixed mono readings are published even for an empty chunk, whereas an empty stereo
    // chunk leaves the previous ones standing.
    if (numChannels < 2)
    {
        stereoWidth.store (0.0f, std::memory_order_relaxed);
        stereoBalance.store (0.0f, std::memory_order_relaxed);
        stereoCorrelation.store (1.0f, std::memory_order_relaxed);
        if (numSamples < 1 || left == nullptr)
            return;

        // The stereo sums are left alone: a mono input has no field to average.
        recordGoniometer (goniometerLock, goniometerLeft.data(), goniometerRight.data(), goniometerWritePos,
            left, left, numSamples);
        return;
    }

    if (numSamples < 1)
        return;

    const float* right = chunk.getChannelPointer (1);

    double mid = 0.0, side = 0.0, absLeft = 0.0, absRight = 0.0;
    double product = 0.0, squareLeft = 0.0, squareRight = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i];
        const float r = right[i];
        // Magnitudes are taken per sample so that positive and negative half-waves do not cancel:
        // l = 0.5, r = -0.5 adds 0 to mid and 0.5 to side.
        mid += std::abs ((l + r) * 0.5f);
        side += std::abs ((l - r) * 0.5f);
        absLeft += std::abs (l);
        absRight += std::abs (r);
        product += (double) l * (double) r;
        squareLeft += (double) l * (double) l;
        squareRight += (double) r * (double) r;
    }

    float correlation = 1.0f;

    if (signalActive.load (std::memory_order_relaxed))
    {
        // The decay follows the chunk length, so the window lasts equally long for any block size:
        // 480 samples at 48000 Hz give exp(-480 / 14400), about 0.967.
        const double d
            = std::exp (-numSamples / (sampleRate.load (std::memory_order_relaxed) * averagingSeconds));
        auto& s = stereoSums;
        s.midAbsSum = d * s.midAbsSum + mid;
        s.sideAbsSum = d * s.sideAbsSum + side;
        s.leftAbsSum = d * s.leftAbsSum + absLeft;
        s.rightAbsSum = d * s.rightAbsSum + absRight;
        s.productSum = d * s.productSum + product;
        s.leftSquareSum = d * s.leftSquareSum + squareLeft;
        s.rightSquareSum = d * s.rightSquareSum + squareRight;
        // The decayed sample count, which turns the per-sample correlationFloor into a floor for
        // the equally decayed square sums.
        s.weightSum = d * s.weightSum + numSamples;

        double width = 0.0;
        // The comparison with 2 * mid also catches a zero mid sum before the division: side 1 over
        // mid 4 gives 0.25, side 1 over mid 0 gives 2.
        if (s.midAbsSum + s.sideAbsSum > 0.0)
            width = s.sideAbsSum >= 2.0 * s.midAbsSum ? 2.0 : s.sideAbsSum / s.midAbsSum;
        stereoWidth.store (juce::jlimit (0.0f, 2.0f, (float) width), std::memory_order_relaxed);

        float balance = 0.0f;
        // Positive leans right: left 1 and right 3 give 2 / 4 = 0.5.
        if (s.rightAbsSum + s.leftAbsSum > 0.0)
            balance = juce::jlimit (
                -1.0f, 1.0f, (float) ((s.rightAbsSum - s.leftAbsSum) / (s.rightAbsSum + s.leftAbsSum)));
        stereoBalance.store (balance, std::memory_order_relaxed);

        // Both channels must carry more than -90 dBFS RMS over the window to correlate.
        const double floor = s.weightSum * correlationFloor;
        correlation = 0.0f;
        if (s.leftSquareSum > floor && s.rightSquareSum > floor)
            correlation = (float) (s.productSum / std::sqrt (s.leftSquareSum * s.rightSquareSum));
        correlation = juce::jlimit (-1.0f, 1.0f, correlation);
    }
    else
    {
        // Dropping the sums lets the next signal start a fresh window instead of blending with
        // what played before the pause.
        stereoSums = {};
        stereoWidth.store (0.0f, std::memory_order_relaxed);
        stereoBalance.store (0.0f, std::memory_order_relaxed);
    }

    stereoCorrelation.store (correlation, std::memory_order_relaxed);

    recordGoniometer (goniometerLock, goniometerLeft.data(), goniometerRight.data(), goniometerWritePos, left,
        right, numSamples);
}

int DravenelAudioProcessor::copyGoniometerPoints (
    float* leftDestination, float* rightDestination, int maxCount) const noexcept
{
    // A return of 0 leaves both destinations untouched.
    const juce::SpinLock::ScopedTryLockType lock (goniometerLock);
    if (!lock.isLocked())
        return 0;

    const int count = juce::jlimit (0, goniometerSize, maxCount);
    for (int c = 0; c < count; ++c)
    {
        // Reading starts at the write position, so a full ring comes out oldest pair first.
        const auto index = (size_t) ((goniometerWritePos + c) % goniometerSize);
        leftDestination[c] = goniometerLeft[index];
        rightDestination[c] = goniometerRight[index];
    }
    return count;
}

void DravenelAudioProcessor::measureLevels (const Chunk& chunk) noexcept
{
    const int numChannels = (int) chunk.getNumChannels();
    const int numSamples = (int) chunk.getNumSamples();
    if (numChannels < 1 || numSamples < 1)
        return;

    const auto fs = (float) sampleRate.load (std::memory_order_relaxed);
    // Per-chunk peak factor: 480 samples at 48000 Hz fall 0.24 dB, a factor of about 0.973.
    const float fall = std::pow (10.0f, ((float) numSamples * -peakFallDbPerSecond) / (fs * 20.0f));
    const double d
        = std::exp (-numSamples / (sampleRate.load (std::memory_order_relaxed) * averagingSeconds));

    const auto updateChannel
        = [&] (const float* x, std::atomic<float>& peak, double& meanSquare, std::atomic<float>& rms)
    {
        const auto levels = measureChannel (x, numSamples);
        peak.store (
            std::max (fall * peak.load (std::memory_order_relaxed), levels.peak), std::memory_order_relaxed);
        // The average runs on power and the root is taken only for publishing; the weights add up
        // to 1, so a steady level settles at its own RMS.
        meanSquare = (double) levels.rms * (double) levels.rms * (1.0 - d) + d * meanSquare;
        rms.store ((float) std::sqrt (meanSquare), std::memory_order_relaxed);
    };

    updateChannel (chunk.getChannelPointer (0), peakLeft, rmsMeanSquareLeft, rmsLeft);

    if (numChannels < 2)
    {
        // Must follow the left update, whose fresh results it copies.
        peakRight.store (peakLeft.load (std::memory_order_relaxed), std::memory_order_relaxed);
        rmsRight.store (rmsLeft.load (std::memory_order_relaxed), std::memory_order_relaxed);
        return;
    }

    updateChannel (chunk.getChannelPointer (1), peakRight, rmsMeanSquareRight, rmsRight);
}
