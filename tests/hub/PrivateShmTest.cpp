// CTest runs every test program through a launcher that gives it a /dev/shm of its own. Here the
// test stands for the user's session: it holds a block under the real per-user hub name, and a
// hub peer started the way CTest starts a test program opens that name and writes into it.
#include "HubPeerSupport.h"
#include "hub/RelayHub.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
/** Clears an environment variable for the life of the object. */
class ScopedUnset
{
public:
    explicit ScopedUnset (const char* variableName) : name (variableName)
    {
        if (const char* value = std::getenv (name))
            saved = value;
        ::unsetenv (name);
    }

    ~ScopedUnset()
    {
        if (saved)
            ::setenv (name, saved->c_str(), 1);
    }

    ScopedUnset (const ScopedUnset&) = delete;
    ScopedUnset& operator= (const ScopedUnset&) = delete;

private:
    const char* name;
    std::optional<std::string> saved;
};

std::vector<unsigned char> bytesOf (const RelayHubBlock& block)
{
    std::vector<unsigned char> bytes (sizeof (RelayHubBlock));
    std::memcpy (bytes.data(), static_cast<const void*> (&block), bytes.size());
    return bytes;
}
} // namespace

TEST (PrivateSharedMemory, ABlockUnderTheRealHubNameOutsideATestIsUntouched)
{
    const char* inside = std::getenv ("HALVERNIX_PRIVATE_SHM");
    if (inside == nullptr || std::string (inside) != "1")
        GTEST_SKIP()
            << "runs only in a /dev/shm of its own, as CTest runs it: here it would use the user's hub";

    // The real name, as a plug-in in a DAW uses it; the peer gets a /dev/shm of its own again.
    const ScopedUnset hubNamespace ("HALVERNIX_HUB_NAMESPACE");
    const ScopedUnset privateShm ("HALVERNIX_PRIVATE_SHM");

    RelayHubLink session;
    ASSERT_TRUE (session.open());
    auto& block = *session.getView();
    std::strncpy (block.groups[0].entries[0].name, "Lead Vox", relayhub::nameBytes - 1);
    const auto before = bytesOf (block);

    PeerProcess peer (
        "/bin/sh", { HALVERNIX_TEST_LAUNCHER_SCRIPT, HUB_PEER_PATH, "open", "stamp", "0", "check", "1" });
    EXPECT_EQ (nextLine (peer), "open 1");
    EXPECT_EQ (nextLine (peer), "stamped");
    EXPECT_EQ (nextLine (peer), "check ok") << "the peer wrote into a hub block of its own";
    EXPECT_EQ (endOf (peer), 0);

    EXPECT_TRUE (bytesOf (block) == before) << "the session's block changed";
    RelayHubLink again;
    ASSERT_TRUE (again.open());
    EXPECT_STREQ (again.getView()->groups[0].entries[0].name, "Lead Vox")
        << "the name leads to the session's block";
}

// The launcher gives every test a runtime folder of its own, so the hub blocks of a test never
// land in the user's real one: here a folder outside the private /dev/shm stands for it, holding
// the session's block under the real name, and a test program started as CTest starts one gets
// another, fresh, mode-0700 folder, and its blocks go there.
TEST (PrivateSharedMemory, ATestsRuntimeFolderIsItsOwnAndTheUsersIsUntouched)
{
    const char* inside = std::getenv ("HALVERNIX_PRIVATE_SHM");
    if (inside == nullptr || std::string (inside) != "1")
        GTEST_SKIP()
            << "runs only in a namespace of its own, as CTest runs it: here it would use the user's hub";

    char folderTemplate[] = "/tmp/halvernix-user-runtime-XXXXXX";
    ASSERT_NE (::mkdtemp (folderTemplate), nullptr);
    const std::string userRuntime (folderTemplate);
    struct RemovedAtTheEnd
    {
        std::string folder;
        ~RemovedAtTheEnd() { std::filesystem::remove_all (folder); }
    } const removed { userRuntime };
    const ScopedUnset hubNamespace ("HALVERNIX_HUB_NAMESPACE");
    const ScopedUnset privateShm ("HALVERNIX_PRIVATE_SHM");
    const ScopedUnset runtime ("XDG_RUNTIME_DIR");
    ::setenv ("XDG_RUNTIME_DIR", userRuntime.c_str(), 1);

    {
        RelayHubLink session;
        ASSERT_TRUE (session.open());
        auto& block = *session.getView();
        std::strncpy (block.groups[0].entries[0].name, "Lead Vox", relayhub::nameBytes - 1);
        const auto before = bytesOf (block);

        PeerProcess folderOf ("/bin/sh",
            { HALVERNIX_TEST_LAUNCHER_SCRIPT, "/bin/sh", "-c",
                "stat -c '%a %u' \"$XDG_RUNTIME_DIR\" && ls -A \"$XDG_RUNTIME_DIR\" | wc -l && echo "
                "\"$XDG_RUNTIME_DIR\"" });
        EXPECT_EQ (nextLine (folderOf), "700 0") << "a folder of the test's own user, mode 0700";
        EXPECT_EQ (nextLine (folderOf), "0") << "empty";
        EXPECT_NE (nextLine (folderOf), userRuntime);
        EXPECT_EQ (endOf (folderOf), 0);

        PeerProcess peer (
            "/bin/sh", { HALVERNIX_TEST_LAUNCHER_SCRIPT, HUB_PEER_PATH, "open", "stamp", "0", "check", "1" });
        EXPECT_EQ (nextLine (peer), "open 1");
        EXPECT_EQ (nextLine (peer), "stamped");
        EXPECT_EQ (nextLine (peer), "check ok") << "the peer wrote into a hub block of its own";
        EXPECT_EQ (endOf (peer), 0);

        EXPECT_TRUE (bytesOf (block) == before) << "the session's block changed";
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator (userRuntime))
            ++files;
        EXPECT_EQ (files, 1u) << "nothing but the session's block in the user's folder";
    }
}
