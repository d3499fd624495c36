// Main of the end-to-end tests. Started with "--host-relays <relay number> <track>..." it is
// instead a host process of its own that plays Relay modules for a test running elsewhere.
#include "RelaySystem.h"
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main (int argc, char** argv)
{
    testprocess::useOwnHubNamespace();
    testprocess::prepareXForWindows();
    const juce::ScopedJuceInitialiser_GUI juce;

    if (argc >= 3 && std::strcmp (argv[1], "--host-relays") == 0)
        return relaysystem::hostRelays (
            std::atoi (argv[2]), std::vector<std::string> (argv + 3, argv + argc));

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
