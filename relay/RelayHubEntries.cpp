// The Relay's side of the relay hub: publishing into its entry (claiming one first), giving it
// back, reading the Auto-Mixer gain meant for it, and judging its link for the window.
#include "relay/RelayProcessor.h"

#include "common/BuildSwitches.h"
#include "platform/Platform.h"

namespace
{
using relayentry::loadPlain;
using relayentry::storePlain;

bool isRelayNumber (int n) noexcept
{
    return n >= 1 && n <= relayhub::numGroups;
}
} // namespace

void DravenelRelayProcessor::publishToHub (const float* spectrum) noexcept
{
    auto* block = hubLink.getView();
    if (!RelayHubLink::isValid (block))
        return;

    const int s = slot.load (std::memory_order_relaxed);
    if (!isRelayNumber (s))
        return;

    const auto now = platform::tickCountMs();
    lastPublishMs.store (now, std::memory_order_relaxed);

    auto& group = block->groups[s - 1];
    const auto own = relayentry::findOwnEntry (group, instanceId, now);
    RelayEntry* entry = own.live;
    if (entry == nullptr)
    {
        // Our entry is locked by our own release or by a takeover: skip this publish.
        if (own.busy)
            return;

        entry = relayentry::claimEntry (group, instanceId, sampleRate);
        groupFull.store (entry == nullptr, std::memory_order_relaxed);
        if (entry == nullptr)
            return;

        // The relay number may have changed since it was read, and the old group's entry been
        // given back already: an entry claimed there now would stay listed with a frozen heartbeat.
        if (slot.load() != s)
        {
            relayentry::giveBackClaimedEntry (*entry, instanceId);
            return;
        }
    }

    storePlain (entry->sampleRate, sampleRate);
    storePlain (entry->heartbeatMs, now);
    storePlain (entry->loudnessLufs, shortTermLufs.load (std::memory_order_relaxed));
    for (int k = 0; k < relayhub::spectrumBins; ++k)
        storePlain (entry->spectrum[k], spectrum[k]);

    // The name lock is only tried: while the editor or the state loader changes the name, the
    // entry keeps the old one until a later publish.
    const juce::SpinLock::ScopedTryLockType lock (trackNameLock);
    if (lock.isLocked())
        for (int i = 0; i < relayhub::nameBytes; ++i)
            storePlain (entry->name[i], trackNameUtf8[(size_t) i]);
}

void DravenelRelayProcessor::releaseEntry (int relayNumber) noexcept
{
    auto* block = hubLink.getView();
    if (block == nullptr || !isRelayNumber (relayNumber))
        return;

    relayentry::releaseEntry (block->groups[relayNumber - 1], instanceId);
}

float DravenelRelayProcessor::readHubGainDb() noexcept
{
    // As shipped no hub content, however well formed, changes the audio.
    if constexpr (!autoMixerEnabled)
        return 0.0f;

    auto* block = hubLink.getView();
    if (!RelayHubLink::isValid (block))
        return 0.0f;

    const int s = slot.load (std::memory_order_relaxed);
    if (!isRelayNumber (s))
        return 0.0f;

    return relayentry::gainFor (*block, s - 1, instanceId, platform::tickCountMs());
}

RelayLinkStatus DravenelRelayProcessor::getLinkStatus() const noexcept
{
    return relayentry::linkStatus (hubLink.getView(), lastPublishMs.load (std::memory_order_relaxed),
        groupFull.load (std::memory_order_relaxed), platform::tickCountMs());
}
