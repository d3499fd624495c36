#pragma once

#include "PeerProcess.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

/** Starts HubPeer with the given actions; it shares this test process's hub block. */
inline std::unique_ptr<PeerProcess> startHubPeer (const std::vector<std::string>& actions)
{
    return std::make_unique<PeerProcess> (HUB_PEER_PATH, actions);
}

/** The peer's next line of output, or "<nothing>" when it said nothing within 10 s. */
inline std::string nextLine (PeerProcess& peer)
{
    std::string line;
    return peer.readLine (line, std::chrono::seconds (10)) ? line : "<nothing>";
}

/** Lets a peer that waits (its "wait" action) go on. */
inline void release (PeerProcess& peer)
{
    peer.signal (SIGUSR1);
}

/** How the peer ended: its exit code, or 128 + the signal that killed it. */
inline int endOf (PeerProcess& peer)
{
    const int status = peer.wait();
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}
