/*
 * Checks tick, counter, sleep and process id functions against values the kernel gives directly.
 * Ticks are bracketed between an earlier and a later reading, so the order of the calls is what
 * makes the bounds hold. Where a second process is needed, a forked child sends one raw integer
 * through a pipe and the parent does the asserting.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::uint64_t bootTimeMs()
{
    timespec ts {};
    ::clock_gettime (CLOCK_BOOTTIME, &ts);
    // Rounds down to whole milliseconds: 12 s and 345678901 ns give 12345.
    return std::uint64_t (ts.tv_sec) * 1000u + std::uint64_t (ts.tv_nsec) / 1000000u;
}
} // namespace

TEST (Clock, TickCountsMillisecondsSinceBoot)
{
    const auto before = bootTimeMs();
    const auto tick = platform::tickCountMs();
    const auto after = bootTimeMs();
    EXPECT_GE (tick, before);
    EXPECT_LE (tick, after);
}

TEST (Clock, AnotherProcessReadsTheSameTick)
{
    int channel[2];
    ASSERT_EQ (::pipe (channel), 0);

    const auto before = platform::tickCountMs();
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    // Leaving through _exit keeps the child from returning into the test runner and running the
    // remaining tests again.
    if (child == 0)
    {
        const auto tick = platform::tickCountMs();
        const auto n = ::write (channel[1], &tick, sizeof (tick));
        ::_exit (n == sizeof (tick) ? 0 : 1);
    }

    std::uint64_t childTick = 0;
    // Blocks until the child has written, so `after` cannot be read before the child's tick.
    ASSERT_EQ (::read (channel[0], &childTick, sizeof (childTick)), ssize_t (sizeof (childTick)));
    const auto after = platform::tickCountMs();
    ::close (channel[0]);
    ::close (channel[1]);
    int status = 0;
    ::waitpid (child, &status, 0);

    EXPECT_GE (childTick, before);
    EXPECT_LE (childTick, after);
}

TEST (Clock, SleepLastsAtLeastItsTimeOnEveryClock)
{
    const auto steadyStart = std::chrono::steady_clock::now();
    const auto counterStart = platform::performanceCounter();
    const auto tickStart = platform::tickCountMs();

    platform::sleepMs (30);

    EXPECT_GE (std::chrono::steady_clock::now() - steadyStart, std::chrono::milliseconds (30));
    // Rounding both readings down loses nothing: 100.9 and 130.9 become 100 and 130, still 30
    // apart.
    EXPECT_GE (platform::tickCountMs() - tickStart, 30u);
    const double counterSeconds
        = double (platform::performanceCounter() - counterStart) / double (platform::performanceFrequency());
    EXPECT_GE (counterSeconds, 0.030);
    EXPECT_LT (counterSeconds, 10.0); // the frequency matches the counter's unit

    platform::sleepMs (0);
    platform::yieldThread();
}

// Instance ids mix in the process id, so a process started from this one must see its own id, not
// one remembered from its parent.
TEST (Clock, AChildProcessSeesItsOwnId)
{
    // Read before the fork, so an id cached by this call would be copied into the child and show
    // up there.
    const auto parentId = platform::currentProcessId();
    int pipeEnds[2];
    ASSERT_EQ (::pipe (pipeEnds), 0);

    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        const auto id = platform::currentProcessId();
        const bool written = ::write (pipeEnds[1], &id, sizeof (id)) == (ssize_t) sizeof (id);
        ::_exit (written ? 0 : 1);
    }

    std::uint32_t childId = 0;
    const auto got = ::read (pipeEnds[0], &childId, sizeof (childId));
    int status = 0;
    ::waitpid (child, &status, 0);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);

    ASSERT_EQ (got, (ssize_t) sizeof (childId));
    EXPECT_EQ (childId, std::uint32_t (child));
    EXPECT_NE (childId, parentId);
    EXPECT_EQ (platform::currentProcessId(), parentId);
}
