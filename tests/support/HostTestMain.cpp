// Main of the host tests: a JUCE message thread of its own, and a hub namespace per process.
#include "tests/support/TestProcess.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testprocess::useOwnHubNamespace();
    testprocess::prepareXForWindows();
    const juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
