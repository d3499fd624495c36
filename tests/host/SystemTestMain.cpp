// Main of the end-to-end tests. Started with "--host-relays <relay number> <track>..." it is
// instead a host process of its own that plays Relay modules for a test running elsewhere.
#include "RelaySystem.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>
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

    if (argc >= 3 && std::strcmp (argv[1], "--host-relays") == 0)
        return relaysystem::hostRelays (
            std::atoi (argv[2]), std::vector<std::string> (argv + 3, argv + argc));

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
