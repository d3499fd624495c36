#pragma once

#include "platform/Platform.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

/** The relay hub: one named shared block that every analyser and every Relay of the user maps.
    The layout is fixed byte for byte (little-endian, natural alignment); a different layout must use
    a different name and version. */
namespace relayhub
{
constexpr std::uint32_t magicReady = 0x4A574445; // "EDWJ"
constexpr std::uint32_t magicInit = 0x54494E49;  // "INIT"
constexpr std::int32_t layoutVersion = 6;
constexpr int numGroups = 8;
constexpr int entriesPerGroup = 8;
constexpr int spectrumBins = 2048;
constexpr int nameBytes = 64;
constexpr float maxGainDb = 12.0f;          // Auto-Mixer gains are limited to -12..+12 dB
constexpr std::uint64_t aliveMs = 2000;     // a heartbeat at most this old counts as alive
constexpr std::uint64_t staleLockMs = 5000; // an entry lock older than this may be broken
constexpr std::int32_t entryFree = 0;
constexpr std::int32_t entryLive = 1;
constexpr std::uint32_t entryLockBit = 0x80000000u;
constexpr const char* blockBaseName = "DravenelRelayV6";
} // namespace relayhub

struct RelayHubHeader
{
    std::atomic<std::uint32_t> magic;
    std::int32_t version;
    std::int32_t groupCount;
    std::atomic<std::int32_t> gainsActive;
    std::atomic<std::uint32_t> ownerId;
    float smoothingCode;
    std::atomic<std::uint64_t> ownerHeartbeatMs;
    std::atomic<std::uint64_t> analyserHeartbeatMs;
};

struct RelayEntry
{
    std::uint32_t instanceId;
    std::atomic<std::int32_t> state;
    double sampleRate;
    std::uint64_t heartbeatMs;
    float loudnessLufs;
    float gainDb;
    char name[relayhub::nameBytes];
    float spectrum[relayhub::spectrumBins];
};

struct RelayGroup
{
    std::uint8_t reserved[16];
    RelayEntry entries[relayhub::entriesPerGroup];
};

struct RelayHubBlock
{
    RelayHubHeader header;
    RelayGroup groups[relayhub::numGroups];
};

static_assert (std::atomic<std::uint32_t>::is_always_lock_free);
static_assert (std::atomic<std::int32_t>::is_always_lock_free);
static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
static_assert (sizeof (std::atomic<std::uint32_t>) == 4 && sizeof (std::atomic<std::uint64_t>) == 8);

static_assert (sizeof (RelayHubHeader) == 40);
static_assert (offsetof (RelayHubHeader, magic) == 0);
static_assert (offsetof (RelayHubHeader, version) == 4);
static_assert (offsetof (RelayHubHeader, groupCount) == 8);
static_assert (offsetof (RelayHubHeader, gainsActive) == 12);
static_assert (offsetof (RelayHubHeader, ownerId) == 16);
static_assert (offsetof (RelayHubHeader, smoothingCode) == 20);
static_assert (offsetof (RelayHubHeader, ownerHeartbeatMs) == 24);
static_assert (offsetof (RelayHubHeader, analyserHeartbeatMs) == 32);

static_assert (sizeof (RelayEntry) == 8288);
static_assert (offsetof (RelayEntry, instanceId) == 0);
static_assert (offsetof (RelayEntry, state) == 4);
static_assert (offsetof (RelayEntry, sampleRate) == 8);
static_assert (offsetof (RelayEntry, heartbeatMs) == 16);
static_assert (offsetof (RelayEntry, loudnessLufs) == 24);
static_assert (offsetof (RelayEntry, gainDb) == 28);
static_assert (offsetof (RelayEntry, name) == 32);
static_assert (offsetof (RelayEntry, spectrum) == 96);

static_assert (sizeof (RelayGroup) == 66320);
static_assert (offsetof (RelayGroup, entries) == 16);

static_assert (sizeof (RelayHubBlock) == 530600);
static_assert (offsetof (RelayHubBlock, groups) == 40);

/** Byte offset of entry e of group g from the start of the block. */
constexpr std::size_t relayEntryOffset (std::size_t group, std::size_t entry) noexcept
{
    return offsetof (RelayHubBlock, groups) + sizeof (RelayGroup) * group + offsetof (RelayGroup, entries)
        + sizeof (RelayEntry) * entry;
}
static_assert (relayEntryOffset (0, 0) == 56);
static_assert (relayEntryOffset (7, 7) == 56 + 66320 * 7 + 8288 * 7);
static_assert (relayEntryOffset (7, 7) + sizeof (RelayEntry) == sizeof (RelayHubBlock));

/** The per-processor link to the hub block: opens (creating or attaching) the block, runs its
    start-up protocol, and closes it. Not copyable. `open` and `close` run on the message thread,
    the constructing thread or the thread that prepares the processor, never on an audio thread;
    any thread may read the view. */
class RelayHubLink
{
public:
    RelayHubLink() = default;
    ~RelayHubLink();

    RelayHubLink (const RelayHubLink&) = delete;
    RelayHubLink& operator= (const RelayHubLink&) = delete;

    /** Maps the block if it is not mapped yet and runs the start-up protocol. True when a view is
        mapped afterwards. May wait up to about 250 ms for another instance that initialises the
        block. [message thread; never an audio thread] */
    bool open();

    /** Unmaps and closes; safe to call repeatedly and on a link that never opened. The caller gives
        back what it holds (ownership, entry) first. [message thread; never an audio thread] */
    void close();

    /** The mapped block, or nullptr. [any thread] */
    RelayHubBlock* getView() const noexcept { return view.load(); }

    /** True when `block` is mapped and its magic holds the ready value. [any thread] */
    static bool isValid (const RelayHubBlock* block) noexcept;

    /** Claims (or refreshes) the Auto-Mixer ownership of `block` for analyser `id`; false when
        another analyser with a fresh heartbeat (at most 2000 ms old, or in the future) owns it,
        when another claimant changed the owner meanwhile, or when `id` is 0. Does not raise the
        gains-active flag. The caller has checked that the block is valid. [message thread] */
    static bool claimOwner (RelayHubBlock& block, std::uint32_t id) noexcept;

    /** Gives up the ownership if `id` is the recorded owner: lowers the gains-active flag, zeroes
        every gain, clears the owner heartbeat and the owner id, in that order. Does nothing when
        `id` is 0 or not the owner. [message thread, destructor] */
    static void releaseOwner (RelayHubBlock& block, std::uint32_t id) noexcept;

    /** The analyser's smoothing last written into the hub, compared bit for bit; NaN = none yet.
        Written and read only by the analyser's message thread. */
    float lastSmoothingWritten = std::numeric_limits<float>::quiet_NaN();

private:
    void init();

    NamedSharedMemory mapping;
    std::atomic<RelayHubBlock*> view { nullptr };
};

/** A 32-bit instance id, never 0, from a SplitMix64 mix of the object's address, the process id, a
    per-module call counter and the millisecond tick. Thread-safe. [any thread] */
std::uint32_t makeInstanceId (const void* objectAddress) noexcept;

namespace relayhub
{
/** The SplitMix64 finaliser, a bijection on 64-bit values. */
constexpr std::uint64_t splitMix64 (std::uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

/** The id `makeInstanceId` derives from its four inputs: the address, the process id, the
    counter's value before the call and the millisecond tick. Never 0. */
constexpr std::uint32_t instanceIdFrom (
    std::uint64_t address, std::uint32_t processId, std::uint32_t counter, std::uint64_t tickMs) noexcept
{
    auto h = splitMix64 (address);
    h = splitMix64 (h ^ processId);
    h = splitMix64 (h ^ counter);
    h = splitMix64 (h ^ tickMs);
    const auto id = std::uint32_t (h >> 32) ^ std::uint32_t (h);
    return id != 0 ? id : 1;
}
} // namespace relayhub
