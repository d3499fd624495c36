#pragma once

// A connection to the X server of the test's own, kept apart from the framework's (and free of
// Xlib's macros), for waking a window's owner.
namespace testwait
{
class WindowServerNudge
{
public:
    WindowServerNudge();
    ~WindowServerNudge();
    WindowServerNudge (const WindowServerNudge&) = delete;
    WindowServerNudge& operator= (const WindowServerNudge&) = delete;

    bool isConnected() const { return display != nullptr; }

    /** Changes a property of `window` and waits until the server has done it, so that its notice
        is on its way to every client watching the window's properties. */
    void touch (unsigned long window);

private:
    void* display = nullptr;
    unsigned long property = 0;
    long round = 0;
};
} // namespace testwait
