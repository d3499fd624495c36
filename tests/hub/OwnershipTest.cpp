// Auto-Mixer ownership at the block level: claimOwner and releaseOwner on a block in memory, with
// heartbeats stamped directly, plus one real takeover from a killed owner process.

#include "HubPeerSupport.h"
#include "hub/RelayHub.h"
#include "hub/RelayHubProtocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr std::uint32_t us = 0x1111;
constexpr std::uint32_t other = 0x2222;

std::unique_ptr<RelayHubBlock> readyBlock()
{
    auto block = std::make_unique<RelayHubBlock>();
    block->header.magic.store (relayhub::magicReady);
    block->header.version = relayhub::layoutVersion;
    block->header.groupCount = relayhub::numGroups;
    return block;
}

std::vector<unsigned char> bytesOf (const RelayHubBlock& block)
{
    const auto* p = reinterpret_cast<const unsigned char*> (&block);
    return { p, p + sizeof (RelayHubBlock) };
}

std::int64_t ageOf (std::uint64_t stamp)
{
    return std::int64_t (platform::tickCountMs() - stamp);
}

// Fills every entry with a live-looking Relay that holds a gain, so a release has work to do.
void fillEntries (RelayHubBlock& block)
{
    for (int g = 0; g < relayhub::numGroups; ++g)
        for (int e = 0; e < relayhub::entriesPerGroup; ++e)
        {
            auto& entry = block.groups[g].entries[e];
            entry.instanceId = std::uint32_t (100 + g * 8 + e);
            entry.state.store ((e % 3 == 2) ? 0 : relayhub::entryLive);
            entry.sampleRate = 48000.0;
            entry.heartbeatMs = platform::tickCountMs();
            entry.loudnessLufs = -14.0f;
            entry.gainDb = float (e) - 3.5f;
            std::strcpy (entry.name, "track");
            entry.spectrum[7] = 0.25f;
        }
}
} // namespace

struct ClaimCase
{
    const char* name;
    std::uint32_t owner;
    std::int64_t heartbeatAgeMs; // how old the owner heartbeat is; negative = in the future
    std::uint32_t claimant;
    bool claims;
};

class ClaimOwner : public testing::TestWithParam<ClaimCase>
{
};

TEST_P (ClaimOwner, FollowsTheHeartbeatRule)
{
    const auto& c = GetParam();
    auto block = readyBlock();
    block->header.gainsActive.store (7);
    fillEntries (*block);
    const auto leftBehind = bytesOf (*block);

    // Repeated when the tick moves during the call, so that the age at the boundary is exact.
    bool claimed = false;
    std::uint64_t before = 0;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        block->header.ownerId.store (c.owner);
        before = platform::tickCountMs();
        block->header.ownerHeartbeatMs.store (std::uint64_t (std::int64_t (before) - c.heartbeatAgeMs));
        claimed = RelayHubLink::claimOwner (*block, c.claimant);
        if (platform::tickCountMs() == before)
            break;
    }

    EXPECT_EQ (claimed, c.claims);
    EXPECT_EQ (block->header.ownerId.load(), c.claims ? c.claimant : c.owner);
    const auto heartbeat = block->header.ownerHeartbeatMs.load();
    if (c.claims)
    {
        EXPECT_GE (heartbeat, before);
    }
    else
    {
        EXPECT_EQ (heartbeat, std::uint64_t (std::int64_t (before) - c.heartbeatAgeMs));
    }

    // Taking over from another owner drops its flag and its gains: they are not the new owner's
    // to put in force. Any other claim leaves both alone. Nothing else changes but the owner words.
    const bool takeover = c.claims && c.owner != 0 && c.owner != c.claimant;
    EXPECT_EQ (block->header.gainsActive.load(), takeover ? 0 : 7);
    auto expected = leftBehind;
    const auto copy = [&expected, &block] (std::size_t offset, std::size_t width)
    { std::memcpy (expected.data() + offset, bytesOf (*block).data() + offset, width); };
    copy (offsetof (RelayHubHeader, ownerId), 4);
    copy (offsetof (RelayHubHeader, ownerHeartbeatMs), 8);
    if (takeover)
    {
        std::memset (expected.data() + offsetof (RelayHubHeader, gainsActive), 0, 4);
        for (std::size_t g = 0; g < relayhub::numGroups; ++g)
            for (std::size_t e = 0; e < relayhub::entriesPerGroup; ++e)
                std::memset (expected.data() + relayEntryOffset (g, e) + offsetof (RelayEntry, gainDb), 0, 4);
    }
    EXPECT_TRUE (bytesOf (*block) == expected);
}

INSTANTIATE_TEST_SUITE_P (Cases, ClaimOwner,
    testing::Values (ClaimCase { "IdZeroNeverClaims", 0, 5000, 0, false },
        ClaimCase { "IdZeroCannotRefreshANullOwner", 0, 0, 0, false },
        ClaimCase { "FreeOwnershipIsTaken", 0, 0, us, true },
        ClaimCase { "OwnHeartbeatIsRefreshedEvenWhenStale", us, 60000, us, true },
        ClaimCase { "FreshOtherOwnerBlocks", other, 0, us, false },
        ClaimCase { "OtherOwnerExactly2000MsOldStillBlocks", other, 2000, us, false },
        ClaimCase { "OtherOwner2001MsOldIsTakenOver", other, 2001, us, true },
        ClaimCase { "OtherOwnerStamped2000MsInTheFutureBlocks", other, -2000, us, false },
        ClaimCase { "OtherOwnerStampedFarInTheFutureIsTakenOver", other, -100000, us, true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (ClaimOwner, AnOwnerThatNeverStampedIsStale)
{
    auto block = readyBlock();
    block->header.ownerId.store (other); // heartbeat 0: far older than 2000 ms on any running machine
    EXPECT_TRUE (RelayHubLink::claimOwner (*block, us));
    EXPECT_EQ (block->header.ownerId.load(), us);
}

// Claims race only through the compare-exchange on the owner id. A claimant that reads the new id
// in the instant before the winner stamps its heartbeat sees a stale heartbeat and may take over
// as well, so more than one can return true; the block still ends with one of them as owner, and
// every other one's next claim fails.
TEST (ClaimOwner, SimultaneousClaimantsConvergeOnOneOwner)
{
    constexpr int claimants = 8;
    auto block = readyBlock();

    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        block->header.ownerId.store (0);
        block->header.ownerHeartbeatMs.store (0);
        std::atomic<int> waiting { claimants };
        std::atomic<bool> won[claimants + 1] {};

        std::vector<std::thread> threads;
        for (int t = 0; t < claimants; ++t)
            threads.emplace_back (
                [&, id = std::uint32_t (t + 1)]
                {
                    waiting.fetch_sub (1);
                    while (waiting.load() > 0)
                    {
                    }
                    won[id].store (RelayHubLink::claimOwner (*block, id));
                });
        for (auto& t : threads)
            t.join();

        const auto owner = block->header.ownerId.load();
        ASSERT_TRUE (owner >= 1 && owner <= claimants);
        ASSERT_TRUE (won[owner].load());
        for (std::uint32_t id = 1; id <= claimants; ++id)
            ASSERT_EQ (RelayHubLink::claimOwner (*block, id), id == owner) << "claimant " << id;
    }
}

TEST (ReleaseOwner, OwnerZeroesFlagEveryGainHeartbeatAndIdAndNothingElse)
{
    auto block = readyBlock();
    fillEntries (*block);
    block->header.ownerId.store (us);
    block->header.ownerHeartbeatMs.store (platform::tickCountMs());
    block->header.gainsActive.store (1);
    block->header.smoothingCode = 1.7f;
    block->header.analyserHeartbeatMs.store (12345);

    auto expected = bytesOf (*block);
    RelayHubLink::releaseOwner (*block, us);

    const auto zero = [&expected] (std::size_t offset, std::size_t width)
    { std::memset (expected.data() + offset, 0, width); };
    zero (offsetof (RelayHubHeader, gainsActive), 4);
    zero (offsetof (RelayHubHeader, ownerId), 4);
    zero (offsetof (RelayHubHeader, ownerHeartbeatMs), 8);
    for (std::size_t g = 0; g < relayhub::numGroups; ++g)
        for (std::size_t e = 0; e < relayhub::entriesPerGroup; ++e)
            zero (relayEntryOffset (g, e) + offsetof (RelayEntry, gainDb), 4);

    EXPECT_TRUE (bytesOf (*block) == expected);
}

struct NonOwnerCase
{
    const char* name;
    std::uint32_t owner;
    std::uint32_t releaser;
};

class ReleaseByNonOwner : public testing::TestWithParam<NonOwnerCase>
{
};

TEST_P (ReleaseByNonOwner, ChangesNothing)
{
    auto block = readyBlock();
    fillEntries (*block);
    block->header.ownerId.store (GetParam().owner);
    block->header.ownerHeartbeatMs.store (platform::tickCountMs());
    block->header.gainsActive.store (1);

    const auto before = bytesOf (*block);
    RelayHubLink::releaseOwner (*block, GetParam().releaser);
    EXPECT_TRUE (bytesOf (*block) == before);
}

INSTANTIATE_TEST_SUITE_P (Cases, ReleaseByNonOwner,
    testing::Values (NonOwnerCase { "AnotherAnalyser", other, us }, NonOwnerCase { "NoOwnerRecorded", 0, us },
        NonOwnerCase { "IdZeroWithNoOwner", 0, 0 }, NonOwnerCase { "IdZeroWithAnOwner", other, 0 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// A Relay reading the header while the owner releases must never see a later step without the
// earlier ones: an id of 0 implies a zero heartbeat, and a zero heartbeat zero gains and no flag.
TEST (ReleaseOwner, OtherThreadsSeeTheStepsInOrder)
{
    auto block = readyBlock();
    auto& header = block->header;
    std::atomic<bool> observing { false };
    std::atomic<bool> observerBusy { false };
    std::atomic<bool> quit { false };
    std::atomic<int> violations { 0 };

    std::thread observer (
        [&]
        {
            while (!quit.load())
            {
                // Together with the writer's "observing = false, then wait for not busy" this keeps
                // the observer out of the next round's set-up.
                observerBusy.store (true);
                if (observing.load())
                {
                    // Read in the reverse of the writing order.
                    const auto owner = header.ownerId.load();
                    const auto heartbeat = header.ownerHeartbeatMs.load();
                    bool gainsZero = true;
                    for (int g = relayhub::numGroups; --g >= 0;)
                        for (int e = relayhub::entriesPerGroup; --e >= 0;)
                            gainsZero = gainsZero
                                && std::atomic_ref<float> (block->groups[g].entries[e].gainDb).load() == 0.0f;
                    const auto flag = header.gainsActive.load();

                    if ((owner == 0 && heartbeat != 0) || (heartbeat == 0 && (!gainsZero || flag != 0)))
                        violations.fetch_add (1);
                }
                observerBusy.store (false);
            }
        });

    for (int round = 0; round < 3000; ++round)
    {
        for (auto& group : block->groups)
            for (auto& entry : group.entries)
                std::atomic_ref<float> (entry.gainDb).store (4.0f);
        header.gainsActive.store (1);
        header.ownerHeartbeatMs.store (platform::tickCountMs());
        header.ownerId.store (us);

        observing.store (true);
        for (int spin = 0; spin < 100; ++spin)
            platform::yieldThread();
        RelayHubLink::releaseOwner (*block, us);
        observing.store (false);
        while (observerBusy.load())
        {
        }
    }
    quit.store (true);
    observer.join();

    EXPECT_EQ (violations.load(), 0);
    EXPECT_EQ (header.ownerId.load(), 0u);
}

// A Relay reading the header as it does before applying a gain (flag, owner, heartbeat, then its
// gain) while an analyser takes over from a stale owner must never see that owner's gains with
// the new owner's fresh heartbeat.
TEST (ClaimOwner, TakeoverNeverPutsTheStaleOwnersGainsInForce)
{
    auto block = readyBlock();
    auto& header = block->header;
    auto& gain = block->groups[5].entries[6].gainDb;
    std::atomic<bool> observing { false };
    std::atomic<bool> relayBusy { false };
    std::atomic<bool> quit { false };
    std::atomic<int> violations { 0 };
    std::atomic<int> leftInForce { 0 };

    std::thread relay (
        [&]
        {
            while (!quit.load())
            {
                // As in the release test: kept out of the next round's set-up.
                relayBusy.store (true);
                if (observing.load())
                {
                    const bool active = header.gainsActive.load() != 0 && header.ownerId.load() != 0;
                    const bool fresh
                        = relayhub::isAlive (platform::tickCountMs(), header.ownerHeartbeatMs.load());
                    if (active && fresh && std::atomic_ref<float> (gain).load() == 9.0f)
                        violations.fetch_add (1);
                }
                relayBusy.store (false);
            }
        });

    for (int round = 0; round < 2000; ++round)
    {
        // What an owner that died with the Auto-Mixer on leaves behind.
        header.ownerHeartbeatMs.store (platform::tickCountMs() - 5000);
        header.ownerId.store (other);
        for (auto& group : block->groups)
            for (auto& entry : group.entries)
                std::atomic_ref<float> (entry.gainDb).store (9.0f);
        header.gainsActive.store (1);

        observing.store (true);
        for (int spin = 0; spin < 100; ++spin)
            platform::yieldThread();
        const bool claimed = RelayHubLink::claimOwner (*block, us);
        for (int spin = 0; spin < 100; ++spin)
            platform::yieldThread();
        observing.store (false);
        while (relayBusy.load())
        {
        }
        bool cleared = claimed && header.gainsActive.load() == 0;
        for (auto& group : block->groups)
            for (auto& entry : group.entries)
                cleared = cleared && entry.gainDb == 0.0f;
        if (!cleared)
            leftInForce.fetch_add (1);
    }
    quit.store (true);
    relay.join();

    EXPECT_EQ (leftInForce.load(), 0) << "rounds whose takeover kept the flag or a gain";
    EXPECT_EQ (violations.load(), 0);
}

TEST (ClaimOwner, TakesOverFromAKilledOwnerOnceItsHeartbeatIsOver2000MsOld)
{
    RelayHubLink link;
    ASSERT_TRUE (link.open());
    auto& block = *link.getView();

    std::uint64_t peerHeartbeat = 0;
    {
        auto owner = startHubPeer ({ "open", "claim", std::to_string (other), "hang" });
        EXPECT_EQ (nextLine (*owner), "open 1");
        const auto claim = nextLine (*owner);
        ASSERT_EQ (claim.rfind ("claim 1 ", 0), 0u) << claim;
        peerHeartbeat = std::stoull (claim.substr (8));

        EXPECT_FALSE (RelayHubLink::claimOwner (block, us));
        owner->signal (SIGKILL);
        EXPECT_EQ (endOf (*owner), 128 + SIGKILL);
    }
    EXPECT_EQ (block.header.ownerId.load(), other); // a killed owner leaves its ownership behind

    bool claimed = false;
    for (int attempt = 0; attempt < 400 && !claimed; ++attempt)
    {
        const auto before = platform::tickCountMs();
        claimed = RelayHubLink::claimOwner (block, us);
        const auto after = platform::tickCountMs();

        if (claimed)
        {
            EXPECT_GT (std::int64_t (after - peerHeartbeat), 2000);
        }
        else
        {
            EXPECT_LE (std::int64_t (before - peerHeartbeat), 2000);
            platform::sleepMs (20);
        }
    }

    ASSERT_TRUE (claimed);
    EXPECT_EQ (block.header.ownerId.load(), us);
    EXPECT_LE (ageOf (block.header.ownerHeartbeatMs.load()), 100);
}
