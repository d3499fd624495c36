#pragma once

#include <cstddef>

/** Counts the allocations made through the global operator new by the calling thread while an
    instance lives. The test program replaces operator new for this; nothing else is changed. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    std::size_t allocations() const noexcept;
    std::size_t bytes() const noexcept;

private:
    std::size_t startAllocations, startBytes;
    bool wasCounting;
};
