// The window's 33 ms tick, page by page: only the page shown is fed; the single-channel views get
// the processor's values from a real signal; the overlay's tracks come from Relays playing in
// processes of their own on the test's real hub block; the Viewing labels, the settings page and
// the Freeze and Snap buttons follow the processor.
#include "EditorTestSupport.h"

#include "PeerProcess.h"
#include "platform/Platform.h"
#include "tests/support/RepaintProbe.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/WindowCapture.h" // after gtest: Xlib's macros

using namespace editortest;
using namespace std::chrono_literals;

namespace
{
// Googletest builds a new fixture for each test, so a setting changed on the processor in one test
// can't leak into the next.
class EditorTickTest : public ::testing::Test
{
protected:
    // Declared in the fixture so that it outlives the editors, which are locals of the test bodies
    // and keep working on this processor until they are destroyed.
    std::unique_ptr<DravenelAudioProcessor> analyser = makeAnalyser();
};

// The comparison is strict, so the first of equal maxima wins and an all-zero spectrum gives 0.
// waitForTracks relies on that to recognise a Relay whose spectrum hasn't arrived.
int loudestBin (const float* magnitudes, int count)
{
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (magnitudes[i] > magnitudes[best])
            best = i;
    return best;
}

TEST_F (EditorTickTest, PageZeroShowsTheProcessorsMeasurementsOfARealSignal)
{
    DravenelAudioProcessorEditor editor (*analyser);
    play (*analyser, 1.0, 1000.0, 0.5f, 0.5f);
    // Calling the timer's handler directly makes the number of ticks exact, which the tick count
    // of 1 checked below depends on.
    editor.timerCallback();

    auto& p = *analyser;
    auto& spectrum = editor.spectrumAnalyzer;
    EXPECT_EQ (spectrum.numBins, 2048);
    EXPECT_DOUBLE_EQ (spectrum.sampleRate, rate);
    // Bins are rate / 4096 Hz apart, so a tone's bin is its frequency times 4096 / rate, rounded.
    // At a rate of 48000, for example, 1000 Hz gives 85.33 and so bin 85.
    EXPECT_EQ (loudestBin (spectrum.magnitudes.data(), 2048), (int) std::lround (1000.0 * 4096 / rate));
    std::vector<float> published (2048);
    p.copySpectrum (published.data(), 2048);
    // An exact comparison works because nothing is played between the tick and this copy, so both
    // come from the same published spectrum.
    EXPECT_EQ (std::vector<float> (spectrum.magnitudes.begin(), spectrum.magnitudes.end()), published);

    auto& stereo = editor.stereoFieldView;
    EXPECT_EQ (stereo.getNumPoints(), 1024);
    EXPECT_TRUE (stereo.isActive());
    EXPECT_FLOAT_EQ (stereo.getWidthValue(), p.stereoWidth.load());
    EXPECT_FLOAT_EQ (stereo.getBalance(), p.stereoBalance.load());
    EXPECT_FLOAT_EQ (stereo.getCorrelation(), p.stereoCorrelation.load());
    EXPECT_LT (p.stereoBalance.load(), -0.1f) << "the left channel is twice as loud";

    auto& dynamics = editor.dynamicsMeter;
    EXPECT_FLOAT_EQ (dynamics.getMomentaryLufs(), p.momentaryLufs.load());
    EXPECT_FLOAT_EQ (dynamics.getShortTermLufs(), p.shortTermLufs.load());
    EXPECT_FLOAT_EQ (dynamics.getIntegratedLufs(), p.integratedLufs.load());
    EXPECT_FLOAT_EQ (dynamics.getTruePeakDbtp(), p.truePeakDbtp.load());
    // Peaks are 20 * log10 of the amplitude: 0.5 gives -6.02 dB on the left. The right channel
    // plays at half of that, 0.25, which gives -12.04 dB.
    EXPECT_NEAR (dynamics.getPeakDb (0), -6.02f, 0.1f);
    EXPECT_NEAR (dynamics.getPeakDb (1), -12.04f, 0.1f);
    EXPECT_EQ (dynamics.getTickCount(), 1);

    // Tilt and calibration follow the processor on every tick.
    p.spectrumTilt = 0.0f;
    p.spectrumCalib = 2.5f;
    editor.timerCallback();
    EXPECT_FLOAT_EQ (spectrum.tiltDbPerOct, 0.0f);
    EXPECT_FLOAT_EQ (spectrum.calibDb, 2.5f);

    // A layout switched elsewhere (a restored project) reaches all three views and the layout.
    p.singleHud = true;
    editor.timerCallback();
    EXPECT_TRUE (spectrum.hudMode && stereo.isHudMode() && dynamics.isHudMode());
    // The flags alone would not show that the window was laid out again; the view's new position
    // does.
    EXPECT_EQ (spectrum.getY(), 79);
}

/** Live Relay entries written straight into group 1 of the analyser's hub block, each with a
    steady hump of spectrum; heartbeats are renewed on each call. */
void publishSteadyRelays (DravenelAudioProcessor& analyser, int count, float extraAtBin100 = 0.0f)
{
    auto* block = analyser.hubLink.getView();
    ASSERT_TRUE (RelayHubLink::isValid (block));
    auto& group = block->groups[0];
    for (int e = 0; e < count; ++e)
    {
        auto& entry = group.entries[e];
        entry.instanceId = 500u + (unsigned) e;
        entry.sampleRate = rate;
        entry.loudnessLufs = -14.0f;
        const auto name = "Track " + std::to_string (e + 1);
        std::memset (entry.name, 0, sizeof (entry.name));
        std::memcpy (entry.name, name.data(), name.size());
        for (int bin = 0; bin < relayhub::spectrumBins; ++bin)
        {
            const double octaves = std::log2 ((bin + 0.5) * rate / 4096.0 / (60.0 * std::pow (2.0, e)));
            entry.spectrum[bin] = (float) (0.05 * std::exp (-octaves * octaves));
        }
        entry.spectrum[100] += extraAtBin100;
        entry.heartbeatMs = platform::tickCountMs();
        entry.state.store (relayhub::entryLive);
    }
}

// What the window shows changes only with what it is fed: ticks over silence or steady Relays
// ask for no repaint once their pictures stand, and the first change asks again.
TEST_F (EditorTickTest, TicksRepaintOnlyWhatTheirFeedChanged)
{
    DravenelAudioProcessorEditor editor (*analyser);
    editor.stopTimer();
    std::vector<std::pair<const char*, repaintprobe::RepaintProbe*>> probes;
    for (auto [name, view] :
        { std::pair<const char*, juce::Component*> { "spectrum", &editor.spectrumAnalyzer },
            { "stereo", &editor.stereoFieldView }, { "dynamics", &editor.dynamicsMeter },
            { "overlay", &editor.multiTrackOverlay } })
        probes.emplace_back (name, &repaintprobe::RepaintProbe::attach (*view));

    // One tick as the window runs it: 33 ms of audio, the tick, and a paint when one was asked.
    const auto tick = [&] (float level)
    {
        play (*analyser, 0.033, 1000.0, level, 0.5f);
        publishSteadyRelays (*analyser, 3);
        editor.timerCallback();
        bool asked = false;
        for (auto& [name, probe] : probes)
            asked = probe->requests > 0 || asked;
        if (asked)
            renderWindow (editor);
        std::vector<std::string> askedBy;
        for (auto& [name, probe] : probes)
            if (probe->takeRequest())
                askedBy.emplace_back (name);
        return askedBy;
    };
    const auto settle = [&] (float level)
    {
        for (int i = 0; i < 600 && !tick (level).empty(); ++i)
        {
        }
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (tick (level), std::vector<std::string>()) << "tick " << i << " after settling";
    };

    {
        SCOPED_TRACE ("SINGLE CHANNEL in silence");
        settle (0.0f);
        const auto asked = tick (0.5f);
        EXPECT_EQ (asked, (std::vector<std::string> { "spectrum", "stereo", "dynamics" }))
            << "a tone arrives";
    }
    {
        SCOPED_TRACE ("MULTI-TRACK with steady Relays");
        editor.setPage (1);
        settle (0.0f);
        const auto* tracks = editor.multiTrackOverlay.getTracks().data();
        EXPECT_EQ (editor.multiTrackOverlay.getTracks().size(), 3u);
        for (int i = 0; i < 3; ++i)
            tick (0.0f);
        EXPECT_EQ (editor.multiTrackOverlay.getTracks().data(), tracks) << "the tracks were built again";

        play (*analyser, 0.033, 1000.0, 0.0f, 0.5f);
        publishSteadyRelays (*analyser, 3, 0.2f);
        editor.timerCallback();
        EXPECT_GT (probes.back().second->requests, 0) << "one Relay's spectrum changed";
    }
}

TEST_F (EditorTickTest, OnlyThePageShownIsFed)
{
    // With the main curve on, a fed overlay would hold a track, so the empty list below really
    // shows that it was not fed.
    analyser->mainCurve = true;
    DravenelAudioProcessorEditor editor (*analyser);
    play (*analyser, 0.5);
    editor.timerCallback();
    EXPECT_TRUE (editor.multiTrackOverlay.getTracks().empty()) << "the overlay is fed only on its page";

    editor.setPage (1);
    // The baselines are taken after the page switch, so anything the switch itself does to the
    // views is already in them.
    const int ticksBefore = editor.dynamicsMeter.getTickCount();
    const auto spectrumBefore = editor.spectrumAnalyzer.magnitudes;
    // A different tone from the one played before, so a spectrum that was still being fed would no
    // longer equal the stored copy.
    play (*analyser, 0.5, 5000.0);
    editor.timerCallback();
    EXPECT_EQ (editor.dynamicsMeter.getTickCount(), ticksBefore);
    EXPECT_EQ (editor.spectrumAnalyzer.magnitudes, spectrumBefore);
    // Fatal on failure, because the next line indexes the first track.
    ASSERT_EQ (editor.multiTrackOverlay.getTracks().size(), 1u);
    EXPECT_EQ (editor.multiTrackOverlay.getTracks()[0].name, "Main");
}

TEST_F (EditorTickTest, TheStereoViewIsActiveOnlyWithALiveSignal)
{
    DravenelAudioProcessorEditor editor (*analyser);
    struct Case
    {
        bool signal;
        bool frozen;
        // How long ago the last signal was seen. It is subtracted from the current tick count
        // below.
        std::uint64_t signalAgeMs;
        bool active;
    };
    // Without a signal the view is inactive even when frozen. With one, freezing keeps it active
    // however old the signal is (100000 ms here), while unfrozen it needs a recent one.
    for (const auto& c : { Case { false, true, 0, false }, Case { true, true, 100000, true },
             Case { true, false, 100000, false }, Case { true, false, 0, true } })
    {
        SCOPED_TRACE (testing::Message() << c.signal << c.frozen << c.signalAgeMs);
        analyser->signalActive = c.signal;
        analyser->frozen = c.frozen;
        analyser->lastSignalTickMs = platform::tickCountMs() - c.signalAgeMs;
        editor.timerCallback();
        EXPECT_EQ (editor.stereoFieldView.isActive(), c.active);
    }
}

TEST_F (EditorTickTest, FreezeAndSnapButtonsFollowTheirState)
{
    DravenelAudioProcessorEditor editor (*analyser);
    analyser->frozen = true;
    editor.timerCallback();
    EXPECT_TRUE (editor.freezeButton.getToggleState());
    EXPECT_EQ (editor.freezeButton.getButtonText(), "Unfreeze");
    analyser->frozen = false;
    editor.timerCallback();
    EXPECT_EQ (editor.freezeButton.getButtonText(), "Freeze");

    // As a successful save leaves it: "Saved" for 60 ticks, "Snap" on the 60th.
    editor.snapButton.setButtonText ("Saved");
    editor.snapCountdown = 60;
    // Runs 59 ticks, which take the countdown from 60 to 1 with the text unchanged. The tick after
    // the loop reaches 0 and restores the button.
    for (int tick = 1; tick < 60; ++tick)
        editor.timerCallback();
    EXPECT_EQ (editor.snapButton.getButtonText(), "Saved");
    editor.timerCallback();
    EXPECT_EQ (editor.snapButton.getButtonText(), "Snap");
    EXPECT_EQ (editor.snapCountdown, 0);
}

TEST_F (EditorTickTest, EveryTickSyncsTheHubWhateverThePage)
{
    DravenelAudioProcessorEditor editor (*analyser);
    auto* block = analyser->hubLink.getView();
    // Stops here if the hub block could not be opened, since the loop below writes through this
    // pointer.
    ASSERT_NE (block, nullptr);
    for (int page : { 0, 1, 3 })
    {
        editor.setPage (page);
        // Cleared after the page switch and before the tick, so a value above 0 can only have been
        // written since, not left over from the previous page's round.
        block->header.analyserHeartbeatMs = 0;
        editor.timerCallback();
        EXPECT_GT (block->header.analyserHeartbeatMs.load(), 0u) << page;
    }
}

TEST_F (EditorTickTest, TheSettingsPageFollowsTheProcessorUnlessTheUserHoldsAControl)
{
    DravenelAudioProcessorEditor editor (*analyser);
    editor.setPage (3);
    auto& p = *analyser;

    p.smoothing = 0.4f;
    p.theme = 5;
    p.labelStyle = 1;
    p.cbAssist = false;
    editor.timerCallback();
    // The processor holds a float and the slider a double, so 0.4f arrives slightly off 0.4 and
    // needs a tolerance.
    EXPECT_NEAR (editor.smoothingSlider.getValue(), 0.4, 1.0e-6);
    // Combo ids are the theme index plus one, as id 0 means no selection in JUCE. An index beyond
    // the list falls back to the first entry.
    EXPECT_EQ (editor.themeCombo.getSelectedId(), 1) << "a theme of 5 shows TIE-DYE";
    EXPECT_TRUE (editor.calloutButton.getToggleState());
    EXPECT_FALSE (editor.chipsButton.getToggleState());
    EXPECT_FALSE (editor.cbAssistToggle.getToggleState());
    EXPECT_EQ (p.theme.load(), 5) << "showing it writes nothing back";

    // A difference of 0.001 or less is left alone.
    p.smoothing = 0.4f + 0.0009f;
    editor.timerCallback();
    EXPECT_NEAR (editor.smoothingSlider.getValue(), 0.4, 1.0e-6);
}

/** The settings page on a real display, where the window system's pointer holds a control. */
class EditorTickOnDisplay : public EditorTickTest
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no window is opened without a
        // display.
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }

    /** Puts `window` on the desktop and waits until it shows. */
    static bool show (juce::Component& window)
    {
        window.setTopLeftPosition (40, 40);
        window.addToDesktop (0);
        window.setVisible (true);
        return testwait::waitUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); });
    }
};

TEST_F (EditorTickOnDisplay, ControlsTheUserHoldsAreLeftAloneUntilLetGo)
{
    DravenelAudioProcessorEditor editor (*analyser);
    editor.setPage (3);
    ASSERT_TRUE (show (editor));
    auto* peer = editor.getPeer();
    auto& p = *analyser;

    // The pointer presses the slider, as the window system reports it.
    auto& slider = editor.smoothingSlider;
    const auto press
        = editor.getLocalPoint (&slider, juce::Point<int> (40, slider.getHeight() / 2)).toFloat();
    const auto send = [&] (juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, press, mods,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::Time::currentTimeMillis());
    };
    send (juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (testwait::waitUntil ([&] { return slider.isMouseButtonDown(); }))
        << "the press did not arrive";
    const auto held = slider.getValue();
    p.smoothing = held > 0.5 ? 0.1f : 0.9f;
    editor.timerCallback();
    EXPECT_DOUBLE_EQ (slider.getValue(), held) << "moved under the user's hand";
    send ({});
    ASSERT_TRUE (testwait::waitUntil ([&] { return !slider.isMouseButtonDown(); }));
    editor.timerCallback();
    EXPECT_NEAR (slider.getValue(), p.smoothing.load(), 1.0e-6);

    // With the theme list open, a theme changed elsewhere waits until it closes.
    editor.themeCombo.showPopup();
    ASSERT_TRUE (testwait::waitUntil ([&] { return editor.themeCombo.isPopupActive(); }));
    p.theme = 2;
    editor.timerCallback();
    EXPECT_EQ (editor.themeCombo.getSelectedId(), 1);
    editor.themeCombo.hidePopup();
    ASSERT_TRUE (testwait::waitUntil ([&] { return !editor.themeCombo.isPopupActive(); }));
    editor.timerCallback();
    EXPECT_EQ (editor.themeCombo.getSelectedId(), 3);
    editor.removeFromDesktop();
}

TEST_F (EditorTickOnDisplay, OnScreenTheDisplaysRefreshesTakeTheTicksAtTheTicksOwnRate)
{
    DravenelAudioProcessorEditor editor (*analyser);
    ASSERT_TRUE (show (editor));

    // Every tick lowers the Snap countdown by one, so it counts the ticks.
    constexpr int start = 1 << 20;
    const auto ticks = [&] { return start - editor.snapCountdown; };
    double lastRefresh = editor.lastRefreshMs;
    int refreshCount = 0;
    const auto refreshes = [&]
    {
        refreshCount += editor.lastRefreshMs != lastRefresh ? 1 : 0;
        lastRefresh = editor.lastRefreshMs;
        return refreshCount;
    };

    // While the refreshes run the ticks, the timer waits longer than a tick: it is only the
    // fallback. The ticks keep to one per 33 ms however often the display refreshes. (The window
    // keeps painting here: one that paints nothing lets the refresh go, as the next test shows.)
    // On a loaded machine a refresh can come late, which hands the ticks back to the timer until
    // the refreshes keep time again, and the display's refreshes themselves can slow to the tick's
    // rate, where the editor rightly leaves the ticks to the timer: the test waits for a refresh
    // to take a tick rather than looking at one moment, and only notes a display that never
    // refreshed fast enough for one to.
    editor.snapCountdown = start;
    const double began = juce::Time::getMillisecondCounterHiRes();
    bool refreshTookATick = false;
    double fastestRefreshMs = 1.0e9;
    const bool tookTicks = testwait::waitUntil (
        [&]
        {
            editor.repaint();
            if (editor.refreshPeriodMs > 0.0)
                fastestRefreshMs = std::min (fastestRefreshMs, editor.refreshPeriodMs);
            refreshTookATick = refreshTookATick
                || editor.getTimerInterval() > DravenelAudioProcessorEditor::tickIntervalMs;
            return refreshTookATick && ticks() >= 30;
        });
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - began;
    if (!refreshTookATick && fastestRefreshMs > 0.6 * DravenelAudioProcessorEditor::tickIntervalMs)
        std::cout << "[   NOTE   ] the display refreshed every " << fastestRefreshMs
                  << " ms at best on this loaded machine, too slowly to take the ticks: not checked\n";
    else
        ASSERT_TRUE (tookTicks) << (refreshTookATick ? "too few ticks"
                                                     : "the display's refreshes did not take the ticks");
    EXPECT_LE (ticks(), elapsed / DravenelAudioProcessorEditor::tickIntervalMs + 2.0);

    // Stopping the timer stops every tick, the refreshes' too.
    editor.stopTimer();
    const int stoppedAt = ticks();
    ASSERT_TRUE (testwait::waitUntil ([&] { return refreshes() >= 10; })) << "the display stopped refreshing";
    EXPECT_EQ (ticks(), stoppedAt);

    // Off the screen no refresh comes, and the timer ticks at its own period again.
    editor.startTimer (DravenelAudioProcessorEditor::tickIntervalMs + 20);
    editor.removeFromDesktop();
    const int offScreenAt = ticks();
    ASSERT_TRUE (testwait::waitUntil ([&] { return ticks() >= offScreenAt + 5; }))
        << "no tick off the screen";
    EXPECT_EQ (editor.getTimerInterval(), DravenelAudioProcessorEditor::tickIntervalMs);
}

TEST_F (EditorTickOnDisplay, InSilenceTheTimerTakesTheTicksUntilTheWindowPaintsAgain)
{
    DravenelAudioProcessorEditor editor (*analyser);
    ASSERT_TRUE (show (editor));
    constexpr int start = 1 << 20;
    const auto ticks = [&] { return start - editor.snapCountdown; };

    // No signal, so nothing the window shows changes: a second after its last paint the refresh
    // is let go, and the ticks go on at the timer's own period.
    ASSERT_TRUE (testwait::waitUntil ([&] { return !editor.followingRefresh; }))
        << "the refresh was kept while nothing painted";
    EXPECT_EQ (editor.getTimerInterval(), DravenelAudioProcessorEditor::tickIntervalMs);
    const double restedAt = editor.lastRefreshMs;
    editor.snapCountdown = start;
    ASSERT_TRUE (testwait::waitUntil ([&] { return ticks() >= 5; })) << "no tick at rest";
    EXPECT_EQ (editor.lastRefreshMs, restedAt) << "a refresh came at rest";

    // The first paint takes the refresh up again, and its refreshes take the ticks.
    editor.repaint();
    ASSERT_TRUE (testwait::waitUntil (
        [&]
        {
            return editor.followingRefresh
                && editor.getTimerInterval() > DravenelAudioProcessorEditor::tickIntervalMs;
        }))
        << "the refresh was not taken up after a paint";
    editor.removeFromDesktop();
}

/** How often the threads beside the message thread have gone to sleep and woken: here only the
    framework's timer thread, at least once for every timer it fires (the window's refresh is one
    of them). */
long backgroundThreadWakeups()
{
    long total = 0;
    const auto self = std::to_string (::getpid());
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        if (entry.path().filename() == self)
            continue;
        std::ifstream status (entry.path() / "status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol (line.substr (line.find (':') + 1));
    }
    return total;
}

TEST_F (EditorTickOnDisplay, AWindowWithNothingToDoLetsItsRefreshRestAndWakesForAListenerOrARepaint)
{
    struct Counted : juce::Component
    {
        int paints = 0;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.fillAll (juce::Colours::black);
        }
    } window;
    window.setOpaque (true);
    window.setSize (200, 120);
    ASSERT_TRUE (show (window));
    ASSERT_TRUE (testwait::waitUntil ([&] { return window.paints > 0; })) << "never painted";

    // The refresh runs from a timer (100 Hz on a display that names no rate), a few wake-ups of
    // the timer thread each; the framework keeps the window's image 3 s after its last paint.
    // At rest the thread wakes only for the loop's own bookkeeping, about ten times a second.
    const auto waitForRest = [&]
    {
        auto lastAt = std::chrono::steady_clock::now();
        long last = backgroundThreadWakeups();
        return testwait::waitUntil (
            [&]
            {
                const auto now = std::chrono::steady_clock::now();
                if (now - lastAt < 500ms)
                    return false;
                const long count = backgroundThreadWakeups();
                const double perSecond
                    = (double) (count - last) / std::chrono::duration<double> (now - lastAt).count();
                lastAt = now;
                last = count;
                return perSecond < 40.0;
            },
            20s);
    };
    ASSERT_TRUE (waitForRest()) << "the refresh kept running with nothing to paint";

    // A listener added at rest gets its refreshes.
    {
        int refreshes = 0;
        const juce::VBlankAttachment attachment { &window, [&] { ++refreshes; } };
        EXPECT_TRUE (testwait::waitUntil ([&] { return refreshes >= 3; })) << "no refresh for a new listener";
    }

    // A repaint asked for at rest is painted.
    ASSERT_TRUE (waitForRest()) << "the refresh kept running after its listener left";
    const int paintsBefore = window.paints;
    window.repaint();
    EXPECT_TRUE (testwait::waitUntil ([&] { return window.paints > paintsBefore; }))
        << "a repaint at rest was never painted";

    // A component that leaves the window stops listening to its refresh.
    {
        juce::Component child;
        window.addAndMakeVisible (child);
        int refreshes = 0;
        const juce::VBlankAttachment attachment { &child, [&] { ++refreshes; } };
        ASSERT_TRUE (testwait::waitUntil ([&] { return refreshes >= 3; })) << "no refresh for the child";
        window.removeChildComponent (&child);
        EXPECT_TRUE (waitForRest()) << "the refresh kept running for a component that left the window";
    }
    window.removeFromDesktop();
}

TEST_F (EditorTickOnDisplay, AWindowIsClearedBeforeAPaintOnlyWhenItsComponentIsNotOpaque)
{
    // A translucent component's paints must not pile up on what the window held before; an opaque
    // one paints every pixel itself, so its window's image is painted over as it is.
    struct Window : juce::Component
    {
        juce::Colour whole, corner; // the fill of the whole window and of its top-left corner
        void paint (juce::Graphics& g) override
        {
            g.fillAll (whole);
            g.setColour (corner);
            g.fillRect (0, 0, 10, 10);
        }
    };
    // What the window server shows once it shows `until`.
    const auto shownWhen = [] (Window& window, const std::function<bool (const juce::Image&)>& until)
    {
        juce::Image shot;
        const bool shown = testwait::waitUntil (
            [&]
            {
                shot = windowcapture::grab ((::Window) (juce::pointer_sized_uint) window.getWindowHandle());
                return shot.isValid() && until (shot);
            });
        return shown ? shot : juce::Image();
    };
    const auto centre = [] (const juce::Image& shot) { return shot.getPixelAt (60, 40); };
    const auto near = [] (juce::Colour a, juce::Colour b) { return windowcapture::near (a, b, 3); };

    Window translucent;
    translucent.whole = juce::Colour (0x80ffffff);
    translucent.setSize (120, 80);
    ASSERT_TRUE (show (translucent));
    ASSERT_TRUE (shownWhen (translucent, [&] (auto& shot) { return centre (shot).getRed() > 100; }).isValid())
        << "the window never showed its paint";
    // Half red over a cleared image is half red; over the last paint it would be pink.
    translucent.whole = juce::Colour (0x80ff0000);
    translucent.repaint();
    const auto red = shownWhen (translucent, [&] (auto& shot) { return centre (shot).getGreen() < 100; });
    ASSERT_TRUE (red.isValid()) << "the window never showed its second paint";
    EXPECT_TRUE (near (centre (red), juce::Colour (0xff800000))) << "translucent paints piled up";
    translucent.removeFromDesktop();

    // An opaque window that (against its promise) paints only its corner the second time still
    // shows its first paint around it: nothing cleared it.
    Window opaque;
    opaque.setOpaque (true);
    opaque.whole = juce::Colour (0xff3c8ce6);
    opaque.setSize (120, 80);
    ASSERT_TRUE (show (opaque));
    ASSERT_TRUE (
        shownWhen (opaque, [&] (auto& shot) { return near (centre (shot), opaque.whole); }).isValid())
        << "the window never showed its paint";
    opaque.whole = juce::Colours::transparentBlack;
    opaque.corner = juce::Colours::red;
    opaque.repaint();
    const auto cornered
        = shownWhen (opaque, [&] (auto& shot) { return near (shot.getPixelAt (5, 5), juce::Colours::red); });
    ASSERT_TRUE (cornered.isValid()) << "the window never showed its second paint";
    EXPECT_TRUE (near (centre (cornered), juce::Colour (0xff3c8ce6))) << "the opaque window was cleared";
    opaque.removeFromDesktop();
}

//==============================================================================
TEST_F (EditorTickTest, ViewingLabelsFollowRenamedGroupsAndShowStoredNamesSafely)
{
    DravenelAudioProcessorEditor editor (*analyser);
    editor.setPage (1);
    // The processor counts groups from 0, so index 2 is "Relay 3", combo id 3 and item index 2.
    analyser->selectedRelay = 2;
    editor.viewingCombo.setSelectedId (3, juce::dontSendNotification);

    struct Case
    {
        juce::String stored;
        juce::String label;
    };
    const juce::String longName = juce::String::repeatedString ("x", 500);
    // Names are trimmed, and line breaks and tabs become spaces. A blank name or the default one
    // shows the plain "Relay 3" without a prefix. The last case shows that trimming comes before
    // the cut to 64 characters: the ten leading spaces use up none of them.
    for (const auto& c : { Case { "  Drums ", "3: Drums" }, Case { "Relay 3", "Relay 3" },
             Case { "   ", "Relay 3" }, Case { "", "Relay 3" }, Case { "Low\nEnd\t!", "3: Low End !" },
             Case { longName, "3: " + longName.substring (0, 64) },
             Case { "          " + longName, "3: " + longName.substring (0, 64) } })
    {
        SCOPED_TRACE (c.stored.substring (0, 20));
        analyser->setRelayName (2, c.stored);
        editor.timerCallback();
        EXPECT_EQ (editor.viewingCombo.getItemText (2), c.label);
        // A rebuild has to replace the items; if it appended them, the count would grow past 8 as
        // the cases go by.
        EXPECT_EQ (editor.viewingCombo.getNumItems(), 8);
        EXPECT_EQ (editor.viewingCombo.getSelectedId(), 3) << "the selection survives a rebuild";
    }
    EXPECT_EQ (editor.viewingCombo.getItemText (0), "Relay 1");
    EXPECT_EQ (editor.relayGroupLabel (8), "Relay 9") << "outside 0..7 the stored name is empty";
}

//==============================================================================
/** Relays playing in processes of their own, on the test's hub block. */
class EditorRelayTracksTest : public EditorTickTest
{
protected:
    struct Peer
    {
        std::unique_ptr<PeerProcess> process;
        std::int32_t instanceId = 0;
    };
    std::vector<Peer> peers;

    // Returns void because googletest's fatal assertions need that. They only leave this function,
    // so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void startRelay (int relayNumber, const std::string& name)
    {
        Peer peer;
        peer.process = std::make_unique<PeerProcess> (
            HALVERNIX_RELAY_PEER, std::vector<std::string> { std::to_string (relayNumber), name });
        const auto line = peer.process->waitForLine ("id ", 10s);
        ASSERT_FALSE (line.empty()) << "the Relay did not start";
        // Drops the "id " prefix. The id is parsed as unsigned and then converted to signed, so
        // 4294967295 becomes -1, whereas parsing it straight into 32 signed bits would overflow.
        peer.instanceId = (std::int32_t) (std::uint32_t) std::stoul (line.substr (3));
        ASSERT_FALSE (peer.process->waitForLine ("entry ", 10s).empty()) << "the Relay holds no entry";
        peers.push_back (std::move (peer));
    }

    /** Waits until the analyser lists `count` live Relays in `group`, each with a spectrum. */
    bool waitForTracks (int group, size_t count)
    {
        return testwait::waitUntil (
            [&]
            {
                // Synced by hand on each poll, because no editor exists yet whose tick would do
                // it.
                analyser->syncHub();
                const auto tracks = analyser->getRelayTracks ((unsigned) group);
                if (tracks.size() != count)
                    return false;
                for (const auto& t : tracks)
                    if (loudestBin (t.spectrum.data(), 2048) == 0)
                        return false;
                return true;
            });
    }

    void TearDown() override
    {
        // As closing plug-ins do, so the hub block is given back.
        for (auto& peer : peers)
        {
            // Asks the process to end and then waits for it, so no Relay of this test is still
            // running when the next one starts. This also happens after a failed assertion.
            peer.process->signal (SIGTERM);
            peer.process->wait();
        }
    }
};

TEST_F (EditorRelayTracksTest, TheOverlayShowsTheViewedGroupsRelaysInThemeColours)
{
    ASSERT_NO_FATAL_FAILURE (startRelay (3, "Kick"));
    // The empty name exercises the "Track n" fallback checked below.
    ASSERT_NO_FATAL_FAILURE (startRelay (3, ""));
    ASSERT_NO_FATAL_FAILURE (startRelay (3, "Bass"));
    ASSERT_NO_FATAL_FAILURE (startRelay (5, "Elsewhere"));
    // Group 2 is Relay number 3 counted from 0. The Relay started under number 5 must not be among
    // the three.
    ASSERT_TRUE (waitForTracks (2, 3)) << "the Relays never showed up";

    auto& p = *analyser;
    p.selectedRelay = 2;
    p.theme = 1;
    p.mainCurve = true;
    play (p, 0.5);
    DravenelAudioProcessorEditor editor (p);
    editor.setPage (1);
    editor.timerCallback();

    const auto snapshots = p.getRelayTracks (2);
    // A reference to the overlay's own list, so it shows later feeds too.
    const auto& tracks = editor.multiTrackOverlay.getTracks();
    ASSERT_EQ (tracks.size(), 4u);
    const auto& neon = themePalettes[1].colours;
    EXPECT_EQ (tracks[0].key, "main");
    EXPECT_EQ (tracks[0].name, "Main");
    EXPECT_EQ (tracks[0].colour, neon[0]);
    EXPECT_TRUE (tracks[0].isMain);
    for (size_t i = 0; i < snapshots.size(); ++i)
    {
        SCOPED_TRACE (i);
        // The main curve takes the first place, so the Relays' tracks and colours start at index
        // 1.
        const auto& track = tracks[i + 1];
        const auto& snapshot = snapshots[i];
        EXPECT_EQ (track.key, "relay:" + juce::String (snapshot.instanceId));
        // The fallback number is the Relay's place in the list: an unnamed Relay at index 1 is
        // called "Track 2".
        EXPECT_EQ (track.name, snapshot.name.isEmpty() ? "Track " + juce::String (i + 1) : snapshot.name);
        EXPECT_EQ (track.colour, neon[i + 1]);
        EXPECT_FALSE (track.isMain);
        EXPECT_DOUBLE_EQ (track.sampleRate, 48000.0);
        // The snapshot is taken after the tick while the Relays run on in their own processes, so
        // the two spectra need not be equal. It is enough that the track has energy at the Relay's
        // loudest bin.
        EXPECT_GT (track.magnitudes[(size_t) loudestBin (snapshot.spectrum.data(), 2048)], 0.0f);
    }
    juce::StringArray names;
    for (const auto& t : tracks)
        names.add (t.name);
    EXPECT_TRUE (names.contains ("Kick") && names.contains ("Bass") && !names.contains ("Elsewhere"))
        << names.joinIntoString (", ");
    EXPECT_EQ (editor.multiTrackOverlay.getRelayNumber(), 3);
    EXPECT_FLOAT_EQ (editor.multiTrackOverlay.getClashThreshold(), p.clashThresh.load());
    EXPECT_FLOAT_EQ (editor.multiTrackOverlay.getFloor(), editor.spectrumAnalyzer.floorDb);

    // A track hidden by a click on its chip stays hidden across the feeds that rebuild the list.
    renderWindow (editor);
    const auto& areas = editor.multiTrackOverlay.getHitAreas();
    ASSERT_EQ (areas.size(), 4u);
    click (editor.multiTrackOverlay, areas[2].bounds.getCentre());
    // Copied rather than referenced, since the ticks below rebuild the list it comes from.
    const auto hiddenKey = tracks[areas[2].trackIndex].key;
    for (int tick = 0; tick < 3; ++tick)
        editor.timerCallback();
    for (const auto& t : editor.multiTrackOverlay.getTracks())
        EXPECT_EQ (t.visible, t.key != hiddenKey) << t.key;

    // Main curve off: the Relays only.
    p.mainCurve = false;
    editor.timerCallback();
    ASSERT_EQ (editor.multiTrackOverlay.getTracks().size(), 3u);
    // Without the main curve the first Relay still has colour 1, so its colour doesn't change when
    // the main curve is toggled.
    EXPECT_EQ (editor.multiTrackOverlay.getTracks()[0].colour, neon[1]);

    // Frozen with curves held, the tick changes nothing; a forced feed still rebuilds.
    p.frozen = true;
    // The new theme serves as a probe: the tracks' colours change only if the list is rebuilt.
    p.theme = 2;
    editor.timerCallback();
    EXPECT_EQ (editor.multiTrackOverlay.getTracks()[0].colour, neon[1]);
    editor.feedMultiTrack (true);
    EXPECT_EQ (editor.multiTrackOverlay.getTracks()[0].colour, themePalettes[2].colours[1]);
}

TEST_F (EditorRelayTracksTest, AFrozenOverlayWithoutTracksIsStillFed)
{
    ASSERT_NO_FATAL_FAILURE (startRelay (1, "Vox"));
    ASSERT_TRUE (waitForTracks (0, 1));
    // Frozen before the editor exists, so its overlay starts with no curves to hold and the first
    // tick has to fill it.
    analyser->frozen = true;
    DravenelAudioProcessorEditor editor (*analyser);
    editor.setPage (1);
    editor.timerCallback();
    ASSERT_EQ (editor.multiTrackOverlay.getTracks().size(), 1u);
    EXPECT_EQ (editor.multiTrackOverlay.getTracks()[0].name, "Vox");
}
} // namespace
