// The hub's start-up protocol and lifetime on the real shared block, with HubPeer processes as the
// other plug-in instances.

#include "HubPeerSupport.h"
#include "hub/RelayHub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
using SteadyClock = std::chrono::steady_clock;

// The name the links and peers open too, so the raw checks here look at the same block.
std::string hubName()
{
    return platform::hubBlockName (relayhub::blockBaseName);
}

RelayEntry& entryOf (RelayHubBlock& block, int entry)
{
    return block.groups[0].entries[entry];
}

void stamp (RelayHubBlock& block, int entry, const char* text)
{
    // At most nameBytes - 1 characters are written, so the byte at that index keeps its zero from
    // initialisation and the name stays terminated.
    std::strncpy (entryOf (block, entry).name, text, relayhub::nameBytes - 1);
}

// size is where the check ends, not a length counted from the offset: with size 100 and from 16,
// bytes 16 to 99 are looked at.
bool isAllZero (const void* data, std::size_t size, std::size_t from = 0)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    return std::all_of (bytes + from, bytes + size, [] (unsigned char b) { return b == 0; });
}

bool nameExists()
{
    // Without O_CREAT the check cannot create the very name it looks for. Any failure to open
    // counts as absent.
    const int fd = ::open ((platform::sharedMemoryFolder() + hubName()).c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    ::close (fd);
    return true;
}

// What init leaves behind: the ready magic, version and group count, and zeros everywhere else.
void expectFreshlyInitialised (const RelayHubBlock& block)
{
    EXPECT_EQ (block.header.magic.load(), relayhub::magicReady);
    EXPECT_EQ (block.header.version, 6);
    EXPECT_EQ (block.header.groupCount, 8);
    // The offset is taken within the header but used on the block, which fits only while the
    // header is the block's first member.
    EXPECT_TRUE (isAllZero (&block, sizeof (RelayHubBlock), offsetof (RelayHubHeader, gainsActive)));
}

std::chrono::milliseconds timeToOpen (RelayHubLink& link)
{
    // A failed open is only recorded, because ASSERT cannot be used in a function that returns a
    // value; the caller still gets a time.
    const auto start = SteadyClock::now();
    EXPECT_TRUE (link.open());
    return std::chrono::duration_cast<std::chrono::milliseconds> (SteadyClock::now() - start);
}
} // namespace

TEST (RelayHubLink, FirstOpenInitialisesAFreshBlock)
{
    RelayHubLink link;
    ASSERT_TRUE (link.open());
    ASSERT_NE (link.getView(), nullptr);
    EXPECT_TRUE (RelayHubLink::isValid (link.getView()));
    expectFreshlyInitialised (*link.getView());
    EXPECT_EQ (link.getView()->header.smoothingCode, 0.0f);
}

TEST (RelayHubLink, OpenTwiceKeepsOneViewAndCloseIsRepeatable)
{
    RelayHubLink never;
    never.close();
    EXPECT_EQ (never.getView(), nullptr);

    RelayHubLink link;
    ASSERT_TRUE (link.open());
    auto* const view = link.getView();
    // An unchanged pointer alone would not show a second initialisation; a wiped stamp does.
    stamp (*view, 2, "kept");
    ASSERT_TRUE (link.open());
    EXPECT_EQ (link.getView(), view);
    EXPECT_STREQ (entryOf (*view, 2).name, "kept");

    // A real number goes in first, so the NaN after close shows that close resets it.
    link.lastSmoothingWritten = 0.5f;
    link.close();
    EXPECT_EQ (link.getView(), nullptr);
    EXPECT_TRUE (std::isnan (link.lastSmoothingWritten));
    link.close();
    EXPECT_EQ (link.getView(), nullptr);
    EXPECT_FALSE (nameExists());

    ASSERT_TRUE (link.open()); // a closed link opens again, on a fresh block
    expectFreshlyInitialised (*link.getView());
}

TEST (RelayHubLink, SecondOpenerSharesTheReadyBlockWithoutWipingIt)
{
    RelayHubLink first;
    ASSERT_TRUE (first.open());
    // The text a peer's own "stamp 0" leaves in this entry, so the peer's "check 1" accepts it.
    stamp (*first.getView(), 0, "peer-0");
    first.getView()->header.smoothingCode = 1.7f;

    auto peer = startHubPeer ({ "open", "check", "1" });
    EXPECT_EQ (nextLine (*peer), "open 1");
    EXPECT_EQ (nextLine (*peer), "check ok");
    EXPECT_EQ (endOf (*peer), 0);

    EXPECT_STREQ (entryOf (*first.getView(), 0).name, "peer-0");
    EXPECT_EQ (first.getView()->header.smoothingCode, 1.7f);
}

TEST (RelayHubLink, OpenersStartingTogetherInitialiseOnceAndKeepEachOthersData)
{
    constexpr int peerCount = 4;

    // How far the starts overlap differs from run to run, so the race is tried several times.
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        // One start time 150 ms ahead for the whole round gives the processes time to come up, so
        // that their opens fall together.
        const auto start = std::to_string (platform::tickCountMs() + 150);

        std::vector<std::unique_ptr<PeerProcess>> peers;
        for (int p = 0; p < peerCount; ++p)
            peers.push_back (startHubPeer ({ "at", start, "open", "stamp", std::to_string (p), "wait",
                "check", std::to_string (peerCount), "wait" }));

        for (auto& peer : peers)
        {
            EXPECT_EQ (nextLine (*peer), "open 1");
            EXPECT_EQ (nextLine (*peer), "stamped");
        }

        // Every peer has opened and stamped; none of the later initialisations may have wiped
        // an earlier peer's stamp.
        for (auto& peer : peers)
            release (*peer);
        for (auto& peer : peers)
            EXPECT_EQ (nextLine (*peer), "check ok");

        // The second wait keeps the peers attached until all checks are in. Only then do they
        // leave, and the name has to go with the last of them.
        for (auto& peer : peers)
        {
            release (*peer);
            EXPECT_EQ (endOf (*peer), 0);
        }
        EXPECT_FALSE (nameExists());
    }
}

TEST (RelayHubLink, BlockLeftInInitByADeadInstanceIsTakenOverAfter250Waits)
{
    // Keeps the block alive once the peer is dead. Without this link the peer would be the last
    // user, and the late opener would find a fresh block instead of one stuck in init.
    RelayHubLink holder;
    ASSERT_TRUE (holder.open());

    {
        auto peer = startHubPeer ({ "open", "stamp", "3", "setinit", "hang" });
        EXPECT_EQ (nextLine (*peer), "open 1");
        EXPECT_EQ (nextLine (*peer), "stamped");
        ASSERT_EQ (nextLine (*peer), "init");
        // SIGKILL leaves the peer no chance to finish or clean up, so the magic stays at init.
        peer->signal (SIGKILL);
        EXPECT_EQ (endOf (*peer), 128 + SIGKILL);
    }
    ASSERT_EQ (holder.getView()->header.magic.load(), relayhub::magicInit);
    // Values that initialisation must overwrite: the owner goes back to 0 and the version from 5
    // to 6.
    holder.getView()->header.ownerId.store (77);
    holder.getView()->header.version = 5;

    RelayHubLink late;
    EXPECT_GE (timeToOpen (late), std::chrono::milliseconds (250));
    expectFreshlyInitialised (*late.getView());
    EXPECT_EQ (holder.getView()->header.ownerId.load(), 0u); // one block for both links
}

struct MagicCase
{
    const char* name;
    std::uint32_t magic;
    // Whether the second open is expected to wipe the block or to keep its contents.
    bool initialises;
};

class RelayHubLinkMagic : public testing::TestWithParam<MagicCase>
{
};

TEST_P (RelayHubLinkMagic, UnknownMagicIsInitialisedAtOnceAndReadyIsLeftAlone)
{
    RelayHubLink holder;
    ASSERT_TRUE (holder.open());
    auto& block = *holder.getView();
    stamp (block, 5, "before");
    // The owner and the stamp are the marks that tell a wiped block from a kept one.
    block.header.ownerId.store (1234);
    block.header.magic.store (GetParam().magic);

    RelayHubLink second;
    const auto waited = timeToOpen (second);
    ASSERT_EQ (second.getView()->header.magic.load(), relayhub::magicReady);

    if (GetParam().initialises)
    {
        EXPECT_LT (waited, std::chrono::milliseconds (250)); // not one of the 250 waits for "INIT"
        expectFreshlyInitialised (block);
    }
    else
    {
        EXPECT_STREQ (entryOf (block, 5).name, "before");
        EXPECT_EQ (block.header.ownerId.load(), 1234u);
    }
}

// InitPlusOne is one above the value that makes an opener wait, so a loose comparison would show
// up as a delay of 250 ms or more.
INSTANTIATE_TEST_SUITE_P (Magic, RelayHubLinkMagic,
    testing::Values (MagicCase { "Zero", 0, true }, MagicCase { "Garbage", 0xDEADBEEF, true },
        MagicCase { "ReadyByteSwapped", 0x4544574A, true },
        MagicCase { "InitPlusOne", relayhub::magicInit + 1, true },
        MagicCase { "Ready", relayhub::magicReady, false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

struct LastHolderCase
{
    const char* name;
    bool killed;
};

class RelayHubLinkLastHolder : public testing::TestWithParam<LastHolderCase>
{
};

TEST_P (RelayHubLinkLastHolder, AfterEveryUserHasGoneTheNextOpenFindsAFreshZeroBlock)
{
    {
        auto peer = startHubPeer ({ "open", "stamp", "0", GetParam().killed ? "hang" : "wait" });
        EXPECT_EQ (nextLine (*peer), "open 1");
        ASSERT_EQ (nextLine (*peer), "stamped");

        {
            // The visitor comes and goes while the peer is still attached, so its close must not
            // end the block; the peer stays the last holder.
            RelayHubLink visitor;
            ASSERT_TRUE (visitor.open());
            EXPECT_STREQ (entryOf (*visitor.getView(), 0).name, "peer-0");
            visitor.getView()->header.smoothingCode = 1.5f;
        }

        if (GetParam().killed)
            peer->signal (SIGKILL);
        else
            release (*peer);
        EXPECT_EQ (endOf (*peer), GetParam().killed ? 128 + SIGKILL : 0);
    }

    {
        // Opening the memory without a link runs no hub initialisation, so zeros here mean that
        // the old block is gone, not that a link has cleared it.
        NamedSharedMemory raw;
        ASSERT_TRUE (raw.open (hubName(), sizeof (RelayHubBlock)));
        EXPECT_TRUE (isAllZero (raw.data(), raw.size()));
    }
    EXPECT_FALSE (nameExists());

    RelayHubLink link;
    ASSERT_TRUE (link.open());
    expectFreshlyInitialised (*link.getView());
    EXPECT_EQ (link.getView()->header.smoothingCode, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (LastHolder, RelayHubLinkLastHolder,
    testing::Values (LastHolderCase { "Closed", false }, LastHolderCase { "Killed", true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (RelayHubLink, OpenFailsCleanlyWhenTheBlockHasTheWrongSize)
{
    // O_EXCL makes the test stop if a block is still there from before, instead of resizing it.
    const int fd
        = ::open ((platform::sharedMemoryFolder() + hubName()).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::ftruncate (fd, 4096), 0);

    RelayHubLink link;
    EXPECT_FALSE (link.open());
    EXPECT_EQ (link.getView(), nullptr);
    // Closing after a failed open must do no harm either.
    link.close();

    ::close (fd);
    ::unlink ((platform::sharedMemoryFolder() + hubName()).c_str());
}
