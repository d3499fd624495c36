#pragma once

#include <algorithm>
#include <cmath>

/** The BS.1770 block structure both plug-ins measure on: loudness is kept as the energy of
    consecutive 100 ms blocks, momentary loudness reads the latest 4 of them (400 ms) and
    short-term loudness the latest 30 (3 s), so a ring of 30 blocks holds every window. */
namespace loudnessblocks
{
constexpr double blockSeconds = 0.1;
constexpr int momentaryBlocks = 4;  // 400 ms
constexpr int shortTermBlocks = 30; // 3 s
constexpr int ringBlocks = shortTermBlocks;

static_assert (momentaryBlocks <= ringBlocks && shortTermBlocks <= ringBlocks);

/** Samples in one block at `sampleRate` (Hz): 100 ms, rounded, at least 1. */
inline int blockLength (double sampleRate) noexcept
{
    return std::max (1, (int) std::lround (sampleRate * blockSeconds));
}
} // namespace loudnessblocks
