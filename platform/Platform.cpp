// Placeholder until the POSIX implementation lands.
#include "platform/Platform.h"

#include <chrono>
#include <thread>
#include <unistd.h>

NamedSharedMemory::~NamedSharedMemory() { close(); }
bool NamedSharedMemory::open (const std::string&, std::size_t) { return false; }
void NamedSharedMemory::close() {}

namespace platform
{
std::uint64_t tickCountMs() noexcept
{
    timespec ts {};
    clock_gettime (CLOCK_MONOTONIC, &ts);
    // The seconds are widened to 64 bits before the multiply, and the nanoseconds round down: 12 s
    // and 345678901 ns give 12345.
    return std::uint64_t (ts.tv_sec) * 1000u + std::uint64_t (ts.tv_nsec) / 1000000u;
}
std::uint32_t currentProcessId() noexcept { return std::uint32_t (getpid()); }
// Counts are in steady_clock ticks and pair with performanceFrequency() below, which takes its
// value from the same clock; compare only differences between two counts, since the clock's
// starting point is unspecified.
std::int64_t performanceCounter() noexcept { return std::chrono::steady_clock::now().time_since_epoch().count(); }
std::int64_t performanceFrequency() noexcept { return std::chrono::steady_clock::period::den; }
void sleepMs (std::uint32_t ms) noexcept { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }
void yieldThread() noexcept { std::this_thread::yield(); }
std::string hubBlockName (const std::string& baseName) { return baseName; }
} // namespace platform
