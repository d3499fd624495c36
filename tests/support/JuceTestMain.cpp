// Main of the test programs that use JUCE's GUI classes (fonts, images, components): as the plain
// test main, gives this process its own hub namespace, then brings up JUCE's message manager for
// the whole run. Rendering into juce::Image needs no display.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (std::getenv ("HALVERNIX_HUB_NAMESPACE") == nullptr)
        setenv ("HALVERNIX_HUB_NAMESPACE", ("test" + std::to_string (getpid())).c_str(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
