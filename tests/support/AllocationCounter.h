#pragma once

#include <cstddef>

/** Counts the allocations made by the calling thread while an instance lives: through the global
    operator new, and outside the sanitizer build also through malloc and its kin. The test
    program replaces those functions for this; nothing else is changed. */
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
