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

/* Every field below says its unit, who writes it, who reads it, and how. "Atomic" fields are
   std::atomic words accessed sequentially consistent; "plain" fields are read and written with
   relayhub::loadPlain / storePlain (relaxed atomic accesses, hub/RelayHubProtocol.h), so another
   process may see a record half written. Time stamps are platform::tickCountMs readings (ms). No
   field is guarded by a lock across processes except those of an entry, which its `state` word
   locks while it is claimed or given back. Everything read from the block comes from other
   processes and is checked before use. */

struct RelayHubHeader
{
    /** Atomic. magicReady once initialised; magicInit while one instance initialises. Written by
        the initialising instance (compare-exchange to magicInit, exchange to magicReady last);
        read by every link before it uses the block (`RelayHubLink::isValid`). */
    std::atomic<std::uint32_t> magic;
    /** Plain, written once by the initialiser before magicReady: `layoutVersion`. For tools;
        the name already carries the version. */
    std::int32_t version;
    /** Plain, written once by the initialiser before magicReady: `numGroups`. For tools. */
    std::int32_t groupCount;
    /** Atomic, 0 or 1: whether Relays apply the gains. Written by the owning analyser's message
        thread (1 after claiming, 0 first when releasing) and by an analyser taking over from a
        stale owner (0 before its first stamp); read by the Relays' audio threads. */
    std::atomic<std::int32_t> gainsActive;
    /** Atomic: instance id of the analyser that owns the Auto-Mixer, 0 for none. Changed only by
        compare-exchange (`claimOwner`, `releaseOwner`, analysers' message threads); read by
        analysers and by the Relays' audio threads. */
    std::atomic<std::uint32_t> ownerId;
    /** Plain: 1 + the analyser's spectrum smoothing (1.0..1.99), 0 for none yet. Written by
        analysers' message threads (`syncHub`); read by the Relays' audio threads, which smooth with
        0.7 for any value outside the range (hub/RelayHubProtocol.h). */
    float smoothingCode;
    /** Atomic, ms stamp: the owner's last sign of life, 0 for none. Written by the owner (audio
        thread each block, message thread on claims), cleared by `releaseOwner`; read by other
        analysers (an owner silent for more than 2000 ms may be replaced) and by the Relays. */
    std::atomic<std::uint64_t> ownerHeartbeatMs;
    /** Atomic, ms stamp: the latest sign of life of any analyser, 0 for none. Written by every
        analyser (audio thread each block, message thread on each sync); read by the Relays'
        windows (no analyser after 2000 ms). */
    std::atomic<std::uint64_t> analyserHeartbeatMs;
};

struct RelayEntry
{
    /** Plain: the holding Relay's instance id, 0 once given back. Written by the holder while it
        holds the entry's lock (claim, give-back); read by analysers (listing, gain writes) and by
        Relays looking for their own entry. */
    std::uint32_t instanceId;
    /** Atomic: entryFree, entryLive, or entryLockBit with the locker's tick in the low 31 bits.
        Changed only by compare-exchange and one final exchange, by the Relays (audio thread when
        claiming, message or host thread when giving back); read by everyone. */
    std::atomic<std::int32_t> state;
    /** Plain, Hz: the holder's sample rate. Written by the holder's audio thread on each publish;
        read by analysers. */
    double sampleRate;
    /** Plain, ms stamp: the holder's last publish. Written by the holder's audio thread; read by
        analysers (listed while at most 2000 ms old) and by claimants (a live entry silent for
        longer may be taken over). */
    std::uint64_t heartbeatMs;
    /** Plain, LUFS: the holder's short-term loudness, -120 for none. Written by the holder's audio
        thread; read by analysers. */
    float loudnessLufs;
    /** Plain, dB: the Auto-Mixer gain for this track, meant to lie in -12..+12. Written by the
        owning analyser's message thread; zeroed by claims, give-backs, `releaseOwner`, a takeover
        from a stale owner and `clearRelayGains`; read by the holder's audio thread, which ignores it unless
       the gains are active, refuses a value that is not finite and limits the rest. */
    float gainDb;
    /** Plain bytes: the track name in UTF-8, at most 63 bytes of whole characters, NUL-padded.
        Written by the holder's audio thread (when its name lock is free); read by analysers, which
        turn malformed bytes into U+FFFD. */
    char name[relayhub::nameBytes];
    /** Plain: 2048 smoothed magnitudes of the holder's track, bins 0..2047 of a 4096-point frame,
        scaled so that a bin-centred sine of amplitude A reads A. Written by the holder's audio
        thread every 1024 samples; read by analysers. */
    float spectrum[relayhub::spectrumBins];
};

struct RelayGroup
{
    /** Zero, unused: keeps the entries of each group at the offsets of the fixed layout. */
    std::uint8_t reserved[16];
    /** The 8 entries of one relay number (group g is relay number g + 1). */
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
        another analyser with a fresh heartbeat (at most 2000 ms old, or up to 2000 ms in the
        future) owns it, when another claimant changed the owner meanwhile, or when `id` is 0.
        Taking over from a stale owner lowers the gains-active flag and zeroes every gain before
        the new owner's heartbeat is stamped; a claim never raises the flag. The caller has checked
        that the block is valid. [message thread] */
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
