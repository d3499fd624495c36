// The analyser window as it is built and as its controls are used: what construction reads and
// must not write, what each control writes through real clicks, drags and key presses on the real
// components, the page switch and its refusals, and the tooltips on a real display.
#include "EditorTestSupport.h"
#include "tests/support/WindowFocus.h"

#include <cstdlib>

using namespace editortest;

namespace
{
// Fixture that hands each test its own processor and leaves creating the editor to the test,
// because many tests must set processor state before the window is built. An editor local to a
// test body is destroyed before this fixture, so the processor it refers to always outlives it.
class EditorControlsTest : public ::testing::Test
{
protected:
    std::unique_ptr<DravenelAudioProcessor> analyser = makeAnalyser();

    /** Settings away from every default, so a control that shows a default stands out, restored
        from a saved project as a host restores them (Freeze is not saved). */
    void setUnusualSettings()
    {
        // A second processor acts as the saved project: the values are set on it, serialised, and
        // read back into `analyser`, so they arrive through setStateInformation instead of by
        // direct assignment. Indices stored here count from 0, so relay 4 is the one shown as
        // number 5.
        DravenelAudioProcessor saved;
        auto& p = saved;
        p.smoothing = 0.35f;
        p.clashThresh = -20.0f;
        p.selectedGenre = 2;
        p.theme = 2;
        p.labelStyle = 1;
        p.cbAssist = false;
        p.mainCurve = true;
        p.selectedRelay = 4;
        p.singleHud = true;
        p.spectrumTilt = 3.0f;
        p.spectrumCalib = -1.5f;
        // The blanks around the name are deliberate: the window is later expected to show "5:
        // Drums", without them.
        p.setRelayName (4, "  Drums ");
        juce::MemoryBlock state;
        saved.getStateInformation (state);
        analyser->setStateInformation (state.getData(), (int) state.getSize());
        // Set after the restore and directly on the processor, since the saved state cannot carry
        // it.
        analyser->frozen = true;
    }

    std::uint64_t analyserHeartbeat() const
    {
        // Without a hub view the heartbeat reads as 0, so callers can compare two readings without
        // a null check of their own.
        auto* block = analyser->hubLink.getView();
        return block != nullptr ? block->header.analyserHeartbeatMs.load() : 0;
    }
};

TEST_F (EditorControlsTest, ConstructionWritesNothingAndShowsEverySavedSetting)
{
    setUnusualSettings();
    // Both snapshots must be taken after the settings are restored and before the editor exists,
    // so that any difference found afterwards can only come from construction.
    const auto before = settingsOf (*analyser);
    const auto heartbeat = analyserHeartbeat();

    DravenelAudioProcessorEditor editor (*analyser);

    EXPECT_TRUE (settingsOf (*analyser) == before) << "building the window wrote a setting";
    // The message loop does not run between construction and this check, so the timer, though
    // started, has not delivered a tick yet.
    EXPECT_EQ (analyserHeartbeat(), heartbeat) << "the first hub sync belongs to the first tick";
    EXPECT_FALSE (analyser->loudnessResetRequested.load());

    EXPECT_EQ (editor.getWidth(), 1040);
    EXPECT_EQ (editor.getHeight(), 680);
    EXPECT_EQ (editor.currentPage, 0);
    EXPECT_TRUE (editor.isTimerRunning());
    // In milliseconds, so about 30 ticks a second.
    EXPECT_EQ (editor.getTimerInterval(), 33);

    EXPECT_DOUBLE_EQ (editor.smoothingSlider.getValue(), 0.35);
    EXPECT_DOUBLE_EQ (editor.clashSlider.getValue(), -20.0);
    // Combo box ids are the stored index plus one, because JUCE reserves id 0 for "nothing
    // selected": genre 2 is id 3, theme 2 is id 3 and relay 4 is id 5.
    EXPECT_EQ (editor.genreCombo.getSelectedId(), 3);
    EXPECT_EQ (editor.themeCombo.getSelectedId(), 3);
    // Label style 0 is the chips button and 1 the callout button. The pair acts as a radio group,
    // so both states are checked.
    EXPECT_FALSE (editor.chipsButton.getToggleState());
    EXPECT_TRUE (editor.calloutButton.getToggleState());
    EXPECT_EQ (editor.multiTrackOverlay.getLabelStyle(), 1);
    EXPECT_FALSE (editor.cbAssistToggle.getToggleState());
    EXPECT_FALSE (editor.dynamicsMeter.isCbAssist());
    EXPECT_FALSE (editor.multiTrackOverlay.getColourBlindAssist());
    EXPECT_TRUE (editor.mainCurveToggle.getToggleState());
    EXPECT_EQ (editor.viewingCombo.getSelectedId(), 5);
    EXPECT_EQ (editor.viewingCombo.getText(), "5: Drums");
    EXPECT_TRUE (editor.freezeButton.getToggleState());
    EXPECT_EQ (editor.freezeButton.getButtonText(), "Unfreeze");
    EXPECT_TRUE (editor.spectrumAnalyzer.hudMode);
    EXPECT_TRUE (editor.stereoFieldView.isHudMode());
    EXPECT_TRUE (editor.dynamicsMeter.isHudMode());
    EXPECT_FLOAT_EQ (editor.spectrumAnalyzer.tiltDbPerOct, 3.0f);
    EXPECT_FLOAT_EQ (editor.spectrumAnalyzer.calibDb, -1.5f);
    // Auto is not among the settings changed above, so it has to show its off state.
    EXPECT_FALSE (editor.autoToggle.getToggleState());
    EXPECT_EQ (editor.autoToggle.getButtonText(), "Auto: Off");
    EXPECT_EQ (editor.snapButton.getButtonText(), "Snap");
    EXPECT_EQ (editor.screenshotDir, juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
    EXPECT_EQ (editor.tooltipWindow.getParentComponent(), &editor);
    EXPECT_EQ (&editor.getLookAndFeel(), &editor.lookAndFeel);
}

TEST_F (EditorControlsTest, OutOfRangeStoredValuesShowAtTheNearestChoiceAndStayStored)
{
    // Written straight into the processor, past the limits the controls impose. The slider shows
    // its lower end, -36, for -50, and the theme box shows its first entry for index 6. The last
    // two checks matter most: showing a substitute must not write it back over the stored value.
    analyser->clashThresh = -50.0f;
    analyser->theme = 6;
    DravenelAudioProcessorEditor editor (*analyser);
    EXPECT_DOUBLE_EQ (editor.clashSlider.getValue(), -36.0);
    EXPECT_EQ (editor.themeCombo.getSelectedId(), 1) << "TIE-DYE";
    EXPECT_FLOAT_EQ (analyser->clashThresh.load(), -50.0f);
    EXPECT_EQ (analyser->theme.load(), 6);
}

TEST_F (EditorControlsTest, TheCornerResizerKeepsTheWindowWithinItsLimits)
{
    DravenelAudioProcessorEditor editor (*analyser);
    juce::Component* corner = nullptr;
    // The resizer is looked up by type among the editor's children, so the test does not depend on
    // a member name or on child order.
    for (auto* child : editor.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            corner = child;
    ASSERT_NE (corner, nullptr) << "no corner resizer";

    // The editor sits at (0, 0), so its bottom right corner equals its size. Each drag starts from
    // the size the previous one left: the first overshoots to the maximum 1600 x 1200, the second
    // to the minimum 760 x 460. The third moves by (112, 86), within the limits, giving 760 + 112
    // = 872 and 460 + 86 = 546.
    drag (*corner, { 5, 5 }, { 2000, 2000 });
    EXPECT_EQ (editor.getBounds().getBottomRight(), juce::Point<int> (1600, 1200));
    drag (*corner, { 5, 5 }, { -3000, -3000 });
    EXPECT_EQ (editor.getBounds().getBottomRight(), juce::Point<int> (760, 460));
    drag (*corner, { 5, 5 }, { 117, 91 });
    EXPECT_EQ (editor.getBounds().getBottomRight(), juce::Point<int> (872, 546));
}

TEST_F (EditorControlsTest, ANewWindowForgetsPageHiddenTracksAndLocks)
{
    // The main curve gives the overlay one track without any relay present, which is enough to
    // have something to hide.
    analyser->mainCurve = true;
    {
        // The inner scope closes the first window before the second opens. Both use the same
        // processor, so whatever the second one shows of the first could only have been kept
        // there.
        DravenelAudioProcessorEditor first (*analyser);
        clickTab (first, 1);
        ASSERT_EQ (first.currentPage, 1);
        first.timerCallback();
        ASSERT_EQ (first.multiTrackOverlay.getTracks().size(), 1u);

        // Hide the main curve by clicking its legend chip.
        renderWindow (first);
        // Asserted before front() is used below, which needs at least one entry.
        ASSERT_FALSE (first.multiTrackOverlay.getHitAreas().empty());
        click (first.multiTrackOverlay, first.multiTrackOverlay.getHitAreas().front().bounds.getCentre());
        ASSERT_FALSE (first.multiTrackOverlay.getHiddenKeys().empty());
        // An arbitrary id: the set only has to be non-empty so that the second window's empty set
        // means something.
        first.lockedTrackIds.insert (1234u);
        first.screenshotDir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    DravenelAudioProcessorEditor second (*analyser);
    EXPECT_EQ (second.currentPage, 0);
    EXPECT_TRUE (second.multiTrackOverlay.getHiddenKeys().empty());
    EXPECT_TRUE (second.lockedTrackIds.empty());
    EXPECT_EQ (second.screenshotDir, juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
}

//==============================================================================
TEST_F (EditorControlsTest, FreezeClicksFlipTheFlagAndTheText)
{
    DravenelAudioProcessorEditor editor (*analyser);
    // The text names what the next click will do, so it reads "Unfreeze" while the flag is set.
    click (editor.freezeButton);
    EXPECT_TRUE (analyser->frozen.load());
    EXPECT_EQ (editor.freezeButton.getButtonText(), "Unfreeze");
    click (editor.freezeButton);
    EXPECT_FALSE (analyser->frozen.load());
    EXPECT_EQ (editor.freezeButton.getButtonText(), "Freeze");
}

TEST_F (EditorControlsTest, SlidersTakeWholeStepsWithinTheirRangeFromDragsAndTypedValues)
{
    DravenelAudioProcessorEditor editor (*analyser);
    // The slider's page is opened first, as the drag below is computed from the slider's laid-out
    // width and height.
    clickTab (editor, 3);

    auto& smoothing = editor.smoothingSlider;
    // Ends 50 pixels beyond the right edge, so the value has to stop at the maximum.
    drag (smoothing, { 5, smoothing.getHeight() / 2 },
        { smoothing.getWidth() + 50, smoothing.getHeight() / 2 });
    EXPECT_FLOAT_EQ (analyser->smoothing.load(), 0.95f) << "dragged past the end";

    struct Typed
    {
        const char* text;
        float smoothing;
    };
    // One value above the range, one between two steps and one below the range: 0.97 is cut to
    // 0.95, 0.33 goes to the nearer step 0.35, and -1 is raised to 0.
    for (const auto& typed : { Typed { "0.97", 0.95f }, Typed { "0.33", 0.35f }, Typed { "-1", 0.0f } })
    {
        SCOPED_TRACE (typed.text);
        typeIntoSlider (smoothing, typed.text);
        // Compared with a tolerance because the slider works in double and the setting is stored
        // as float.
        EXPECT_NEAR (analyser->smoothing.load(), typed.smoothing, 1.0e-6f);
    }

    clickTab (editor, 1);
    auto& clash = editor.clashSlider;
    ASSERT_TRUE (clash.isVisible());
    EXPECT_EQ (clash.getTextFromValue (clash.getValue()), "-12 dB");
    typeIntoSlider (clash, "-40");
    EXPECT_FLOAT_EQ (analyser->clashThresh.load(), -36.0f);
    // No tick is run in between, so the slider's own change handler has to pass the threshold on
    // to the overlay.
    EXPECT_FLOAT_EQ (editor.multiTrackOverlay.getClashThreshold(), -36.0f);
    typeIntoSlider (clash, "2.4");
    EXPECT_FLOAT_EQ (analyser->clashThresh.load(), 2.0f);
}

TEST_F (EditorControlsTest, ComboBoxesWriteTheirSettingOnArrowKeys)
{
    DravenelAudioProcessorEditor editor (*analyser);
    // The key goes straight to the box, without needing the focus. ComboBox reports the change
    // asynchronously, which is why each press is followed by a wait that runs the message loop and
    // not by an immediate check.
    const auto press = [] (juce::ComboBox& box, int key) { box.keyPressed (juce::KeyPress (key)); };

    press (editor.genreCombo, juce::KeyPress::downKey);
    EXPECT_TRUE (testwait::waitUntil ([&] { return analyser->selectedGenre.load() == 1; }));

    press (editor.themeCombo, juce::KeyPress::downKey);
    EXPECT_TRUE (testwait::waitUntil ([&] { return analyser->theme.load() == 1; }));

    // Changing the group on MULTI-TRACK shows every track again and rebuilds the overlay at once,
    // even while frozen.
    analyser->mainCurve = true;
    clickTab (editor, 1);
    editor.timerCallback();
    renderWindow (editor);
    // Hides a track first, so that the empty set of hidden keys after the group change proves it
    // was cleared.
    click (editor.multiTrackOverlay, editor.multiTrackOverlay.getHitAreas().front().bounds.getCentre());
    ASSERT_FALSE (editor.multiTrackOverlay.getHiddenKeys().empty());
    analyser->frozen = true;
    press (editor.viewingCombo, juce::KeyPress::downKey);
    EXPECT_TRUE (testwait::waitUntil ([&] { return analyser->selectedRelay.load() == 1; }));
    EXPECT_TRUE (editor.multiTrackOverlay.getHiddenKeys().empty());
    // The overlay counts relays from 1, so stored index 1 appears as 2.
    EXPECT_EQ (editor.multiTrackOverlay.getRelayNumber(), 2) << "fed again for the new group";
}

TEST_F (EditorControlsTest, ToggleAndRadioButtonsWriteTheirSettings)
{
    DravenelAudioProcessorEditor editor (*analyser);
    clickTab (editor, 3);

    click (editor.calloutButton);
    EXPECT_EQ (analyser->labelStyle.load(), 1);
    EXPECT_FALSE (editor.chipsButton.getToggleState());
    EXPECT_TRUE (editor.calloutButton.getToggleState());
    EXPECT_EQ (editor.multiTrackOverlay.getLabelStyle(), 1);
    // A second click on the button that is already on; a plain toggle would switch off here.
    click (editor.calloutButton);
    EXPECT_TRUE (editor.calloutButton.getToggleState()) << "a radio button does not switch itself off";
    click (editor.chipsButton);
    EXPECT_EQ (analyser->labelStyle.load(), 0);
    EXPECT_TRUE (editor.chipsButton.getToggleState());
    EXPECT_FALSE (editor.calloutButton.getToggleState());

    click (editor.cbAssistToggle);
    EXPECT_FALSE (analyser->cbAssist.load());
    EXPECT_FALSE (editor.dynamicsMeter.isCbAssist());
    EXPECT_FALSE (editor.multiTrackOverlay.getColourBlindAssist());

    // Main curve feeds the overlay at once.
    clickTab (editor, 1);
    // No timer callback follows this click, so the track found below can only have been fed by the
    // click itself.
    click (editor.mainCurveToggle);
    EXPECT_TRUE (analyser->mainCurve.load());
    ASSERT_EQ (editor.multiTrackOverlay.getTracks().size(), 1u);
    EXPECT_EQ (editor.multiTrackOverlay.getTracks()[0].key, "main");
}

TEST_F (EditorControlsTest, SpectrumAndDynamicsViewClicksReachTheProcessor)
{
    DravenelAudioProcessorEditor editor (*analyser);
    // Gives the loudness meter a reading, which the reset at the end of this test needs in order
    // to have something to clear.
    play (*analyser, 0.5);
    editor.timerCallback();
    renderWindow (editor);

    auto& spectrum = editor.spectrumAnalyzer;
    // The clickable areas are read after the render above, and the clicks go to their centres as a
    // user's would.
    click (spectrum, spectrum.tiltHitArea.getCentre());
    EXPECT_FLOAT_EQ (analyser->spectrumTilt.load(), 6.0f);
    click (spectrum, spectrum.calPlusHitArea.getCentre());
    EXPECT_FLOAT_EQ (analyser->spectrumCalib.load(), 0.5f);

    // The view toggle switches all three views and lays the window out in the same click.
    click (spectrum, spectrum.viewHitArea.getCentre());
    EXPECT_TRUE (analyser->singleHud.load());
    EXPECT_TRUE (spectrum.hudMode && editor.stereoFieldView.isHudMode() && editor.dynamicsMeter.isHudMode());
    EXPECT_EQ (spectrum.getBounds(), juce::Rectangle<int> (0, 79, 1040, 332));

    // A precondition for the reset: with a reading already at -120 the checks after the click
    // would pass without it having done anything.
    ASSERT_GT (analyser->integratedLufs.load(), -60.0f);
    // Rendered again because the view toggle has changed the meter's layout since the last render,
    // and the reset area must be the current one.
    renderWindow (editor);
    const auto reset = editor.dynamicsMeter.getResetBounds();
    ASSERT_FALSE (reset.isEmpty());
    click (editor.dynamicsMeter, reset.getCentre());
    EXPECT_FLOAT_EQ (analyser->integratedLufs.load(), -120.0f);
    EXPECT_FLOAT_EQ (analyser->truePeakDbtp.load(), -120.0f);
}

//==============================================================================
TEST_F (EditorControlsTest, TabsSwitchPagesAndTheHiddenAutoMixerTabTakesNoRoom)
{
    DravenelAudioProcessorEditor editor (*analyser);
    renderWindow (editor);

    // A tab that is switched off has empty bounds, which leaves nothing to click.
    EXPECT_EQ (editor.tabBounds[2].isEmpty(), !autoMixerEnabled);
    if (!autoMixerEnabled)
    {
        EXPECT_EQ (editor.tabBounds[3].getX(), editor.tabBounds[1].getRight()) << "no gap where it would be";
    }

    // The order makes every click a real change of page: the window opens on 0, so 1 comes first
    // and 0 is revisited only after 3.
    for (int page : { 1, 3, 0, 2 })
    {
        // Skipped by the editor's own rule, so the loop holds with the Auto-Mixer switched on or
        // off.
        if (!DravenelAudioProcessorEditor::isTabShown (page))
            continue;
        SCOPED_TRACE (page);
        clickTab (editor, page);
        EXPECT_EQ (editor.currentPage, page);
        EXPECT_EQ (editor.spectrumAnalyzer.isVisible(), page == 0);
        EXPECT_EQ (editor.multiTrackOverlay.isVisible(), page == 1);
        EXPECT_EQ (editor.mixerView.isVisible(), page == 2);
        EXPECT_EQ (editor.themeCombo.isVisible(), page == 3);
        // This box is shared by two pages, unlike the others checked here.
        EXPECT_EQ (editor.viewingCombo.isVisible(), page == 1 || page == 2);
        EXPECT_EQ (editor.applyButton.isVisible(), page == 2);
    }

    // Hovering a tab lights it, and the pointer becomes a hand.
    const auto over = editor.tabBounds[1].getCentre();
    editor.mouseMove (mouseEvent (editor, over, {}));
    EXPECT_EQ (editor.hoveredTab, 1);
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    editor.mouseExit (mouseEvent (editor, { 5, 300 }, {}));
    // -1 stands for no tab under the pointer.
    EXPECT_EQ (editor.hoveredTab, -1);
}

TEST_F (EditorControlsTest, SetPageRefusesPagesWithoutATabAndReReadsTheSettingsPage)
{
    DravenelAudioProcessorEditor editor (*analyser);
    struct Case
    {
        int requested;
        int shown;
    };
    for (const auto& c :
        { Case { 2, autoMixerEnabled ? 2 : 0 }, Case { 4, 0 }, Case { -1, 0 }, Case { 1, 1 } })
    {
        SCOPED_TRACE (c.requested);
        // Each case starts from page 3, so a refused request is seen to land on page 0 and not to
        // leave the page as it was. Pages 4 and -1 lie outside the tabs; page 2 counts as refused
        // only while the Auto-Mixer is off.
        editor.setPage (3);
        editor.setPage (c.requested);
        EXPECT_EQ (editor.currentPage, c.shown);
        EXPECT_EQ (editor.genreCombo.isVisible(), c.shown == 2);
    }

    // Changed behind the window's back while page 1 is showing, so the controls can only be right
    // if opening page 3 reads the settings again.
    analyser->theme = 3;
    analyser->smoothing = 0.1f;
    analyser->cbAssist = false;
    editor.setPage (3);
    EXPECT_EQ (editor.themeCombo.getSelectedId(), 4);
    EXPECT_DOUBLE_EQ (editor.smoothingSlider.getValue(), 0.1);
    EXPECT_FALSE (editor.cbAssistToggle.getToggleState());

    // Leaving the Auto-Mixer page drops a running measurement; staying on it does not.
    editor.measuring = true;
    // The running state is faked by hand, flag and text together, so no real measurement is
    // needed.
    editor.applyButton.setButtonText ("Measuring 3s");
    // With the Auto-Mixer on, this opens its page and the measurement survives. With it off, the
    // request falls back to page 0, which already drops it. Going to page 1 next must end it in
    // both cases.
    editor.setPage (2);
    EXPECT_EQ (editor.measuring, autoMixerEnabled);
    editor.setPage (1);
    EXPECT_FALSE (editor.measuring);
    EXPECT_EQ (editor.applyButton.getButtonText(), "Apply");
}

TEST_F (EditorControlsTest, AClickOnTheCurrentTabChangesNothing)
{
    DravenelAudioProcessorEditor editor (*analyser);
    clickTab (editor, 1);
    editor.viewingLabel.setBounds (0, 0, 1, 1); // resized would put it back
    clickTab (editor, 1);
    EXPECT_EQ (editor.viewingLabel.getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
}

TEST (EditorTooltips, EighteenControlsCarryTheirTips)
{
    auto analyser = makeAnalyser();
    DravenelAudioProcessorEditor editor (*analyser);
    int withTip = 0;
    // Only direct children with a non-empty tip count, since JUCE buttons and sliders are tooltip
    // clients even without a text. Adding or removing a control's tip means changing the number
    // below.
    for (auto* child : editor.getChildren())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (child);
            client != nullptr && client->getTooltip().isNotEmpty())
            ++withTip;
    EXPECT_EQ (withTip, 18);
    EXPECT_EQ (editor.freezeButton.getTooltip(), "Freeze: pause the analysis so you can study a moment.");
}

//==============================================================================
class EditorOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so no window is created
        // without a display.
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
};

TEST_F (EditorOnDisplay, ATooltipShowsOnceTheMouseHasRested600Ms)
{
    auto analyser = makeAnalyser();
    DravenelAudioProcessorEditor editor (*analyser);
    editor.setTopLeftPosition (40, 40);
    // The window gets its native peer here; the focus wait and the nudge below both depend on it.
    editor.addToDesktop (0);
    editor.setVisible (true);
    // Tips show only in the application that has the focus.
    ASSERT_TRUE (testwait::waitForWindowFocus (editor)) << "the window never got the focus";

    // The pointer moves by a pixel on each try, and the window is nudged, as for the focus: the
    // motion can sit in Xlib's queue, read during a round trip, until something else arrives.
    const auto target = editor.freezeButton.getScreenBounds().getCentre();
    testwait::WindowServerNudge nudge;
    ASSERT_TRUE (nudge.isConnected());
    int tries = 0;
    ASSERT_TRUE (testwait::waitUntil (
        [&]
        {
            // The offset alternates between 0 and 1 pixel, because setting the pointer to where it
            // already is would produce no motion for the window to see.
            juce::Desktop::setMousePosition (target.translated (tries++ % 2, 0));
            if (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse()
                == &editor.freezeButton)
                return true;
            if (auto* peer = editor.getPeer())
                nudge.touch ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
            // False makes the wait run the message loop and try again.
            return false;
        }))
        << "the pointer never reached the Freeze button";
    // Taken only once the pointer is known to be over the button. The tooltip's own delay may have
    // begun slightly earlier, with the last motion, so the check below accepts 590 ms for a
    // nominal 600.
    const auto rested = juce::Time::getMillisecondCounterHiRes();

    ASSERT_TRUE (testwait::waitUntil ([&] { return editor.tooltipWindow.isVisible(); })) << "no tooltip";
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - rested, 590.0);
    EXPECT_EQ (editor.tooltipWindow.getTipFor (editor.freezeButton), editor.freezeButton.getTooltip());
    EXPECT_EQ (editor.tooltipWindow.getParentComponent(), &editor) << "shown inside the window";
    editor.removeFromDesktop();
}
} // namespace
