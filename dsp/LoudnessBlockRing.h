#pragma once

#include "dsp/LoudnessBlocks.h"

#include <algorithm>
#include <array>
#include <cstdint>

/** The latest finished 100 ms loudness blocks, as the K-weighted energy summed over each block's
    samples and channels and the block's sample count: enough for every window BS.1770 reads.
    `Energy` is the precision the plug-in sums a block in (double in the analyser, float in the
    Relay). Plain data, no allocation. [audio thread] */
template <typename Energy> class LoudnessBlockRing
{
public:
    static constexpr int capacity = loudnessblocks::ringBlocks;

    /** What `sumOfLatest` adds up. */
    struct Sum
    {
        double energy = 0.0;
        std::int64_t samples = 0;
    };

    /** Forgets every block. */
    void clear() noexcept
    {
        energies.fill (Energy {});
        sampleCounts.fill (0);
        next = 0;
        filled = 0;
    }

    /** Stores a finished block, over the oldest once the ring is full. */
    void push (Energy energy, int samples) noexcept
    {
        energies[(size_t) next] = energy;
        sampleCounts[(size_t) next] = (std::int32_t) samples;
        next = (next + 1) % capacity;
        filled = std::min (filled + 1, capacity);
    }

    /** Blocks stored so far, at most `capacity`. */
    int blocksFilled() const noexcept { return filled; }

    /** True once `count` blocks (at most `capacity`) are stored: a window of that many is full. */
    bool holds (int count) const noexcept { return filled >= count; }

    /** Energy and samples of the `count` latest blocks (or of all stored, if fewer), summed newest
        first in double precision. */
    Sum sumOfLatest (int count) const noexcept
    {
        Sum sum;
        const int k = std::min (filled, count);
        for (int i = 0; i < k; ++i)
        {
            const auto slot = (size_t) ((next - 1 - i + capacity) % capacity);
            sum.samples += sampleCounts[slot];
            sum.energy += (double) energies[slot];
        }
        return sum;
    }

    /** The stored blocks in the order they were written into the ring (slot 0 first). */
    std::array<Energy, capacity> energies {};
    std::array<std::int32_t, capacity> sampleCounts {};

private:
    int next = 0;   // slot the next block goes into
    int filled = 0; // blocks stored, at most capacity
};
