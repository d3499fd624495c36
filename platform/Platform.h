#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/** A named block of shared memory with the semantics the relay hub relies on: the first opener
    creates it all zero, later openers map the same bytes, and it vanishes when the last process
    anywhere has closed it, so the next opener finds a fresh zero block again.

    The block is a memory-mapped file in `platform::sharedMemoryFolder()`, private to the user
    (owner-only permissions); an object that belongs to another user, or that has a size other than
    the one asked for, is refused rather than mapped, and so is a runtime folder that anyone but
    the user can create names in.

    Not copyable. Not thread-safe: open and close it from one thread at a time.
*/
class NamedSharedMemory
{
public:
    NamedSharedMemory() = default;
    ~NamedSharedMemory();

    NamedSharedMemory (const NamedSharedMemory&) = delete;
    NamedSharedMemory& operator= (const NamedSharedMemory&) = delete;

    /** Creates or attaches the block `name` of exactly `sizeBytes` bytes and maps it read/write.
        `name` is a plain word (letters, digits, '_' and '-', at most 240), optionally after one
        leading '/'. A block nobody else holds starts all zero, also when its previous holders
        were killed without closing. Returns false, leaving this object closed, when the block
        cannot be created, checked or mapped: a block of another size, of another owner or with
        access for anyone but the owner is refused. Does nothing and returns true when already
        open. May wait briefly while another process opens or closes the same block; never call
        it on an audio thread. */
    bool open (const std::string& name, std::size_t sizeBytes);

    /** Unmaps and releases the block; the last closer on the machine removes it. Safe to call
        repeatedly and on an object that never opened. */
    void close();

    bool isOpen() const noexcept { return address != nullptr; }
    void* data() const noexcept { return address; }
    std::size_t size() const noexcept { return mappedBytes; }

private:
    void* address = nullptr;
    std::size_t mappedBytes = 0;
    int descriptor = -1;
    std::string objectName;
};

namespace platform
{
/** Milliseconds since the machine started (suspend included), the same in every process (the
    hub's time base). [any thread] */
std::uint64_t tickCountMs() noexcept;

/** The calling process's id. [any thread] */
std::uint32_t currentProcessId() noexcept;

/** A high-resolution monotonic counter (nanoseconds) and its ticks per second. [any thread] */
std::int64_t performanceCounter() noexcept;
std::int64_t performanceFrequency() noexcept;

/** Sleeps the calling thread for about `ms` milliseconds (at least that long). */
void sleepMs (std::uint32_t ms) noexcept;

/** Gives the rest of the calling thread's time slice to other threads. */
void yieldThread() noexcept;

/** The folder the shared blocks live in: the user's runtime folder $XDG_RUNTIME_DIR (where only
    the user can create names) when it holds an absolute path, else /dev/shm, which every user
    shares. Read on every open, so a process sees a change of the variable. */
std::string sharedMemoryFolder();

/** The name of the relay hub block for the current user, "/<base>-<uid>", followed by "-<word>"
    when the environment variable HALVERNIX_HUB_NAMESPACE holds a word of letters and digits
    (any other value is ignored). The namespace lets a test run keep its block apart from the
    user's own plug-ins; processes it starts inherit it and share its block. */
std::string hubBlockName (const std::string& baseName);
} // namespace platform
