// Replaces the global allocation functions of this test program so a test can see whether code
// run on its thread allocates. Counting is per thread and only while a counter is alive.
//
// Outside the sanitizer build the C allocation functions are replaced too, so that C libraries
// (FFTW's transforms allocate, for one) and the framework's heap blocks, which call malloc directly, are
// counted as well. The sanitizers bring allocators of their own; there only operator new is counted.
#include "tests/support/AllocationCounter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__)
#define HALVERNIX_COUNT_C_ALLOCATIONS 1
extern "C"
{
    // glibc's own allocator, under the names it exports for replacements like this one.
    void* __libc_malloc (std::size_t) noexcept;
    void* __libc_calloc (std::size_t, std::size_t) noexcept;
    void* __libc_realloc (void*, std::size_t) noexcept;
    void* __libc_memalign (std::size_t, std::size_t) noexcept;
    void __libc_free (void*) noexcept;
}
#endif

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t allocatedBytes = 0;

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
#if HALVERNIX_COUNT_C_ALLOCATIONS
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
#else
    if (void* p = std::malloc (size == 0 ? 1 : size))
#endif
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    note (size);
    const auto a = std::max (sizeof (void*), (std::size_t) alignment);
#if HALVERNIX_COUNT_C_ALLOCATIONS
    if (void* p = __libc_memalign (a, size == 0 ? 1 : size))
        return p;
#else
    void* p = nullptr;
    if (posix_memalign (&p, a, size == 0 ? 1 : size) == 0)
        return p;
#endif
    throw std::bad_alloc();
}
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : startAllocations (allocationCount), startBytes (allocatedBytes), wasCounting (counting)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = wasCounting;
}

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

#if HALVERNIX_COUNT_C_ALLOCATIONS
extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        note (size);
        return __libc_malloc (size);
    }
    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        note (count * size);
        return __libc_calloc (count, size);
    }
    void* realloc (void* p, std::size_t size) noexcept
    {
        note (size);
        return __libc_realloc (p, size);
    }
    void free (void* p) noexcept
    {
        __libc_free (p);
    }
    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        note (size);
        return __libc_memalign (alignment, size);
    }
    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        note (size);
        return __libc_memalign (alignment, size);
    }
    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        // An alignment must be a power of two and a multiple of the pointer size.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        note (size);
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }
}
#endif
