// NamedSharedMemory: lifetime across handles and processes, and refusal of objects it must not map.
// Two handles in one process behave like two processes here: each has its own open description of
// the object and so its own lock.

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <optional>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr std::size_t blockBytes = 10000;

// A name of this test process's namespace, apart from the hub's own.
std::string blockName (const std::string& word = "ShmTest")
{
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    test.erase (std::remove (test.begin(), test.end(), '/'), test.end());
    return platform::hubBlockName (word + test);
}

bool nameExists (const std::string& name)
{
    const int fd = ::open ((platform::sharedMemoryFolder() + name).c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    ::close (fd);
    return true;
}

bool isAllZero (const NamedSharedMemory& block)
{
    const auto* bytes = static_cast<const unsigned char*> (block.data());
    return std::all_of (bytes, bytes + block.size(), [] (unsigned char b) { return b == 0; });
}

unsigned char* bytesOf (NamedSharedMemory& block)
{
    return static_cast<unsigned char*> (block.data());
}

// An object made by hand, as another program might leave it; removed again at the end.
class RawObject
{
public:
    RawObject (std::string objectName, off_t size, mode_t mode) : name (std::move (objectName))
    {
        fd = ::open ((platform::sharedMemoryFolder() + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0)
        {
            [[maybe_unused]] const int sized = ::ftruncate (fd, size);
            [[maybe_unused]] const int moded = ::fchmod (fd, mode);
        }
    }

    ~RawObject()
    {
        if (fd >= 0)
            ::close (fd);
        ::unlink ((platform::sharedMemoryFolder() + name).c_str());
    }

    RawObject (const RawObject&) = delete;
    RawObject& operator= (const RawObject&) = delete;

    off_t size() const
    {
        struct stat info = {};
        ::fstat (fd, &info);
        return info.st_size;
    }

    std::string name;
    int fd = -1;
};

// A forked holder of the block: opens it, writes `mark` into byte 0, reports, and waits to be
// killed. Returns its pid once it has written, or -1.
pid_t startHolder (const std::string& name, unsigned char mark)
{
    int ready[2];
    if (::pipe (ready) != 0)
        return -1;

    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close (ready[0]);
        NamedSharedMemory block;
        char ok = 0;
        if (block.open (name, blockBytes))
        {
            bytesOf (block)[0] = mark;
            ok = 1;
        }
        [[maybe_unused]] const auto n = ::write (ready[1], &ok, 1);
        for (;;)
            ::pause();
    }

    ::close (ready[1]);
    char ok = 0;
    const bool started = pid > 0 && ::read (ready[0], &ok, 1) == 1 && ok == 1;
    ::close (ready[0]);
    if (!started && pid > 0)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        return -1;
    }
    return pid;
}

void killAndReap (pid_t pid)
{
    ::kill (pid, SIGKILL);
    int status = 0;
    ::waitpid (pid, &status, 0);
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL);
}
} // namespace

TEST (NamedSharedMemory, FreshBlockIsZeroAndOfTheRequestedSize)
{
    NamedSharedMemory block;
    ASSERT_TRUE (block.open (blockName(), blockBytes));
    EXPECT_TRUE (block.isOpen());
    EXPECT_EQ (block.size(), blockBytes);
    EXPECT_TRUE (isAllZero (block));
}

TEST (NamedSharedMemory, OpenWhenOpenAndCloseWhenClosedDoNothing)
{
    NamedSharedMemory never;
    never.close();
    EXPECT_FALSE (never.isOpen());

    NamedSharedMemory block;
    ASSERT_TRUE (block.open (blockName(), blockBytes));
    void* const address = block.data();
    bytesOf (block)[9] = 42;
    EXPECT_TRUE (block.open (blockName ("Other"), 64));
    EXPECT_EQ (block.data(), address);
    EXPECT_EQ (block.size(), blockBytes);
    EXPECT_EQ (bytesOf (block)[9], 42);
    EXPECT_FALSE (nameExists (blockName ("Other")));

    block.close();
    block.close();
    EXPECT_FALSE (block.isOpen());
    EXPECT_EQ (block.data(), nullptr);
    EXPECT_EQ (block.size(), 0u);
}

TEST (NamedSharedMemory, HandlesShareBytesAndTheLastCloserRemovesTheBlock)
{
    const auto name = blockName();
    NamedSharedMemory a;
    NamedSharedMemory b;
    ASSERT_TRUE (a.open (name, blockBytes));
    bytesOf (a)[100] = 7;
    ASSERT_TRUE (b.open (name, blockBytes));
    EXPECT_NE (a.data(), b.data());
    EXPECT_EQ (bytesOf (b)[100], 7); // a later opener must not reset a block in use
    bytesOf (b)[blockBytes - 1] = 9;
    EXPECT_EQ (bytesOf (a)[blockBytes - 1], 9);

    a.close();
    EXPECT_TRUE (nameExists (name));
    NamedSharedMemory c;
    ASSERT_TRUE (c.open (name, blockBytes)); // b still holds it
    EXPECT_EQ (bytesOf (c)[100], 7);
    c.close();
    b.close();
    EXPECT_FALSE (nameExists (name));

    ASSERT_TRUE (a.open (name, blockBytes));
    EXPECT_TRUE (isAllZero (a));
}

TEST (NamedSharedMemory, AnotherProcessSharesTheBlockAndAKilledLastHolderLeavesNoData)
{
    const auto name = blockName();

    const pid_t holder = startHolder (name, 0xAB);
    ASSERT_GT (holder, 0);
    {
        NamedSharedMemory block;
        ASSERT_TRUE (block.open (name, blockBytes));
        EXPECT_EQ (bytesOf (block)[0], 0xAB);
    }
    EXPECT_TRUE (nameExists (name)); // the holder still has it

    killAndReap (holder); // never closes: its object stays behind, with its data
    EXPECT_TRUE (nameExists (name));

    NamedSharedMemory block;
    ASSERT_TRUE (block.open (name, blockBytes));
    EXPECT_TRUE (isAllZero (block));
    block.close();
    EXPECT_FALSE (nameExists (name));
}

TEST (NamedSharedMemory, AnObjectJustCreatedByAnotherOpenerIsSizedAndShared)
{
    const auto name = blockName();
    RawObject raw (name, 0, 0600);
    ASSERT_GE (raw.fd, 0);
    ASSERT_EQ (::flock (raw.fd, LOCK_SH), 0); // that opener holds it but has not sized it yet

    NamedSharedMemory block;
    ASSERT_TRUE (block.open (name, blockBytes));
    EXPECT_EQ (raw.size(), off_t (blockBytes));
    EXPECT_TRUE (isAllZero (block));
}

struct RefusalCase
{
    const char* name;
    off_t size;
    mode_t mode;
    bool foreignOwner;
};

class NamedSharedMemoryRefusal : public testing::TestWithParam<RefusalCase>
{
};

TEST_P (NamedSharedMemoryRefusal, LeavesTheObjectAloneAndMapsNothing)
{
    const auto& c = GetParam();
    if (c.foreignOwner && ::geteuid() != 0)
        GTEST_SKIP() << "giving an object to another user needs root";

    RawObject raw (blockName(), c.size, c.mode);
    ASSERT_GE (raw.fd, 0);
    // Root of a user namespace of its own (a test run by another user) has no other user to give
    // the object to.
    if (c.foreignOwner && ::fchown (raw.fd, 4242, 4242) != 0)
        GTEST_SKIP() << "giving an object to another user needs root outside a user namespace";
    // With data in it, so a reset would show.
    if (c.size > 0)
    {
        const char mark = 'x';
        ASSERT_EQ (::pwrite (raw.fd, &mark, 1, 0), 1);
    }

    NamedSharedMemory block;
    EXPECT_FALSE (block.open (raw.name, blockBytes));
    EXPECT_FALSE (block.isOpen());
    EXPECT_EQ (block.data(), nullptr);
    EXPECT_EQ (raw.size(), c.size);
    EXPECT_TRUE (nameExists (raw.name));
    if (c.size > 0)
    {
        char mark = 0;
        EXPECT_EQ (::pread (raw.fd, &mark, 1, 0), 1);
        EXPECT_EQ (mark, 'x');
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, NamedSharedMemoryRefusal,
    testing::Values (RefusalCase { "Smaller", 4096, 0600, false },
        RefusalCase { "OneByteShort", off_t (blockBytes - 1), 0600, false },
        RefusalCase { "Larger", off_t (blockBytes * 2), 0600, false },
        RefusalCase { "GroupCanWrite", off_t (blockBytes), 0620, false },
        RefusalCase { "OthersCanRead", off_t (blockBytes), 0604, false },
        RefusalCase { "OwnedByAnotherUser", off_t (blockBytes), 0600, true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (NamedSharedMemory, RefusesASymbolicLinkInPlaceOfTheObject)
{
    const std::filesystem::path folder (platform::sharedMemoryFolder());
    if (!std::filesystem::is_directory (folder))
        GTEST_SKIP() << "no shared-memory folder to plant a link in";

    const auto name = blockName();
    RawObject target (name + "Target", off_t (blockBytes), 0600);
    ASSERT_GE (target.fd, 0);
    const auto link = folder / name.substr (1);
    std::filesystem::create_symlink (folder / target.name.substr (1), link);

    NamedSharedMemory block;
    EXPECT_FALSE (block.open (name, blockBytes));
    EXPECT_FALSE (block.isOpen());
    std::filesystem::remove (link);
}

TEST (NamedSharedMemory, RefusesNamesThatAreNotAPlainWordAndSizeZero)
{
    const std::string tooLong (241, 'a');
    for (const std::string name :
        { "", "/", "a/b", "/../etc", "two words", "dot.name", "//twice", tooLong.c_str() })
    {
        SCOPED_TRACE ("name \"" + name + "\"");
        NamedSharedMemory block;
        EXPECT_FALSE (block.open (name, blockBytes));
        EXPECT_FALSE (block.isOpen());
    }

    NamedSharedMemory block;
    EXPECT_FALSE (block.open (blockName(), 0));
    EXPECT_TRUE (block.open (blockName().substr (1), blockBytes)); // the leading '/' is optional
}

// Many handles opening and closing at once. While a handle is attached its mark must stay put and
// every other attached handle's mark must be visible (one object, never wiped under anyone, never
// one the name no longer leads to); at every open the handle's own slot must be clear (a fresh
// block, or one it cleared itself). `attached` (odd while attached) and `failures` are shared by
// all openers.
namespace
{
void openAndCloseInATightLoop (const std::string& name, int index, int openers, int rounds,
    std::atomic<std::uint64_t>* attached, std::atomic<int>& failures)
{
    const auto word = [] (NamedSharedMemory& block, int i)
    { return std::atomic_ref<std::uint32_t> (static_cast<std::uint32_t*> (block.data())[i]); };

    NamedSharedMemory block;
    for (int round = 0; round < rounds; ++round)
    {
        if (!block.open (name, blockBytes))
        {
            failures.fetch_add (1);
            continue;
        }
        if (word (block, index).load() != 0)
            failures.fetch_add (1);

        const auto mark = std::uint32_t (index + 1) << 24 | std::uint32_t (round + 1);
        word (block, index).store (mark);
        attached[index].fetch_add (1);

        for (int look = 0; look < 2; ++look)
        {
            for (int other = 0; other < openers; ++other)
            {
                const auto before = attached[other].load();
                const auto seen = word (block, other).load();
                if ((before & 1) != 0 && attached[other].load() == before && seen == 0)
                    failures.fetch_add (1);
            }
            platform::yieldThread();
        }

        if (word (block, index).load() != mark)
            failures.fetch_add (1);
        attached[index].fetch_add (1);
        word (block, index).store (0);
        block.close();
    }
}
} // namespace

TEST (NamedSharedMemory, ConcurrentOpenersAndClosersAlwaysShareOneIntactBlock)
{
    constexpr int threads = 4;
    const auto name = blockName();
    std::atomic<std::uint64_t> attached[threads] {};
    std::atomic<int> failures { 0 };

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [&, t] { openAndCloseInATightLoop (name, t, threads, 3000, attached, failures); });
    for (auto& w : workers)
        w.join();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_FALSE (nameExists (name));
}

// The same with processes, each with its own view of the lock: a process that turns its exclusive
// lock into a shared one is briefly unlocked, and in that gap another can open, close as the last
// holder and remove the name.
TEST (NamedSharedMemory, ProcessesOpeningAndClosingAtOnceAlwaysShareOneBlock)
{
    constexpr int processes = 6;
    struct Shared
    {
        std::atomic<std::uint64_t> attached[processes];
        std::atomic<int> failures;
    };
    void* const memory
        = ::mmap (nullptr, sizeof (Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE (memory, MAP_FAILED);
    auto* shared = new (memory) Shared {};
    const auto name = blockName();

    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p)
    {
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            openAndCloseInATightLoop (name, p, processes, 3000, shared->attached, shared->failures);
            ::_exit (0);
        }
        ASSERT_GT (pid, 0);
        children.push_back (pid);
    }
    for (const auto pid : children)
    {
        int status = 0;
        ::waitpid (pid, &status, 0);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    }

    EXPECT_EQ (shared->failures.load(), 0);
    EXPECT_FALSE (nameExists (name));
    ::munmap (memory, sizeof (Shared));
}

struct NamespaceCase
{
    const char* name;
    const char* value; // nullptr = unset
    const char* suffix;
};

class HubBlockName : public testing::TestWithParam<NamespaceCase>
{
protected:
    void SetUp() override
    {
        if (const char* current = std::getenv ("HALVERNIX_HUB_NAMESPACE"))
            saved = current;
    }

    void TearDown() override
    {
        if (saved)
            ::setenv ("HALVERNIX_HUB_NAMESPACE", saved->c_str(), 1);
        else
            ::unsetenv ("HALVERNIX_HUB_NAMESPACE");
    }

    std::optional<std::string> saved;
};

TEST_P (HubBlockName, IsPerUserAndTakesOnlyAPlainNamespace)
{
    if (GetParam().value != nullptr)
        ::setenv ("HALVERNIX_HUB_NAMESPACE", GetParam().value, 1);
    else
        ::unsetenv ("HALVERNIX_HUB_NAMESPACE");

    EXPECT_EQ (platform::hubBlockName ("DravenelRelayV6"),
        "/DravenelRelayV6-" + std::to_string (::geteuid()) + GetParam().suffix);
}

INSTANTIATE_TEST_SUITE_P (Cases, HubBlockName,
    testing::Values (NamespaceCase { "Unset", nullptr, "" }, NamespaceCase { "Empty", "", "" },
        NamespaceCase { "LettersAndDigits", "test123", "-test123" }, NamespaceCase { "Dash", "a-b", "" },
        NamespaceCase { "Slash", "../x", "" }, NamespaceCase { "Space", "a b", "" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// Where the blocks live. Only inside a test's private namespace: the runtime folder the launcher
// gives it stands for the user's, and every folder made here lives in the private /dev/shm.
class BlockFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* inside = std::getenv ("HALVERNIX_PRIVATE_SHM");
        if (inside == nullptr || std::string (inside) != "1")
            GTEST_SKIP() << "runs only in a namespace of its own, as CTest runs it";
        if (const char* current = std::getenv ("XDG_RUNTIME_DIR"))
            saved = current;
    }

    void TearDown() override
    {
        if (saved)
            ::setenv ("XDG_RUNTIME_DIR", saved->c_str(), 1);
        else
            ::unsetenv ("XDG_RUNTIME_DIR");
        for (const auto& folder : made)
            std::filesystem::remove_all (folder);
    }

    // A fresh folder of `mode` in the private /dev/shm.
    std::string makeFolder (const std::string& word, mode_t mode)
    {
        const auto folder = "/dev/shm/" + word + std::to_string (::getpid());
        EXPECT_EQ (::mkdir (folder.c_str(), 0700), 0);
        EXPECT_EQ (::chmod (folder.c_str(), mode), 0);
        made.push_back (folder);
        return folder;
    }

    static bool existsIn (const std::string& folder, const std::string& name)
    {
        struct stat info = {};
        return ::lstat ((folder + name).c_str(), &info) == 0;
    }

    std::optional<std::string> saved;
    std::vector<std::string> made;
};

TEST_F (BlockFolder, TheRuntimeFolderHoldsTheBlockAndDevShmOnlyWithoutOne)
{
    const auto runtime = makeFolder ("runtime-", 0700);
    const auto name = blockName();
    struct Case
    {
        const char* name;
        std::optional<std::string> value; // nullopt = unset
        std::string folder;
    };
    const Case cases[] = {
        { "runtime folder", runtime, runtime },
        { "with a trailing slash", runtime + "/", runtime },
        { "unset", std::nullopt, "/dev/shm" },
        { "empty", std::string(), "/dev/shm" },
        { "relative", std::string ("run/user"), "/dev/shm" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.value)
            ::setenv ("XDG_RUNTIME_DIR", c.value->c_str(), 1);
        else
            ::unsetenv ("XDG_RUNTIME_DIR");
        EXPECT_EQ (platform::sharedMemoryFolder(), c.folder);

        NamedSharedMemory block;
        ASSERT_TRUE (block.open (name, blockBytes));
        EXPECT_TRUE (existsIn (c.folder, name));
        EXPECT_NE (existsIn (runtime, name), existsIn ("/dev/shm", name)) << "in one place only";
        struct stat info = {};
        ASSERT_EQ (::stat ((c.folder + name).c_str(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0600u);
        block.close();
        EXPECT_FALSE (existsIn (c.folder, name)) << "the last closer removes it";
    }
}

// Another account can create any name in /dev/shm first; in the runtime folder it cannot, so the
// name it took there no longer keeps this user's plug-ins from their hub.
TEST_F (BlockFolder, ANameTakenInDevShmLeavesTheRuntimeFolderBlockAlone)
{
    const auto runtime = makeFolder ("runtime-", 0700);
    ::setenv ("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const auto name = blockName();
    const auto squatted = "/dev/shm" + name;
    const int fd = ::open (squatted.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644); // readable by all: refused
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::fchmod (fd, 0644), 0);

    NamedSharedMemory block;
    EXPECT_TRUE (block.open (name, blockBytes));
    EXPECT_TRUE (isAllZero (block));
    block.close();
    ::close (fd);
    ::unlink (squatted.c_str());
}

// A runtime folder others can create names in gives no protection: it is refused, and nothing is
// made in it or in /dev/shm.
TEST_F (BlockFolder, ARuntimeFolderOthersCanWriteIntoOrThatIsNoFolderIsRefused)
{
    const auto name = blockName();
    const auto file = makeFolder ("not-a-folder-", 0700) + "/file";
    ASSERT_EQ (::close (::open (file.c_str(), O_WRONLY | O_CREAT, 0600)), 0);
    for (const auto& folder : { makeFolder ("group-writable-", 0770), makeFolder ("world-writable-", 01777),
             file, std::string ("/dev/shm/missing") })
    {
        SCOPED_TRACE (folder);
        ::setenv ("XDG_RUNTIME_DIR", folder.c_str(), 1);
        NamedSharedMemory block;
        EXPECT_FALSE (block.open (name, blockBytes));
        EXPECT_FALSE (existsIn ("/dev/shm", name));
    }
}
