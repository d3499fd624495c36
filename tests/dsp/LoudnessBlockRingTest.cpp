// The ring of 100 ms loudness blocks: windows of the latest blocks across the ring's wrap.
#include "dsp/LoudnessBlockRing.h"

#include <gtest/gtest.h>

namespace
{
// Block b (counting from 1) has energy b and b + 100 samples, so every sum names its blocks.
LoudnessBlockRing<double> ringAfter (int blocks)
{
    LoudnessBlockRing<double> ring;
    for (int b = 1; b <= blocks; ++b)
        ring.push ((double) b, b + 100);
    return ring;
}

TEST (LoudnessBlockRing, SumsTheLatestBlocksAcrossTheWrap)
{
    struct Case
    {
        int pushed, window;
        double energy;
        std::int64_t samples;
        bool full;
    };
    const Case cases[] = {
        { 0, 4, 0.0, 0, false }, { 3, 4, 1 + 2 + 3, 3 * 100 + 6, false }, // fewer than asked: all of them
        { 4, 4, 1 + 2 + 3 + 4, 4 * 100 + 10, true },
        { 31, 4, 28 + 29 + 30 + 31, 4 * 100 + 118, true }, // just past the wrap
        { 30, 30, 465, 30 * 100 + 465, true },             // exactly full
        { 95, 30, 2415, 30 * 100 + 2415, true },           // blocks 66..95, many wraps later
        { 95, 40, 2415, 30 * 100 + 2415, false },          // no more than the ring holds
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.pushed << " blocks, window " << c.window);
        const auto ring = ringAfter (c.pushed);
        const auto sum = ring.sumOfLatest (c.window);
        EXPECT_EQ (sum.energy, c.energy);
        EXPECT_EQ (sum.samples, c.samples);
        EXPECT_EQ (ring.holds (c.window), c.full);
    }
}

TEST (LoudnessBlockRing, ClearForgetsEveryBlock)
{
    auto ring = ringAfter (40);
    ring.clear();
    EXPECT_EQ (ring.blocksFilled(), 0);
    EXPECT_EQ (ring.sumOfLatest (30).samples, 0);
    ring.push (7.0, 10);
    EXPECT_EQ (ring.sumOfLatest (30).energy, 7.0);
}
} // namespace
