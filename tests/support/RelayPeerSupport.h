#pragma once

#include "relay/RelayProcessor.h"

#include <csignal>
#include <cstdio>

// What the peer programs that run a Relay in a process of their own share: ending on SIGTERM,
// their one-line reports, and the entry their Relay holds.
namespace relaypeer
{
inline volatile std::sig_atomic_t endRequested = 0;

/** Makes SIGTERM set endRequested, so the peer's loop ends and its Relay closes as a plug-in does. */
inline void endOnSigterm()
{
    std::signal (SIGTERM, [] (int) { endRequested = 1; });
}

inline void say (const char* word, unsigned value)
{
    std::printf ("%s %u\n", word, value);
    std::fflush (stdout);
}

inline void say (const char* word)
{
    std::printf ("%s\n", word);
    std::fflush (stdout);
}

/** Index of the live entry `relay` holds in its group, or -1. */
inline int heldEntry (DravenelRelayProcessor& relay)
{
    auto* block = relay.hubLink.getView();
    if (!RelayHubLink::isValid (block))
        return -1;
    auto& group = block->groups[relay.slot.load() - 1];
    for (int i = 0; i < relayhub::entriesPerGroup; ++i)
        if (relayentry::loadPlain (group.entries[i].instanceId) == relay.instanceId
            && group.entries[i].state.load() == relayhub::entryLive)
            return i;
    return -1;
}
} // namespace relaypeer
