// The window's alert dialogs: the rename dialog, the Auto-Mixer's one-time confirmation and the
// message box, in a real window on the virtual display, answered by key presses and clicks that
// come from the window server. One dialog at a time, centred on the window, and nothing happens
// once the window is gone.
#include "DesktopInput.h"
#include "EditorTestSupport.h"

#include <functional>
#include <vector>

// Xlib after everything else: it defines None and Bool as macros.
#include <X11/Xlib.h>

using namespace editortest;
using namespace desktopinput;

namespace
{
using AlertPointer = juce::Component::SafePointer<juce::AlertWindow>;

/** The text an alert window shows: its title, ". " and its message, as it hands it to screen
    readers in a label of its own. */
juce::String alertText (juce::AlertWindow& window)
{
    for (auto* child : window.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    return {};
}

/** Runs the message loop until `window` is gone: the modal machinery deletes it after its
    callback has run. */
::testing::AssertionResult waitUntilClosed (const AlertPointer& window)
{
    if (testwait::waitUntil ([&] { return window == nullptr; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the dialog never closed";
}

/** Watches, through a display connection of the test's own, which top-level windows this
    process maps: from construction until a probe window of its own appears on the screen. The
    window server reports maps of one client in the order it asked for them, so every map asked
    for before the probe's has been reported once the probe's is. */
class TopLevelMaps
{
public:
    TopLevelMaps() : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
        {
            XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
            XSync (display, False); // watching from here on
        }
    }

    ~TopLevelMaps()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** The windows of this process, other than `except`, mapped as top-level windows since
        construction; empty also when the probe never appeared (which fails the test). */
    std::vector<::Window> mappedBesides (::Window except)
    {
        EXPECT_NE (display, nullptr);
        if (display == nullptr)
            return {};

        juce::Component probe;
        probe.setBounds (0, 0, 8, 8);
        probe.addToDesktop (0);
        probe.setVisible (true);
        const auto probeWindow = (::Window) (juce::pointer_sized_uint) probe.getWindowHandle();

        std::vector<::Window> mapped;
        bool probeMapped = false;
        EXPECT_TRUE (testwait::waitUntil (
            [&]
            {
                while (XPending (display) > 0)
                {
                    XEvent event;
                    XNextEvent (display, &event);
                    if (event.type != MapNotify)
                        continue;
                    const auto window = event.xmap.window;
                    if (window == probeWindow)
                        probeMapped = true;
                    // One client's ids share their high bits: a server gives each client at least
                    // 2^18 of them, and this process uses a few thousand at most.
                    else if (window != except && (window ^ probeWindow) < (1u << 18))
                        mapped.push_back (window);
                }
                return probeMapped;
            }))
            << "the probe window was never mapped";
        probe.removeFromDesktop();
        return mapped;
    }

private:
    Display* display;
};

//==============================================================================
class DialogsOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        if (!haveXdotool())
            GTEST_SKIP() << "needs xdotool (scripts/setup installs it)";
        editor = std::make_unique<DravenelAudioProcessorEditor> (*analyser);
        ASSERT_TRUE (showFocused (*editor));
    }

    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        // Lets the modal machinery run what is left, so no window outlives its test.
        testwait::waitUntil (
            [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** The dialog just opened, once it has the keyboard focus (in its text field, if it has one). */
    AlertPointer openedDialog()
    {
        // A click from the window server arrives through the message loop.
        testwait::waitUntil ([&] { return editor->activeAlert != nullptr; });
        AlertPointer alert (editor->activeAlert);
        EXPECT_NE (alert, nullptr);
        if (alert != nullptr)
        {
            EXPECT_TRUE (
                testwait::waitUntil ([&] { return alert != nullptr && alert->hasKeyboardFocus (true); }))
                << "the dialog never took the keyboard focus";
            EXPECT_TRUE (alert->isCurrentlyModal());
        }
        return alert;
    }

    std::unique_ptr<DravenelAudioProcessor> analyser = makeAnalyser();
    std::unique_ptr<DravenelAudioProcessorEditor> editor;
};

TEST_F (DialogsOnDisplay, ADialogIsCentredOnTheWindowNeverAboveItsTopAndFollowsResizes)
{
    auto& window = *editor;
    window.showMessage ("Title", "Message");
    AlertPointer alert (window.activeAlert);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getParentComponent(), &window) << "inside the window, not a window of its own";
    for (auto* child : window.getChildren())
    {
        if (child != alert && !child->isAlwaysOnTop())
        {
            EXPECT_LT (window.getIndexOfChildComponent (child), window.getIndexOfChildComponent (alert))
                << "in front of the other children";
        }
    }
    EXPECT_EQ (&alert->getLookAndFeel(), &window.lookAndFeel) << "drawn by the house look-and-feel";

    struct Case
    {
        int editorWidth, editorHeight, alertWidth, alertHeight;
        juce::Point<int> expected;
    };
    for (const auto& c : {
             Case { 1040, 680, 300, 120, { 370, 280 } },
             Case { 1041, 681, 301, 121, { 370, 280 } }, // integer halves
             Case { 760, 460, 300, 500, { 230, 0 } },    // taller than the window: at its top
             Case { 760, 460, 900, 100, { -70, 180 } },  // wider: overhangs both sides
         })
    {
        SCOPED_TRACE (c.alertWidth);
        window.setSize (c.editorWidth, c.editorHeight);
        alert->setSize (c.alertWidth, c.alertHeight);
        window.centreAlert (*alert);
        EXPECT_EQ (alert->getPosition(), c.expected);
        EXPECT_EQ (alert->getWidth(), c.alertWidth) << "centring keeps the size";
    }

    // A resize of the window centres the open dialog again.
    alert->setSize (300, 120);
    window.setSize (1040, 680);
    EXPECT_EQ (alert->getPosition(), juce::Point<int> (370, 280));
}

TEST_F (DialogsOnDisplay, NoDialogMapsAWindowOfItsOwn)
{
    // A dialog that is shown before it becomes the editor's child would first be a desktop window
    // of its own, taking the focus from the editor's window on the way.
    const auto editorWindow = (::Window) (juce::pointer_sized_uint) editor->getWindowHandle();
    struct Case
    {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        { "message", [&] { editor->showMessage ("Title", "Message"); } },
        { "rename", [&] { editor->showRenameDialog(); } },
        { "confirmation", [&] { editor->confirmAutoMixer ({}, {}); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TopLevelMaps maps;
        c.open();
        auto alert = openedDialog();
        ASSERT_NE (alert, nullptr);
        ASSERT_FALSE (alert->isOnDesktop());
        ASSERT_TRUE (pressKey ("Escape")) << "every dialog answers Escape";
        ASSERT_TRUE (waitUntilClosed (alert));
        EXPECT_EQ (maps.mappedBesides (editorWindow), std::vector<::Window> {});
    }
    EXPECT_FALSE (analyser->autoMixAck.load());
}

TEST_F (DialogsOnDisplay, RenameDialogStoresTheTrimmedNameOrTheDefaultAndIgnoresCancel)
{
    enum class Answer
    {
        returnKey,
        escapeKey,
        clickOk,
        clickCancel
    };
    struct Case
    {
        const char* what;
        juce::String typed;  // through the keyboard (ASCII)
        juce::String pasted; // put into the field as a paste would
        Answer answer;
        juce::String expectedName;
        juce::String expectedLabel;
    };
    const juce::String longName (juce::String::repeatedString ("Overheads", 9)); // 81 bytes
    const auto utf8Name
        = juce::String::fromUTF8 ("B\xc3\xa4sse \xc2\xb7 \xe4\xbd\x8e\xe9\x9f\xb3 \xf0\x9f\xa5\x81");
    const Case cases[] = {
        { "Return is OK, blanks trimmed", "  Drums  ", {}, Answer::returnKey, "Drums", "4: Drums" },
        { "Escape changes nothing", "Drums", {}, Answer::escapeKey, "Old", "4: Old" },
        { "Cancel changes nothing", "Drums", {}, Answer::clickCancel, "Old", "4: Old" },
        { "a blank name is the default", "   ", {}, Answer::clickOk, "Relay 4", "Relay 4" },
        { "a long name is kept whole", longName, {}, Answer::returnKey, longName, "4: OverheadsOverheads" },
        { "non-ASCII text", {}, utf8Name, Answer::clickOk, utf8Name, "4: " + utf8Name },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        analyser->setRelayName (3, "Old");
        analyser->selectedRelay = 3;
        editor->refreshViewingCombo();
        editor->showRenameDialog();
        auto alert = openedDialog();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alertText (*alert),
            "Rename relay group 4. Shown in the Viewing dropdown and saved with your project.\n"
            "Leave empty to go back to \"Relay 4\".");
        auto* field = alert->getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), "Old") << "pre-filled with the stored name";
        EXPECT_FALSE (field->getPasswordCharacter() != 0);

        if (c.typed.isNotEmpty())
        {
            ASSERT_TRUE (typeText (c.typed));
            ASSERT_TRUE (
                testwait::waitUntil ([&] { return alert != nullptr && field->getText() == c.typed; }))
                << "typed text never arrived: " << field->getText();
        }
        else
        {
            // Pasted from the clipboard with the keyboard, as users enter text they cannot type.
            juce::SystemClipboard::copyTextToClipboard (c.pasted);
            ASSERT_TRUE (pressKey ("ctrl+v"));
            ASSERT_TRUE (
                testwait::waitUntil ([&] { return alert != nullptr && field->getText() == c.pasted; }))
                << "the paste never arrived: " << field->getText();
        }

        // The viewed group changing meanwhile does not move the rename to another group.
        analyser->selectedRelay = 5;

        switch (c.answer)
        {
            case Answer::returnKey:
                ASSERT_TRUE (pressKey ("Return"));
                break;
            case Answer::escapeKey:
                ASSERT_TRUE (pressKey ("Escape"));
                break;
            case Answer::clickOk:
                ASSERT_TRUE (clickOn (*alert->getButton ("OK")));
                break;
            case Answer::clickCancel:
                ASSERT_TRUE (clickOn (*alert->getButton ("Cancel")));
                break;
        }
        ASSERT_TRUE (waitUntilClosed (alert));
        EXPECT_EQ (analyser->getRelayName (3), c.expectedName);
        EXPECT_TRUE (editor->viewingCombo.getItemText (3).startsWith (c.expectedLabel))
            << "the Viewing label at once (a long one is cut): " << editor->viewingCombo.getItemText (3);
        EXPECT_EQ (analyser->getRelayName (5), "Relay 6");

        // The name is the project's: saved and restored byte for byte.
        DravenelAudioProcessor restored;
        const auto saved = settingsOf (*analyser);
        restored.setStateInformation (saved.state.getData(), (int) saved.state.getSize());
        EXPECT_EQ (restored.getRelayName (3), c.expectedName);
    }
}

TEST_F (DialogsOnDisplay, TheConfirmationIsAskedOnceAndItsAcceptanceIsSavedWithTheProject)
{
    std::vector<juce::String> ran;
    const auto confirm = [&]
    { editor->confirmAutoMixer ([&] { ran.push_back ("ok"); }, [&] { ran.push_back ("cancel"); }); };

    // Declined with Escape, with Return and then Escape, and with a click on Cancel: the cancel
    // action each time.
    confirm();
    auto alert = openedDialog();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alertText (*alert),
        "Auto-Mixer  [BETA]. The Auto-Mixer is a beta feature, and the only part of Halvernix that changes "
        "your "
        "audio.\n\nSwitching it on lets Halvernix adjust the gain of every track that has an Halvernix Relay "
        "on "
        "it, by up to 12 dB, using its own loudness and balance analysis.\n\nIt is off by default and its "
        "suggested levels are still being tuned. Nothing is written to your project; switching Auto off "
        "returns "
        "every track to unity.");
    ASSERT_TRUE (pressKey ("Escape"));
    ASSERT_TRUE (waitUntilClosed (alert));
    confirm();
    alert = openedDialog();
    ASSERT_NE (alert, nullptr);
    // Return does nothing: the Escape that follows it still finds the dialog open and cancels it.
    ASSERT_TRUE (pressKey ("Return")) << "no shortcut: Return does not accept";
    ASSERT_TRUE (pressKey ("Escape"));
    ASSERT_TRUE (waitUntilClosed (alert));
    confirm();
    alert = openedDialog();
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (clickOn (*alert->getButton ("Cancel")));
    ASSERT_TRUE (waitUntilClosed (alert));
    EXPECT_EQ (ran, (std::vector<juce::String> { "cancel", "cancel", "cancel" }));
    EXPECT_FALSE (analyser->autoMixAck.load());

    confirm();
    alert = openedDialog();
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (clickOn (*alert->getButton ("Enable Auto-Mixer")));
    ASSERT_TRUE (waitUntilClosed (alert));
    EXPECT_EQ (ran.back(), "ok");
    EXPECT_TRUE (analyser->autoMixAck.load());
    EXPECT_EQ (analyser->autoMix.load(), false) << "accepting alone switches nothing on";

    // Never asked again, here or in the project restored from the saved state.
    ran.clear();
    confirm();
    EXPECT_EQ (editor->activeAlert, nullptr);
    EXPECT_EQ (ran, (std::vector<juce::String> { "ok" }));

    auto restored = makeAnalyser();
    const auto saved = settingsOf (*analyser);
    restored->setStateInformation (saved.state.getData(), (int) saved.state.getSize());
    ASSERT_TRUE (restored->autoMixAck.load());
    DravenelAudioProcessorEditor second (*restored);
    second.confirmAutoMixer ([&] { ran.push_back ("second ok"); }, {});
    EXPECT_EQ (second.activeAlert, nullptr);
    EXPECT_EQ (ran.back(), "second ok");
}

TEST_F (DialogsOnDisplay, TheAutoToggleAndApplyActOnlyOnceTheConfirmationIsAccepted)
{
    if (!autoMixerEnabled)
        GTEST_SKIP() << "the Auto-Mixer page is shown only with the switch on";
    editor->setPage (2);

    // Declined for the toggle: back to off. A Return first does not switch it on.
    ASSERT_TRUE (clickOn (editor->autoToggle));
    auto alert = openedDialog();
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (pressKey ("Return"));
    ASSERT_TRUE (pressKey ("Escape"));
    ASSERT_TRUE (waitUntilClosed (alert));
    EXPECT_FALSE (editor->autoToggle.getToggleState());
    EXPECT_EQ (editor->autoToggle.getButtonText(), "Auto: Off");
    EXPECT_FALSE (analyser->autoMix.load());

    // Declined for Apply: nothing happens.
    ASSERT_TRUE (clickOn (editor->applyButton));
    alert = openedDialog();
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (clickOn (*alert->getButton ("Cancel")));
    ASSERT_TRUE (waitUntilClosed (alert));
    EXPECT_FALSE (editor->measuring);
    EXPECT_EQ (editor->applyButton.getButtonText(), "Apply");

    // Accepted for Apply: the measurement starts; from now on the toggle acts at once.
    ASSERT_TRUE (clickOn (editor->applyButton));
    alert = openedDialog();
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (clickOn (*alert->getButton ("Enable Auto-Mixer")));
    ASSERT_TRUE (waitUntilClosed (alert));
    EXPECT_TRUE (editor->measuring);
    EXPECT_TRUE (editor->applyButton.getButtonText().startsWith ("Measuring"));
    EXPECT_TRUE (analyser->autoMixAck.load());

    ASSERT_TRUE (clickOn (editor->autoToggle));
    ASSERT_TRUE (testwait::waitUntil ([&] { return analyser->autoMix.load(); }));
    EXPECT_EQ (editor->activeAlert, nullptr) << "asked only once";
    EXPECT_EQ (editor->autoToggle.getButtonText(), "Auto: On");
    ASSERT_TRUE (clickOn (editor->autoToggle));
    ASSERT_TRUE (testwait::waitUntil ([&] { return !analyser->autoMix.load(); }));
    EXPECT_FALSE (editor->measuring) << "switching off drops the measurement";
}

TEST_F (DialogsOnDisplay, ASecondDialogEndsTheFirstWhichTakesItsCancelPath)
{
    analyser->selectedRelay = 0;
    std::vector<juce::String> ran;
    editor->confirmAutoMixer ([&] { ran.push_back ("ok"); }, [&] { ran.push_back ("cancel"); });
    auto confirmation = openedDialog();
    ASSERT_NE (confirmation, nullptr);

    editor->showRenameDialog();
    ASSERT_TRUE (waitUntilClosed (confirmation));
    EXPECT_EQ (ran, (std::vector<juce::String> { "cancel" }));

    // The rename dialog now has the keyboard; a third dialog drops the typed rename.
    auto rename = openedDialog();
    ASSERT_NE (rename, nullptr);
    ASSERT_TRUE (typeText ("Drums"));
    ASSERT_TRUE (testwait::waitUntil ([&] { return rename->getTextEditorContents ("name") == "Drums"; }));
    editor->showMessage ("Note", "Something");
    ASSERT_TRUE (waitUntilClosed (rename));
    EXPECT_EQ (analyser->getRelayName (0), "Relay 1");

    auto message = openedDialog();
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (alertText (*message), "Note. Something");
    ASSERT_TRUE (pressKey ("Escape")) << "the message box's OK answers Return and Escape";
    ASSERT_TRUE (waitUntilClosed (message));
    EXPECT_EQ (editor->activeAlert, nullptr);
}

TEST_F (DialogsOnDisplay, ClosingTheWindowWithADialogOpenRunsNoneOfItsActions)
{
    // The rename: typed, then the window closes before OK.
    analyser->selectedRelay = 2;
    editor->showRenameDialog();
    auto rename = openedDialog();
    ASSERT_NE (rename, nullptr);
    ASSERT_TRUE (typeText ("Keys"));
    ASSERT_TRUE (testwait::waitUntil ([&] { return rename->getTextEditorContents ("name") == "Keys"; }));
    editor->removeFromDesktop();
    editor.reset();
    ASSERT_TRUE (waitUntilClosed (rename)) << "the late callback ran and its window went";
    EXPECT_EQ (analyser->getRelayName (2), "Relay 3");

    // The confirmation: neither of its actions runs, nothing is accepted or switched on.
    editor = std::make_unique<DravenelAudioProcessorEditor> (*analyser);
    ASSERT_TRUE (showFocused (*editor));
    bool ranAnything = false;
    editor->confirmAutoMixer ([&] { ranAnything = true; }, [&] { ranAnything = true; });
    auto confirmation = openedDialog();
    ASSERT_NE (confirmation, nullptr);
    editor->removeFromDesktop();
    editor.reset();
    ASSERT_TRUE (waitUntilClosed (confirmation));
    EXPECT_FALSE (ranAnything);
    EXPECT_FALSE (analyser->autoMixAck.load());
    EXPECT_FALSE (analyser->autoMix.load());
}
} // namespace
