#pragma once

// How tests that need the window server or the message loop wait for what they need.

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>

namespace testwait
{
/** Long enough for a loaded machine: there the window server can take a second or more to map,
    focus or repaint a window. */
inline constexpr std::chrono::milliseconds defaultDeadline { 10000 };

/** Runs the message loop until `done` holds, checking it every few milliseconds, or until
    `deadline` has passed. Returns whether `done` holds. */
inline bool waitUntil (
    const std::function<bool()>& done, std::chrono::milliseconds deadline = defaultDeadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}
/** Gives `window`, on the desktop, the keyboard focus and waits until the framework has handled
    the window server's focus event: `window` or a component in it (one must want the focus) then
    holds the focus. A test that moves the focus itself waits for this first: arriving later, the
    event would hand the focus back to the window's first field. Without a window manager nobody
    else gives a window the focus, so it is asked for; and Xlib may hold the event, already read,
    while nothing else wakes the framework's event loop, so each round changes the window's title,
    whose notice from the server brings the event along. */
inline bool waitForWindowFocus (juce::Component& window, std::chrono::milliseconds deadline = defaultDeadline)
{
    int round = 0;
    return waitUntil (
        [&]
        {
            auto* peer = window.getPeer();
            if (peer == nullptr)
                return false;
            peer->grabFocus();
            peer->setTitle ("focus " + juce::String (++round));

            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            return focused != nullptr && (focused == &window || window.isParentOf (focused));
        },
        deadline);
}
} // namespace testwait
