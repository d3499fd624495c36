#pragma once

// Real input for windows on the virtual display: key presses and clicks synthesized at the
// window-server level with xdotool, as a user's keyboard and mouse would send them.

#include "tests/support/WaitUntil.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace desktopinput
{
inline bool haveXdotool()
{
    return std::system ("command -v xdotool > /dev/null 2>&1") == 0;
}

/** Runs `xdotool <arguments>`; true when it succeeded. */
inline bool xdotool (const juce::String& arguments)
{
    return std::system (("xdotool " + arguments + " > /dev/null 2>&1").toRawUTF8()) == 0;
}

/** Presses and releases `keys` (xdotool's names: "Return", "Escape", "ctrl+a") on the window
    that has the focus. */
inline bool pressKey (const juce::String& keys)
{
    return xdotool ("key --clearmodifiers " + keys);
}

/** Types ASCII `text` into the window that has the focus. */
inline bool typeText (const juce::String& text)
{
    return xdotool ("type --delay 15 " + juce::String (text).quoted ('\''));
}

/** Moves the pointer onto the centre of `component` and clicks its left button there. */
inline bool clickOn (juce::Component& component)
{
    // Arriving from elsewhere, so the window sees the pointer enter the component before the press.
    const auto centre = component.getScreenBounds().getCentre();
    const auto at = [] (juce::Point<int> p) { return juce::String (p.x) + " " + juce::String (p.y); };
    return xdotool ("mousemove --sync " + at (centre + juce::Point<int> (3, 3)))
        && xdotool ("mousemove --sync " + at (centre))
        && testwait::waitUntil (
            [&] {
                return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse()
                    == &component;
            })
        && xdotool ("click 1");
}

/** Puts `window` on the display at (40, 40) and waits until it has the keyboard focus; without a
    window manager nothing else would give it. */
inline ::testing::AssertionResult showFocused (juce::Component& window)
{
    window.setTopLeftPosition (40, 40);
    window.addToDesktop (0);
    window.setVisible (true);
    const bool focused = testwait::waitUntil (
        [&]
        {
            if (auto* peer = window.getPeer())
            {
                peer->grabFocus();
                return peer->isFocused();
            }
            return false;
        });
    // The window server's own focus too, which is where synthesized keys go.
    if (focused)
        xdotool ("windowfocus --sync " + juce::String ((juce::pointer_sized_uint) window.getWindowHandle()));
    return focused ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the window never got the focus";
}

/** The button of `window` that reads `text`, or null. */
inline juce::Button* buttonOf (juce::Component& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace desktopinput
