// The analyser's side of the relay hub, on a real hub block shared by processors of this process.
#include "engine/PluginProcessor.h"

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
// Fixture for one analyser on the real hub block. A test plays the Relays and the other analysers
// by writing header fields and entries straight into `block`, calls one of the analyser's hub
// methods, then reads the block back. Ages are not waited for: a test stores a back-dated
// heartbeat and the next call judges it. Tests that need a second analyser build another
// processor, which opens the same block.
struct HubClient : testing::Test
{
    DravenelAudioProcessor analyser;
    RelayHubBlock* block = nullptr;

    // The wipe starts at byte 12, so the first 12 bytes stay as the opened hub has them, while
    // ownership, heartbeats, gains and entries start at zero.
    void SetUp() override
    {
        block = analyser.hubLink.getView();
        // A fatal failure here ends SetUp and skips the test body, so nothing below goes through a
        // block that did not open.
        ASSERT_TRUE (RelayHubLink::isValid (block)) << "the hub block could not be opened";
        // Tests share the block when they run in one process: each starts from a fresh one.
        std::memset (reinterpret_cast<char*> (block) + 12, 0, sizeof (RelayHubBlock) - 12);
        // NaN compares unequal to every number, so no smoothing set by a test can match a value
        // remembered from before the wipe.
        analyser.hubLink.lastSmoothingWritten = std::numeric_limits<float>::quiet_NaN();
    }

    // Makes entry e of group g look like a live Relay that published `ageMs` ago.
    RelayEntry& makeLive (int g, int e, std::uint32_t id, std::int64_t ageMs = 0, const char* name = "Kick")
    {
        auto& entry = block->groups[g].entries[e];
        entry.instanceId = id;
        entry.state = relayhub::entryLive;
        entry.sampleRate = 48000.0;
        // The subtraction is signed so that a negative age gives a stamp in the future: at tick
        // 100000, an age of 2100 stores 97900 and an age of -50000 stores 150000.
        entry.heartbeatMs = (std::uint64_t) ((std::int64_t) platform::tickCountMs() - ageMs);
        entry.loudnessLufs = -14.5f;
        entry.gainDb = 0.0f;
        // A name shorter than the field ends in zeros; one that fills it is stored without a
        // terminator.
        std::memset (entry.name, 0, sizeof (entry.name));
        std::strncpy (entry.name, name, sizeof (entry.name));
        // Every bin holds its own index, so a shifted or cut copy of the spectrum shows in a
        // single value.
        for (int k = 0; k < relayhub::spectrumBins; ++k)
            entry.spectrum[k] = (float) k;
        // Returned so that a test can change one field afterwards, such as the state or the gain.
        return entry;
    }
};

// The ownership and gain writes, which run only with the Auto-Mixer switched on (these cases run
// in the test program built that way).
struct HubClientAutoMixerOn : HubClient
{
    void SetUp() override
    {
        if (!autoMixerEnabled)
            GTEST_SKIP() << "for the build with the Auto-Mixer switched on";
        HubClient::SetUp();
    }
};

TEST_F (HubClient, TwoProcessorsShareOneBlockWithDistinctIds)
{
    DravenelAudioProcessor second;
    ASSERT_NE (second.hubLink.getView(), nullptr);
    EXPECT_NE (second.instanceId, 0u);
    EXPECT_NE (second.instanceId, analyser.instanceId);

    // A byte written through one view has to appear in the other; two separate blocks with equal
    // contents would fail here.
    block->groups[3].reserved[0] = 0x5a;
    EXPECT_EQ (second.hubLink.getView()->groups[3].reserved[0], 0x5a);
}

TEST_F (HubClient, HeartbeatFromTheAudioThread)
{
    block->header.analyserHeartbeatMs = 0;
    block->header.ownerHeartbeatMs = 0;
    analyser.tickHubHeartbeat();
    const auto now = platform::tickCountMs();
    // The clock is read after the stamp was made, hence a tolerance instead of equality.
    EXPECT_NEAR ((double) block->header.analyserHeartbeatMs.load(), (double) now, 5.0);
    EXPECT_EQ (block->header.ownerHeartbeatMs.load(), 0u) << "not the owner: no owner heartbeat";

    // Owner heartbeat only while this instance is the recorded owner and believes it owns.
    analyser.hubOwner = true;
    // The analyser believes it owns, but the block names somebody else. Stamping now would keep
    // that other owner's claim looking fresh and delay a takeover.
    block->header.ownerId = analyser.instanceId + 1;
    analyser.tickHubHeartbeat();
    EXPECT_EQ (block->header.ownerHeartbeatMs.load(), 0u);
    block->header.ownerId = analyser.instanceId;
    analyser.tickHubHeartbeat();
    EXPECT_NE (block->header.ownerHeartbeatMs.load(), 0u);

    // processBlock stamps it too, frozen or not.
    analyser.prepareToPlay (48000.0, 256);
    analyser.frozen = true;
    // The direct calls above have already stamped this field, so it is zeroed again to show that
    // processBlock does it by itself.
    block->header.analyserHeartbeatMs = 0;
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    analyser.processBlock (buffer, midi);
    EXPECT_NE (block->header.analyserHeartbeatMs.load(), 0u);
}

TEST_F (HubClient, SmoothingCodeForTheRelays)
{
    struct Case
    {
        float smoothing, expectedCode;
    };
    // The code is 1 plus the smoothing held within 0 to 0.99: 0.95 gives 1.95, -1 gives 1.0 and 5
    // gives 1.99. NaN counts as 0.7. Neighbouring cases expect different codes, so a sync that
    // skipped its write would be noticed.
    const Case cases[] = { { 0.95f, 1.95f }, { std::numeric_limits<float>::quiet_NaN(), 1.7f },
        { -1.0f, 1.0f }, { 5.0f, 1.99f }, { 0.0f, 1.0f }, { 0.7f, 1.7f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.smoothing);
        analyser.smoothing = c.smoothing;
        analyser.syncHub();
        EXPECT_EQ (block->header.smoothingCode, c.expectedCode);
    }
}

TEST_F (HubClient, SmoothingCodeIsRewrittenOnlyWhenNeeded)
{
    analyser.smoothing = 0.7f;
    analyser.syncHub();
    EXPECT_EQ (block->header.smoothingCode, 1.7f);

    // Another analyser's code in range stays while this one's smoothing is unchanged.
    block->header.smoothingCode = 1.5f;
    // What counts is whether this analyser's own smoothing changed, not whether the block differs
    // from it. Otherwise two analysers with different settings would overwrite each other's code
    // in turn.
    analyser.syncHub();
    EXPECT_EQ (block->header.smoothingCode, 1.5f);

    // A wiped block (code 0) or a code out of range is rewritten.
    for (const float foreign : { 0.0f, 2.5f, 0.99f, std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (foreign);
        // Each value must be planted anew because the sync before it restored 1.7. 0.99 lies just
        // under the lowest code, 1.0, and NaN fails every ordered comparison, so a range check has
        // to reject it on purpose.
        block->header.smoothingCode = foreign;
        analyser.syncHub();
        EXPECT_EQ (block->header.smoothingCode, 1.7f);
    }

    // Every change of this analyser's smoothing is written, also back to an earlier value.
    analyser.smoothing = 0.8f;
    analyser.syncHub();
    EXPECT_EQ (block->header.smoothingCode, 1.8f);
    analyser.smoothing = 0.7f;
    // The remembered smoothing must follow each write. If it had stayed at the first 0.7, this
    // return would look like no change and leave 1.8 in the block.
    analyser.syncHub();
    EXPECT_EQ (block->header.smoothingCode, 1.7f);
}

TEST_F (HubClient, SyncStampsTheHeartbeat)
{
    // Neither processBlock nor tickHubHeartbeat runs in this test, so a stamp can come only from
    // the sync.
    block->header.analyserHeartbeatMs = 0;
    analyser.syncHub();
    EXPECT_NEAR ((double) block->header.analyserHeartbeatMs.load(), (double) platform::tickCountMs(), 5.0);
}

TEST_F (HubClientAutoMixerOn, OwnershipBetweenTwoAnalysers)
{
    DravenelAudioProcessor second;
    analyser.autoMix = true;
    second.autoMix = true;

    analyser.syncHub();
    EXPECT_TRUE (analyser.hubOwner.load());
    EXPECT_EQ (block->header.ownerId.load(), analyser.instanceId);
    EXPECT_EQ (block->header.gainsActive.load(), 1);

    second.syncHub();
    EXPECT_FALSE (second.hubOwner.load());
    EXPECT_EQ (block->header.ownerId.load(), analyser.instanceId);

    // The first stops syncing; once its owner heartbeat is more than 2000 ms old, the second
    // takes over, and the first learns it on its next sync.
    block->header.ownerHeartbeatMs = platform::tickCountMs() - 1500;
    second.syncHub();
    EXPECT_FALSE (second.hubOwner.load());
    block->header.ownerHeartbeatMs = platform::tickCountMs() - 2100;
    second.syncHub();
    EXPECT_TRUE (second.hubOwner.load());
    EXPECT_EQ (block->header.ownerId.load(), second.instanceId);

    analyser.syncHub();
    EXPECT_FALSE (analyser.hubOwner.load());

    // A stamp up to 2000 ms in the future counts as fresh; one further ahead is no heartbeat.
    block->header.ownerHeartbeatMs = platform::tickCountMs() + 1900;
    analyser.syncHub();
    EXPECT_FALSE (analyser.hubOwner.load());
    block->header.ownerHeartbeatMs = platform::tickCountMs() + 100000;
    analyser.syncHub();
    EXPECT_TRUE (analyser.hubOwner.load());
}

TEST_F (HubClientAutoMixerOn, SwitchingTheAutoMixerOffReleasesAndZeroesEveryGain)
{
    analyser.autoMix = true;
    analyser.syncHub();
    ASSERT_TRUE (analyser.hubOwner.load());
    for (auto& group : block->groups)
        for (auto& entry : group.entries)
            entry.gainDb = 3.0f;

    analyser.disableAutoMix();
    EXPECT_FALSE (analyser.autoMix.load());
    EXPECT_FALSE (analyser.hubOwner.load());
    EXPECT_EQ (block->header.gainsActive.load(), 0);
    EXPECT_EQ (block->header.ownerHeartbeatMs.load(), 0u);
    EXPECT_EQ (block->header.ownerId.load(), 0u);
    for (auto& group : block->groups)
        for (auto& entry : group.entries)
            ASSERT_EQ (entry.gainDb, 0.0f);
}

TEST_F (HubClientAutoMixerOn, NonOwnerWithAutoMixOffChangesNothing)
{
    DravenelAudioProcessor owner;
    owner.autoMix = true;
    owner.syncHub();
    makeLive (0, 0, 77).gainDb = 4.0f;
    analyser.syncHub(); // writes its smoothing code and heartbeat once

    std::vector<unsigned char> before (sizeof (RelayHubBlock));
    std::memcpy (before.data(), block, before.size());
    analyser.syncHub();
    std::vector<unsigned char> after (sizeof (RelayHubBlock));
    std::memcpy (after.data(), block, after.size());

    // Only the analyser heartbeat (bytes 32..39) may differ.
    for (size_t i = 0; i < before.size(); ++i)
    {
        if (i < 32 || i >= 40)
        {
            ASSERT_EQ (before[i], after[i]) << "byte " << i;
        }
    }
    EXPECT_FALSE (analyser.hubOwner.load());
}

TEST_F (HubClientAutoMixerOn, GainWritesAreLimitedAndNeedOwnership)
{
    auto& entry = makeLive (2, 5, 4242);
    struct Case
    {
        float requested, stored;
    };
    for (const auto c : { Case { 20.0f, 12.0f }, Case { -15.0f, -12.0f }, Case { 6.5f, 6.5f },
             Case { std::numeric_limits<float>::infinity(), 12.0f } })
    {
        SCOPED_TRACE (c.requested);
        analyser.setRelayGain (2, 4242, c.requested);
        EXPECT_EQ (entry.gainDb, c.stored);
    }
    EXPECT_TRUE (analyser.hubOwner.load());
    EXPECT_EQ (block->header.gainsActive.load(), 0) << "only a sync with the Auto-Mixer on raises the flag";

    // A gain that is not a number is refused.
    analyser.setRelayGain (2, 4242, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (entry.gainDb, 12.0f);

    // Unknown id, wrong group, or a group out of range: nothing written.
    analyser.setRelayGain (2, 999, 1.0f);
    analyser.setRelayGain (3, 4242, 1.0f);
    analyser.setRelayGain (-1, 4242, 1.0f);
    analyser.setRelayGain (8, 4242, 1.0f);
    EXPECT_EQ (entry.gainDb, 12.0f);

    // An entry that is not live is not written.
    entry.state = relayhub::entryFree;
    analyser.setRelayGain (2, 4242, 1.0f);
    EXPECT_EQ (entry.gainDb, 12.0f);

    // Another analyser owning the gains: nothing written, no ownership.
    DravenelAudioProcessor other;
    entry.state = relayhub::entryLive;
    other.setRelayGain (2, 4242, -3.0f);
    EXPECT_FALSE (other.hubOwner.load());
    EXPECT_EQ (entry.gainDb, 12.0f);
}

TEST_F (HubClientAutoMixerOn, ClearRelayGainsTouchesOneGroup)
{
    for (int e = 0; e < 8; ++e)
    {
        block->groups[4].entries[e].gainDb = 5.0f;
        block->groups[5].entries[e].gainDb = 5.0f;
    }
    analyser.clearRelayGains (4);
    analyser.clearRelayGains (9);
    analyser.clearRelayGains (-1);
    for (int e = 0; e < 8; ++e)
    {
        EXPECT_EQ (block->groups[4].entries[e].gainDb, 0.0f);
        EXPECT_EQ (block->groups[5].entries[e].gainDb, 5.0f);
    }
    EXPECT_EQ (block->header.ownerId.load(), 0u) << "clearing neither claims nor tests ownership";
}

TEST_F (HubClient, ListsLiveEntriesWithFreshHeartbeats)
{
    makeLive (1, 0, 10, 0, "Kick");
    makeLive (1, 3, 13, 1990, "Bass");
    makeLive (1, 4, 14, 2100, "Stale");
    makeLive (1, 5, 15, -1500, "Future");
    makeLive (1, 7, 17, -50000, "Far future");
    makeLive (1, 6, 16, 0, "Locked").state = (std::int32_t) 0x80000123u;
    makeLive (2, 1, 21, 0, "Other group");

    const auto tracks = analyser.snapshotRelayTracks (1);
    ASSERT_EQ (tracks.size(), 3u);
    EXPECT_EQ (tracks[0].name, "Kick");
    EXPECT_EQ (tracks[0].group, 1);
    EXPECT_EQ (tracks[0].entryIndex, 0);
    EXPECT_EQ (tracks[0].instanceId, 10);
    EXPECT_EQ (tracks[0].sampleRate, 48000.0);
    EXPECT_EQ (tracks[0].loudnessLufs, -14.5f);
    EXPECT_EQ (tracks[0].spectrum[2047], 2047.0f);
    EXPECT_EQ (tracks[1].name, "Bass");
    EXPECT_EQ (tracks[1].entryIndex, 3);
    EXPECT_EQ (tracks[2].name, "Future");

    // The editor's entry point lists the same.
    const auto forEditor = analyser.getRelayTracks (1);
    ASSERT_EQ (forEditor.size(), tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i)
        EXPECT_EQ (forEditor[i].instanceId, tracks[i].instanceId);

    // A group beyond 7 lists every group in order.
    const auto all = analyser.snapshotRelayTracks (12);
    ASSERT_EQ (all.size(), 4u);
    EXPECT_EQ (all[3].name, "Other group");
    EXPECT_EQ (all[3].group, 2);
}

TEST_F (HubClient, NamesFromTheHubAreAlwaysValidText)
{
    auto& full = makeLive (0, 0, 1);
    // A reader looking for a terminator would run on into the fields behind the name, so it has to
    // stop after 64 bytes.
    std::memset (full.name, 'x', sizeof (full.name)); // 64 bytes, no terminator
    auto& empty = makeLive (0, 1, 2);
    // The bytes of "ick" remain behind the zero and must not show up in the name.
    empty.name[0] = 0;
    auto& broken = makeLive (0, 2, 3);
    // Six bytes with the terminator. 0xff never occurs in UTF-8, and 0xc3 opens a two-byte
    // character whose second byte is absent; each becomes one U+FFFD, the bytes ef bf bd.
    std::memcpy (broken.name, "Voc\xff\xc3", 6);

    const auto tracks = analyser.snapshotRelayTracks (0);
    ASSERT_EQ (tracks.size(), 3u);
    EXPECT_EQ (tracks[0].name, juce::String::repeatedString ("x", 64));
    EXPECT_TRUE (tracks[1].name.isEmpty());
    EXPECT_EQ (tracks[2].name, juce::String::fromUTF8 ("Voc\xef\xbf\xbd\xef\xbf\xbd"));
}

TEST_F (HubClient, NothingHappensOnANotReadyBlock)
{
    // The entry, the zeroed heartbeat and the Auto-Mixer switch below would each lead to a visible
    // result on a ready block; this magic alone has to stop them.
    block->header.magic = relayhub::magicInit;
    makeLive (0, 0, 1);
    block->header.analyserHeartbeatMs = 0;
    analyser.autoMix = true;
    analyser.syncHub();
    analyser.tickHubHeartbeat();
    EXPECT_TRUE (analyser.snapshotRelayTracks (0).empty());
    EXPECT_EQ (block->header.analyserHeartbeatMs.load(), 0u);
    EXPECT_EQ (block->header.ownerId.load(), 0u);
    // Later tests may share the block, and SetUp expects a valid one without setting the magic
    // itself.
    block->header.magic = relayhub::magicReady;
}

TEST_F (HubClient, RelayGroupNames)
{
    const auto drums = juce::String::fromUTF8 ("Drums \xe2\x80\x94 bus");
    analyser.setRelayName (3, drums);
    analyser.setRelayName (8, "ignored");
    analyser.setRelayName (-1, "ignored");
    EXPECT_EQ (analyser.getRelayName (3), drums);
    EXPECT_EQ (analyser.getRelayName (8), "");
    EXPECT_EQ (analyser.getRelayName (-1), "");
    // Default names count from 1, so index 7 reads "Relay 8". It also shows that the ignored name
    // for index 8 did not land in the last group.
    EXPECT_EQ (analyser.getRelayName (7), "Relay 8");
}

TEST_F (HubClientAutoMixerOn, DestroyedOwnerGivesTheGainsBack)
{
    {
        DravenelAudioProcessor owner;
        owner.autoMix = true;
        owner.syncHub();
        ASSERT_EQ (block->header.ownerId.load(), owner.instanceId);
        makeLive (0, 0, 5).gainDb = 7.0f;
    }
    EXPECT_EQ (block->header.ownerId.load(), 0u);
    EXPECT_EQ (block->header.gainsActive.load(), 0);
    EXPECT_EQ (block->groups[0].entries[0].gainDb, 0.0f);
}

// As shipped, no operation claims the ownership or writes a gain, not even on a block an owner
// built with the Auto-Mixer left behind when it died: its flag raised, its gains in place, its
// heartbeat stale (a claim would freshen it and put those gains back in force).
TEST_F (HubClient, AsShippedNothingClaimsTheOwnershipOrWritesAGain)
{
    if (autoMixerEnabled)
        GTEST_SKIP() << "for the build with the Auto-Mixer switched off";

    constexpr std::uint32_t deadOwner = 0x0dead001;
    block->header.gainsActive = 1;
    block->header.ownerId = deadOwner;
    block->header.ownerHeartbeatMs = platform::tickCountMs() - 60000;
    for (int e = 0; e < 8; ++e)
        makeLive (2, e, 500 + (std::uint32_t) e).gainDb = 9.0f;
    analyser.syncHub(); // its smoothing code and heartbeat, once
    std::vector<unsigned char> before (sizeof (RelayHubBlock));
    std::memcpy (before.data(), block, before.size());

    analyser.setRelayGain (2, 503, 12.0f);
    analyser.clearRelayGains (2);
    analyser.autoMix = true; // forced: no control of this build can store it
    analyser.syncHub();
    analyser.setRelayGain (2, 503, -12.0f);
    analyser.tickHubHeartbeat();

    EXPECT_FALSE (analyser.hubOwner.load());
    std::vector<unsigned char> after (sizeof (RelayHubBlock));
    std::memcpy (after.data(), block, after.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        if (i < offsetof (RelayHubHeader, analyserHeartbeatMs) || i >= sizeof (RelayHubHeader))
        {
            ASSERT_EQ (before[i], after[i]) << "byte " << i << " (only the analyser heartbeat may change)";
        }
    }
}

// Whatever another process leaves in the block, the hub client never crashes or reads outside it
// (run under the sanitizers too).
TEST_F (HubClient, RandomBlockContentsNeverCrash)
{
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937 random (2024);
    DravenelAudioProcessor second;
    auto* bytes = reinterpret_cast<unsigned char*> (block);

    for (int round = 0; round < 200; ++round)
    {
        for (size_t i = 0; i < sizeof (RelayHubBlock); ++i)
            bytes[i] = (unsigned char) random();
        // With a random magic the block would not be ready and the calls below would do nothing.
        block->header.magic = relayhub::magicReady;
        // Some entries live and fresh, so that the listing copies random payloads.
        for (int k = 0; k < 16; ++k)
        {
            // Picks may coincide, so up to 16 of the 64 entries end up live.
            auto& entry = block->groups[random() % 8].entries[random() % 8];
            entry.state = relayhub::entryLive;
            entry.heartbeatMs = platform::tickCountMs();
        }

        analyser.autoMix = (round & 1) != 0;
        // Any bit pattern can come up, including NaN, infinities and huge values of either sign.
        analyser.smoothing = std::bit_cast<float> ((std::uint32_t) random());
        analyser.tickHubHeartbeat();
        analyser.syncHub();
        second.syncHub();
        const auto tracks = analyser.snapshotRelayTracks (99);
        // 1000 bytes is ample: even if each of 64 bytes turned into a three-byte replacement
        // character, a name would take 192.
        for (const auto& t : tracks)
            ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (t.name.toRawUTF8(), 1000));
        // Groups from -1 to 8 go one step past both ends of the valid range.
        analyser.setRelayGain (
            (int) (random() % 10) - 1, (int) random(), std::bit_cast<float> ((std::uint32_t) random()));
        analyser.clearRelayGains ((int) (random() % 10) - 1);
        // Whatever the random smoothing and the random old code were, the syncs must leave a code
        // that Relays can use.
        const float code = block->header.smoothingCode;
        ASSERT_TRUE (code >= 1.0f && code <= 1.99f) << code;
    }
    block->header.magic = 0; // leave no random block behind for the processors' destructors
}
} // namespace
