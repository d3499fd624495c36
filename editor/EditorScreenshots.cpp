#include "editor/DravenelAudioProcessorEditor.h"

// PNG screenshots of the whole window, taken at the scale of the display it is on and saved
// through the platform's own save dialog.

float DravenelAudioProcessorEditor::screenshotScale (const juce::Displays::Display* display) noexcept
{
    if (display == nullptr)
        return 1.0f;
    const auto scale = (float) display->scale;
    // Also catches a scale that is not a number.
    if (!(scale >= 1.0f))
        return 1.0f;
    return juce::jmin (scale, 4.0f);
}

juce::File DravenelAudioProcessorEditor::screenshotFileIn (const juce::File& folder, juce::Time time)
{
    return folder.getChildFile ("Halvernix-" + time.formatted ("%Y%m%d-%H%M%S") + ".png");
}

void DravenelAudioProcessorEditor::takeScreenshot()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    const auto image = createComponentSnapshot (getLocalBounds(), true, screenshotScale (display));

    const auto file = screenshotFileIn (screenshotDir, juce::Time (juce::Time::currentTimeMillis()));
    screenshotChooser = makeScreenshotChooser (file);

    constexpr int chooserFlags = juce::FileBrowserComponent::saveMode
        | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting;
    static_assert (chooserFlags == 134);
    juce::Component::SafePointer<DravenelAudioProcessorEditor> editor (this);
    screenshotChooser->launchAsync (chooserFlags,
        [image, editor] (const juce::FileChooser& chooser) { writeScreenshot (chooser, image, editor); });
}

std::unique_ptr<juce::FileChooser> DravenelAudioProcessorEditor::makeScreenshotChooser (
    const juce::File& initialFile)
{
    return std::make_unique<juce::FileChooser> (
        "Save screenshot", initialFile, "*.png", true, false, nullptr);
}

void DravenelAudioProcessorEditor::writeScreenshot (const juce::FileChooser& chooser,
    const juce::Image& image, juce::Component::SafePointer<DravenelAudioProcessorEditor> editor)
{
    saveScreenshot (chooser.getResult(), image, editor);
}

void DravenelAudioProcessorEditor::saveScreenshot (const juce::File& file, const juce::Image& image,
    juce::Component::SafePointer<DravenelAudioProcessorEditor> editor)
{
    // The empty file: the user cancelled.
    if (file == juce::File())
        return;

    // Remembered even when the write then fails.
    if (editor != nullptr)
        editor->screenshotDir = file.getParentDirectory();

    bool saved = false;
    {
        juce::FileOutputStream out (file, 16384);
        if (out.openedOk())
        {
            // The stream opens at the end of an existing file: a longer old file must not
            // survive behind the new picture. Where the file cannot be started afresh, nothing
            // is written, so the old file stays exactly as it was.
            if (out.setPosition (0) && out.truncate().wasOk())
            {
                juce::PNGImageFormat png;
                saved = png.writeImageToStream (image, out);
                out.flush();
                saved = saved && out.getStatus().wasOk();
            }
        }
    }

    // The file is written whether or not the window still exists; the feedback needs it.
    if (editor == nullptr)
        return;

    if (saved)
    {
        editor->snapButton.setButtonText ("Saved");
        editor->snapCountdown = snapSavedTicks;
    }
    else
    {
        editor->showMessage ("Screenshot not saved",
            "Halvernix could not write the PNG to\n" + file.getFullPathName()
                + "\n\nPick another folder, such as Desktop or Pictures, and try again.");
    }
}
