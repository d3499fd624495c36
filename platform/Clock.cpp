#include "platform/Platform.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace
{
std::int64_t nanoseconds (clockid_t clock) noexcept
{
    timespec ts {};
    ::clock_gettime (clock, &ts);
    return std::int64_t (ts.tv_sec) * 1'000'000'000 + std::int64_t (ts.tv_nsec);
}
} // namespace

namespace platform
{
// The boot-time clock counts from system start and keeps counting through suspend, like the
// Windows tick, and every process reads the same value.
std::uint64_t tickCountMs() noexcept
{
    return std::uint64_t (nanoseconds (CLOCK_BOOTTIME) / 1'000'000);
}

std::uint32_t currentProcessId() noexcept
{
    return std::uint32_t (::getpid());
}

std::int64_t performanceCounter() noexcept
{
    return nanoseconds (CLOCK_MONOTONIC);
}

std::int64_t performanceFrequency() noexcept
{
    return 1'000'000'000;
}

void sleepMs (std::uint32_t ms) noexcept
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

void yieldThread() noexcept
{
    std::this_thread::yield();
}
} // namespace platform
