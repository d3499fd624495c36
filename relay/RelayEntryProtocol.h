#pragma once

#include "hub/RelayHub.h"
#include "hub/RelayHubProtocol.h"

#include <atomic>
#include <cstdint>

/** The link of a Relay as its window reports it, tested in this order. */
enum class RelayLinkStatus : int
{
    noHub = 0,      // the block is not mapped or not ready
    noAnalyser = 1, // no analyser heartbeat in the last 2000 ms
    notPlaying = 2, // this Relay has not tried to publish in the last 2000 ms
    groupFull = 3,  // the latest publish found no entry it could hold
    linked = 4      // publishing into an entry, and an analyser is alive
};

/** How a Relay takes, keeps and gives back a `RelayEntry`. Entries are held through their `state`
    word alone (0 free, 1 live, bit 31 set = locked with the locker's tick in the low 31 bits),
    changed only by compare-exchange and one final exchange; every other field is a plain access
    that other processes may tear. Time stamps are `platform::tickCountMs` readings. */
namespace relayentry
{
using relayhub::isAlive;
using relayhub::loadPlain;
using relayhub::storePlain;

/** Lock ages above this count as 0: a lock stamped up to 4999 ms ahead of the reader's clock (a
    peer whose tick runs slightly ahead) is fresh, not 2^31 ms old. */
constexpr std::uint32_t maxLockAgeMs = 0x7FFFEC78u; // 2^31 - 5000

/** The lock word a locker writes at tick `tickMs`. */
constexpr std::uint32_t lockWordAt (std::uint64_t tickMs) noexcept
{
    return relayhub::entryLockBit | std::uint32_t (tickMs);
}

constexpr bool isLocked (std::int32_t state) noexcept
{
    return (std::uint32_t (state) & relayhub::entryLockBit) != 0;
}

/** Age of a lock word read at tick `nowMs`, in ms: the difference modulo 2^31 (the word keeps 31
    bits of the tick), with stamps in the near future counting as age 0. */
constexpr std::uint32_t lockAgeMs (std::uint32_t lockWord, std::uint64_t nowMs) noexcept
{
    const std::uint32_t age = (std::uint32_t (nowMs) - lockWord) & 0x7FFFFFFFu;
    return age > maxLockAgeMs ? 0u : age;
}

/** True when a lock word read at `nowMs` is older than 5000 ms, so its locker is taken as gone. */
constexpr bool isLockStale (std::uint32_t lockWord, std::uint64_t nowMs) noexcept
{
    return lockAgeMs (lockWord, nowMs) > relayhub::staleLockMs;
}

/** What a Relay finds of its own in a group. */
struct OwnEntry
{
    RelayEntry* live = nullptr; // the first entry with this id and state live
    bool busy = false;          // an entry with this id is locked (fresh lock): being released or taken over
};

/** Looks for the entries of `group` that carry `instanceId`, judging lock ages at `nowMs`.
    [any thread; never waits] */
OwnEntry findOwnEntry (RelayGroup& group, std::uint32_t instanceId, std::uint64_t nowMs) noexcept;

/** Claims the first entry of `group` that is free, live with a heartbeat more than 2000 ms old,
    or locked for more than 5000 ms, and initialises it for `instanceId` (no name, zero spectrum,
    no loudness, 0 dB). Returns the entry, now live and held, or nullptr when none could be
    claimed. [audio thread; never waits] */
RelayEntry* claimEntry (RelayGroup& group, std::uint32_t instanceId, double sampleRate) noexcept;

/** Gives back the first entry of `group` that carries `instanceId`: locks it, clears its gain,
    loudness and id, and frees it. Yields while another holds the entry's lock, and gives up
    silently after 10000 tries (the entry then goes stale). [message or host thread, destructor] */
void releaseEntry (RelayGroup& group, std::uint32_t instanceId) noexcept;

/** Gives back `entry`, just claimed for `instanceId`, without waiting: when another thread holds
    its lock it is that thread's to give back. [audio thread; never waits] */
void giveBackClaimedEntry (RelayEntry& entry, std::uint32_t instanceId) noexcept;

/** The gain in dB an analyser wrote for the Relay `instanceId` in group `groupIndex`, as stored
    (not limited, possibly not finite), or 0 unless an owner is recorded, the gains are active,
    the owner's heartbeat is at most 2000 ms old at `nowMs` and the Relay holds a live entry
    there. `block` must be valid. [audio thread; never waits] */
float gainFor (RelayHubBlock& block, int groupIndex, std::uint32_t instanceId, std::uint64_t nowMs) noexcept;

/** The link status of a Relay whose latest publish attempt was at `lastPublishMs` (0 = never)
    and found the group full or not, judged at `nowMs` on `block` (may be nullptr). */
RelayLinkStatus linkStatus (
    RelayHubBlock* block, std::uint64_t lastPublishMs, bool groupFull, std::uint64_t nowMs) noexcept;
} // namespace relayentry
