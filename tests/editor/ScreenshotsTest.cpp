// Snap's screenshots: taken at the display's scale (1 to 4), proposed as a time-stamped file in
// the last folder, written as exactly one PNG over whatever the file held, and reported on the
// Snap button or in a message naming the path. Once end to end through the platform's own save
// dialog, driven with key presses from the window server.
#include "DesktopInput.h"
#include "EditorTestSupport.h"

#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace editortest;
using namespace desktopinput;

namespace
{
// Gives back an invalid image when the file cannot be opened or does not start as a PNG, so
// callers assert isValid() before they look at the pixels. The format check reads from the stream,
// so the stream is put back to 0 before decoding.
juce::Image decodePng (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::PNGImageFormat png;
    return in.openedOk() && png.canUnderstand (in) && in.setPosition (0) ? png.decodeImage (in)
                                                                         : juce::Image();
}

class ScreenshotsTest : public ::testing::Test
{
protected:
    // Only supplies an unused name; the folder itself is made in SetUp. It has to stay declared
    // before folder, whose initialiser reads it.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // Belongs to the fixture so that it outlives the editors, which each test builds on it and
    // destroys before its body ends.
    std::unique_ptr<DravenelAudioProcessor> analyser = makeAnalyser();
};

TEST_F (ScreenshotsTest, TheScaleIsTheDisplaysBetweenOneAndFour)
{
    struct Case
    {
        double displayScale;
        float expected;
    };
    // The edges matter here: 0.75 is raised to 1, 5.0 is cut to 4, and fractions in between, such
    // as 2.25, pass unrounded. NaN fails every ordered comparison, so a plain clamp could let it
    // through; it has to come out as 1.
    for (const auto& c :
        { Case { 0.75, 1.0f }, Case { 1.0, 1.0f }, Case { 1.5, 1.5f }, Case { 2.25, 2.25f },
            Case { 4.0, 4.0f }, Case { 5.0, 4.0f }, Case { std::numeric_limits<double>::quiet_NaN(), 1.0f } })
    {
        SCOPED_TRACE (c.displayScale);
        juce::Displays::Display display;
        display.scale = c.displayScale;
        EXPECT_EQ (DravenelAudioProcessorEditor::screenshotScale (&display), c.expected);
    }
    EXPECT_EQ (DravenelAudioProcessorEditor::screenshotScale (nullptr), 1.0f) << "no display found";
}

TEST_F (ScreenshotsTest, TheProposedFileIsTimeStampedInTheLastFolderFromTheDesktopOn)
{
    // juce::Time counts months from 0, so month 0 must appear as 01 in the name. Single digits are
    // padded to two, and the 567 milliseconds are dropped.
    const juce::Time time (2026, 0, 5, 7, 8, 9, 567, true); // 5 January, local time
    EXPECT_EQ (DravenelAudioProcessorEditor::screenshotFileIn (folder, time),
        folder.getChildFile ("Halvernix-20260105-070809.png"));
    // The other end of the range: month 11 becomes 12, and two-digit fields stay as they are.
    EXPECT_EQ (DravenelAudioProcessorEditor::screenshotFileIn (
                   folder, juce::Time (2031, 11, 31, 23, 59, 58, 0, true))
                   .getFileName(),
        "Halvernix-20311231-235958.png");

    DravenelAudioProcessorEditor editor (*analyser);
    EXPECT_EQ (editor.screenshotDir, juce::File::getSpecialLocation (juce::File::userDesktopDirectory));

    // The chooser is only built, not launched, so no dialog opens and its result is still the
    // empty file.
    const auto chooser = DravenelAudioProcessorEditor::makeScreenshotChooser (folder.getChildFile ("a.png"));
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->getResult(), juce::File()) << "nothing chosen yet";
}

TEST_F (ScreenshotsTest, ASaveOverALargerFileLeavesExactlyTheNewPngAndShowsSaved)
{
    DravenelAudioProcessorEditor editor (*analyser);
    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto file = folder.getChildFile ("shot.png");
    // 4 MiB of filler, far more than the picture needs. A save that wrote over the start without
    // truncating would leave 0x5a bytes behind the PNG, and the size check below would see them.
    juce::MemoryBlock junk (4 * 1024 * 1024);
    junk.fillWith (0x5a);
    ASSERT_TRUE (file.replaceWithData (junk.getData(), junk.getSize()));

    DravenelAudioProcessorEditor::saveScreenshot (file, picture, &editor);

    juce::MemoryOutputStream expected;
    // The same picture through the same encoder gives the reference bytes, so the file can be
    // compared byte for byte as well as by its decoded pixels.
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, expected));
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (written.getSize(), expected.getDataSize()) << "truncated, not written over the start";
    EXPECT_TRUE (written == expected.getMemoryBlock());
    const auto decoded = decodePng (file);
    ASSERT_TRUE (decoded.isValid());
    // Both sides are converted to ARGB because a decoded PNG may use another pixel format than the
    // snapshot, even with equal colours.
    EXPECT_TRUE (testimages::identical (
        decoded.convertedToFormat (juce::Image::ARGB), picture.convertedToFormat (juce::Image::ARGB)));

    EXPECT_EQ (editor.snapButton.getButtonText(), "Saved");
    EXPECT_EQ (editor.snapCountdown, 60);
    EXPECT_EQ (editor.screenshotDir, folder) << "proposed next time";

    // A second save while "Saved" shows starts the 60 ticks again; the 60th tick restores Snap.
    for (int i = 0; i < 20; ++i)
        editor.timerCallback();
    // The ticks are called by hand, so the count is exact: 60 - 20 = 40. The next save must set it
    // back to 60, not add to what is left.
    EXPECT_EQ (editor.snapCountdown, 40);
    DravenelAudioProcessorEditor::saveScreenshot (folder.getChildFile ("second.png"), picture, &editor);
    EXPECT_EQ (editor.snapCountdown, 60);
    // 59 ticks take the count from 60 to 1, which must still show "Saved"; the single tick after
    // the check brings it to 0.
    for (int i = 0; i < 59; ++i)
        editor.timerCallback();
    EXPECT_EQ (editor.snapButton.getButtonText(), "Saved");
    editor.timerCallback();
    EXPECT_EQ (editor.snapButton.getButtonText(), "Snap");
}

TEST_F (ScreenshotsTest, CancellingChangesNothingAndALateCallbackStillWritesTheFile)
{
    // Held by pointer so the editor can be destroyed halfway through the test.
    auto editor = std::make_unique<DravenelAudioProcessorEditor> (*analyser);
    const auto picture = editor->createComponentSnapshot ({ 0, 0, 64, 32 }, true, 1.0f);
    editor->screenshotDir = folder;
    // 12 is a value no save sets, since a successful one sets 60. If the cancelled save touched
    // the countdown, the checks below would show it.
    editor->snapCountdown = 12;
    editor->snapButton.setButtonText ("Saved");

    // An empty juce::File is what a chooser reports when the user cancels.
    DravenelAudioProcessorEditor::saveScreenshot (juce::File(), picture, editor.get());
    EXPECT_EQ (editor->screenshotDir, folder);
    EXPECT_EQ (editor->snapCountdown, 12);
    EXPECT_EQ (editor->snapButton.getButtonText(), "Saved");
    EXPECT_EQ (editor->activeAlert, nullptr);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // The window closes while the save dialog is open; its answer still saves the picture.
    juce::Component::SafePointer<DravenelAudioProcessorEditor> gone (editor.get());
    // Destroying the editor turns the SafePointer null, so the next save gets a picture and a file
    // but no editor. The image shares ownership of its pixels and stays usable.
    editor.reset();
    const auto file = folder.getChildFile ("late.png");
    DravenelAudioProcessorEditor::saveScreenshot (file, picture, gone);
    const auto decoded = decodePng (file);
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getBounds(), picture.getBounds());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "no message";
}

//==============================================================================
class ScreenshotsOnDisplay : public ScreenshotsTest
{
protected:
    // Skipping returns before the folder is made. TearDown still runs after a skip, and deleting a
    // folder that does not exist does nothing.
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        ScreenshotsTest::SetUp();
    }
};

TEST_F (ScreenshotsOnDisplay, AFailedWriteShowsThePathAndLeavesSnapAlone)
{
    DravenelAudioProcessorEditor editor (*analyser);
    const auto picture = editor.createComponentSnapshot ({ 0, 0, 64, 32 }, true, 1.0f);
    editor.snapCountdown = 7;
    editor.snapButton.setButtonText ("Saved");

    // A "folder" that is a file cannot be written into, whoever runs the test.
    const auto notAFolder = folder.getChildFile ("plain-file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    const auto file = notAFolder.getChildFile ("shot.png");
    DravenelAudioProcessorEditor::saveScreenshot (file, picture, &editor);

    // The SafePointer turns null once the alert is deleted, which is how the end of this test
    // knows the message has gone.
    juce::Component::SafePointer<juce::AlertWindow> message (editor.activeAlert);
    ASSERT_NE (message, nullptr);
    juce::String shown;
    // The text is looked for in a Label child of the alert; if there were several, the last one
    // would count.
    for (auto* child : message->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            shown = label->getText();
    EXPECT_EQ (shown,
        "Screenshot not saved. Halvernix could not write the PNG to\n" + file.getFullPathName()
            + "\n\nPick another folder, such as Desktop or Pictures, and try again.");
    ASSERT_NE (message->getButton ("OK"), nullptr);
    EXPECT_EQ (message->getNumButtons(), 1);
    EXPECT_EQ (editor.snapCountdown, 7);
    EXPECT_EQ (editor.snapButton.getButtonText(), "Saved");
    EXPECT_EQ (editor.screenshotDir, notAFolder) << "remembered even though the write failed";

    // Leaving the modal state does not delete the alert at once, so the test waits for that before
    // the editor goes out of scope.
    message->exitModalState (1);
    EXPECT_TRUE (testwait::waitUntil ([&] { return message == nullptr; }));
}

TEST_F (ScreenshotsOnDisplay, AFileThatCannotBeCutBackIsLeftExactlyAsItWas)
{
    DravenelAudioProcessorEditor editor (*analyser);
    const auto picture = editor.createComponentSnapshot ({ 0, 0, 64, 32 }, true, 1.0f);
    editor.snapCountdown = 7;
    editor.snapButton.setButtonText ("Saved");

    // An existing file that can be opened and sought but never shrunk: its truncation fails.
    const int fd = memfd_create ("old-screenshot", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    // The descriptor must stay open until the last read, because the path built from it below
    // names this descriptor and stops working once it is closed.
    ASSERT_GE (fd, 0);
    juce::MemoryBlock old (64 * 1024);
    // A varying pattern shows misplaced bytes as well as changed ones: index 0 holds 3, index 36
    // holds 255, and index 37 wraps to 6.
    for (size_t i = 0; i < old.getSize(); ++i)
        old[i] = (char) (i * 7 + 3);
    ASSERT_EQ (::write (fd, old.getData(), old.getSize()), (ssize_t) old.getSize());
    // This seal makes the kernel refuse any smaller size but still allows writes and growth. The
    // 64 by 32 picture is only 8 KiB of raw pixels, so its PNG is shorter than the 64 KiB here and
    // saving it would need the refused cut.
    ASSERT_EQ (fcntl (fd, F_ADD_SEALS, F_SEAL_SHRINK), 0);
    // Opening this path gives a fresh file position at 0, although writing through fd has left its
    // own position at the end.
    const juce::File file ("/proc/self/fd/" + juce::String (fd));
    ASSERT_TRUE (file.existsAsFile());

    DravenelAudioProcessorEditor::saveScreenshot (file, picture, &editor);

    juce::MemoryBlock after;
    EXPECT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after.getSize(), old.getSize());
    EXPECT_TRUE (after == old) << "nothing written over or after the old bytes";
    juce::Component::SafePointer<juce::AlertWindow> message (editor.activeAlert);
    ASSERT_NE (message, nullptr) << "reported as not saved";
    EXPECT_EQ (editor.snapCountdown, 7);
    EXPECT_EQ (editor.snapButton.getButtonText(), "Saved");
    message->exitModalState (1);
    EXPECT_TRUE (testwait::waitUntil ([&] { return message == nullptr; }));
    ::close (fd);
}

// The framework runs the desktop's own save dialog (zenity here); the test answers it as a user
// would, with the keyboard, on a display scaled by 1.5.
TEST_F (ScreenshotsOnDisplay, SnapSavesThroughThePlatformsSaveDialogAtTheDisplaysScale)
{
    if (!haveXdotool() || std::system ("command -v zenity > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs xdotool and zenity (scripts/setup installs them)";

    DravenelAudioProcessorEditor editor (*analyser);
    editor.stopTimer(); // no tick counts the "Saved" ticks down before they are checked
    ASSERT_TRUE (showFocused (editor));
    editor.screenshotDir = folder;

    // The desktop hands out its displays as const, so the cast is what lets the test fake a scale.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    ASSERT_FALSE (displays.displays.isEmpty());
    std::vector<double> scales;
    // Every display is changed, so it does not matter which one the window is on; the old scales
    // are kept in the same order for restoring.
    for (auto& d : displays.displays)
    {
        scales.push_back (d.scale);
        d.scale = 1.5;
    }
    // The pointer maps through the display's scale too, so the button is clicked programmatically
    // here; the picture is taken in the click.
    editor.snapButton.triggerClick();
    // A chooser that exists means the click has been handled and the picture taken, so the real
    // scales can return. They are restored before the assertion, so a failed launch does not leave
    // 1.5 behind for later tests.
    const bool launched = testwait::waitUntil ([&] { return editor.screenshotChooser != nullptr; });
    for (size_t i = 0; i < scales.size(); ++i)
        displays.displays.getReference ((int) i).scale = scales[i];
    ASSERT_TRUE (launched);

    // Waits for the dialog's window (it may be mapped before it can take the focus), gives it the
    // keyboard and types the file's full path.
    const auto chosen = folder.getChildFile ("chosen.png");
    const bool focused = testwait::waitUntil (
        [&]
        {
            juce::ChildProcess search;
            if (!search.start (
                    juce::StringArray { "xdotool", "search", "--onlyvisible", "--name", "Save screenshot" }))
                return false;
            const auto windows = juce::StringArray::fromLines (search.readAllProcessOutput().trim());
            // With no match yet, index 0 of the empty list gives an empty string, so this attempt
            // fails and the search is run again, for up to 20 seconds.
            return windows[0].isNotEmpty() && xdotool ("windowfocus --sync " + windows[0]);
        },
        std::chrono::seconds (20));
    ASSERT_TRUE (focused) << "the save dialog never showed";
    // Selects the proposed name so that the typed path replaces it instead of being added to it.
    ASSERT_TRUE (pressKey ("ctrl+a"));
    ASSERT_TRUE (typeText (chosen.getFullPathName()));
    ASSERT_TRUE (pressKey ("Return"));

    // The dialog is a separate process and answers later; the button text is the sign that the
    // save has finished.
    ASSERT_TRUE (testwait::waitUntil (
        [&] { return editor.snapButton.getButtonText() == "Saved"; }, std::chrono::seconds (20)))
        << "the save never reported back";
    EXPECT_EQ (editor.snapCountdown, 60);
    EXPECT_EQ (editor.screenshotDir, folder);
    const auto decoded = decodePng (chosen);
    ASSERT_TRUE (decoded.isValid());
    // The size shows that the faked scale was used: 1560 = 1040 × 1.5 and 1020 = 680 × 1.5.
    EXPECT_EQ (decoded.getWidth(), 1560);
    EXPECT_EQ (decoded.getHeight(), 1020);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    testimages::save (decoded, "screenshot-at-1.5");
    editor.removeFromDesktop();
}
} // namespace
