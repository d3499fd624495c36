// Main of the test programs that use JUCE's GUI classes (fonts, images, components): brings up
// JUCE's message manager for the whole run. Rendering into juce::Image needs no display; tests
// that open windows run under xvfb-run.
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
