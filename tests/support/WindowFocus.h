#pragma once

#include "tests/support/WaitUntil.h"
#include "tests/support/WindowServerNudge.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Giving a test's window the keyboard focus on a display without a window manager (link
// halvernix_test_support).
namespace testwait
{
/** Gives `window`, on the desktop, the keyboard focus and waits until the framework has handled
    the window server's focus event: `window` or a component in it (one must want the focus) then
    holds the focus. A test that moves the focus itself waits for this first: arriving later, the
    event would hand the focus back to the window's first field. Without a window manager nobody
    else gives a window the focus, so it is asked for.

    The framework reads its connection only when the connection's socket has data, but asking for
    the focus takes round trips, and Xlib files every event that arrives during one in its own
    queue: the focus event can sit there, already read, while a window that has stopped repainting
    sends nothing that would bring it along. So each round, after asking, a connection of the
    test's own changes a property of the window, and the server's notice of it reaches the
    framework's socket while its loop waits. */
inline bool waitForWindowFocus (juce::Component& window, std::chrono::milliseconds deadline = defaultDeadline)
{
    WindowServerNudge nudge;
    if (!nudge.isConnected())
        return false;
    return waitUntil (
        [&]
        {
            auto* peer = window.getPeer();
            if (peer == nullptr)
                return false;
            peer->grabFocus();

            auto* holder = juce::Component::getCurrentlyFocusedComponent();
            if (holder != nullptr && (holder == &window || window.isParentOf (holder)))
                return true;

            nudge.touch ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
            return false;
        },
        deadline);
}
} // namespace testwait
