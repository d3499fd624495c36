#include "editor/DravenelAudioProcessorEditor.h"

// The window's alert dialogs: one at a time, a child of the editor, centred on it, asynchronous.
// The modal machinery owns each window and deletes it after its callback has run; a callback
// that finds the editor gone does nothing.

namespace
{
// An alert window hands the keyboard focus to its first button, where Return would click it:
// the confirmation must not be accepted by a stray Return, so the window keeps the focus. Keys
// then reach the window itself: its buttons' shortcut keys click them, Escape cancels it (the
// framework's alert windows always do; for the confirmation that leaves the Auto-Mixer off), and
// Return clicks a button only when the window has just one.
void takeFocusItself (juce::AlertWindow& window)
{
    window.setWantsKeyboardFocus (true);
}
} // namespace

juce::AlertWindow* DravenelAudioProcessorEditor::openAlert (
    const juce::String& title, const juce::String& message)
{
    // Its callback runs later with 0: a rename is dropped, a confirmation takes its cancel path.
    if (auto* previous = activeAlert.getComponent())
        previous->exitModalState (0);

    // An alert window starts out as a desktop window: shown before it is our child, it would
    // flash up as a window of its own and take the focus from the host's window.
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);
    addChildComponent (window);
    window->setVisible (true);
    window->toFront (false);
    window->sendLookAndFeelChange();
    centreAlert (*window);

    activeAlert = window;
    return window;
}

void DravenelAudioProcessorEditor::centreAlert (juce::AlertWindow& window)
{
    window.setTopLeftPosition (
        getWidth() / 2 - window.getWidth() / 2, juce::jmax (0, getHeight() / 2 - window.getHeight() / 2));
}

void DravenelAudioProcessorEditor::showMessage (const juce::String& title, const juce::String& message)
{
    auto* window = openAlert (title, message);
    window->addButton (
        "OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    centreAlert (*window);
    takeFocusItself (*window);
    window->enterModalState (true, nullptr, true);
}

void DravenelAudioProcessorEditor::showRenameDialog()
{
    // The group is fixed when the dialog opens: changing the viewed group meanwhile renames the
    // one the title names.
    const int group = audioProcessor.selectedRelay.load();
    const auto number = juce::String (group + 1);

    auto* window = openAlert ("Rename relay group " + number,
        "Shown in the Viewing dropdown and saved with your project.\nLeave empty to go back to \"Relay "
            + number + "\".");
    // getRelayName reads under the processor's stateLock.
    window->addTextEditor ("name", audioProcessor.getRelayName (group), {}, false);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    centreAlert (*window);

    juce::Component::SafePointer<DravenelAudioProcessorEditor> editor (this);
    juce::Component::SafePointer<juce::AlertWindow> dialog (window);
    window->enterModalState (true,
        juce::ModalCallbackFunction::create (
            [editor, dialog, group] (int result)
            {
                if (editor != nullptr && dialog != nullptr)
                    editor->applyRelayRename (result, *dialog, group);
            }),
        true);

    // Typing goes into the name at once; Return and Escape still reach the dialog's buttons.
    if (auto* field = window->getTextEditor ("name"))
        field->grabKeyboardFocus();
}

void DravenelAudioProcessorEditor::applyRelayRename (int result, juce::AlertWindow& window, int group)
{
    if (result != 1)
        return;

    auto text = window.getTextEditorContents ("name").trim();
    if (text.isEmpty())
        text = "Relay " + juce::String (group + 1);

    // setRelayName takes the stateLock and ignores a group outside 0..7.
    audioProcessor.setRelayName (group, text);
    refreshViewingCombo();
}

void DravenelAudioProcessorEditor::confirmAutoMixer (
    std::function<void()> onOk, std::function<void()> onCancel)
{
    if (audioProcessor.autoMixAck.load())
    {
        if (onOk)
            onOk();
        return;
    }

    const auto message
        = "The Auto-Mixer is a beta feature, and the only part of Halvernix that changes your audio.\n\n"
          "Switching it on lets Halvernix adjust the gain of every track that has an Halvernix Relay on it, "
          "by up to "
        + juce::String ((int) relayhub::maxGainDb)
        + " dB, using its own loudness and balance analysis.\n\n"
          "It is off by default and its suggested levels are still being tuned. Nothing is written to your "
          "project; switching Auto off returns every track to unity.";

    auto* window = openAlert ("Auto-Mixer  [BETA]", message);
    window->addButton ("Enable Auto-Mixer", 1);
    window->addButton ("Cancel", 0);
    centreAlert (*window);
    takeFocusItself (*window);

    juce::Component::SafePointer<DravenelAudioProcessorEditor> editor (this);
    window->enterModalState (true,
        juce::ModalCallbackFunction::create (
            [editor, ok = std::move (onOk), cancel = std::move (onCancel)] (int result)
            {
                if (editor == nullptr)
                    return;
                if (result == 1)
                {
                    editor->audioProcessor.autoMixAck.store (true);
                    if (ok)
                        ok();
                }
                else if (cancel)
                {
                    cancel();
                }
            }),
        true);
}
