// Corrupt saved projects through the built VST3 modules, restored as a host restores them. The
// wrapper keeps a section of its own after the plug-in's bytes: a zero word, a value tree with
// the bypass state, the tree's size as a 64-bit word and "JUCEPrivateData". Here that section
// claims sizes and counts no data could hold, is random or cut off: every load must return at
// once, and the plug-in's own settings load as they would without the section.
#include "tests/support/PluginHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using testhost::componentState;
using testhost::hostStateFor;

constexpr const char* sectionMagic = "JUCEPrivateData";

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** The plug-in's bytes followed by the wrapper's section holding `tree`, whose size word says
    `claimedSize`. */
juce::MemoryBlock withSection (
    const juce::MemoryBlock& pluginBytes, const juce::MemoryBlock& tree, std::uint64_t claimedSize)
{
    juce::MemoryOutputStream out;
    out.write (pluginBytes.getData(), pluginBytes.getSize());
    out.writeInt64 (0);
    out.write (tree.getData(), tree.getSize());
    out.writeInt64 ((juce::int64) claimedSize);
    out << sectionMagic;
    return out.getMemoryBlock();
}

/** A section tree of the wrapper's type written byte by byte: its name, then `rest`. */
juce::MemoryBlock sectionTree (std::initializer_list<std::uint8_t> rest)
{
    juce::MemoryOutputStream out;
    out.writeString (sectionMagic);
    for (const auto b : rest)
        out.writeByte ((char) b);
    return out.getMemoryBlock();
}

juce::MemoryBlock bypassTree (bool bypassed)
{
    juce::ValueTree tree (sectionMagic);
    tree.setProperty ("Bypass", bypassed, nullptr);
    return bytesOf (tree);
}

struct Module
{
    const char* name;
    std::function<juce::File()> bundle;
    juce::ValueTree settings; // away from the defaults, as the plug-in writes them back
};

std::vector<Module> modules()
{
    juce::ValueTree analyser ("DravenelState");
    analyser.setProperty ("mainName", "Mix Bus", nullptr);
    for (int i = 0; i < 8; ++i)
        analyser.setProperty ("relay" + juce::String (i), "Group " + juce::String (i + 1), nullptr);
    analyser.setProperty ("selectedRelay", 3, nullptr);
    analyser.setProperty ("selectedGenre", 2, nullptr);
    analyser.setProperty ("autoMix", false, nullptr);
    analyser.setProperty ("spectrumTilt", 3.0, nullptr);
    analyser.setProperty ("spectrumCalib", -2.5, nullptr);
    analyser.setProperty ("clashThresh", -20.25, nullptr);
    analyser.setProperty ("singleHud", true, nullptr);
    analyser.setProperty ("theme", 2, nullptr);
    analyser.setProperty ("labelStyle", 1, nullptr);
    analyser.setProperty ("cbAssist", false, nullptr);
    analyser.setProperty ("smoothing", 0.5, nullptr);
    analyser.setProperty ("autoMixAck", true, nullptr);
    analyser.setProperty ("mainCurve", true, nullptr);

    std::vector<Module> result { { "analyser", testhost::analyserBundle, analyser } };
#ifdef HALVERNIX_RELAY_VST3
    juce::ValueTree relay ("RelayState");
    relay.setProperty ("slot", 5, nullptr);
    relay.setProperty ("trackName", "Lead Vox", nullptr);
    result.push_back ({ "relay", testhost::relayBundle, relay });
#endif
    return result;
}

/** Restores `pluginBytes` into `instance` the way a host does; fails the test when that takes a
    second or more (a corrupt section could stall a load for minutes). */
void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& pluginBytes)
{
    const auto hostState = hostStateFor (pluginBytes);
    const auto start = std::chrono::steady_clock::now();
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT (took.count(), 1.0) << "a load took " << took.count() << " s";
}

juce::MemoryBlock savedComponentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    return componentState (saved);
}

TEST (CorruptSavedState, ASectionThatClaimsTooMuchIsIgnoredAndTheSettingsStillLoad)
{
    for (const auto& module : modules())
    {
        SCOPED_TRACE (module.name);
        const auto own = bytesOf (module.settings);

        // What the module saves after loading its own bytes alone: the settings, not bypassed.
        juce::MemoryBlock expected;
        {
            auto instance = testhost::load (module.bundle());
            ASSERT_NE (instance, nullptr);
            restore (*instance, own);
            expected = savedComponentState (*instance);
            ASSERT_TRUE (juce::ValueTree::readFromData (expected.getData(), expected.getSize())
                             .isEquivalentTo (module.settings));
        }

        const auto bypass = bypassTree (true);
        const std::uint64_t fits = own.getSize() + bypass.getSize(); // the most that fits
        const struct
        {
            const char* what;
            juce::MemoryBlock tree;
            std::uint64_t claimedSize;
        } cases[] = {
            { "a size of 2^39 + 29", bypass, 0x800000001dull },
            { "a size of a million", bypass, 1000000 },
            { "a size of 2^64 - 1", bypass, ~0ull },
            { "a size one byte larger than the state holds", bypass, fits + 1 },
            { "a size one byte larger than the section", bypass, bypass.getSize() + 1 },
            { "the largest property count", sectionTree ({ 0x04, 0xff, 0xff, 0xff, 0x7f }), 0 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const auto claimed = c.claimedSize != 0 ? c.claimedSize : (std::uint64_t) c.tree.getSize();
            auto instance = testhost::load (module.bundle());
            ASSERT_NE (instance, nullptr);
            restore (*instance, withSection (own, c.tree, claimed));
            EXPECT_EQ (savedComponentState (*instance), expected);
        }

        // A whole section still restores the bypass state along with the settings.
        auto instance = testhost::load (module.bundle());
        ASSERT_NE (instance, nullptr);
        restore (*instance, withSection (own, bypass, bypass.getSize()));
        const auto sectionBytes = 8 + bypass.getSize() + 8 + std::strlen (sectionMagic);
        const juce::MemoryBlock writtenSettings (expected.getData(), expected.getSize() - sectionBytes);
        EXPECT_EQ (savedComponentState (*instance), withSection (writtenSettings, bypass, bypass.getSize()));
    }
}

TEST (CorruptSavedState, RandomAndCutOffStatesLoadAtOnce)
{
    for (const auto& module : modules())
    {
        SCOPED_TRACE (module.name);
        auto instance = testhost::load (module.bundle());
        ASSERT_NE (instance, nullptr);

        // Every cut of a whole saved state.
        const auto whole
            = withSection (bytesOf (module.settings), bypassTree (true), bypassTree (true).getSize());
        for (size_t length = 0; length <= whole.getSize(); ++length)
        {
            SCOPED_TRACE (length);
            restore (*instance, juce::MemoryBlock (whole.getData(), length));
        }

        juce::Random random (0x19f03);
        for (int round = 0; round < 200; ++round)
        {
            SCOPED_TRACE (round);
            juce::MemoryBlock noise ((size_t) random.nextInt (600));
            random.fillBitsRandomly (noise.getData(), noise.getSize());

            // Random bytes alone, as a random section of a true size, and with a random size word.
            restore (*instance, noise);
            restore (*instance, withSection (bytesOf (module.settings), noise, noise.getSize()));
            restore (*instance, withSection (noise, noise, (std::uint64_t) random.nextInt64()));
        }
    }
}
} // namespace
