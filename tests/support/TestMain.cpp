// Shared main of the test programs that need no JUCE.
#include "tests/support/TestProcess.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testprocess::useOwnHubNamespace();
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
