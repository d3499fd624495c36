// The Auto-Mixer's control against Relays playing in processes of their own on the test's real
// hub block. With the build switch on: Apply's 5-second measurement writes the suggested gains and
// each Relay's own audio follows after its ramp; locks, Manual faders, Reset, two analysers on one
// hub and switching off. With the switch off (as shipped): nothing, from the window, a saved state
// or the hub's contents, makes a Relay's output differ from its input.
#include "EditorTestSupport.h"

#include "PeerProcess.h"
#include "automixer/AutoMixSuggestions.h"
#include "hub/RelayHub.h"
#include "hub/RelayHubProtocol.h"

#include <atomic>
#include <bit>
#include <csignal>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace editortest;
using namespace std::chrono_literals;

namespace
{
/** A Relay in a process of its own that reports the ratio of its output to its input. */
struct Relay
{
    std::unique_ptr<PeerProcess> process;
    std::int32_t instanceId = 0;
    std::vector<double> ratios; // every ratio read so far

    /** Reads reports until one gives `ratio` (within 0.1 %), or `limit` passes. */
    bool waitForRatio (double ratio, std::chrono::milliseconds limit = 10s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::string line;
        while (std::chrono::steady_clock::now() < end)
            if (process->readLine (line, 1s) && line.rfind ("ratio ", 0) == 0)
            {
                ratios.push_back (std::stod (line.substr (6)));
                if (std::abs (ratios.back() - ratio) <= 1e-3 * ratio)
                    return true;
            }
        return false;
    }

    /** Reads reports until `count` more have come, or 5 s pass: the Relay has played on. */
    bool readRatios (int count)
    {
        const auto wanted = ratios.size() + (size_t) count;
        const auto end = std::chrono::steady_clock::now() + 5s;
        std::string line;
        while (ratios.size() < wanted && std::chrono::steady_clock::now() < end)
            if (process->readLine (line, 1s) && line.rfind ("ratio ", 0) == 0)
                ratios.push_back (std::stod (line.substr (6)));
        return ratios.size() >= wanted;
    }

    /** Reads every report that is waiting. */
    void drainRatios()
    {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < end && process->readLine (line, 50ms))
            if (line.rfind ("ratio ", 0) == 0)
                ratios.push_back (std::stod (line.substr (6)));
    }
};

double linear (float db)
{
    return std::pow (10.0, db / 20.0);
}

class AutoMixerControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        analyser->autoMixAck = true; // the confirmation has tests of its own
        editor = std::make_unique<DravenelAudioProcessorEditor> (*analyser);
    }

    void TearDown() override
    {
        editor.reset();
        for (auto& r : relays)
            r.process->signal (SIGTERM);
        for (auto& r : relays)
            r.process->wait();
    }

    /** A Relay on `relayNumber` playing a 440 Hz sine of `amplitude`. */
    Relay& startRelay (int relayNumber, const std::string& name, float amplitude = 0.1f)
    {
        Relay relay;
        relay.process = std::make_unique<PeerProcess> (HALVERNIX_RELAY_PEER,
            std::vector<std::string> {
                std::to_string (relayNumber), name, "ratio", std::to_string (amplitude) });
        const auto line = relay.process->waitForLine ("id ", 10s);
        EXPECT_FALSE (line.empty()) << "the Relay did not start";
        if (!line.empty())
            relay.instanceId = (std::int32_t) (std::uint32_t) std::stoul (line.substr (3));
        EXPECT_FALSE (relay.process->waitForLine ("entry ", 10s).empty()) << "the Relay holds no entry";
        relays.push_back (std::move (relay));
        return relays.back();
    }

    /** Runs the window (its tick included) until `group` lists `count` Relays, each with a
        loudness that has settled to within 0.05 LU from one second to the next. */
    bool waitForSteadyLoudness (int group, size_t count)
    {
        std::map<std::int32_t, float> previous;
        auto lastCheck = std::chrono::steady_clock::now();
        return testwait::waitUntil (
            [&]
            {
                if (std::chrono::steady_clock::now() - lastCheck < 1s)
                    return false;
                lastCheck = std::chrono::steady_clock::now();
                const auto tracks = analyser->getRelayTracks ((unsigned) group);
                bool steady = tracks.size() == count;
                std::map<std::int32_t, float> now;
                for (const auto& t : tracks)
                {
                    now[t.instanceId] = t.loudnessLufs;
                    steady = steady && t.loudnessLufs > -60.0f && previous.count (t.instanceId) != 0
                        && std::abs (previous[t.instanceId] - t.loudnessLufs) < 0.05f;
                }
                previous = now;
                return steady;
            },
            20s);
    }

    float hubGainOf (int group, std::int32_t id)
    {
        for (const auto& t : analyser->getRelayTracks ((unsigned) group))
            if (t.instanceId == id)
                return t.gainDb;
        ADD_FAILURE() << "no track " << id;
        return std::numeric_limits<float>::quiet_NaN();
    }

    /** Leaves `group` of the hub as an owner built with the Auto-Mixer leaves it when it dies:
        its gains-active flag raised, `gainDb` in every entry, its heartbeat long stale. */
    void leaveDeadOwner (int group, float gainDb)
    {
        auto* block = analyser->hubLink.getView();
        ASSERT_TRUE (RelayHubLink::isValid (block));
        block->header.ownerHeartbeatMs = platform::tickCountMs() - 60000;
        block->header.ownerId = 0x0dead001;
        for (auto& entry : block->groups[group].entries)
            relayhub::storePlain (entry.gainDb, gainDb);
        block->header.gainsActive = 1;
    }

    /** Reads a second of reports from every Relay: each said its output equalled its input. */
    void expectUnityForASecond()
    {
        for (auto& r : relays)
        {
            r.drainRatios();
            r.ratios.clear();
            ASSERT_TRUE (r.readRatios (10)) << "the Relay stopped playing";
            for (auto ratio : r.ratios)
                ASSERT_EQ (ratio, 1.0) << "a Relay applied a gain";
        }
    }

    std::unique_ptr<DravenelAudioProcessor> analyser = makeAnalyser();
    std::unique_ptr<DravenelAudioProcessorEditor> editor;
    std::deque<Relay> relays; // references to its elements stay valid as it grows
};

//==============================================================================
// With the switch on.

class AutoMixerOn : public AutoMixerControlTest
{
protected:
    void SetUp() override
    {
        if (!autoMixerEnabled)
            GTEST_SKIP() << "needs the Auto-Mixer switched on";
        AutoMixerControlTest::SetUp();
        editor->setPage (2);
    }
};

TEST_F (AutoMixerOn, ApplyMeasuresFiveSecondsWritesTheSuggestionsAndTheRelaysFollowLockedOnesApart)
{
    // Levels apart, so which track crowds which in the shared band never hangs on a tie.
    auto& kick = startRelay (1, "Kick", 0.2f);
    auto& vocal = startRelay (1, "Lead Vocal", 0.05f);
    auto& locked = startRelay (1, "Bass", 0.012f);
    analyser->selectedGenre = 2;

    // The locked track carries a gain of its own, which Apply must leave alone.
    editor->switchAutoMixOn();
    analyser->setRelayGain (0, locked.instanceId, 3.0f);
    ASSERT_TRUE (locked.waitForRatio (linear (3.0f)));
    editor->mixerView.onLockToggle (locked.instanceId);
    ASSERT_TRUE (waitForSteadyLoudness (0, 3));

    // What the suggestion engine makes of the steady levels: a 5-second mean of a steady level is
    // that level.
    const auto before = computeAutoMix (analyser->getRelayTracks (0), 2, nullptr);
    std::map<std::int32_t, float> expected;
    for (size_t i = 0; i < before.tracks.size(); ++i)
        expected[before.tracks[i].instanceId] = before.gains[i].suggestDb + before.tracks[i].gainDb;
    ASSERT_GT (std::abs (expected[kick.instanceId] - expected[vocal.instanceId]), 0.25f)
        << "the tracks need different gains for the test to show anything";

    click (editor->applyButton);
    // Changes while measuring change nothing measured or applied.
    analyser->selectedGenre = 0;
    analyser->selectedRelay = 4;
    EXPECT_TRUE (editor->measuring);
    EXPECT_EQ (editor->applyButton.getButtonText(), "Measuring 5s");
    click (editor->applyButton);
    EXPECT_EQ (editor->applyButton.getButtonText(), "Measuring 5s") << "a second click does nothing";

    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::set<juce::String> texts;
    ASSERT_TRUE (testwait::waitUntil (
        [&]
        {
            texts.insert (editor->applyButton.getButtonText());
            return !editor->measuring;
        },
        20s));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 4990.0);
    EXPECT_TRUE (texts.count ("Measuring 1s") == 1 && texts.count ("Measuring 3s") == 1);
    EXPECT_EQ (editor->applyButton.getButtonText(), "Apply");
    EXPECT_TRUE (analyser->autoMix.load());
    EXPECT_EQ (editor->autoToggle.getButtonText(), "Auto: On");

    for (auto* relay : { &kick, &vocal })
    {
        SCOPED_TRACE (relay->instanceId);
        const auto gain = hubGainOf (0, relay->instanceId);
        EXPECT_NEAR (gain, expected[relay->instanceId], 0.05f);
        EXPECT_TRUE (std::isfinite (gain) && std::abs (gain) <= 12.0f);
        EXPECT_TRUE (relay->waitForRatio (linear (gain))) << "the Relay's audio never followed its gain";
    }
    EXPECT_FLOAT_EQ (hubGainOf (0, locked.instanceId), 3.0f);
    locked.drainRatios();
    EXPECT_NEAR (locked.ratios.back(), linear (3.0f), 1e-3);
}

TEST_F (AutoMixerOn, ManualFadersWriteWhileDraggingAndADoubleClickReturnsToZero)
{
    auto& relay = startRelay (1, "Keys");
    ASSERT_TRUE (waitForSteadyLoudness (0, 1));
    ASSERT_FALSE (analyser->autoMix.load());

    click (editor->manualButton);
    EXPECT_TRUE (analyser->autoMix.load()) << "the faders need the Auto-Mixer on";
    EXPECT_FALSE (
        editor->applyButton.isVisible() || editor->genreCombo.isVisible() || editor->resetButton.isVisible());
    editor->timerCallback();
    renderWindow (*editor);
    auto& view = editor->mixerView;
    ASSERT_EQ (view.faderRects.size(), 1u);
    const auto fader = view.faderRects[0];

    // Press at the middle (0 dB), drag up a quarter of the range: +6 dB while the button is down.
    const auto middle = fader.getCentre();
    const auto up = middle.translated (0, -fader.getHeight() / 4);
    view.mouseDown (mouseEvent (view, middle, juce::ModifierKeys::leftButtonModifier));
    view.mouseDrag (mouseEvent (view, up, juce::ModifierKeys::leftButtonModifier, middle));
    const auto dragged = hubGainOf (0, relay.instanceId);
    EXPECT_NEAR (dragged, yToGainDb ((float) up.y, fader), 1e-4f);
    EXPECT_GT (dragged, 4.0f);
    EXPECT_TRUE (relay.waitForRatio (linear (dragged)));
    view.mouseUp (mouseEvent (view, up, {}, middle));

    view.mouseDoubleClick (mouseEvent (view, up, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (hubGainOf (0, relay.instanceId), 0.0f);
    EXPECT_TRUE (relay.waitForRatio (1.0));

    click (editor->autoButton);
    EXPECT_TRUE (analyser->autoMix.load()) << "leaving Manual mode keeps the Auto-Mixer on";
    EXPECT_TRUE (editor->applyButton.isVisible() && editor->resetButton.isVisible());
}

TEST_F (AutoMixerOn, ResetReturnsTheViewedGroupToUnityAndSwitchingOffReturnsEveryGroup)
{
    auto& a = startRelay (1, "Kick");
    auto& b = startRelay (2, "Snare");
    ASSERT_TRUE (waitForSteadyLoudness (0, 1));
    ASSERT_TRUE (waitForSteadyLoudness (1, 1));

    editor->autoToggle.setToggleState (true, juce::dontSendNotification);
    editor->autoToggleClicked(); // confirmed long ago: on at once
    ASSERT_TRUE (analyser->autoMix.load() && analyser->hubOwner.load());
    analyser->setRelayGain (0, a.instanceId, -6.0f);
    analyser->setRelayGain (1, b.instanceId, 4.0f);
    ASSERT_TRUE (a.waitForRatio (linear (-6.0f)));
    ASSERT_TRUE (b.waitForRatio (linear (4.0f)));

    analyser->selectedRelay = 0;
    click (editor->resetButton);
    EXPECT_TRUE (a.waitForRatio (1.0));
    EXPECT_EQ (hubGainOf (1, b.instanceId), 4.0f) << "only the viewed group";
    EXPECT_TRUE (analyser->autoMix.load()) << "Reset leaves the Auto-Mixer on";
    editor->timerCallback();
    ASSERT_EQ (editor->mixerView.rows.size(), 1u);
    EXPECT_EQ (editor->mixerView.rows[0].appliedDb, 0.0f);

    analyser->setRelayGain (0, a.instanceId, -6.0f);
    ASSERT_TRUE (a.waitForRatio (linear (-6.0f)));
    editor->startMeasurement();
    click (editor->autoToggle); // off
    EXPECT_FALSE (analyser->autoMix.load());
    EXPECT_FALSE (analyser->hubOwner.load());
    EXPECT_EQ (editor->autoToggle.getButtonText(), "Auto: Off");
    EXPECT_FALSE (editor->measuring);
    EXPECT_EQ (editor->applyButton.getButtonText(), "Apply");
    EXPECT_TRUE (a.waitForRatio (1.0));
    EXPECT_TRUE (b.waitForRatio (1.0));
    EXPECT_EQ (hubGainOf (1, b.instanceId), 0.0f);
}

TEST_F (AutoMixerOn, OfTwoAnalysersOnOneHubOnlyTheOwnerDrivesTheRelays)
{
    auto& relay = startRelay (1, "Lead");
    ASSERT_TRUE (waitForSteadyLoudness (0, 1));
    auto otherAnalyser = makeAnalyser();
    otherAnalyser->autoMixAck = true;
    DravenelAudioProcessorEditor other (*otherAnalyser);
    other.setPage (2);

    editor->switchAutoMixOn();
    other.switchAutoMixOn();
    EXPECT_TRUE (analyser->hubOwner.load());
    EXPECT_FALSE (otherAnalyser->hubOwner.load());
    other.timerCallback();
    editor->timerCallback();
    EXPECT_FALSE (other.mixerView.drivesRelays) << "shows the ownership warning";
    EXPECT_TRUE (editor->mixerView.drivesRelays);

    otherAnalyser->setRelayGain (0, relay.instanceId, 9.0f);
    EXPECT_EQ (hubGainOf (0, relay.instanceId), 0.0f) << "the other one's write is refused";
    analyser->setRelayGain (0, relay.instanceId, -3.0f);
    ASSERT_TRUE (relay.waitForRatio (linear (-3.0f)));

    // The owner switches off: the gain drops, and the other takes over on its next tick.
    click (editor->autoToggle);
    EXPECT_TRUE (relay.waitForRatio (1.0));
    other.timerCallback();
    EXPECT_TRUE (otherAnalyser->hubOwner.load());
    EXPECT_TRUE (other.mixerView.drivesRelays);
}

// Switching on over what a dead owner left takes the ownership over without its gains: the
// Relays stay untouched until this analyser writes gains of its own.
TEST_F (AutoMixerOn, TakingOverADeadOwnerPutsNoneOfItsGainsInForce)
{
    auto& kick = startRelay (1, "Kick");
    startRelay (1, "Bass");
    leaveDeadOwner (0, 9.0f);

    editor->switchAutoMixOn();
    ASSERT_TRUE (analyser->hubOwner.load());
    editor->timerCallback();
    expectUnityForASecond();

    analyser->setRelayGain (0, kick.instanceId, -3.0f);
    editor->timerCallback();
    EXPECT_TRUE (kick.waitForRatio (linear (-3.0f))) << "this analyser's own gain";
}

TEST_F (AutoMixerOn, EachTickFeedsTheTableFromTheHubAndTheToggleFromTheProcessor)
{
    startRelay (1, "Kick");
    auto& vocal = startRelay (1, "Vocal");
    startRelay (2, "Elsewhere");
    ASSERT_TRUE (waitForSteadyLoudness (0, 2));
    analyser->theme = 2;
    analyser->selectedGenre = 1;
    editor->toggleTrackLock (vocal.instanceId);

    editor->timerCallback();
    auto& view = editor->mixerView;
    ASSERT_EQ (view.rows.size(), 2u) << "the viewed group only";
    const auto plan = computeAutoMix (analyser->getRelayTracks (0), 1, nullptr);
    ASSERT_EQ (plan.tracks.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        const auto& row = view.rows[i];
        const auto& track = plan.tracks[i];
        EXPECT_EQ (row.colour, themePalettes[2].colours[i + 1]);
        EXPECT_EQ (row.name, track.name);
        EXPECT_EQ (row.role, track.name == "Kick" ? "Kick" : "Vocal");
        EXPECT_TRUE (row.measuredValid);
        EXPECT_NEAR (row.measuredLufs, track.loudnessLufs, 0.5f);
        EXPECT_EQ (row.hasSuggestion, plan.gains[i].valid);
        EXPECT_EQ (row.appliedDb, 0.0f);
        EXPECT_EQ (row.trackId, track.instanceId);
        EXPECT_EQ (row.locked, track.instanceId == vocal.instanceId);
    }
    EXPECT_TRUE (view.drivesRelays);
    EXPECT_EQ (view.genreName, "Hip-Hop/R&B");
    EXPECT_FALSE (view.autoOn);

    // The processor switched on from elsewhere (a restored project): the toggle follows.
    analyser->autoMix = true;
    editor->timerCallback();
    EXPECT_TRUE (editor->autoToggle.getToggleState());
    EXPECT_EQ (editor->autoToggle.getButtonText(), "Auto: On");
    EXPECT_TRUE (view.autoOn);
}

TEST_F (AutoMixerOn, TheCountdownShowsWholeSecondsLeftAndAnEmptyGroupAsksForAudio)
{
    // Time only runs down between setting the deadline and the tick, so each case keeps a margin
    // on the side of the next whole second.
    struct Case
    {
        double remainingMs;
        const char* text;
    };
    for (const auto& c : { Case { 4050.0, "Measuring 5s" }, Case { 3999.0, "Measuring 4s" },
             Case { 50.0, "Measuring 1s" }, Case { -1.0, "Play audio first" } })
    {
        SCOPED_TRACE (c.text);
        editor->startMeasurement();
        editor->measureDeadlineMs = juce::Time::getMillisecondCounterHiRes() + c.remainingMs;
        if (c.remainingMs < 0)
            editor->measureDeadlineMs = 0.0;
        editor->tickMeasurement();
        EXPECT_EQ (editor->applyButton.getButtonText(), c.text);
        EXPECT_EQ (editor->measuring, c.remainingMs > 0);
    }
    EXPECT_FALSE (analyser->autoMix.load()) << "nothing written, nothing switched on";
}

TEST_F (AutoMixerOn, WhateverTheHubHoldsEveryGainWrittenIsFiniteAndWithinTwelveDb)
{
    auto& kick = startRelay (1, "Kick", 0.2f);
    startRelay (1, "Vocal", 0.05f);
    ASSERT_TRUE (waitForSteadyLoudness (0, 2));
    auto* block = analyser->hubLink.getView();
    ASSERT_TRUE (RelayHubLink::isValid (block));
    editor->switchAutoMixOn();

    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 40.0f, -40.0f, 0.0f, -119.5f, -10.0f };
    std::mt19937 rng (11);
    const auto pick = [&] { return values[rng() % std::size (values)]; };
    int written = 0;
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE (round);
        editor->startMeasurement();
        for (int i = 0; i < 3; ++i)
            editor->measureSums[(std::uint32_t) kick.instanceId].sum += (double) pick();
        editor->measureSums[(std::uint32_t) kick.instanceId].count = (int) (rng() % 3);

        // A NaN marks each gain, so a write shows; the loudness is whatever another process left.
        auto& group = block->groups[0];
        for (auto& entry : group.entries)
        {
            relayhub::storePlain (entry.gainDb, std::numeric_limits<float>::quiet_NaN());
            relayhub::storePlain (entry.loudnessLufs, pick());
        }
        editor->measureDeadlineMs = 0.0;
        editor->tickMeasurement();
        for (auto& entry : group.entries)
        {
            const auto gain = relayhub::loadPlain (entry.gainDb);
            EXPECT_TRUE (std::isnan (gain) || (std::isfinite (gain) && std::abs (gain) <= 12.0f)) << gain;
            written += std::isnan (gain) ? 0 : 1;
        }
        for (auto& entry : group.entries)
            relayhub::storePlain (entry.gainDb, pick());
        editor->timerCallback();
        ASSERT_TRUE (kick.readRatios (1));
    }

    EXPECT_GT (written, 20) << "most rounds write gains";

    // The Relays never went beyond the limit whatever the hub held.
    for (auto& r : relays)
    {
        r.drainRatios();
        for (auto ratio : r.ratios)
            ASSERT_TRUE (
                std::isfinite (ratio) && ratio >= linear (-12.0f) * 0.999 && ratio <= linear (12.0f) * 1.001)
                << ratio;
    }
}

//==============================================================================
// With the switch off, as shipped.

class AutoMixerOff : public AutoMixerControlTest
{
protected:
    void SetUp() override
    {
        if (autoMixerEnabled)
            GTEST_SKIP() << "for the build with the Auto-Mixer switched off";
        AutoMixerControlTest::SetUp();
    }

    /** Every Relay reported its output equal to its input, to the last bit of its report. */
    void expectOnlyUnity()
    {
        for (auto& r : relays)
        {
            r.drainRatios();
            ASSERT_FALSE (r.ratios.empty());
            for (auto ratio : r.ratios)
                ASSERT_EQ (ratio, 1.0) << "a Relay applied a gain";
        }
    }
};

// A gain write as shipped neither takes over a dead owner's block nor writes a gain, so its raised
// flag and its gains never come back into force.
TEST_F (AutoMixerOff, AGainWriteOverADeadOwnerLeavesEveryRelayUntouched)
{
    auto& bass = startRelay (3, "Bass");
    startRelay (3, "Kick");
    leaveDeadOwner (2, 9.0f);

    analyser->setRelayGain (2, bass.instanceId, 12.0f);
    EXPECT_FALSE (analyser->hubOwner.load());
    EXPECT_EQ (analyser->hubLink.getView()->header.ownerId.load(), 0x0dead001u);
    expectUnityForASecond();
}

// As shipped a Relay applies no gain whatever the hub holds, even a hub that another process keeps
// saying, in every word a Relay reads, that an analyser drives the gains.
TEST_F (AutoMixerOff, AForgedHubThatDrivesTheGainsLeavesEveryRelayUntouched)
{
    startRelay (1, "Kick");
    startRelay (1, "Bass");
    auto* block = analyser->hubLink.getView();
    ASSERT_TRUE (RelayHubLink::isValid (block));

    std::atomic<bool> forging { true };
    std::thread forger (
        [&]
        {
            while (forging.load())
            {
                for (auto& entry : block->groups[0].entries)
                    relayhub::storePlain (entry.gainDb, 12.0f);
                block->header.ownerId = 0x0f0f0f0f;
                block->header.ownerHeartbeatMs = platform::tickCountMs();
                block->header.gainsActive = 1;
                std::this_thread::sleep_for (5ms);
            }
        });
    expectUnityForASecond();
    forging.store (false);
    forger.join();
}

TEST_F (AutoMixerOff, NoControlSavedStateOrHubContentMakesARelayApplyAGain)
{
    auto& relay = startRelay (1, "Kick");
    startRelay (1, "Lead Vocal");
    ASSERT_TRUE (waitForSteadyLoudness (0, 2));
    auto* block = analyser->hubLink.getView();
    ASSERT_TRUE (RelayHubLink::isValid (block));

    // A project saved with the Auto-Mixer on loads with it off.
    {
        DravenelAudioProcessor saving;
        saving.autoMix = true;
        juce::MemoryBlock state;
        saving.getStateInformation (state);
        analyser->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_FALSE (analyser->autoMix.load());
        analyser->autoMixAck = true;
        DravenelAudioProcessorEditor reopened (*analyser);
        reopened.timerCallback();
        EXPECT_EQ (reopened.autoToggle.getButtonText(), "Auto: Off");
    }

    // Every control of the Auto-Mixer page, though the page is never shown.
    editor->setPage (2);
    EXPECT_NE (editor->currentPage, 2);
    editor->switchAutoMixOn();
    editor->autoToggle.setToggleState (true, juce::dontSendNotification);
    editor->autoToggleClicked();
    editor->setManualMode (true);
    editor->mixerView.onGainChange (relay.instanceId, 12.0f);
    editor->toggleTrackLock (relay.instanceId);
    editor->toggleTrackLock (relay.instanceId);
    editor->setManualMode (false);
    editor->applyClicked();
    ASSERT_TRUE (editor->measuring);
    ASSERT_TRUE (testwait::waitUntil ([&] { return !editor->measuring; }, 20s));
    EXPECT_EQ (editor->applyButton.getButtonText(), "Apply") << "measured, and wrote nothing";
    editor->resetClicked();
    editor->feedMixerTable();
    for (int i = 0; i < 10; ++i)
        editor->timerCallback();
    EXPECT_FALSE (analyser->autoMix.load());
    EXPECT_EQ (block->header.gainsActive.load(), 0);
    EXPECT_FALSE (analyser->hubOwner.load());

    // Hub content as any other process might leave it: random names, levels, spectra, rates and
    // gains in every entry (the words that say which Relay holds an entry stay theirs).
    std::mt19937 rng (7);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);
        for (auto& group : block->groups)
            for (auto& entry : group.entries)
            {
                char name[relayhub::nameBytes];
                for (auto& ch : name)
                    ch = (char) rng();
                std::memcpy (entry.name, name, sizeof (name));
                const float values[] = { std::bit_cast<float> ((std::uint32_t) rng()), 1e30f, -1e30f,
                    std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 12.0f };
                relayhub::storePlain (entry.gainDb, values[rng() % 6]);
                relayhub::storePlain (entry.loudnessLufs, values[rng() % 6]);
                relayhub::storePlain (entry.sampleRate, (double) values[rng() % 6]);
                for (auto& bin : entry.spectrum)
                    relayhub::storePlain (bin, std::bit_cast<float> ((std::uint32_t) rng()));
            }
        for (int page = 0; page < 4; ++page)
        {
            editor->setPage (page);
            editor->timerCallback();
        }
        editor->feedMixerTable();
        editor->setManualMode (round % 2 == 0);
        editor->mixerView.onGainChange (relay.instanceId, -12.0f);
        editor->startMeasurement();
        editor->tickMeasurement();
        editor->measureDeadlineMs = 0.0;
        editor->tickMeasurement();
        editor->resetClicked();
        renderWindow (*editor);
        ASSERT_EQ (block->header.gainsActive.load(), 0);
        ASSERT_TRUE (relay.readRatios (1)) << "the Relay plays on with what the hub holds";
    }
    expectOnlyUnity();
}
} // namespace
