// Blocks full of random bytes, as a foreign or damaged writer might leave them: the hub operations
// must not crash, must touch only their own words, and init must always end with a ready block.

#include "hub/RelayHub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Draws one 64-bit word per step and copies at most the bytes that are left, so a size that is no
// multiple of 8 is not overrun: 20 bytes take copies of 8, 8 and 4.
void fillRandom (void* data, std::size_t size, std::mt19937_64& rng)
{
    auto* bytes = static_cast<unsigned char*> (data);
    for (std::size_t i = 0; i < size; i += 8)
    {
        const auto word = rng();
        std::memcpy (bytes + i, &word, std::min<std::size_t> (8, size - i));
    }
}

// Copies the whole object representation, padding included, so a stray write anywhere in the block
// shows up in a later comparison.
std::vector<unsigned char> bytesOf (const RelayHubBlock& block)
{
    const auto* p = reinterpret_cast<const unsigned char*> (&block);
    return { p, p + sizeof (RelayHubBlock) };
}

// Offsets where a byte differs between two images of the block.
std::vector<std::size_t> changedOffsets (
    const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    // Equal chunks are skipped with one memcmp, so the slow byte loop runs just where something
    // changed. Both images must have the same size, since b is read at a's offsets.
    constexpr std::size_t chunk = 4096;
    std::vector<std::size_t> changed;
    for (std::size_t start = 0; start < a.size(); start += chunk)
    {
        const auto width = std::min (chunk, a.size() - start);
        if (std::memcmp (a.data() + start, b.data() + start, width) == 0)
            continue;
        for (auto i = start; i < start + width; ++i)
            if (a[i] != b[i])
                changed.push_back (i);
    }
    return changed;
}

// The range is half-open: start 8 with width 4 accepts offsets 8 to 11 and rejects 12.
bool inWord (std::size_t offset, std::size_t start, std::size_t width)
{
    return offset >= start && offset < start + width;
}

bool isGainByte (std::size_t offset)
{
    for (std::size_t g = 0; g < relayhub::numGroups; ++g)
        for (std::size_t e = 0; e < relayhub::entriesPerGroup; ++e)
            if (inWord (offset, relayEntryOffset (g, e) + offsetof (RelayEntry, gainDb), 4))
                return true;
    return false;
}

// An id to try on the block: 0, the recorded owner, or anything.
std::uint32_t pickId (const RelayHubBlock& block, std::mt19937_64& rng)
{
    // The last case draws from the full 32-bit range, so it too can yield 0 or the owner; callers
    // must work from the value and not from the case.
    switch (rng() % 3)
    {
        case 0:
            return 0;
        case 1:
            return block.header.ownerId.load();
        default:
            return std::uint32_t (rng());
    }
}
} // namespace

TEST (HubFuzz, ClaimAndReleaseOnRandomBlocksTouchOnlyTheirWords)
{
    // A fixed seed repeats the same blocks and ids on each run; the heartbeats set from the clock
    // still differ.
    std::mt19937_64 rng (0x48554221);
    auto block = std::make_unique<RelayHubBlock>();

    for (int iteration = 0; iteration < 400; ++iteration)
    {
        SCOPED_TRACE ("iteration " + std::to_string (iteration));
        fillRandom (block.get(), sizeof (RelayHubBlock), rng);
        // A random magic hardly ever equals the ready value, so it is planted in every fourth
        // block to let isValid give both answers.
        if (iteration % 4 == 0)
            block->header.magic.store (relayhub::magicReady);
        // The stamp lands between 1000 ms ahead (draw 0) and 2999 ms old (draw 3999), on both
        // sides of the 2000 ms limit.
        if (iteration % 5 == 0) // a heartbeat near now, so the fresh/stale rule gets exercised
            block->header.ownerHeartbeatMs.store (platform::tickCountMs() - rng() % 4000 + 1000);

        EXPECT_EQ (RelayHubLink::isValid (block.get()), block->header.magic.load() == relayhub::magicReady);

        const auto id = pickId (*block, rng);
        const auto owner = block->header.ownerId.load();
        // Owner and image are taken before the call, because a successful claim overwrites the id
        // that decides whether this was a takeover.
        const auto before = bytesOf (*block);
        const bool claimed = RelayHubLink::claimOwner (*block, id);
        const auto afterClaim = bytesOf (*block);

        // A takeover from another owner also drops that owner's flag and gains.
        const bool takeover = claimed && owner != 0 && owner != id;
        for (const auto offset : changedOffsets (before, afterClaim))
            ASSERT_TRUE (inWord (offset, offsetof (RelayHubHeader, ownerId), 4)
                || inWord (offset, offsetof (RelayHubHeader, ownerHeartbeatMs), 8)
                || (takeover
                    && (inWord (offset, offsetof (RelayHubHeader, gainsActive), 4) || isGainByte (offset))))
                << "claim changed byte " << offset;
        if (takeover)
        {
            // The loop above shows merely that no other byte changed, not that these were cleared,
            // so the flag and one sample gain are checked by value.
            EXPECT_EQ (block->header.gainsActive.load(), 0);
            EXPECT_EQ (block->groups[3].entries[5].gainDb, 0.0f);
        }
        EXPECT_EQ (block->header.ownerId.load(), claimed ? id : owner);
        // A different, non-zero owner gets no expectation here, as the result then hangs on its
        // random heartbeat and the clock.
        if (id == 0)
        {
            EXPECT_FALSE (claimed);
        }
        else if (owner == id || owner == 0)
        {
            EXPECT_TRUE (claimed);
        }

        const auto releaser = pickId (*block, rng);
        // Worked out before the call, since a release clears the owner id it is compared with.
        const bool releases = releaser != 0 && releaser == block->header.ownerId.load();
        RelayHubLink::releaseOwner (*block, releaser);
        const auto afterRelease = bytesOf (*block);

        for (const auto offset : changedOffsets (afterClaim, afterRelease))
        {
            ASSERT_TRUE (releases) << "a non-owner release changed byte " << offset;
            ASSERT_TRUE (inWord (offset, offsetof (RelayHubHeader, gainsActive), 4)
                || inWord (offset, offsetof (RelayHubHeader, ownerId), 4)
                || inWord (offset, offsetof (RelayHubHeader, ownerHeartbeatMs), 8) || isGainByte (offset))
                << "release changed byte " << offset;
        }
        if (releases)
        {
            EXPECT_EQ (block->header.ownerId.load(), 0u);
            EXPECT_EQ (block->header.gainsActive.load(), 0);
            EXPECT_EQ (block->header.ownerHeartbeatMs.load(), 0u);
            EXPECT_EQ (block->groups[7].entries[7].gainDb, 0.0f);
        }
    }
}

TEST (HubFuzz, InitTurnsAnyRandomBlockIntoAReadyOne)
{
    std::mt19937_64 rng (0x494E4954);
    RelayHubLink holder; // keeps the block alive between the second link's opens
    ASSERT_TRUE (holder.open());
    // The damage is written through this view, and the result of the second link's open is read
    // back through it, as both links share one block.
    auto* const view = holder.getView();

    for (int iteration = 0; iteration < 100; ++iteration)
    {
        SCOPED_TRACE ("iteration " + std::to_string (iteration));
        // Drawn again if the magic happens to say ready or initialising, because such a block
        // would not count as one that still needs init.
        do
            fillRandom (view, sizeof (RelayHubBlock), rng);
        while (view->header.magic.load() == relayhub::magicReady
            || view->header.magic.load() == relayhub::magicInit);

        RelayHubLink link;
        ASSERT_TRUE (link.open());
        ASSERT_TRUE (RelayHubLink::isValid (view));
        // Literal numbers instead of the hub's constants, so a change of the layout version or
        // group count fails here until the test is updated too.
        EXPECT_EQ (view->header.version, 6);
        EXPECT_EQ (view->header.groupCount, 8);
        const auto* bytes = reinterpret_cast<const unsigned char*> (view);
        // From the flag to the end of the block each byte must be zero, so no random entry data
        // outlives the init.
        ASSERT_TRUE (std::all_of (bytes + offsetof (RelayHubHeader, gainsActive),
            bytes + sizeof (RelayHubBlock), [] (unsigned char b) { return b == 0; }));
    }
}
