// The analyser's saved state through the built VST3 module: a host saves one instance and
// restores the bytes into a fresh one, and both hand back the same settings.
#include "tests/support/PluginHost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using testhost::componentState;
using testhost::hostStateFor;

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// A prefix test, so bytes that follow the tree in the component state are tolerated. The size is
// compared first to keep memcmp within the block.
bool startsWith (const juce::MemoryBlock& block, const juce::MemoryBlock& prefix)
{
    return block.getSize() >= prefix.getSize()
        && std::memcmp (block.getData(), prefix.getData(), prefix.getSize()) == 0;
}

/** Every setting away from its default, in the order the analyser writes them. */
juce::ValueTree knownSettings (bool autoMix)
{
    juce::ValueTree tree ("DravenelState");
    tree.setProperty ("mainName", "Mix Bus", nullptr);
    for (int i = 0; i < 8; ++i)
        tree.setProperty ("relay" + juce::String (i),
            i == 2 ? juce::String() : juce::String::fromUTF8 ("Gr\xc3\xbcppe ") + juce::String (i), nullptr);
    tree.setProperty ("selectedRelay", 6, nullptr);
    tree.setProperty ("selectedGenre", 1, nullptr);
    tree.setProperty ("autoMix", autoMix, nullptr);
    tree.setProperty ("spectrumTilt", 3.0, nullptr);
    tree.setProperty ("spectrumCalib", -2.5, nullptr);
    tree.setProperty ("clashThresh", -20.25, nullptr);
    tree.setProperty ("singleHud", true, nullptr);
    tree.setProperty ("theme", 3, nullptr);
    tree.setProperty ("labelStyle", 1, nullptr);
    tree.setProperty ("cbAssist", false, nullptr);
    // Like the tilt, calibration and threshold above, 0.5 is exact in a float. It therefore passes
    // through the float settings and returns as the same double; 0.7 would come back with
    // different bytes.
    tree.setProperty ("smoothing", 0.5, nullptr);
    tree.setProperty ("autoMixAck", true, nullptr);
    tree.setProperty ("mainCurve", true, nullptr);
    return tree;
}

TEST (AnalyserModuleState, SavedStateRestoresIntoAFreshInstance)
{
    auto first = testhost::load (testhost::analyserBundle());
    ASSERT_NE (first, nullptr);
    // The bare tree bytes are wrapped into the form a host passes in, and componentState takes
    // them out again after saving.
    const auto given = hostStateFor (bytesOf (knownSettings (true)));
    first->setStateInformation (given.getData(), (int) given.getSize());

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    // The plug-in's bytes are exactly the tree it was given, but for the Auto-Mixer, which this
    // build never restores.
    const auto expected = bytesOf (knownSettings (false));
    EXPECT_TRUE (startsWith (componentState (saved), expected));

    auto second = testhost::load (testhost::analyserBundle());
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    second->getStateInformation (again);
    // Compares the whole component state, including whatever follows the tree, so a second save
    // must reproduce the first byte for byte.
    EXPECT_EQ (componentState (again), componentState (saved));

    const auto restored = componentState (again);
    // Reading the tree back checks the settings by content, in addition to the byte prefix tested
    // above.
    const auto tree = juce::ValueTree::readFromData (restored.getData(), restored.getSize());
    EXPECT_TRUE (tree.isEquivalentTo (knownSettings (false)));
}

TEST (AnalyserModuleState, AFreshInstanceSavesTheDefaults)
{
    auto instance = testhost::load (testhost::analyserBundle());
    ASSERT_NE (instance, nullptr);
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    const auto bytes = componentState (saved);
    const auto tree = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    // Stops the test on a wrong type, since the lookups below would then give just a row of
    // misleading failures.
    ASSERT_TRUE (tree.hasType ("DravenelState"));
    // The same 22 as in a state with changed settings: defaults are written out, not omitted.
    EXPECT_EQ (tree.getNumProperties(), 22);
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_EQ (tree["mainName"].toString(), "Main");
    EXPECT_EQ (tree["relay7"].toString(), "Relay 8");
    EXPECT_TRUE ((bool) tree["cbAssist"]);
    // The expected value is the float widened to double, since that is what gets saved; the
    // literal 0.7 would not compare equal. 4.5 and -12 are exact and need no such care.
    EXPECT_EQ ((double) tree["smoothing"], (double) 0.7f);
    EXPECT_EQ ((double) tree["spectrumTilt"], 4.5);
    EXPECT_EQ ((double) tree["clashThresh"], -12.0);
}
} // namespace
