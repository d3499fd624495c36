/*
 * Builds the analyser's window and ties its controls to the processor. The constructor reads each
 * starting value from the processor's fields, sets it on a control or view without notification,
 * and attaches callbacks that carry later changes back. Some callbacks also pass the new value
 * straight to the views that draw with it. The processor holds the settings, so a reopened window
 * starts from them. The order matters: look-and-feel first, then the children, then the size and
 * page, and the timer last. The destructor stops the timer before it takes anything else apart.
 */
#include "editor/DravenelAudioProcessorEditor.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "lookandfeel/PanelPainters.h"

namespace
{
// Gives a caption the shared small mono font and muted colour. The caller still has to add the
// label to the window.
void configureLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (monoFont (10.0f, 0.14f, false));
    label.setColour (juce::Label::textColourId, HouseColours::mute);
    label.setJustificationType (justification);
}

// Leaves range and value to the caller. The range must be set first: a new juce::Slider runs from
// 0 to 10, and setValue clips to whatever range is in force, so a stored value of 12 set too early
// would become 10.
void configureSlider (juce::Slider& slider, int textBoxWidth)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, 20);
    slider.setTextBoxIsEditable (true);
}

// Changes the caption only. A button's text does not follow its toggle state, so whoever sets the
// state calls this as well.
void setAutoToggleText (juce::TextButton& button, bool on)
{
    button.setButtonText (on ? "Auto: On" : "Auto: Off");
}
} // namespace

// Passed by createPluginFilter to the processor's constructor. The editor comes from a plain new,
// so the caller takes ownership.
juce::AudioProcessorEditor* createAnalyserEditor (DravenelAudioProcessor& processor)
{
    return new DravenelAudioProcessorEditor (processor);
}

// The base class keeps the processor as a plain juce::AudioProcessor. The second reference keeps
// its full type, so the callbacks below reach its fields without a cast.
DravenelAudioProcessorEditor::DravenelAudioProcessorEditor (DravenelAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), audioProcessor (owner)
{
    auto& p = audioProcessor;

    // 1. From here on every child takes its drawing from the house look-and-feel. Every paint
    // covers the whole window with opaque pixels, so nothing behind it need be drawn.
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);

    // 2, 3. Built once: neither a resize nor a paint rebuilds them.
    sketchTitle.build ("HALVERNIX", 38.0f, 1.14f, 20.0f, 45.0f, 2.2f, 1.6f, 3.0f);
    glowImage = createGlowImage();

    // 4. Every initial value goes in without notification before the callback is attached, so
    // building the window runs no callback and writes nothing back to the processor.
    freezeButton.setClickingTogglesState (true);
    // The button has already flipped when onClick runs, so getToggleState returns the new state.
    // Relaxed order is enough because this callback writes no other data that a reader must see
    // together with the flag.
    freezeButton.onClick = [this]
    {
        const bool nowFrozen = freezeButton.getToggleState();
        audioProcessor.frozen.store (nowFrozen, std::memory_order_relaxed);
        freezeButton.setButtonText (nowFrozen ? "Unfreeze" : "Freeze");
    };
    addAndMakeVisible (freezeButton);
    syncFreezeButton();

    snapButton.onClick = [this] { takeScreenshot(); };
    addAndMakeVisible (snapButton);

    configureLabel (smoothingLabel, "SMOOTHING", juce::Justification::centredLeft);
    addAndMakeVisible (smoothingLabel);
    configureSlider (smoothingSlider, 48);
    smoothingSlider.setRange (analysersettings::smoothingControl.lowest,
        analysersettings::smoothingControl.highest, analysersettings::smoothingControl.step);
    smoothingSlider.setValue (p.smoothing.load(), juce::dontSendNotification);
    smoothingSlider.onValueChange = [this]
    {
        const auto v = (float) smoothingSlider.getValue();
        // Clips to 0 below and to smoothingControlLimit above, whatever range the slider has: a
        // slider value of -0.1 would store 0. The slider is not moved back, so where clipping
        // happens it goes on showing its own value.
        audioProcessor.smoothing.store (
            v < 0.0f ? 0.0f : juce::jmin (v, analysersettings::smoothingControlLimit),
            std::memory_order_relaxed);
    };
    addAndMakeVisible (smoothingSlider);

    addAndMakeVisible (spectrumAnalyzer);
    addAndMakeVisible (stereoFieldView);
    addAndMakeVisible (dynamicsMeter);
    addAndMakeVisible (multiTrackOverlay);
    addAndMakeVisible (mixerView);

    // The views do not read the flag themselves here, so they are given the stored mode before the
    // first layout.
    setHudModeOfSingleChannelViews (p.singleHud.load());

    spectrumAnalyzer.onViewToggle = [this]
    {
        const bool hud = !audioProcessor.singleHud.load();
        audioProcessor.singleHud.store (hud);
        setHudModeOfSingleChannelViews (hud);
        // Called by hand because the window keeps its size when the mode changes, and the
        // framework calls resized() only for a new size.
        resized();
        repaint();
    };
    mixerView.onLockToggle = [this] (int instanceId) { toggleTrackLock (instanceId); };
    // The group is read when the fader moves, not when the callback is attached, so the gain goes
    // to the group selected at that moment.
    mixerView.onGainChange = [this] (int instanceId, float gainDb)
    { audioProcessor.setRelayGain (audioProcessor.selectedRelay.load(), instanceId, gainDb); };
    dynamicsMeter.onReset = [this] { audioProcessor.requestLoudnessReset(); };
    // Tilt and calibration are copied into the view as plain fields, which triggers no callback.
    // From then on the view's callbacks keep the processor's copies up to date.
    spectrumAnalyzer.tiltDbPerOct = p.spectrumTilt.load();
    spectrumAnalyzer.onTilt = [this] (float dbPerOctave) { audioProcessor.spectrumTilt.store (dbPerOctave); };
    spectrumAnalyzer.calibDb = p.spectrumCalib.load();
    spectrumAnalyzer.onCalib = [this] (float db) { audioProcessor.spectrumCalib.store (db); };

    configureLabel (viewingLabel, "VIEWING", juce::Justification::centredLeft);
    addAndMakeVisible (viewingLabel);
    refreshViewingCombo();
    viewingCombo.onChange = [this]
    {
        const int id = viewingCombo.getSelectedId();
        // Combo box ids start at 1 because 0 means nothing is selected, so group 0 has id 1.
        // Without this test an empty selection would store group -1.
        if (id < 1 || id > relayhub::numGroups)
            return;
        audioProcessor.selectedRelay.store (id - 1);
        multiTrackOverlay.showAllTracks();
        if (currentPage == (int) EditorPage::multiTrack)
            feedMultiTrack (true);
    };
    addAndMakeVisible (viewingCombo);

    renameButton.onClick = [this] { showRenameDialog(); };
    addAndMakeVisible (renameButton);
    showAllButton.onClick = [this] { multiTrackOverlay.showAllTracks(); };
    addAndMakeVisible (showAllButton);
    mainCurveToggle.setToggleState (p.mainCurve.load(), juce::dontSendNotification);
    mainCurveToggle.onClick = [this]
    {
        audioProcessor.mainCurve.store (mainCurveToggle.getToggleState());
        feedMultiTrack (true);
    };
    addAndMakeVisible (mainCurveToggle);

    configureLabel (clashLabel, "CLASH", juce::Justification::centredRight);
    addAndMakeVisible (clashLabel);
    configureSlider (clashSlider, 60);
    clashSlider.setRange (analysersettings::clashControl.lowest, analysersettings::clashControl.highest,
        analysersettings::clashControl.step);
    clashSlider.setTextValueSuffix (" dB");
    // A stored value outside the range shows at the nearer end; the field keeps what it holds.
    clashSlider.setValue (p.clashThresh.load(), juce::dontSendNotification);
    // The processor keeps the threshold for the next window, while the overlay gets it directly so
    // that the open graph follows the drag.
    clashSlider.onValueChange = [this]
    {
        const auto db = (float) clashSlider.getValue();
        audioProcessor.clashThresh.store (db);
        multiTrackOverlay.setClashThreshold (db);
    };
    addAndMakeVisible (clashSlider);

    // A click must not flip either mode button by itself: a second click on the active one would
    // switch it off and leave neither on. Each callback names the mode it wants, so repeated
    // clicks ask for the same thing.
    autoButton.setClickingTogglesState (false);
    autoButton.onClick = [this] { setManualMode (false); };
    addAndMakeVisible (autoButton);
    manualButton.setClickingTogglesState (false);
    manualButton.onClick = [this] { setManualMode (true); };
    addAndMakeVisible (manualButton);

    configureLabel (genreLabel, "GENRE", juce::Justification::centredRight);
    addAndMakeVisible (genreLabel);
    // The stored genre is the id minus 1, so a stored 2 selects id 3, Pop. Reordering these items
    // would change the meaning of values already stored; add new ones at the end.
    genreCombo.addItem ("House", 1);
    genreCombo.addItem ("Hip-Hop/R&B", 2);
    genreCombo.addItem ("Pop", 3);
    genreCombo.setSelectedId (p.selectedGenre.load() + 1, juce::dontSendNotification);
    genreCombo.onChange = [this]
    {
        const int id = genreCombo.getSelectedId();
        if (id >= 1)
            audioProcessor.selectedGenre.store (id - 1);
    };
    addAndMakeVisible (genreCombo);
    // Unlike the mode buttons, this one flips on a click, so autoToggleClicked runs with the new
    // state already set.
    autoToggle.setClickingTogglesState (true);
    autoToggle.setToggleState (p.autoMix.load(), juce::dontSendNotification);
    setAutoToggleText (autoToggle, p.autoMix.load());
    autoToggle.onClick = [this] { autoToggleClicked(); };
    addAndMakeVisible (autoToggle);
    applyButton.onClick = [this] { applyClicked(); };
    addAndMakeVisible (applyButton);
    resetButton.onClick = [this] { resetClicked(); };
    addAndMakeVisible (resetButton);

    configureLabel (themeLabel, "THEME", juce::Justification::centredLeft);
    addAndMakeVisible (themeLabel);
    for (size_t i = 0; i < themePalettes.size(); ++i)
        themeCombo.addItem (themePalettes[i].name, (int) i + 1);
    // The stored theme passes through themePaletteIndex before it becomes an id, whereas the genre
    // index is used as it stands.
    themeCombo.setSelectedId (themePaletteIndex (p.theme.load()) + 1, juce::dontSendNotification);
    themeCombo.onChange = [this]
    {
        const int id = themeCombo.getSelectedId();
        if (id >= 1)
            audioProcessor.theme.store (id - 1);
        // No palette is handed to the views here. Repainting the window also redraws the children
        // inside it.
        repaint();
    };
    addAndMakeVisible (themeCombo);

    // Label style 0 is chips and 1 is callout. Each button stores its fixed number and then has
    // both buttons brought into line, so neither flips on its own.
    chipsButton.setClickingTogglesState (false);
    chipsButton.onClick = [this]
    {
        audioProcessor.labelStyle.store (0);
        syncLabelStyleButtons (0);
    };
    addAndMakeVisible (chipsButton);
    calloutButton.setClickingTogglesState (false);
    calloutButton.onClick = [this]
    {
        audioProcessor.labelStyle.store (1);
        syncLabelStyleButtons (1);
    };
    addAndMakeVisible (calloutButton);
    syncLabelStyleButtons (p.labelStyle.load());

    // Read once, so the toggle and both views start from the same value even if the field changes
    // meanwhile.
    const bool assist = p.cbAssist.load();
    cbAssistToggle.setToggleState (assist, juce::dontSendNotification);
    cbAssistToggle.onClick = [this]
    {
        const bool on = cbAssistToggle.getToggleState();
        audioProcessor.cbAssist.store (on);
        dynamicsMeter.setCbAssist (on);
        multiTrackOverlay.setColourBlindAssist (on);
    };
    addAndMakeVisible (cbAssistToggle);
    // setToggleState does not run onClick, so the starting value has to be passed to the views
    // separately.
    dynamicsMeter.setCbAssist (assist);
    multiTrackOverlay.setColourBlindAssist (assist);

    installTooltips();
    // setLookAndFeel ran before any child had been added, so its change notice reached none of
    // them. This sends it again to the complete tree.
    sendLookAndFeelChange();

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    // setSize runs resized() before it returns, so every child has to be set up by now.
    setSize (defaultWidth, defaultHeight);
    setPage ((int) EditorPage::singleChannel);

    // Last, so the first tick sees a complete window.
    startTimer (tickIntervalMs);
}

DravenelAudioProcessorEditor::~DravenelAudioProcessorEditor()
{
    // No tick may arrive once the parts it works on are being taken down.
    stopTimer();
    refreshAttachment = {};

    // The modal machinery deletes the window and runs its callback later, which then finds the
    // editor gone and does nothing.
    if (auto* alert = activeAlert.getComponent())
    {
        // The pointer reads null once the alert has been deleted, so a dialog that is already
        // closed skips this branch.
        alert->exitModalState (0);
        removeChildComponent (alert);
    }

    // lookAndFeel is a member and is destroyed after this body, and JUCE expects no component to
    // be using a look-and-feel when it goes.
    setLookAndFeel (nullptr);
}

// The texts describe behaviour implemented elsewhere, such as the roughly 5 s that Apply measures,
// so a change there needs its wording changed here. JUCE shows them only while a TooltipWindow
// exists.
void DravenelAudioProcessorEditor::installTooltips()
{
    freezeButton.setTooltip ("Freeze: pause the analysis so you can study a moment.");
    snapButton.setTooltip ("Snap: save a PNG screenshot of the current view.");
    smoothingSlider.setTooltip (
        "Smoothing: how fast the spectrum reacts. Higher = smoother and slower; lower = snappier.");
    viewingCombo.setTooltip (
        "Viewing: which relay group to compare. Relays set to this number show up here.");
    renameButton.setTooltip ("Rename this relay group (e.g. 'Drums', 'Low End'); saved with your project.");
    showAllButton.setTooltip (
        "Show all: bring back every track you hid by clicking its legend chip or label.");
    clashSlider.setTooltip (
        "Clash sensitivity: lower flags quieter overlaps as masking; higher only flags the loud clashes.");
    autoButton.setTooltip (
        "AUTO: the Auto-Mixer suggests per-track volume for the chosen genre. It suggests; "
        "you listen and decide.");
    manualButton.setTooltip ("MANUAL: hands-on channel strips; drag a fader to set that track's gain "
                             "yourself (double-click = 0).");
    genreCombo.setTooltip ("Genre sets the target balance shape: House is kick-led, Hip-Hop is vocal + low "
                           "end (kick over 808), Pop puts the vocal on top.");
    autoToggle.setTooltip ("Auto on/off. Off snaps every track back to unity (0 dB), your panic / undo.");
    applyButton.setTooltip (
        "Apply: measures ~5 s, then nudges each track toward the genre balance. A good "
        "move rebalances; it doesn't make everything louder. Listen, then keep or Reset.");
    resetButton.setTooltip ("Reset: set every track's gain back to unity (0 dB).");
    themeCombo.setTooltip (
        "Track curve colors. CVD SAFE is tuned to stay distinguishable with color vision deficiency.");
    chipsButton.setTooltip ("Chips: a legend in the top-left of the Multi-Track graph. Click a chip to "
                            "hide/show that track.");
    calloutButton.setTooltip ("Callout: each curve gets its name on a pointer line, in the track's color. "
                              "Click a label to hide the track.");
    cbAssistToggle.setTooltip ("Adds the words PEAK / LOUD / SAFE and CLASH next to the color cues, so "
                               "nothing relies on color alone.");
    mainCurveToggle.setTooltip (
        "Main curve: show this instance's own channel (the whole mix when Halvernix sits on the master). "
        "Off by default. It never counts toward CLASH: clashes only compare Relay tracks with each other.");
}

// Shared by the constructor and the view toggle, so the three views cannot end up in different
// modes. It neither stores the flag nor lays out the window; the caller does both.
void DravenelAudioProcessorEditor::setHudModeOfSingleChannelViews (bool hud)
{
    spectrumAnalyzer.setHudMode (hud);
    stereoFieldView.setHudMode (hud);
    dynamicsMeter.setHudMode (hud);
}
