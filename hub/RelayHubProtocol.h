#pragma once

#include "hub/RelayHub.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

/** The rules every reader and writer of the hub block follows, beside the layout they apply to
    (hub/RelayHub.h says which field is accessed how, by whom). Plain C++, any thread, never
    waits. */
namespace relayhub
{
/** Plain accesses to fields another process may read or write at the same time: relaxed atomics
    keep them free of data races in C++ terms while compiling to ordinary moves. Another process
    may see a multi-field record half written; readers accept that. */
template <typename T> inline void storePlain (T& field, T value) noexcept
{
    std::atomic_ref<T> (field).store (value, std::memory_order_relaxed);
}
template <typename T> inline T loadPlain (T& field) noexcept
{
    return std::atomic_ref<T> (field).load (std::memory_order_relaxed);
}

static_assert (std::atomic_ref<float>::is_always_lock_free && std::atomic_ref<double>::is_always_lock_free);
static_assert (
    std::atomic_ref<std::uint64_t>::is_always_lock_free && std::atomic_ref<char>::is_always_lock_free);

/** Age in ms of a `platform::tickCountMs` stamp read at `nowMs`, signed: a stamp from a clock
    slightly ahead of ours has a negative age. */
constexpr std::int64_t ageMs (std::uint64_t nowMs, std::uint64_t stampMs) noexcept
{
    return std::int64_t (nowMs - stampMs);
}

/** True while a heartbeat stamp is at most 2000 ms old at `nowMs`. A stamp up to 2000 ms in the
    future (a peer whose clock reads slightly ahead) is fresh; one further ahead is no heartbeat
    any clock on this machine wrote, and would otherwise count as alive for ever. */
constexpr bool isAlive (std::uint64_t nowMs, std::uint64_t stampMs) noexcept
{
    const auto age = ageMs (nowMs, stampMs);
    return age <= std::int64_t (aliveMs) && age >= -std::int64_t (aliveMs);
}

/** The smoothing hand-over: the analyser writes 1 + its spectrum smoothing (0..0.99) into
    `RelayHubHeader::smoothingCode`, so that 0 (a freshly wiped block) means "none yet". */
constexpr float smoothingCodeMin = 1.0f;
constexpr float smoothingCodeMax = 1.9901f;
constexpr float maxHandedSmoothing = 0.99f;
/** What a Relay smooths with while no valid code is in the block. */
constexpr float defaultSmoothing = 0.7f;

/** True for a code inside the range an analyser writes (false for 0, NaN and anything else). */
constexpr bool isSmoothingCode (float code) noexcept
{
    return code >= smoothingCodeMin && code <= smoothingCodeMax;
}

/** The code for the analyser's smoothing `s`: NaN counts as 0.7, the value is limited to 0..0.99. */
inline float encodeSmoothing (float s) noexcept
{
    const float c = std::isnan (s) ? defaultSmoothing : s;
    return std::min (maxHandedSmoothing, std::max (0.0f, c)) + 1.0f;
}

/** The smoothing a Relay runs for the code it read: the analyser's, or 0.7 when there is none. */
constexpr float decodeSmoothing (float code) noexcept
{
    return isSmoothingCode (code) ? std::min (code - 1.0f, maxHandedSmoothing) : defaultSmoothing;
}

/** `gainDb` limited to the Auto-Mixer's -12..+12 dB; NaN stays NaN (the callers refuse it). */
constexpr float limitGain (float gainDb) noexcept
{
    return std::min (maxGainDb, std::max (-maxGainDb, gainDb));
}

/** The gain in dB a Relay applies for the hub value `gainDb`: one that is not finite (a torn or
    corrupt word) counts as no gain at all, the rest is limited to -12..+12 dB. */
inline float gainInForce (float gainDb) noexcept
{
    return std::isfinite (gainDb) ? limitGain (gainDb) : 0.0f;
}
} // namespace relayhub
