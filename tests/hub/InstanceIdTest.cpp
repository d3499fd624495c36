#include "hub/RelayHub.h"

#include <gtest/gtest.h>

// Reference values of the SplitMix64 finaliser: the first two outputs of the SplitMix64 generator
// seeded with 0 (the finaliser of 1 and 2 times the golden-ratio increment), and values worked
// out by hand in Python.
TEST (InstanceId, SplitMix64MatchesReferenceValues)
{
    EXPECT_EQ (relayhub::splitMix64 (0x9e3779b97f4a7c15ull), 0xe220a8397b1dcdafull);
    EXPECT_EQ (relayhub::splitMix64 (0x3c6ef372fe94f82aull), 0x6e789e6aa1b965f4ull);
    EXPECT_EQ (relayhub::splitMix64 (1), 0x5692161d100b05e5ull);
    EXPECT_EQ (relayhub::splitMix64 (0), 0u);
}

TEST (InstanceId, MixesAddressProcessCounterAndTickInThatOrder)
{
    EXPECT_EQ (relayhub::instanceIdFrom (0x7ffd12345678ull, 4242, 0, 123456789), 0x00c91a9cu);
    EXPECT_EQ (relayhub::instanceIdFrom (0x7ffd12345678ull, 4242, 1, 123456789), 0x3183afb9u);
}

TEST (InstanceId, AFoldOfZeroBecomesOne)
{
    // All-zero inputs mix to 0; the tick below was found by inverting the last mix so that its
    // result has equal halves (0x1234567812345678), whose fold is 0 as well.
    EXPECT_EQ (relayhub::instanceIdFrom (0, 0, 0, 0), 1u);
    EXPECT_EQ (relayhub::instanceIdFrom (0x7ffd12345678ull, 4242, 7, 0x28eccfd20dc4ff12ull), 1u);
}

TEST (InstanceId, IsNeverZeroAndChangesFromCallToCall)
{
    int object = 0;
    auto previous = makeInstanceId (&object);
    EXPECT_NE (previous, 0u);

    for (int i = 0; i < 100000; ++i)
    {
        const auto id = makeInstanceId (&object);
        ASSERT_NE (id, 0u);
        ASSERT_NE (id, previous) << "call " << i; // the counter differs even at the same address and tick
        previous = id;
    }
}
