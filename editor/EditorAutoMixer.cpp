#include "editor/DravenelAudioProcessorEditor.h"

#include "automixer/AutoMixSuggestions.h"
#include "automixer/TrackRoles.h"

#include <cmath>

// The behaviour behind the AUTO-MIXER page's controls. Every store that would switch the
// Auto-Mixer on stores the build switch instead of true: with the switch off the syncHub that
// follows releases any ownership, which zeroes every gain, so no Relay ever applies one.

namespace
{
void showAutoMixState (juce::TextButton& toggle, bool on)
{
    toggle.setToggleState (on, juce::dontSendNotification);
    const juce::String text (on ? "Auto: On" : "Auto: Off");
    if (toggle.getButtonText() != text)
        toggle.setButtonText (text);
}

// The relay group a stored selection names; the combo only ever stores 0..7, and a larger value
// would ask the hub for every group.
unsigned int groupIndex (int group) noexcept
{
    return (unsigned int) juce::jlimit (0, relayhub::numGroups - 1, group);
}
} // namespace

void DravenelAudioProcessorEditor::setManualMode (bool manual)
{
    manualMode = manual;
    mixerView.setManualMode (manual);

    // The Relays apply fader gains only while the Auto-Mixer is on; leaving Manual mode keeps it on.
    if (manual && !audioProcessor.autoMix.load())
    {
        audioProcessor.autoMix.store (autoMixerEnabled);
        audioProcessor.syncHub();
        showAutoMixState (autoToggle, true);
    }

    autoButton.setToggleState (!manual, juce::dontSendNotification);
    manualButton.setToggleState (manual, juce::dontSendNotification);

    if (manual && measuring)
    {
        measuring = false;
        applyButton.setButtonText ("Apply");
    }

    if (currentPage == (int) EditorPage::autoMixer)
        for (auto* c :
            { (juce::Component*) &genreLabel, (juce::Component*) &genreCombo, (juce::Component*) &autoToggle,
                (juce::Component*) &applyButton, (juce::Component*) &resetButton })
            c->setVisible (!manual);

    resized();
    repaint();
}

void DravenelAudioProcessorEditor::toggleTrackLock (int instanceId)
{
    const auto id = (std::uint32_t) instanceId;
    if (lockedTrackIds.erase (id) == 0)
        lockedTrackIds.insert (id);
}

void DravenelAudioProcessorEditor::autoToggleClicked()
{
    // The button has already flipped its state.
    if (autoToggle.getToggleState())
    {
        juce::Component::SafePointer<DravenelAudioProcessorEditor> editor (this);
        confirmAutoMixer (
            [editor]
            {
                if (editor != nullptr)
                    editor->switchAutoMixOn();
            },
            [editor]
            {
                if (editor != nullptr)
                    editor->revertAutoToggle();
            });
        return;
    }

    // Releasing the ownership zeroes every gain, so each Relay ramps back to unity.
    audioProcessor.autoMix.store (false);
    audioProcessor.syncHub();
    autoToggle.setButtonText ("Auto: Off");

    if (measuring)
    {
        measuring = false;
        applyButton.setButtonText ("Apply");
    }
}

void DravenelAudioProcessorEditor::switchAutoMixOn()
{
    audioProcessor.autoMix.store (autoMixerEnabled);
    audioProcessor.syncHub();
    showAutoMixState (autoToggle, true);
}

void DravenelAudioProcessorEditor::revertAutoToggle()
{
    showAutoMixState (autoToggle, false);
}

void DravenelAudioProcessorEditor::applyClicked()
{
    if (measuring)
        return;

    juce::Component::SafePointer<DravenelAudioProcessorEditor> editor (this);
    confirmAutoMixer (
        [editor]
        {
            if (editor != nullptr)
                editor->startMeasurement();
        },
        {});
}

void DravenelAudioProcessorEditor::startMeasurement()
{
    // Changing the viewed group or the genre meanwhile changes neither what is measured nor
    // what is applied.
    measureGroup = audioProcessor.selectedRelay.load();
    measureGenre = audioProcessor.selectedGenre.load();
    measureSums.clear();
    measureDeadlineMs = juce::Time::getMillisecondCounterHiRes() + measurementMs;
    measuring = true;
    applyButton.setButtonText ("Measuring 5s");
}

void DravenelAudioProcessorEditor::tickMeasurement()
{
    auto& p = audioProcessor;
    const auto group = groupIndex (measureGroup);

    // One reading per track and tick; a Relay publishes about every 21 ms, so a value can be
    // read on more than one tick.
    for (const auto& track : p.getRelayTracks (group))
        if (std::isfinite (track.loudnessLufs) && track.loudnessLufs > automix::silenceLimitLufs)
        {
            auto& sum = measureSums[(std::uint32_t) track.instanceId];
            sum.sum += (double) track.loudnessLufs;
            ++sum.count;
        }

    const double remainingMs = measureDeadlineMs - juce::Time::getMillisecondCounterHiRes();
    if (remainingMs > 0.0)
    {
        applyButton.setButtonText (
            "Measuring " + juce::String ((int) std::ceil (remainingMs / 1000.0)) + "s");
        return;
    }

    measuring = false;
    MeasuredLevels averages;
    for (const auto& [id, sum] : measureSums)
        if (sum.count > 0)
            averages[id] = (float) (sum.sum / sum.count);
    measureSums.clear();

    if (averages.empty())
    {
        applyButton.setButtonText ("Play audio first");
        return;
    }

    applyButton.setButtonText ("Apply");

    // The readings are the Relays' loudness after their present gains, so the written gain is the
    // suggestion plus the present gain. setRelayGain claims the ownership and limits to ±12 dB.
    const auto plan = computeAutoMix (p.getRelayTracks (group), measureGenre, &averages);
    bool wrote = false;
    for (size_t i = 0; i < plan.tracks.size() && i < plan.gains.size(); ++i)
    {
        const auto& track = plan.tracks[i];
        const auto& gain = plan.gains[i];
        const auto gainDb = gain.suggestDb + track.gainDb;
        if (!gain.valid || lockedTrackIds.count ((std::uint32_t) track.instanceId) != 0
            || !std::isfinite (gainDb))
            continue;
        // With the switch off nothing is written: the claim could take over from an owner that
        // died with its gains-active flag raised, and the Relays would apply this gain until the
        // release that follows.
        if constexpr (autoMixerEnabled)
            p.setRelayGain ((int) group, track.instanceId, gainDb);
        wrote = true;
    }

    if (wrote)
    {
        p.autoMix.store (autoMixerEnabled);
        p.syncHub();
        showAutoMixState (autoToggle, true);
    }
}

void DravenelAudioProcessorEditor::resetClicked()
{
    // No claim of ownership, and the Auto-Mixer stays on or off as it was.
    audioProcessor.clearRelayGains (audioProcessor.selectedRelay.load());
}

void DravenelAudioProcessorEditor::feedMixerTable()
{
    auto& p = audioProcessor;
    const float mixRef = p.shortTermLufs.load (std::memory_order_relaxed);
    const int genre = p.selectedGenre.load();
    const bool active = p.autoMix.load();
    const auto group = groupIndex (p.selectedRelay.load());

    const auto plan = computeAutoMix (p.getRelayTracks (group), genre, nullptr);
    const auto& palette = themePaletteFor (p.theme.load());

    std::vector<MixerRow> rows;
    rows.reserve (plan.tracks.size());
    for (size_t i = 0; i < plan.tracks.size(); ++i)
    {
        const auto& track = plan.tracks[i];
        MixerRow row;
        row.colour = palette.colours[(size_t) trackColourIndex ((int) i)];
        row.name = track.name.isNotEmpty() ? track.name : "Track " + juce::String ((int) i + 1);
        row.role = i < plan.roles.size() ? trackRoleName (plan.roles[i]) : trackRoleName (-1);
        row.measuredValid = track.loudnessLufs > automix::silenceLimitLufs;
        row.measuredLufs = track.loudnessLufs;
        if (i < plan.gains.size())
        {
            row.hasSuggestion = plan.gains[i].valid;
            row.suggestDb = plan.gains[i].suggestDb;
        }
        row.appliedDb = track.gainDb;
        row.pan = i < plan.pans.size() ? plan.pans[i] : 0.0f;
        row.trackId = track.instanceId;
        row.locked = lockedTrackIds.count ((std::uint32_t) track.instanceId) != 0;
        rows.push_back (std::move (row));
    }

    // With the Auto-Mixer on while another analyser owns the Relays, this one only suggests.
    mixerView.setDrivesRelays (!active || p.hubOwner.load());

    showAutoMixState (autoToggle, active);

    mixerView.setStatus (mixRef > automix::silenceLimitLufs, mixRef, genreName (genre), active);
    mixerView.setRows (std::move (rows));
}
