// The hub entry protocol on a block in ordinary memory: lock ages around wrap-around and future
// stamps, which entries can be claimed, finding and giving back one's own entry, the gain rule,
// the link status order, and random bytes in every field.
#include "relay/RelayEntryProtocol.h"

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace
{
using namespace relayentry;

// Must be non-zero, because a released entry's id is set to 0, and must differ from the small ids
// the tests give to other holders (1 to 9, 42, 77, 99, 100). ownId + 1 serves as a near miss.
constexpr std::uint32_t ownId = 0x1234abcd;

// Each test gets a fresh fixture and so a block of its own, which lets it write fields directly
// without undoing them afterwards.
struct Block : testing::Test
{
    std::unique_ptr<RelayHubBlock> block = std::make_unique<RelayHubBlock>();
    // Bound once, into the block made just above, so block has to be declared first. A test that
    // replaces block must index the new one, because this reference keeps pointing into the old
    // one.
    RelayGroup& group = block->groups[2];

    // linkStatus answers noHub until the magic is the ready value, so without this line the later
    // steps of its order could not be reached.
    void SetUp() override { block->header.magic = relayhub::magicReady; }

    static std::uint64_t now() { return platform::tickCountMs(); }

    // Writes the fields straight in, without taking the entry's lock, so a test can build states
    // the protocol itself would not leave behind. The default heartbeat is read anew at each call.
    // Gain, loudness, name and spectrum keep what they held.
    static void setEntry (
        RelayEntry& entry, std::uint32_t id, std::int32_t state, std::uint64_t heartbeat = now())
    {
        entry.instanceId = id;
        entry.state = state;
        entry.heartbeatMs = heartbeat;
    }

    // The lock word is built unsigned but the state field is signed, hence the cast. The low 31
    // bits carry the tick and the top bit marks the lock, so a locked state reads as a negative
    // number.
    static std::int32_t lockedAt (std::uint64_t tick) { return std::int32_t (lockWordAt (tick)); }
};

TEST (LockAge, DifferenceModulo2To31WithFutureStampsFresh)
{
    struct Case
    {
        const char* name;
        // A full 64-bit tick, of which only the low 31 bits survive in the lock word. The age
        // therefore has to be worked out modulo 2^31.
        std::uint64_t lockTick;
        std::uint64_t nowMs;
        std::uint32_t age;
        bool stale;
    };
    constexpr std::uint64_t base = 1'000'000;
    // Here the stored 31 bits return to 0. A lock taken at 2^31 - 100 and read at 2^31 + 400 gives
    // 400 - (2^31 - 100), which modulo 2^31 is 500.
    constexpr std::uint64_t wrap31 = 1ull << 31;
    // The low 31 bits start again here too, and so does a tick cut down to 32 bits, so both kinds
    // of truncation are crossed.
    constexpr std::uint64_t wrap32 = 1ull << 32;
    // An age above 5000 is stale, exactly 5000 is not. A stamp ahead of now gives a difference
    // just below 2^31: up to 4999 ms ahead it counts as age 0, while 5000 ms ahead gives 2^31 -
    // 5000 = 0x7FFFEC78, which is taken as a real and very stale age.
    const Case cases[] = {
        { "just locked", base, base, 0, false },
        { "exactly 5000 ms", base, base + 5000, 5000, false },
        { "5001 ms", base, base + 5001, 5001, true },
        { "an hour", base, base + 3'600'000, 3'600'000, true },
        { "across the 31-bit wrap", wrap31 - 100, wrap31 + 400, 500, false },
        { "stale across the 31-bit wrap", wrap31 - 3000, wrap31 + 2001, 5001, true },
        { "across the 32-bit wrap", wrap32 - 100, wrap32 + 400, 500, false },
        { "stale across the 32-bit wrap", wrap32 - 5001, wrap32, 5001, true },
        { "3 s in the future", base + 3000, base, 0, false },
        { "4999 ms in the future", base + 4999, base, 0, false },
        { "future across the wrap", wrap32 + 10, wrap32 - 10, 0, false },
        { "5000 ms in the future is no longer near", base + 5000, base, 0x7FFFEC78u, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto word = lockWordAt (c.lockTick);
        EXPECT_TRUE (isLocked (std::int32_t (word)));
        // The mask drops the lock bit, leaving the stamp to be compared with the same 31 bits of
        // the tick.
        EXPECT_EQ (word & 0x7FFFFFFFu, std::uint32_t (c.lockTick) & 0x7FFFFFFFu);
        EXPECT_EQ (lockAgeMs (word, c.nowMs), c.age);
        EXPECT_EQ (isLockStale (word, c.nowMs), c.stale);
    }
}

TEST (Heartbeat, AliveForTwoSecondsAndUpToTwoSecondsInTheFuture)
{
    // Larger than the offsets subtracted below, so t - 2001 does not run below zero. The first
    // argument of isAlive is the current tick, the second the stamp.
    constexpr std::uint64_t t = 50'000;
    EXPECT_TRUE (isAlive (t, t));
    EXPECT_TRUE (isAlive (t, t - 2000));
    EXPECT_FALSE (isAlive (t, t - 2001));
    EXPECT_TRUE (isAlive (t, t + 2000));
    EXPECT_FALSE (isAlive (t, t + 2001)) << "a stamp further ahead would stay alive for ever";
    EXPECT_FALSE (isAlive (t, t + 60'000));
    // In unsigned arithmetic t minus this stamp wraps to 50006, so it counts as long dead and not
    // as recent.
    EXPECT_FALSE (isAlive (t, ~std::uint64_t (0) - 5)) << "just behind the wrap of the 64-bit tick";
    EXPECT_FALSE (isAlive (t, 0));
}

TEST_F (Block, EightRelaysTakeEntriesInOrderAndTheNinthFindsTheGroupFull)
{
    for (std::uint32_t id = 1; id <= 8; ++id)
    {
        // Ids start at 1 and entries at index 0, so id 5 sits in entries[4], the one released and
        // claimed again below.
        auto* entry = claimEntry (group, id, 48000.0);
        ASSERT_EQ (entry, &group.entries[id - 1]);
        EXPECT_EQ (entry->state.load(), relayhub::entryLive);
        EXPECT_EQ (entry->instanceId, id);
    }
    EXPECT_EQ (claimEntry (group, 9, 48000.0), nullptr);

    releaseEntry (group, 5);
    EXPECT_EQ (group.entries[4].state.load(), relayhub::entryFree);
    EXPECT_EQ (claimEntry (group, 9, 48000.0), &group.entries[4]);
}

TEST_F (Block, ClaimInitialisesTheEntry)
{
    auto& entry = group.entries[0];
    // Leftovers of an earlier holder. Without them the checks below would also pass for a claim
    // that reset nothing.
    entry.gainDb = 7.0f;
    entry.loudnessLufs = -3.0f;
    std::strcpy (entry.name, "old name");
    for (auto& bin : entry.spectrum)
        bin = 1.0f;

    // Read before the claim, so that the heartbeat can be held between two readings of the clock
    // instead of being compared with one exact tick.
    const auto before = now();
    ASSERT_EQ (claimEntry (group, ownId, 44100.0), &entry);
    EXPECT_EQ (entry.instanceId, ownId);
    EXPECT_EQ (entry.sampleRate, 44100.0);
    EXPECT_GE (entry.heartbeatMs, before);
    EXPECT_LE (entry.heartbeatMs, now());
    EXPECT_EQ (entry.loudnessLufs, -120.0f);
    EXPECT_EQ (entry.gainDb, 0.0f);
    // Only the terminator at the front is checked. That is enough for an empty name, whatever
    // bytes follow it.
    EXPECT_EQ (entry.name[0], '\0');
    for (float bin : entry.spectrum)
        ASSERT_EQ (bin, 0.0f);
}

TEST_F (Block, WhichEntriesCanBeClaimed)
{
    struct Case
    {
        const char* name;
        std::int32_t state;
        // Signed, so that a negative age can stand for a stamp in the future.
        std::int64_t heartbeatAgeMs; // or the lock's age for locked entries
        bool claimable;
    };
    // A bare entryLockBit is only a marker here: the loop swaps it for a lock word with the right
    // tick. Locked entries are judged by the lock's age (5000 ms), the others by their heartbeat
    // (2000 ms), and an unknown state is treated like a live one.
    const Case cases[] = {
        { "free", relayhub::entryFree, 0, true },
        { "live, heartbeat 1000 ms old", relayhub::entryLive, 1000, false },
        { "live, heartbeat 2000 ms old", relayhub::entryLive, 2000, false },
        { "live, heartbeat 2500 ms old", relayhub::entryLive, 2500, true },
        { "live, heartbeat 2 s in the future", relayhub::entryLive, -2000, false },
        { "live, heartbeat an hour in the future", relayhub::entryLive, -3'600'000, true },
        { "locked 1000 ms ago", std::int32_t (relayhub::entryLockBit), 1000, false },
        { "locked 4900 ms ago", std::int32_t (relayhub::entryLockBit), 4900, false },
        { "locked 5100 ms ago", std::int32_t (relayhub::entryLockBit), 5100, true },
        { "locked 3 s in the future", std::int32_t (relayhub::entryLockBit), -3000, false },
        { "unknown state 2, heartbeat fresh", 2, 0, false },
        { "unknown state 0x7fffffff, heartbeat fresh", 0x7fffffff, 0, false },
        { "unknown state 2, heartbeat 2500 ms old", 2, 2500, true },
        { "unknown state 0x7fffffff, heartbeat 2500 ms old", 0x7fffffff, 2500, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RelayEntry* claimed = nullptr;
        // The ages on the boundary hold only while the tick stands still: a case the tick moved
        // through runs again.
        for (bool tickMoved = true; tickMoved;)
        {
            // A fresh block for each attempt, since a successful claim has already changed the
            // entry. The code below goes through block->groups[0] because the fixture's group
            // still refers to the first block.
            block = std::make_unique<RelayHubBlock>();
            const auto start = now();
            // The subtraction is done signed so that negative ages move the stamp forward: an age
            // of -2000 gives start + 2000.
            const auto stamp = std::uint64_t (std::int64_t (start) - c.heartbeatAgeMs);
            // With the other entries held, entry 3 is the only candidate, so a refusal has to show
            // up as nullptr and not as a claim elsewhere.
            for (auto& other : block->groups[0].entries)
                setEntry (other, 100, relayhub::entryLive, start); // every other entry is held and fresh
            setEntry (block->groups[0].entries[3], 77,
                c.state == std::int32_t (relayhub::entryLockBit) ? lockedAt (stamp) : c.state, stamp);

            claimed = claimEntry (block->groups[0], ownId, 48000.0);
            // If the clock went on during the claim, a heartbeat meant to be 2000 ms old may have
            // been judged at 2001 and found claimable, so the result is thrown away.
            tickMoved = now() != start;
        }
        auto& entry = block->groups[0].entries[3];
        EXPECT_EQ (claimed, c.claimable ? &entry : nullptr);
        if (c.claimable)
        {
            EXPECT_EQ (entry.state.load(), relayhub::entryLive);
            EXPECT_EQ (entry.instanceId, ownId);
        }
        else
        {
            // A refused claim must not have touched the holder's id.
            EXPECT_EQ (entry.instanceId, 77u);
        }
    }
}

TEST_F (Block, FindsItsOwnLiveEntryAndNoticesABusyOne)
{
    // A fresh lock on an entry with our id means it is ours but in use just now. Busy tells the
    // caller to wait, where claiming could leave it with a second entry.
    setEntry (group.entries[1], ownId, lockedAt (now()));
    auto found = findOwnEntry (group, ownId, now());
    EXPECT_EQ (found.live, nullptr);
    EXPECT_TRUE (found.busy);

    // A stale lock does not count as busy: the entry is anyone's to take over.
    setEntry (group.entries[1], ownId, lockedAt (now() - 6000));
    found = findOwnEntry (group, ownId, now());
    EXPECT_EQ (found.live, nullptr);
    EXPECT_FALSE (found.busy);

    // A live entry wins over a busy one before it; another id's entry is not ours.
    setEntry (group.entries[0], ownId + 1, relayhub::entryLive);
    setEntry (group.entries[1], ownId, lockedAt (now()));
    // Ten seconds without a heartbeat would let another Relay claim this entry, but until that
    // happens its id still makes it ours.
    setEntry (group.entries[5], ownId, relayhub::entryLive, now() - 10'000);
    found = findOwnEntry (group, ownId, now());
    EXPECT_EQ (found.live, &group.entries[5]) << "its own live entry, whatever its heartbeat";
}

TEST_F (Block, ReleaseFreesTheEntryAndClearsWhatTheAnalyserReads)
{
    ASSERT_NE (claimEntry (group, ownId, 48000.0), nullptr);
    auto& entry = group.entries[0];
    entry.gainDb = 3.0f;
    entry.loudnessLufs = -14.0f;
    std::strcpy (entry.name, "Kick");
    entry.spectrum[5] = 0.5f;

    releaseEntry (group, ownId);
    EXPECT_EQ (entry.state.load(), relayhub::entryFree);
    EXPECT_EQ (entry.instanceId, 0u);
    EXPECT_EQ (entry.gainDb, 0.0f);
    EXPECT_EQ (entry.loudnessLufs, -120.0f);
    EXPECT_STREQ (entry.name, "Kick") << "a free entry's payload is never read";
    EXPECT_EQ (entry.spectrum[5], 0.5f);

    // Releasing again, or an id that holds nothing, changes nothing.
    setEntry (group.entries[1], 42, relayhub::entryLive);
    // The first release set the id to 0, so this one finds no match.
    releaseEntry (group, ownId);
    releaseEntry (group, 99);
    EXPECT_EQ (group.entries[1].state.load(), relayhub::entryLive);
    EXPECT_EQ (group.entries[1].instanceId, 42u);
}

TEST_F (Block, ReleaseGivesUpOnAnEntryLockedForever)
{
    // Kept in a variable so that the very same lock word can be looked for afterwards. A changed
    // stamp would mean that the release had written to an entry somebody else holds.
    const auto lock = lockedAt (now());
    setEntry (group.entries[0], ownId, lock);
    releaseEntry (group, ownId); // 10000 yields, then returns
    EXPECT_EQ (group.entries[0].state.load(), lock);
    EXPECT_EQ (group.entries[0].instanceId, ownId);
}

TEST_F (Block, GainAppliesOnlyWhileAFreshOwnerDrivesTheGains)
{
    struct Case
    {
        const char* name;
        std::int32_t gainsActive;
        std::uint32_t ownerId;
        std::int64_t ownerAgeMs;
        std::int32_t entryState;
        std::uint32_t entryId;
        float expected;
    };
    const Case cases[] = {
        { "all conditions hold", 1, 55, 0, relayhub::entryLive, ownId, 4.0f },
        { "owner heartbeat 2000 ms old", 1, 55, 2000, relayhub::entryLive, ownId, 4.0f },
        { "owner heartbeat 2001 ms old", 1, 55, 2001, relayhub::entryLive, ownId, 0.0f },
        { "owner heartbeat 2000 ms in the future", 1, 55, -2000, relayhub::entryLive, ownId, 4.0f },
        { "owner heartbeat 5000 ms in the future", 1, 55, -5000, relayhub::entryLive, ownId, 0.0f },
        { "gains not active", 0, 55, 0, relayhub::entryLive, ownId, 0.0f },
        { "no owner", 1, 0, 0, relayhub::entryLive, ownId, 0.0f },
        { "entry locked", 1, 55, 0, lockedAt (now()), ownId, 0.0f },
        { "entry free", 1, 55, 0, relayhub::entryFree, ownId, 0.0f },
        { "another Relay's entry", 1, 55, 0, relayhub::entryLive, ownId + 1, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        block->header.gainsActive = c.gainsActive;
        block->header.ownerId = c.ownerId;
        block->header.ownerHeartbeatMs = std::uint64_t (std::int64_t (now()) - c.ownerAgeMs);
        // Entry 6 of group 2, so gainFor has to find the entry by its id and not by position.
        setEntry (group.entries[6], c.entryId, c.entryState);
        // The gain stays at 4 dB in each case, so an answer of 0 can come only from the rule and
        // not from the stored value.
        group.entries[6].gainDb = 4.0f;
        EXPECT_EQ (gainFor (*block, 2, ownId, now()), c.expected);
    }

    // Group indices outside 0 to 7 give 0 dB, so a caller need not check the number first.
    EXPECT_EQ (gainFor (*block, -1, ownId, now()), 0.0f);
    EXPECT_EQ (gainFor (*block, 8, ownId, now()), 0.0f);
}

TEST_F (Block, LinkStatusIsJudgedInOrder)
{
    // One tick for the stamps and for the call, which keeps the 2000 and 2001 ms cases exact
    // however long the loop takes.
    const auto t = now();
    struct Case
    {
        const char* name;
        bool ready;
        // A stamp of 0 stands for never.
        std::uint64_t analyserHeartbeat, lastPublish;
        bool full;
        RelayLinkStatus expected;
    };
    // Some rows meet several conditions at once to fix the order: a full group with a dead
    // analyser is noAnalyser, and a full group that never published is notPlaying. Only with both
    // stamps fresh does full decide.
    const Case cases[] = {
        { "block not ready", false, t, t, false, RelayLinkStatus::noHub },
        { "no analyser ever", true, 0, t, false, RelayLinkStatus::noAnalyser },
        { "analyser 2001 ms old", true, t - 2001, t, false, RelayLinkStatus::noAnalyser },
        { "no analyser beats a full group", true, t - 5000, t, true, RelayLinkStatus::noAnalyser },
        { "never published", true, t, 0, true, RelayLinkStatus::notPlaying },
        { "published 2001 ms ago", true, t - 2000, t - 2001, false, RelayLinkStatus::notPlaying },
        { "group full", true, t, t - 2000, true, RelayLinkStatus::groupFull },
        { "linked", true, t, t, false, RelayLinkStatus::linked },
        { "stamps up to 2000 ms in the future are fresh", true, t + 2000, t + 2000, false,
            RelayLinkStatus::linked },
        { "an analyser stamp further ahead is none", true, t + 9000, t, false, RelayLinkStatus::noAnalyser },
    };
    EXPECT_EQ (linkStatus (nullptr, t, false, t), RelayLinkStatus::noHub);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        block->header.magic = c.ready ? relayhub::magicReady : relayhub::magicInit;
        block->header.analyserHeartbeatMs = c.analyserHeartbeat;
        EXPECT_EQ (linkStatus (block.get(), c.lastPublish, c.full, t), c.expected);
    }
}

TEST_F (Block, RandomBytesInEveryFieldNeverBreakTheProtocol)
{
    // A fixed seed, so a failing round comes back with the same random words.
    std::mt19937 random (20240611);
    auto* bytes = reinterpret_cast<unsigned char*> (block.get());

    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE (round);
        // Covers the header as well as the groups, so the magic, owner and heartbeats are random
        // too.
        for (std::size_t i = 0; i < sizeof (RelayHubBlock); i += 4)
        {
            const auto word = random();
            std::memcpy (bytes + i, &word, 4);
        }
        // Plant our id and plausible state words now and then, so the own-entry paths run too.
        for (auto& entry : group.entries)
        {
            if (random() % 3 == 0)
                entry.instanceId = ownId;
            // Three of the five outcomes plant a state and two leave the random word in place.
            switch (random() % 5)
            {
                case 0:
                    entry.state = relayhub::entryFree;
                    break;
                case 1:
                    entry.state = relayhub::entryLive;
                    break;
                case 2:
                    // Lock ages run from 0 to 9999 ms, so both fresh and stale locks turn up.
                    entry.state = lockedAt (now() - random() % 10'000);
                    break;
                default:
                    break;
            }
        }
        if (random() % 2 == 0)
            block->header.magic = relayhub::magicReady;

        const auto t = now();
        const auto own = findOwnEntry (group, ownId, t);
        if (own.live != nullptr)
        {
            EXPECT_EQ (own.live->instanceId, ownId);
            EXPECT_EQ (own.live->state.load(), relayhub::entryLive);
        }
        else if (!own.busy)
        {
            // A null result is allowed, because the random entries may leave nothing to claim.
            if (auto* claimed = claimEntry (group, ownId, 48000.0))
            {
                EXPECT_EQ (claimed->state.load(), relayhub::entryLive);
                EXPECT_EQ (claimed->instanceId, ownId);
                EXPECT_EQ (claimed->gainDb, 0.0f);
            }
        }

        (void) gainFor (*block, int (random() % 10) - 1, ownId, t); // may be anything as stored
        (void) linkStatus (block.get(), random(), random() % 2 == 0, t);

        if (random() % 4 == 0)
        {
            // The release acts on the first entry with our id: a live one ends free and cleared.
            RelayEntry* first = nullptr;
            // Looked up before the release, which clears the id. It need not be own.live: an entry
            // with our id in another state may come first.
            for (auto& entry : group.entries)
                if (entry.instanceId == ownId)
                {
                    first = &entry;
                    break;
                }
            const auto stateBefore = first != nullptr ? first->state.load() : relayhub::entryFree;
            releaseEntry (group, ownId);
            // Checked only for an entry that was live. For one that was locked or in an unknown
            // state, returning from the call is the whole test.
            if (first != nullptr && stateBefore == relayhub::entryLive)
            {
                EXPECT_EQ (first->state.load(), relayhub::entryFree);
                EXPECT_EQ (first->instanceId, 0u);
                EXPECT_EQ (first->gainDb, 0.0f);
            }
        }
    }
}
} // namespace
