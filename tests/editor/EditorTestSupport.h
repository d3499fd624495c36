#pragma once

// What the analyser window's tests share: a prepared analyser, real signals through it, the
// settings it saves, pictures of the whole window and real mouse and key input on its components.

#include "editor/DravenelAudioProcessorEditor.h"

#include "tests/support/TestImages.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace editortest
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

inline std::unique_ptr<DravenelAudioProcessor> makeAnalyser()
{
    auto analyser = std::make_unique<DravenelAudioProcessor>();
    analyser->setPlayConfigDetails (2, 2, rate, blockSize);
    analyser->prepareToPlay (rate, blockSize);
    return analyser;
}

/** Plays `seconds` of a sine of `frequency` Hz at `level` on the left and `rightGain` x that on
    the right through the analyser, block by block as a host would. */
inline void play (DravenelAudioProcessor& analyser, double seconds, double frequency = 1000.0,
    float level = 0.5f, float rightGain = 0.5f)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto blocks = (int) std::ceil (seconds * rate / blockSize);
    static double phase = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto s = level * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * frequency / rate;
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s * rightGain);
        }
        analyser.processBlock (buffer, midi);
    }
}

/** Everything the analyser saves, plus the Freeze flag, which it does not. */
struct SavedSettings
{
    juce::MemoryBlock state;
    bool frozen = false;

    bool operator== (const SavedSettings& other) const
    {
        return state == other.state && frozen == other.frozen;
    }
};

inline SavedSettings settingsOf (DravenelAudioProcessor& analyser)
{
    SavedSettings s;
    analyser.getStateInformation (s.state);
    s.frozen = analyser.frozen.load();
    return s;
}

/** The whole window (children included) rendered with the software renderer. */
inline juce::Image renderWindow (juce::Component& editor)
{
    return testimages::render (editor.getWidth(), editor.getHeight(),
        [&] (juce::Graphics& g) { editor.paintEntireComponent (g, false); });
}

inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<int> position,
    juce::ModifierKeys mods, std::optional<juce::Point<int>> downPosition = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position.toFloat(), mods, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target, now,
        downPosition.value_or (position).toFloat(), now, 1, false);
}

/** A left click at `position` (local to `target`): the press and release the component gets from
    the window system. */
inline void click (juce::Component& target, juce::Point<int> position)
{
    target.mouseDown (mouseEvent (target, position, juce::ModifierKeys::leftButtonModifier));
    target.mouseUp (mouseEvent (target, position, {}));
}

inline void click (juce::Component& target)
{
    click (target, target.getLocalBounds().getCentre());
}

/** A left press at `from`, a drag to `to` and the release there. */
inline void drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to)
{
    target.mouseDown (mouseEvent (target, from, juce::ModifierKeys::leftButtonModifier));
    target.mouseDrag (mouseEvent (target, to, juce::ModifierKeys::leftButtonModifier, from));
    target.mouseUp (mouseEvent (target, to, {}, from));
}

/** Types `text` into a slider's value box and presses Return, as a user edits the value. */
inline void typeIntoSlider (juce::Slider& slider, const juce::String& text)
{
    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr) << "the slider has no value box";
    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->selectAll();
    editor->insertTextAtCaret (text);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The text editor reports Return through the message loop.
    ASSERT_TRUE (testwait::waitUntil ([box] { return box->getCurrentTextEditor() == nullptr; }));
}

/** Tab rectangles are written by the header painter: paints once, then clicks tab `page`. */
inline void clickTab (DravenelAudioProcessorEditor& editor, int page)
{
    renderWindow (editor);
    const auto tab = editor.tabBounds[(size_t) page];
    ASSERT_FALSE (tab.isEmpty()) << "tab " << page << " is not shown";
    click (editor, tab.getCentre());
}
} // namespace editortest
