/*
 * Holds a separate X connection and rewrites one property of a given window on it. Syncing before
 * return means the server has handled the change by then; without a display nothing is sent.
 */
#include "WindowServerNudge.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testwait
{
WindowServerNudge::WindowServerNudge()
{
    if (auto* connection = XOpenDisplay (nullptr))
    {
        display = connection;
        property = XInternAtom (connection, "HALVERNIX_TEST_NUDGE", False);
    }
}

WindowServerNudge::~WindowServerNudge()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

void WindowServerNudge::touch (unsigned long window)
{
    if (display == nullptr)
        return;
    auto* connection = static_cast<Display*> (display);
    ++round;
    // Format 32 makes Xlib read a C long, hence the type of round.
    XChangeProperty (connection, window, property, XA_INTEGER, 32, PropModeReplace,
        reinterpret_cast<unsigned char*> (&round), 1);
    XSync (connection, False);
}
} // namespace testwait
