// Shared main of the test programs: gives this process (and every process it starts) a hub
// namespace of its own unless the caller already chose one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (std::getenv ("HALVERNIX_HUB_NAMESPACE") == nullptr)
        setenv ("HALVERNIX_HUB_NAMESPACE", ("test" + std::to_string (getpid())).c_str(), 1);

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
