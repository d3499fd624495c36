/*
 * Hands out and takes back the entries of a relay group that several instances share, and reads
 * gain and link status from the hub block. An entry's state word is also its lock: a claim swaps
 * in a lock word made from the current time, fills the fields and then turns the word live, while
 * a release locks a live entry, clears it and marks it free. Searches and gain reads take no lock;
 * they go by the instance id and the state word.
 */
#include "relay/RelayEntryProtocol.h"

#include "platform/Platform.h"

namespace relayentry
{
namespace
{
constexpr int maxReleaseTries = 10000;

std::int32_t asStateWord (std::uint32_t lockWord) noexcept
{
    return std::int32_t (lockWord);
}

// A locked entry is judged by the age of its lock, not by its heartbeat: a claimer stores a fresh
// heartbeat only after locking, so until then the old one says nothing about it.
bool isClaimable (RelayEntry& entry, std::int32_t state, std::uint64_t nowMs) noexcept
{
    if (state == relayhub::entryFree)
        return true;
    if (isLocked (state))
        return isLockStale (std::uint32_t (state), nowMs);
    // Live, or a word no writer ever leaves (garbage): free once its heartbeat is stale, so that
    // garbage cannot take an entry out of the group for good.
    return !isAlive (nowMs, loadPlain (entry.heartbeatMs));
}
} // namespace

// Returns the live entry with this id if there is one. Otherwise busy tells that an entry with the
// id is under a recent lock; an entry whose lock is stale counts as neither.
OwnEntry findOwnEntry (RelayGroup& group, std::uint32_t instanceId, std::uint64_t nowMs) noexcept
{
    OwnEntry found;
    for (auto& entry : group.entries)
    {
        if (loadPlain (entry.instanceId) != instanceId)
            continue;

        const auto state = entry.state.load();
        if (state == relayhub::entryLive)
        {
            found.live = &entry;
            return found;
        }
        if (isLocked (state) && !isLockStale (std::uint32_t (state), nowMs))
            found.busy = true;
    }
    return found;
}

RelayEntry* claimEntry (RelayGroup& group, std::uint32_t instanceId, double sampleRate) noexcept
{
    const auto t = platform::tickCountMs();
    const auto lockWord = asStateWord (lockWordAt (t));

    for (auto& entry : group.entries)
    {
        auto v = entry.state.load();
        if (!isClaimable (entry, v, t))
            continue;

        const auto seen = v;
        if (!entry.state.compare_exchange_strong (v, lockWord))
            continue;

        // A stale holder may have published between our test and the lock: give the word back.
        const bool tookHeldEntry = seen != relayhub::entryFree && !isLocked (seen);
        if (tookHeldEntry && isAlive (platform::tickCountMs(), loadPlain (entry.heartbeatMs)))
        {
            auto expected = lockWord;
            entry.state.compare_exchange_strong (expected, seen);
            continue;
        }

        storePlain (entry.sampleRate, sampleRate);
        storePlain (entry.instanceId, instanceId);
        // The heartbeat must be fresh before the state turns live, or another claimer could see a
        // live entry with the old stale heartbeat and take it.
        storePlain (entry.heartbeatMs, platform::tickCountMs());
        storePlain (entry.loudnessLufs, -120.0f);
        storePlain (entry.gainDb, 0.0f);
        storePlain (entry.name[0], '\0');
        for (auto& bin : entry.spectrum)
            storePlain (bin, 0.0f);

        // Fails only when another instance broke our lock as stale meanwhile: the entry is theirs.
        auto expected = lockWord;
        if (entry.state.compare_exchange_strong (expected, relayhub::entryLive))
            return &entry;
    }
    return nullptr;
}

namespace
{
enum class Release
{
    done,
    busy
};

// One attempt at giving back `entry` for `instanceId`: busy while another holds its lock.
Release tryRelease (RelayEntry& entry, std::uint32_t instanceId) noexcept
{
    auto v = entry.state.load();
    // A stale lock counts as busy here too; only claimEntry breaks one.
    if (isLocked (v))
        return Release::busy;
    if (v != relayhub::entryLive)
        return Release::done; // not held any more

    const auto lockWord = asStateWord (lockWordAt (platform::tickCountMs()));
    if (!entry.state.compare_exchange_strong (v, lockWord))
        return Release::busy;

    if (loadPlain (entry.instanceId) != instanceId)
    {
        // Another Relay took the entry over between the search and the lock.
        auto expected = lockWord;
        entry.state.compare_exchange_strong (expected, relayhub::entryLive);
        return Release::done;
    }

    storePlain (entry.gainDb, 0.0f);
    storePlain (entry.loudnessLufs, -120.0f);
    storePlain (entry.instanceId, std::uint32_t (0));
    entry.state.exchange (relayhub::entryFree);
    return Release::done;
}
} // namespace

void releaseEntry (RelayGroup& group, std::uint32_t instanceId) noexcept
{
    RelayEntry* own = nullptr;
    for (auto& entry : group.entries)
    {
        if (loadPlain (entry.instanceId) == instanceId)
        {
            own = &entry;
            break;
        }
    }
    if (own == nullptr)
        return;

    // Gives up after maxReleaseTries busy attempts rather than wait forever. An entry left behind
    // becomes claimable once its lock or heartbeat is stale.
    for (int attempt = 0; attempt < maxReleaseTries; ++attempt)
    {
        if (tryRelease (*own, instanceId) == Release::done)
            return;
        platform::yieldThread();
    }
}

// Makes a single attempt and drops the result, so it does not wait for another lock holder.
void giveBackClaimedEntry (RelayEntry& entry, std::uint32_t instanceId) noexcept
{
    tryRelease (entry, instanceId);
}

float gainFor (RelayHubBlock& block, int groupIndex, std::uint32_t instanceId, std::uint64_t nowMs) noexcept
{
    auto& header = block.header;
    if (header.gainsActive.load() == 0 || header.ownerId.load() == 0)
        return 0.0f;
    if (!isAlive (nowMs, header.ownerHeartbeatMs.load()))
        return 0.0f;
    if (groupIndex < 0 || groupIndex >= relayhub::numGroups)
        return 0.0f;

    // An entry that is locked for a claim or release is not live, so its gain reads as 0 dB
    // meanwhile.
    for (auto& entry : block.groups[groupIndex].entries)
        if (loadPlain (entry.instanceId) == instanceId && entry.state.load() == relayhub::entryLive)
            return loadPlain (entry.gainDb);
    return 0.0f;
}

// The first condition that fails decides: a Relay that is not publishing reads notPlaying even if
// its group is also full.
RelayLinkStatus linkStatus (
    RelayHubBlock* block, std::uint64_t lastPublishMs, bool groupFull, std::uint64_t nowMs) noexcept
{
    if (!RelayHubLink::isValid (block))
        return RelayLinkStatus::noHub;

    const auto analyserHeartbeat = block->header.analyserHeartbeatMs.load();
    if (analyserHeartbeat == 0 || !isAlive (nowMs, analyserHeartbeat))
        return RelayLinkStatus::noAnalyser;
    // Zero is tested on its own because tick 0 is a real time, the moment of system start, while
    // here it stands for never published.
    if (lastPublishMs == 0 || !isAlive (nowMs, lastPublishMs))
        return RelayLinkStatus::notPlaying;
    if (groupFull)
        return RelayLinkStatus::groupFull;
    return RelayLinkStatus::linked;
}
} // namespace relayentry
