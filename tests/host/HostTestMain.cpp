// Main of the host tests: a JUCE message thread of its own, and a hub namespace per process.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// A harmless X error under a virtual display must not end the test process.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (std::getenv ("HALVERNIX_HUB_NAMESPACE") == nullptr)
        setenv ("HALVERNIX_HUB_NAMESPACE", ("test" + std::to_string (getpid())).c_str(), 1);

    XInitThreads();
    XSetErrorHandler (ignoreXError);

    const juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
