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
} // namespace testwait
