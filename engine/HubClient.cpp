// The analyser's side of the relay hub: heartbeats, the smoothing hand-over, Auto-Mixer
// ownership, gain writes, the listing of live Relays, and the relay group names.
#include "engine/PluginProcessor.h"

#include "common/Utf8Text.h"
#include "hub/RelayHubProtocol.h"

#include "platform/Platform.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
using relayhub::loadPlain;
using relayhub::storePlain;
} // namespace

// Refreshes time stamps in a hub that is already open. Opening the link and claiming or releasing
// ownership are left to syncHub.
void DravenelAudioProcessor::tickHubHeartbeat() noexcept
{
    auto* block = hubLink.getView();
    if (!RelayHubLink::isValid (block))
        return;

    auto& header = block->header;
    header.analyserHeartbeatMs.exchange (platform::tickCountMs());

    // `hubOwner` only remembers the last claim, and another analyser may have taken the hub since.
    // Without the check of the shared id, this stamp would keep that other owner's claim looking
    // fresh.
    if (hubOwner.load (std::memory_order_relaxed) && header.ownerId.load() == instanceId)
        header.ownerHeartbeatMs.exchange (platform::tickCountMs());
}

void DravenelAudioProcessor::syncHub()
{
    if (hubLink.getView() == nullptr)
        hubLink.open();

    auto* block = hubLink.getView();
    if (block == nullptr || !RelayHubLink::isValid (block))
        return;

    auto& header = block->header;
    header.analyserHeartbeatMs.exchange (platform::tickCountMs());

    // Rewrite the code whenever this analyser's smoothing changed, after a wipe (code 0) and after
    // another analyser left a code outside the range.
    const float s = smoothing.load (std::memory_order_relaxed);
    const float code = loadPlain (header.smoothingCode);
    const bool unchanged
        = std::bit_cast<std::uint32_t> (s) == std::bit_cast<std::uint32_t> (hubLink.lastSmoothingWritten)
        && relayhub::isSmoothingCode (code);
    if (!unchanged)
    {
        storePlain (header.smoothingCode, relayhub::encodeSmoothing (s));
        hubLink.lastSmoothingWritten = s;
    }

    // As shipped nothing claims the ownership, whatever `autoMix` holds: no gain of this analyser
    // ever reaches a Relay.
    if (!autoMixerEnabled || !autoMix.load (std::memory_order_relaxed))
    {
        if (header.ownerId.load() == instanceId)
            RelayHubLink::releaseOwner (*block, instanceId);
        hubOwner.store (false);
    }
    else
    {
        const bool owns = RelayHubLink::claimOwner (*block, instanceId);
        hubOwner.store (owns);
        if (owns)
            header.gainsActive.exchange (1);
    }
}

void DravenelAudioProcessor::disableAutoMix()
{
    // The flag has to be cleared before the sync, which reads it: in that order, ownership is
    // given up in this same call rather than on a later tick.
    autoMix.store (false);
    syncHub();
}

void DravenelAudioProcessor::setRelayGain (int group, int relayInstanceId, float gainDb)
{
    // As shipped this neither claims the ownership (which would revive the gains-active flag an
    // owner built with the Auto-Mixer may have left behind) nor writes a gain.
    if constexpr (!autoMixerEnabled)
        return;

    if (hubLink.getView() == nullptr)
        hubLink.open();

    auto* block = hubLink.getView();
    if (!RelayHubLink::isValid (block) || (unsigned int) group >= (unsigned int) relayhub::numGroups)
        return;

    const bool owns = RelayHubLink::claimOwner (*block, instanceId);
    hubOwner.store (owns);
    if (!owns)
        return;

    // A gain that is not a number has no place in the hub: it is refused, nothing is written.
    if (std::isnan (gainDb))
        return;
    const float limited = relayhub::limitGain (gainDb);

    for (auto& entry : block->groups[group].entries)
    {
        if (loadPlain (entry.instanceId) == (std::uint32_t) relayInstanceId
            && entry.state.load() == relayhub::entryLive)
        {
            storePlain (entry.gainDb, limited);
            return;
        }
    }
}

void DravenelAudioProcessor::clearRelayGains (int group)
{
    if constexpr (!autoMixerEnabled)
        return;

    auto* block = hubLink.getView();
    if (!RelayHubLink::isValid (block) || (unsigned int) group >= (unsigned int) relayhub::numGroups)
        return;

    for (auto& entry : block->groups[group].entries)
        storePlain (entry.gainDb, 0.0f);
}

// Returns copies, so the caller keeps no pointer into the shared block. The vector and the names
// allocate memory, which makes this unfit for the audio thread.
std::vector<RelayTrackSnapshot> DravenelAudioProcessor::snapshotRelayTracks (unsigned int group)
{
    std::vector<RelayTrackSnapshot> tracks;

    if (hubLink.getView() == nullptr)
        hubLink.open();

    auto* block = hubLink.getView();
    if (!RelayHubLink::isValid (block))
        return tracks;

    // A valid group lists itself alone, and any other value lists them all: group 3 scans from 3
    // to 3, while -1 passed as unsigned scans from 0 to the last group.
    const bool oneGroup = group < (unsigned int) relayhub::numGroups;
    const int first = oneGroup ? (int) group : 0;
    const int last = oneGroup ? (int) group : relayhub::numGroups - 1;

    for (int g = first; g <= last; ++g)
    {
        for (int e = 0; e < relayhub::entriesPerGroup; ++e)
        {
            auto& entry = block->groups[g].entries[e];
            if (entry.state.load() != relayhub::entryLive)
                continue;
            // The live state alone is not enough, because a Relay that ended abruptly cannot reset
            // it; its heartbeat going stale is what removes it from the list.
            if (!relayhub::isAlive (platform::tickCountMs(), loadPlain (entry.heartbeatMs)))
                continue;

            // The Relay may be publishing while this copies: a torn copy is accepted.
            RelayTrackSnapshot track;
            track.group = g;
            track.entryIndex = e;
            track.instanceId = (std::int32_t) loadPlain (entry.instanceId);
            track.sampleRate = loadPlain (entry.sampleRate);
            track.loudnessLufs = loadPlain (entry.loudnessLufs);
            track.gainDb = loadPlain (entry.gainDb);

            char name[relayhub::nameBytes];
            for (int i = 0; i < relayhub::nameBytes; ++i)
                name[i] = loadPlain (entry.name[i]);
            // strnlen stops at the end of the buffer, so a name that fills every byte without a
            // closing zero is still read within bounds.
            track.name = stringFromUntrustedUtf8 (name, strnlen (name, sizeof (name)));

            for (int k = 0; k < relayhub::spectrumBins; ++k)
                track.spectrum[(size_t) k] = loadPlain (entry.spectrum[k]);

            tracks.push_back (std::move (track));
        }
    }

    return tracks;
}

std::vector<RelayTrackSnapshot> DravenelAudioProcessor::getRelayTracks (unsigned int group)
{
    return snapshotRelayTracks (group);
}

void DravenelAudioProcessor::setRelayName (int index, const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    if ((unsigned int) index < (unsigned int) relayhub::numGroups)
        relayNames[(size_t) index] = name;
}

// The copy is made under the same lock as setRelayName, so a name is never read halfway through a
// change. An index out of range gives an empty string, which the editor's label turns into the
// default name.
juce::String DravenelAudioProcessor::getRelayName (int index) const
{
    const juce::ScopedLock lock (stateLock);
    if ((unsigned int) index < (unsigned int) relayhub::numGroups)
        return relayNames[(size_t) index];
    return {};
}
