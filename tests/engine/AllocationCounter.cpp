// Replaces the global allocation functions of this test program so a test can see whether code
// run on its thread allocates. Counting is per thread and only while a counter is alive.
#include "AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
// These three have constant initial values, so no constructor has to run on first use and operator
// new can read them at any time.
thread_local bool counting = false;
// The totals only grow and are not reset; each counter remembers where it started and reports the
// difference.
thread_local std::size_t allocationCount = 0;
thread_local std::size_t allocatedBytes = 0;

// Runs before the memory is requested, so a failed request counts too. A zero-size request adds
// one allocation and 0 bytes.
void note (std::size_t size) noexcept
{
    if (counting)
    {
        ++allocationCount;
        allocatedBytes += size;
    }
}

void* allocate (std::size_t size)
{
    note (size);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    note (size);
    void* p = nullptr;
    // posix_memalign needs at least the alignment of a pointer: with 8-byte pointers, 4 is raised
    // to 8 and 64 stays 64.
    const auto a = std::max (sizeof (void*), (std::size_t) alignment);
    if (posix_memalign (&p, a, size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

// Counters may nest. If the outer one has seen 2 allocations when an inner one starts and 3 more
// follow, the inner reports 3 and the outer 5.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : startAllocations (allocationCount), startBytes (allocatedBytes), wasCounting (counting)
{
    counting = true;
}

// Puts back the earlier state instead of false, so an outer counter keeps counting. This relies on
// counters ending in reverse order, on the thread that made them.
ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = wasCounting;
}

// Reads the calling thread's total, so it has to be called on the thread that built the counter.
std::size_t ScopedAllocationCounter::allocations() const noexcept
{
    return allocationCount - startAllocations;
}

std::size_t ScopedAllocationCounter::bytes() const noexcept
{
    return allocatedBytes - startBytes;
}

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}

// The exception must be caught here, since one leaving a noexcept function ends the program. The
// failed attempt has still been counted.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Memory from both malloc and posix_memalign is released with free, so every form of delete can
// ignore size and alignment. Null is accepted, and releases are not counted.
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
// The nothrow forms are called when a constructor throws inside a new (std::nothrow) expression.
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}
