#include "engine/PluginProcessor.h"

#include "common/BoundedTreeReader.h"
#include "common/SavedValues.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
const juce::Identifier stateType { "DravenelState" };

juce::Identifier relayKey (int index)
{
    return juce::Identifier ("relay" + juce::String (index));
}

/** The value as a float, or nothing when it is not a finite number in float range: a NaN or an
    infinity would otherwise reach every spectrum frame or drawing. */
std::optional<float> toFiniteFloat (const juce::var& value)
{
    const double d = value;
    if (!(std::abs (d) <= (double) std::numeric_limits<float>::max()))
        return std::nullopt;
    return (float) d;
}

template <typename T> T relaxed (const std::atomic<T>& field)
{
    return field.load (std::memory_order_relaxed);
}

template <typename T> void store (std::atomic<T>& field, T value)
{
    field.store (value, std::memory_order_relaxed);
}
} // namespace

void DravenelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree tree (stateType);

    {
        const juce::ScopedLock lock (stateLock);

        tree.setProperty ("mainName", mainName, nullptr);
        for (int i = 0; i < relayhub::numGroups; ++i)
            tree.setProperty (relayKey (i), relayNames[(size_t) i], nullptr);
        tree.setProperty ("selectedRelay", relaxed (selectedRelay), nullptr);
        tree.setProperty ("selectedGenre", relaxed (selectedGenre), nullptr);
        tree.setProperty ("autoMix", relaxed (autoMix), nullptr);
        tree.setProperty ("spectrumTilt", (double) relaxed (spectrumTilt), nullptr);
        tree.setProperty ("spectrumCalib", (double) relaxed (spectrumCalib), nullptr);
        tree.setProperty ("clashThresh", (double) relaxed (clashThresh), nullptr);
        tree.setProperty ("singleHud", relaxed (singleHud), nullptr);
        tree.setProperty ("theme", relaxed (theme), nullptr);
        tree.setProperty ("labelStyle", relaxed (labelStyle), nullptr);
        tree.setProperty ("cbAssist", relaxed (cbAssist), nullptr);
        tree.setProperty ("smoothing", (double) relaxed (smoothing), nullptr);
        tree.setProperty ("autoMixAck", relaxed (autoMixAck), nullptr);
        tree.setProperty ("mainCurve", relaxed (mainCurve), nullptr);
    }

    // Written from position 0; the stream cuts the block to the written size when it closes.
    juce::MemoryOutputStream stream (destData, false);
    tree.writeToStream (stream);
}

void DravenelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto tree = readBoundedValueTree (data, (size_t) sizeInBytes);
    if (!tree.isValid())
        return;

    // The type name is not checked: a tree of any name holding these keys is applied.
    const juce::ScopedLock lock (stateLock);

    const auto with = [&tree] (const juce::Identifier& key, auto&& apply)
    {
        if (const auto* value = tree.getPropertyPointer (key))
            apply (*value);
    };
    const auto clampedInt = [&with] (const char* key, std::atomic<int>& field, int lowest, int highest)
    {
        with (key,
            [&] (const juce::var& v)
            {
                if (const auto i = toClampedInt (v, lowest, highest))
                    store (field, *i);
            });
    };
    const auto finiteFloat = [&with] (const char* key, std::atomic<float>& field)
    {
        with (key,
            [&] (const juce::var& v)
            {
                if (const auto f = toFiniteFloat (v))
                    store (field, *f);
            });
    };
    const auto flag = [&with] (const char* key, std::atomic<bool>& field)
    { with (key, [&] (const juce::var& v) { store (field, (bool) v); }); };

    with ("mainName", [this] (const juce::var& v) { mainName = v.toString(); });
    for (int i = 0; i < relayhub::numGroups; ++i)
        with (relayKey (i), [this, i] (const juce::var& v) { relayNames[(size_t) i] = v.toString(); });
    clampedInt ("selectedRelay", selectedRelay, 0, relayhub::numGroups - 1);
    clampedInt ("selectedGenre", selectedGenre, 0, 2);
    // The Auto-Mixer may only come back on in a build that has it.
    with ("autoMix", [this] (const juce::var& v) { store (autoMix, autoMixerEnabled && (bool) v); });
    finiteFloat ("spectrumTilt", spectrumTilt);
    finiteFloat ("spectrumCalib", spectrumCalib);
    finiteFloat ("clashThresh", clashThresh);
    flag ("singleHud", singleHud);
    clampedInt ("theme", theme, 0, 7);
    clampedInt ("labelStyle", labelStyle, 0, 1);
    // The one key whose absence changes its field: states saved before the assist existed load
    // with it off.
    const auto* assist = tree.getPropertyPointer ("cbAssist");
    store (cbAssist, assist != nullptr && (bool) *assist);
    with ("smoothing",
        [this] (const juce::var& v)
        {
            if (const auto f = toFiniteFloat (v))
                store (smoothing, juce::jlimit (0.0f, 0.95f, *f));
        });
    flag ("autoMixAck", autoMixAck);
    flag ("mainCurve", mainCurve);
}
