// Auto-Mixer ownership between analysers in separate processes on one real hub block (with the
// Auto-Mixer switched on; as shipped there is no ownership to pass on).
#include "engine/PluginProcessor.h"

#include "PeerProcess.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace
{
using namespace std::chrono_literals;

std::uint32_t peerId (PeerProcess& peer)
{
    const auto line = peer.waitForLine ("id ", 10s);
    return line.empty() ? 0u : (std::uint32_t) std::stoul (line.substr (3));
}

// Syncs `analyser` every 50 ms until it owns the Auto-Mixer; the time it took, or -1 ms.
std::chrono::milliseconds timeUntilOwner (DravenelAudioProcessor& analyser, std::chrono::milliseconds limit)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < limit)
    {
        analyser.syncHub();
        if (analyser.hubOwner)
            return std::chrono::duration_cast<std::chrono::milliseconds> (
                std::chrono::steady_clock::now() - start);
        std::this_thread::sleep_for (50ms);
    }
    return -1ms;
}

TEST (HubOwnershipAcrossProcesses, StoppedOwnerIsTakenOverAfterItsHeartbeatAges)
{
    if (!autoMixerEnabled)
        GTEST_SKIP() << "for the build with the Auto-Mixer switched on";
    PeerProcess first (HALVERNIX_ANALYSER_PEER, { "1", "60000" });
    const auto firstId = peerId (first);
    ASSERT_NE (firstId, 0u);
    ASSERT_EQ (first.waitForLine ("owner", 10s), "owner");

    DravenelAudioProcessor second;
    second.autoMix = true;
    auto* block = second.hubLink.getView();
    ASSERT_TRUE (RelayHubLink::isValid (block));

    second.syncHub();
    EXPECT_FALSE (second.hubOwner.load()) << "a live owner keeps the gains";
    EXPECT_EQ (block->header.ownerId.load(), firstId);

    // Stop the first analyser (as a stalled host would): after its heartbeat is more than
    // 2000 ms old, the second takes over.
    first.signal (SIGSTOP);
    const auto lastStamp = block->header.ownerHeartbeatMs.load();
    const auto waited = timeUntilOwner (second, 5s);
    ASSERT_GE (waited.count(), 0) << "never took over";
    EXPECT_GT (platform::tickCountMs() - lastStamp, relayhub::aliveMs);
    EXPECT_GE (waited.count(), 1500);
    EXPECT_EQ (block->header.ownerId.load(), second.instanceId);
    EXPECT_EQ (block->header.gainsActive.load(), 1);

    // The first one resumes and finds itself no longer owner; the second keeps the gains.
    first.signal (SIGCONT);
    std::this_thread::sleep_for (300ms);
    second.syncHub();
    EXPECT_TRUE (second.hubOwner.load());
    EXPECT_EQ (block->header.ownerId.load(), second.instanceId);

    // Killed after the second closed the hub, the first would be its last holder and leave the
    // block behind: end it first.
    first.kill();
}

TEST (HubOwnershipAcrossProcesses, KilledOwnerLeavesStaleOwnershipThatIsTakenOver)
{
    if (!autoMixerEnabled)
        GTEST_SKIP() << "for the build with the Auto-Mixer switched on";
    PeerProcess first (HALVERNIX_ANALYSER_PEER, { "1", "60000" });
    const auto firstId = peerId (first);
    ASSERT_EQ (first.waitForLine ("owner", 10s), "owner");

    DravenelAudioProcessor second;
    second.autoMix = true;
    auto* block = second.hubLink.getView();
    ASSERT_TRUE (RelayHubLink::isValid (block));
    block->groups[0].entries[0].gainDb = 5.0f;

    first.kill();
    // Nothing released it: the ownership stays recorded until it is stale.
    EXPECT_EQ (block->header.ownerId.load(), firstId);
    EXPECT_EQ (block->header.gainsActive.load(), 1);

    const auto waited = timeUntilOwner (second, 5s);
    ASSERT_GE (waited.count(), 0);
    EXPECT_GE (waited.count(), 1500);
    EXPECT_EQ (block->header.ownerId.load(), second.instanceId);

    second.disableAutoMix();
    EXPECT_EQ (block->header.ownerId.load(), 0u);
    EXPECT_EQ (block->groups[0].entries[0].gainDb, 0.0f);
}

TEST (HubOwnershipAcrossProcesses, OwnerThatEndsReleasesAtOnce)
{
    if (!autoMixerEnabled)
        GTEST_SKIP() << "for the build with the Auto-Mixer switched on";
    PeerProcess first (HALVERNIX_ANALYSER_PEER, { "1", "1500" });
    ASSERT_NE (peerId (first), 0u);
    ASSERT_EQ (first.waitForLine ("owner", 10s), "owner");

    DravenelAudioProcessor second;
    second.autoMix = true;
    second.syncHub();
    EXPECT_FALSE (second.hubOwner.load());

    EXPECT_EQ (first.wait(), 0);
    second.syncHub();
    EXPECT_TRUE (second.hubOwner.load()) << "the destroyed owner released the gains";
}
} // namespace
