#include "editor/DravenelAudioProcessorEditor.h"

// The behaviour behind the AUTO-MIXER page's controls. Not in place yet: its buttons, faders and
// table feed do nothing so far.

void DravenelAudioProcessorEditor::setManualMode (bool) { }

void DravenelAudioProcessorEditor::toggleTrackLock (int) { }

void DravenelAudioProcessorEditor::autoToggleClicked() { }

void DravenelAudioProcessorEditor::switchAutoMixOn() { }

void DravenelAudioProcessorEditor::revertAutoToggle() { }

void DravenelAudioProcessorEditor::applyClicked() { }

void DravenelAudioProcessorEditor::startMeasurement() { }

void DravenelAudioProcessorEditor::tickMeasurement() { }

void DravenelAudioProcessorEditor::resetClicked() { }

void DravenelAudioProcessorEditor::feedMixerTable() { }
