#include "editor/DravenelAudioProcessorEditor.h"

#include "editor/DisplayText.h"

#include <algorithm>
#include <cmath>

void DravenelAudioProcessorEditor::displayRefreshed()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    const double sinceLast = now - lastRefreshMs;
    lastRefreshMs = now;
    if (sinceLast <= 0.0 || sinceLast > 1000.0)
        return;
    refreshPeriodMs
        = refreshPeriodMs <= 0.0 ? sinceLast : refreshPeriodMs + 0.1 * (sinceLast - refreshPeriodMs);

    // Only while the timer runs, and only for a display refreshing well faster than the tick.
    // A resting refresh leaves the ticks to the timer, which lets it go.
    if (!isTimerRunning() || refreshPeriodMs > 0.6 * tickIntervalMs || isRefreshResting())
        return;

    // The refresh nearest the due time takes the tick; keeping the due times on the 33 ms grid
    // keeps the tick's rate.
    const double due = lastTickMs + tickIntervalMs;
    if (now + 0.5 * refreshPeriodMs < due)
        return;
    lastTickMs = now - due < tickIntervalMs ? due : now;

    // The timer fires only when the refreshes stop.
    const int fallbackMs = tickIntervalMs + (int) std::ceil (2.0 * refreshPeriodMs);
    startTimer (fallbackMs);
    tick();
}

void DravenelAudioProcessorEditor::timerCallback()
{
    // A tick of the timer's own: back to its period if refreshes had been taking the ticks.
    if (isTimerRunning() && getTimerInterval() != tickIntervalMs)
        startTimer (tickIntervalMs);
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    tick();

    // Outside the refresh's own callback, which must not let itself go.
    if (isRefreshResting() == followingRefresh)
    {
        followingRefresh = !followingRefresh;
        refreshAttachment = followingRefresh ? juce::VBlankAttachment { this, [this] { displayRefreshed(); } }
                                             : juce::VBlankAttachment {};
    }
}

void DravenelAudioProcessorEditor::countFramesPainted()
{
    const auto* peer = getPeer();
    const auto frames = peer != nullptr ? peer->getNumFramesPainted() : framesPaintedAtTick;
    ticksWithoutPaint
        = frames != framesPaintedAtTick ? 0 : std::min (ticksWithoutPaint + 1, ticksBeforeRefreshRests);
    framesPaintedAtTick = frames;
}

void DravenelAudioProcessorEditor::tick()
{
    auto& p = audioProcessor;
    countFramesPainted();

    // On every tick whatever the page, so the hub sees the analyser alive while its window is open.
    p.syncHub();

    if (measuring)
        tickMeasurement();

    syncFreezeButton();

    if (snapCountdown > 0 && --snapCountdown == 0)
        snapButton.setButtonText ("Snap");

    switch (currentPage)
    {
        case (int) EditorPage::singleChannel:
        {
            const bool hud = p.singleHud.load();
            if (hud != spectrumAnalyzer.hudMode)
            {
                setHudModeOfSingleChannelViews (hud);
                resized();
                repaint();
            }

            spectrumAnalyzer.tiltDbPerOct = p.spectrumTilt.load();
            spectrumAnalyzer.calibDb = p.spectrumCalib.load();

            p.copySpectrum (spectrumScratch.data(), DravenelAudioProcessor::spectrumBins);
            spectrumAnalyzer.pushSpectrum (
                spectrumScratch.data(), DravenelAudioProcessor::spectrumBins, p.sampleRate.load());

            // One try of the goniometer lock: when it is busy the view keeps the points it had.
            const int pairs = p.copyGoniometerPoints (goniometerLeftScratch.data(),
                goniometerRightScratch.data(), DravenelAudioProcessor::goniometerSize);
            if (pairs > 0)
                stereoFieldView.pushPoints (
                    goniometerLeftScratch.data(), goniometerRightScratch.data(), pairs);

            stereoFieldView.setMetrics (p.stereoWidth.load (std::memory_order_relaxed),
                p.stereoBalance.load (std::memory_order_relaxed),
                p.stereoCorrelation.load (std::memory_order_relaxed), p.isSignalLive());

            dynamicsMeter.setCbAssist (p.cbAssist.load());
            dynamicsMeter.setMeters (p.peakLeft.load (std::memory_order_relaxed),
                p.peakRight.load (std::memory_order_relaxed), p.rmsLeft.load (std::memory_order_relaxed),
                p.rmsRight.load (std::memory_order_relaxed));
            dynamicsMeter.setLoudness (p.momentaryLufs.load (std::memory_order_relaxed),
                p.shortTermLufs.load (std::memory_order_relaxed),
                p.integratedLufs.load (std::memory_order_relaxed),
                p.loudnessRangeLu.load (std::memory_order_relaxed),
                p.truePeakDbtp.load (std::memory_order_relaxed));
            break;
        }

        case (int) EditorPage::multiTrack:
            refreshViewingCombo();
            feedMultiTrack (false);
            break;

        case (int) EditorPage::autoMixer:
            refreshViewingCombo();
            feedMixerTable();
            break;

        case (int) EditorPage::settings:
        {
            // The user's hold on a control wins over the processor.
            const float smoothingNow = p.smoothing.load (std::memory_order_relaxed);
            if (!smoothingSlider.isMouseButtonDown()
                && std::abs (smoothingSlider.getValue() - smoothingNow) > 0.001)
                smoothingSlider.setValue (smoothingNow, juce::dontSendNotification);

            if (!themeCombo.isPopupActive())
            {
                const int id = themePaletteIndex (p.theme.load()) + 1;
                if (themeCombo.getSelectedId() != id)
                {
                    themeCombo.setSelectedId (id, juce::dontSendNotification);
                    repaint();
                }
            }

            const int style = p.labelStyle.load();
            if ((style == 0) != chipsButton.getToggleState())
                syncLabelStyleButtons (style);

            cbAssistToggle.setToggleState (p.cbAssist.load(), juce::dontSendNotification);
            break;
        }

        default:
            break;
    }
}

// Derives both the toggle state and the caption from the processor's flag, so a freeze set by
// something other than this button shows here within a tick.
void DravenelAudioProcessorEditor::syncFreezeButton()
{
    const bool isFrozen = audioProcessor.frozen.load (std::memory_order_relaxed);
    if (freezeButton.getToggleState() != isFrozen)
        freezeButton.setToggleState (isFrozen, juce::dontSendNotification);

    const juce::String text (isFrozen ? "Unfreeze" : "Freeze");
    if (freezeButton.getButtonText() != text)
        freezeButton.setButtonText (text);
}

void DravenelAudioProcessorEditor::feedMultiTrack (bool force)
{
    auto& p = audioProcessor;

    // A frozen display keeps its curves; with none held the feed runs even while frozen.
    if (!force && p.frozen.load (std::memory_order_relaxed) && !multiTrackOverlay.getTracks().empty())
        return;

    // The overlay repaints only for what changed; a track fed as it was stays as it is.
    multiTrackOverlay.setClashThreshold (p.clashThresh.load());
    multiTrackOverlay.setTilt (p.spectrumTilt.load());
    multiTrackOverlay.setCalibration (p.spectrumCalib.load());
    multiTrackOverlay.setFloor (spectrumAnalyzer.floorDb);
    multiTrackOverlay.setLabelStyle (p.labelStyle.load());
    multiTrackOverlay.setColourBlindAssist (p.cbAssist.load());
    const int group = p.selectedRelay.load();
    multiTrackOverlay.setRelayNumber (group + 1);

    const auto& palette = themePaletteFor (p.theme.load());
    const double ownRate = p.sampleRate.load();

    multiTrackOverlay.beginTracks();
    if (p.mainCurve.load())
    {
        p.copySpectrum (spectrumScratch.data(), DravenelAudioProcessor::spectrumBins);
        multiTrackOverlay.addTrack ("Main", spectrumScratch.data(), DravenelAudioProcessor::spectrumBins,
            ownRate, palette.colours[0], "main", false);
    }

    // A group outside 0..7 would ask for every group; the combo only ever stores 0..7.
    const auto tracks = p.getRelayTracks ((unsigned int) juce::jlimit (0, relayhub::numGroups - 1, group));
    const int count = juce::jmin ((int) tracks.size(), relayhub::entriesPerGroup);
    for (int i = 0; i < count; ++i)
    {
        const auto& track = tracks[(size_t) i];
        const auto name = track.name.isNotEmpty() ? track.name : "Track " + juce::String (i + 1);
        const double rate = track.sampleRate > 0.0 ? track.sampleRate : ownRate;
        multiTrackOverlay.addTrack (name, track.spectrum.data(), (int) track.spectrum.size(), rate,
            palette.colours[(size_t) trackColourIndex (i)], "relay:" + juce::String (track.instanceId), true);
    }

    multiTrackOverlay.endTracks();
}

juce::String DravenelAudioProcessorEditor::relayGroupLabel (int group) const
{
    // The stored name comes from a saved project, which may hold anything: the label shows it
    // on one line and at a bounded length.
    const auto name = displaySafeText (audioProcessor.getRelayName (group).trim()).trim();
    // For group 2, an empty name or "Relay 3" gives "Relay 3", and "Drums" gives "3: Drums". The
    // second trim above matters here: a name left with only blanks must count as empty.
    const auto defaultLabel = "Relay " + juce::String (group + 1);
    if (name.isEmpty() || name == defaultLabel)
        return defaultLabel;
    return juce::String (group + 1) + ": " + name;
}

// Compares each label with the item shown and rebuilds the whole list at the first difference. An
// empty combo returns empty item texts, which no label equals, so the first call fills it. While
// the names stay the same the combo is left untouched.
void DravenelAudioProcessorEditor::refreshViewingCombo()
{
    for (int group = 0; group < relayhub::numGroups; ++group)
    {
        if (relayGroupLabel (group) == viewingCombo.getItemText (group))
            continue;

        viewingCombo.clear (juce::dontSendNotification);
        for (int g = 0; g < relayhub::numGroups; ++g)
            viewingCombo.addItem (relayGroupLabel (g), g + 1);
        // Clearing dropped the selection, so it is restored from the processor, with the same
        // shift of one between group and item id.
        viewingCombo.setSelectedId (audioProcessor.selectedRelay.load() + 1, juce::dontSendNotification);
        return;
    }
}
