// Named shared memory on memory-mapped files in a folder of memory (the user's runtime folder, or
// /dev/shm without one), with the lifetime of a Windows named file mapping: the block lives while
// anyone holds it and is gone (zero again) once nobody does.
//
// Place. The runtime folder ($XDG_RUNTIME_DIR, a tmpfs of mode 0700 that desktop sessions give each
// user) is one that only its user can create names in, so no other account can take the name
// first and leave this user's plug-ins without their hub; a folder that anyone else could write
// into is refused. /dev/shm, shared by every user, serves only when the variable is not set.
//
// Protocol. Every process that has the object mapped holds a shared flock on its own open file
// description of it for as long as it is mapped. Two things happen only under the exclusive lock,
// that is while nobody at all is attached:
//   - an opener that gets the exclusive lock straight away truncates the object to 0 and back to
//     its size, so it starts all zero even when its last holders were killed without closing;
//   - a closer that can upgrade to the exclusive lock unlinks the name.
// An opener locks first and only then checks that the name still refers to the object it opened
// (a closer may have unlinked it in between), and retries on a fresh object otherwise; it reads
// size, owner and mode only after that check, under the lock. An opener that turned its exclusive
// lock into a shared one checks again afterwards: flock converts by unlocking first, and in that
// gap another process may have attached, closed as the last holder and unlinked the name.
//
// Guarantee: no attached process ever sees its block wiped, shrunk or renamed by another opener
// or closer, and every opener that finds nobody attached gets a zero block. The kernel drops the
// lock of a killed process, so its object is zeroed by the next opener and unlinked by the next
// last closer; until then it only takes up its size in the shared-memory file system.
// Gaps: processes outside this protocol (anything truncating or unlinking the object by hand) are
// not guarded against, and a child forked without exec shares its parent's lock and must not
// close the parent's handle.

#include "platform/Platform.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool isWordCharacter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A POSIX object name: one leading '/' and a plain word, so that no name can reach outside the
// shared-memory namespace or through a path.
bool toObjectName (const std::string& name, std::string& objectName)
{
    const auto word = (!name.empty() && name.front() == '/') ? name.substr (1) : name;

    if (word.empty() || word.size() > 240)
        return false;

    for (const auto c : word)
        if (!isWordCharacter (c))
            return false;

    objectName = "/" + word;
    return true;
}

// The folder the blocks live in, checked: ours alone to create names in, or /dev/shm (whose
// objects the owner and identity checks below guard instead).
bool usableFolder (std::string& folder)
{
    folder = platform::sharedMemoryFolder();
    if (folder == "/dev/shm")
        return true;

    struct stat info = {};
    return ::stat (folder.c_str(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

template <typename Call> int callRetryingOnInterrupt (Call&& call)
{
    int result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

bool lockShared (int fd)
{
    return callRetryingOnInterrupt ([fd] { return ::flock (fd, LOCK_SH); }) == 0;
}

bool tryLockExclusive (int fd)
{
    return callRetryingOnInterrupt ([fd] { return ::flock (fd, LOCK_EX | LOCK_NB); }) == 0;
}

bool sameObject (const struct stat& a, const struct stat& b) noexcept
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Identity
{
    current,  // the name still refers to the object behind fd
    replaced, // the object behind fd was unlinked (and maybe replaced): start again
    failed
};

Identity checkIdentity (const std::string& objectName, int fd)
{
    struct stat ours = {};
    if (::fstat (fd, &ours) != 0)
        return Identity::failed;

    const int probe = ::open (objectName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (probe < 0)
        return errno == ENOENT ? Identity::replaced : Identity::failed;

    struct stat named = {};
    const bool statOk = ::fstat (probe, &named) == 0;
    ::close (probe); // never held a lock, so closing it leaves ours alone
    if (!statOk)
        return Identity::failed;

    return sameObject (ours, named) ? Identity::current : Identity::replaced;
}

bool hasSize (int fd, std::size_t sizeBytes)
{
    struct stat info = {};
    return ::fstat (fd, &info) == 0 && info.st_size == static_cast<off_t> (sizeBytes);
}
} // namespace

NamedSharedMemory::~NamedSharedMemory()
{
    close();
}

bool NamedSharedMemory::open (const std::string& name, std::size_t sizeBytes)
{
    if (isOpen())
        return true;

    std::string path, folder;
    if (sizeBytes == 0 || sizeBytes > static_cast<std::size_t> (std::numeric_limits<off_t>::max())
        || !toObjectName (name, path) || !usableFolder (folder))
        return false;
    path = folder + path;

    // A retry means a closer unlinked the object between our open and our lock; a few are
    // plenty, the bound only stops a pathological livelock.
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const int fd = callRetryingOnInterrupt ([&path]
            { return ::open (path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR); });
        if (fd < 0)
            return false;

        const bool alone = tryLockExclusive (fd);
        if (!alone && !lockShared (fd))
        {
            ::close (fd);
            return false;
        }

        const auto identity = checkIdentity (path, fd);
        if (identity == Identity::replaced)
        {
            ::close (fd);
            continue;
        }

        struct stat info = {};
        const bool acceptable = identity == Identity::current && ::fstat (fd, &info) == 0
            && info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0
            && (info.st_size == 0 || info.st_size == static_cast<off_t> (sizeBytes));
        if (!acceptable)
        {
            ::close (fd);
            return false;
        }

        // Nobody is attached: whatever the object holds was left by holders that are gone.
        if (alone && ::ftruncate (fd, 0) != 0)
        {
            ::close (fd);
            return false;
        }

        // Size 0 is an object that was just created (by us or by an opener beside us).
        if (alone || info.st_size == 0)
        {
            if (::ftruncate (fd, static_cast<off_t> (sizeBytes)) != 0)
            {
                ::close (fd);
                return false;
            }
        }

        if (alone)
        {
            // A downgrade lets other openers in, but flock converts by unlocking first: in the gap
            // another process can attach, close as the last holder and unlink the name. Then the
            // name leads elsewhere or nowhere, and this block would meet nobody: start again.
            if (!lockShared (fd))
            {
                ::close (fd);
                return false;
            }
            const auto afterDowngrade = checkIdentity (path, fd);
            if (afterDowngrade != Identity::current)
            {
                ::close (fd);
                if (afterDowngrade == Identity::replaced)
                    continue;
                return false;
            }
        }

        // Mapping a short object would fault on access past its end.
        if (!hasSize (fd, sizeBytes))
        {
            ::close (fd);
            return false;
        }

        void* const mapped = ::mmap (nullptr, sizeBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped == MAP_FAILED)
        {
            ::close (fd);
            return false;
        }

        address = mapped;
        mappedBytes = sizeBytes;
        descriptor = fd;
        objectName = path;
        return true;
    }

    return false;
}

void NamedSharedMemory::close()
{
    if (address != nullptr)
        ::munmap (address, mappedBytes);

    address = nullptr;
    mappedBytes = 0;

    if (descriptor < 0)
        return;

    // The upgrade succeeds only when no other handle anywhere holds the object. Our name can only
    // have been unlinked by someone holding the exclusive lock, which nobody could take while we
    // held the shared one, so unless someone removed it by hand the name is still ours.
    if (tryLockExclusive (descriptor) && checkIdentity (objectName, descriptor) == Identity::current)
        ::unlink (objectName.c_str());

    ::close (descriptor);
    descriptor = -1;
    objectName.clear();
}

namespace platform
{
std::string sharedMemoryFolder()
{
    // Unset, empty or relative (which the desktop's rules say to ignore): no runtime folder.
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
        return "/dev/shm";

    std::string folder (runtime);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string hubBlockName (const std::string& baseName)
{
    auto name = "/" + baseName + "-" + std::to_string (::geteuid());

    if (const char* space = std::getenv ("HALVERNIX_HUB_NAMESPACE"); space != nullptr && *space != 0)
    {
        const std::string word (space);
        bool plain = true;
        for (const auto c : word)
            plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));

        if (plain)
            name += "-" + word;
    }

    return name;
}
} // namespace platform
