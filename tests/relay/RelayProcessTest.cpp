// Relays in processes of their own on one real hub block: the order in which a group fills, a
// ninth Relay waiting for a place, and entries of Relays that were killed, killed while holding
// an entry's lock, or stalled, being taken over by the waiting one once their time is up.
#include "relay/RelayEntryProtocol.h"

#include "PeerProcess.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

constexpr int relayNumber = 3;
constexpr int groupIndex = relayNumber - 1;

struct RelayProcesses : testing::Test
{
    RelayHubLink probe;
    RelayHubBlock* block = nullptr;
    std::vector<std::unique_ptr<PeerProcess>> relays;
    std::vector<std::uint32_t> ids;

    void SetUp() override
    {
        ASSERT_TRUE (probe.open());
        block = probe.getView();
        ASSERT_TRUE (RelayHubLink::isValid (block));
    }

    RelayEntry& entry (int index) { return block->groups[groupIndex].entries[index]; }

    // Starts a Relay process on relay 3; returns its index in `relays`.
    std::size_t start (const std::string& name, std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments { std::to_string (relayNumber), name };
        arguments.insert (arguments.end(), extra.begin(), extra.end());
        relays.push_back (std::make_unique<PeerProcess> (HALVERNIX_RELAY_PEER, arguments));
        const auto line = relays.back()->waitForLine ("id ", 10s);
        ids.push_back (line.empty() ? 0u : (std::uint32_t) std::stoul (line.substr (3)));
        EXPECT_NE (ids.back(), 0u) << name << " did not start";
        return relays.size() - 1;
    }

    // Starts eight Relays one after another, each holding its entry before the next starts.
    void fillGroup (int count = relayhub::entriesPerGroup)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto index = start ("Track " + std::to_string (i));
            ASSERT_EQ (relays[index]->waitForLine ("entry ", 10s), "entry " + std::to_string (i));
        }
    }

    // Starts the ninth Relay and checks that it finds the group full.
    PeerProcess& startWaitingRelay()
    {
        const auto index = start ("Waiting");
        EXPECT_EQ (relays[index]->waitForLine ("full", 10s), "full");
        return *relays[index];
    }
};

TEST_F (RelayProcesses, EightTakeEntriesInFirstPublishOrderAndTheNinthTakesTheFirstFreed)
{
    fillGroup();
    for (int i = 0; i < relayhub::entriesPerGroup; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (entry (i).state.load(), relayhub::entryLive);
        EXPECT_EQ (relayentry::loadPlain (entry (i).instanceId), ids[(size_t) i]);
        EXPECT_EQ (std::string (entry (i).name), "Track " + std::to_string (i));
    }

    auto& ninth = startWaitingRelay();

    // A Relay that closes gives its entry back at once; the ninth takes it at its next hop.
    relays[3]->signal (SIGTERM);
    ASSERT_EQ (relays[3]->waitForLine ("ended", 10s), "ended");
    EXPECT_EQ (ninth.waitForLine ("entry ", 2s), "entry 3");
    EXPECT_EQ (relayentry::loadPlain (entry (3).instanceId), ids.back());
    EXPECT_EQ (std::string (entry (3).name), "Waiting");
}

TEST_F (RelayProcesses, KilledRelaysEntryIsTakenOverOnceItsHeartbeatIsTwoSecondsOld)
{
    fillGroup();
    auto& ninth = startWaitingRelay();

    relays[5]->kill();
    const auto lastHeartbeat = relayentry::loadPlain (entry (5).heartbeatMs);
    EXPECT_EQ (entry (5).state.load(), relayhub::entryLive) << "a killed Relay leaves its entry live";

    ASSERT_EQ (ninth.waitForLine ("entry ", 10s), "entry 5");
    const auto takenAt = relayentry::loadPlain (entry (5).heartbeatMs);
    EXPECT_GE (takenAt - lastHeartbeat, relayhub::aliveMs);
    EXPECT_LT (platform::tickCountMs() - lastHeartbeat, 4000u);
    EXPECT_EQ (relayentry::loadPlain (entry (5).instanceId), ids.back());
}

TEST_F (RelayProcesses, EntryLockOfAKilledRelayIsBrokenAfterFiveSeconds)
{
    fillGroup (relayhub::entriesPerGroup - 1);
    const auto locker = start ("Locker", { "lock" });
    ASSERT_EQ (relays[locker]->waitForLine ("entry ", 10s), "entry 7");
    const auto lockLine = relays[locker]->waitForLine ("locked ", 10s);
    ASSERT_FALSE (lockLine.empty());
    const auto lockWord = (std::uint32_t) std::stoul (lockLine.substr (7));
    relays[locker]->kill();
    EXPECT_EQ ((std::uint32_t) entry (7).state.load(), lockWord);

    auto& ninth = startWaitingRelay();
    ASSERT_EQ (ninth.waitForLine ("entry ", 15s), "entry 7");
    const auto takenAt = relayentry::loadPlain (entry (7).heartbeatMs);
    EXPECT_GE (relayentry::lockAgeMs (lockWord, takenAt), relayhub::staleLockMs);
    EXPECT_LT (relayentry::lockAgeMs (lockWord, platform::tickCountMs()), 7000u);
    EXPECT_EQ (relayentry::loadPlain (entry (7).instanceId), ids.back());
}

TEST_F (RelayProcesses, RelayStalledForTwoAndAHalfSecondsLosesItsEntryToTheWaitingOne)
{
    fillGroup();
    auto& ninth = startWaitingRelay();

    const auto stoppedAt = std::chrono::steady_clock::now();
    relays[2]->signal (SIGSTOP);
    // Read after the stop: a publish it still made only moves its real last heartbeat later. The
    // time is counted from that heartbeat, not from the stop: on a loaded machine the Relay may
    // not have published for a while before it.
    const auto lastHeartbeat = relayentry::loadPlain (entry (2).heartbeatMs);
    ASSERT_EQ (ninth.waitForLine ("entry ", 10s), "entry 2");
    EXPECT_GE (relayentry::loadPlain (entry (2).heartbeatMs) - lastHeartbeat, relayhub::aliveMs);
    std::this_thread::sleep_until (stoppedAt + 2500ms);

    // Back again, it finds its entry gone and the group full.
    relays[2]->signal (SIGCONT);
    EXPECT_EQ (relays[2]->waitForLine ("full", 10s), "full");
    EXPECT_EQ (relayentry::loadPlain (entry (2).instanceId), ids.back());
}
} // namespace
