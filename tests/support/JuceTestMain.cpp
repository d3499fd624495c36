// Main of the test programs that use JUCE's GUI classes (fonts, images, components): as the plain
// test main, gives this process its own hub namespace, then brings up JUCE's message manager for
// the whole run. Rendering into juce::Image needs no display; tests that open windows run under
// xvfb-run, and for them X is made thread-safe and lenient about harmless errors first, as a full
// JUCE application would do.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace
{
// X is looked up at run time so that test programs need no X library to link or to run headless.
void prepareXForWindows()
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
} // namespace

int main (int argc, char** argv)
{
    if (std::getenv ("HALVERNIX_HUB_NAMESPACE") == nullptr)
        setenv ("HALVERNIX_HUB_NAMESPACE", ("test" + std::to_string (getpid())).c_str(), 1);

    prepareXForWindows();
    const juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
