#pragma once

// What every test program does first, before JUCE or GoogleTest start.

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace testprocess
{
/** Gives this process (and every process it starts) a hub namespace of its own unless the caller
    already chose one, so test runs never meet the user's plug-ins or each other. */
inline void useOwnHubNamespace()
{
    if (std::getenv ("HALVERNIX_HUB_NAMESPACE") == nullptr)
        setenv ("HALVERNIX_HUB_NAMESPACE", ("test" + std::to_string (getpid())).c_str(), 1);
}

/** Under a display, makes X thread-safe and lenient about harmless errors, as a full JUCE
    application would. X is looked up at run time so that test programs need no X library to
    link or to run headless. */
inline void prepareXForWindows()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;

    using InitThreads = int (*)();
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto initThreads = reinterpret_cast<InitThreads> (dlsym (x11, "XInitThreads")))
        initThreads();

    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });
}
} // namespace testprocess
