#include "engine/PluginProcessor.h"

#include "common/BoundedTreeReader.h"
#include "common/SavedValues.h"

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace
{
const juce::Identifier stateType { "DravenelState" };

juce::Identifier relayKey (int index)
{
    return juce::Identifier (analysersettings::relayNameKeyPrefix + juce::String (index));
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

/** Calls `visit (setting, field)` for each setting of the table after the names, in the order the
    saved state holds them: the one list that both saving and loading follow. */
template <typename Visit> void forEachSetting (DravenelAudioProcessor& p, Visit&& visit)
{
    namespace s = analysersettings;
    visit (s::selectedRelay, p.selectedRelay);
    visit (s::selectedGenre, p.selectedGenre);
    visit (s::autoMix, p.autoMix);
    visit (s::spectrumTilt, p.spectrumTilt);
    visit (s::spectrumCalib, p.spectrumCalib);
    visit (s::clashThresh, p.clashThresh);
    visit (s::singleHud, p.singleHud);
    visit (s::theme, p.theme);
    visit (s::labelStyle, p.labelStyle);
    visit (s::cbAssist, p.cbAssist);
    visit (s::smoothing, p.smoothing);
    visit (s::autoMixAck, p.autoMixAck);
    visit (s::mainCurve, p.mainCurve);
}

template <typename T> juce::var toVar (T value)
{
    if constexpr (std::is_same_v<T, float>)
        return (double) value; // the float widened
    else
        return value;
}

/** Applies the table's load rule of `setting` to the stored `value` (null when the key is missing). */
template <typename S, typename T> void load (const S& setting, std::atomic<T>& field, const juce::var* value)
{
    using analysersettings::Load;

    if (value == nullptr)
    {
        if constexpr (std::is_same_v<T, bool>)
            if (setting.load == Load::offWhenAbsent)
                store (field, false);
        return;
    }

    if constexpr (std::is_same_v<T, bool>)
    {
        // The Auto-Mixer may only come back on in a build that has it.
        const bool allowed = setting.load != Load::offUnlessAutoMixerBuilt || autoMixerEnabled;
        store (field, allowed && (bool) *value);
    }
    else if constexpr (std::is_same_v<T, int>)
    {
        if (const auto i = toClampedInt (*value, setting.lowest, setting.highest))
            store (field, *i);
    }
    else
    {
        if (const auto f = toFiniteFloat (*value))
            store (field,
                setting.load == Load::clamped
                    ? juce::jlimit ((float) setting.lowest, (float) setting.highest, *f)
                    : *f);
    }
}
} // namespace

void DravenelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree tree (stateType);

    {
        const juce::ScopedLock lock (stateLock);

        tree.setProperty (analysersettings::mainNameKey, mainName, nullptr);
        for (int i = 0; i < relayhub::numGroups; ++i)
            tree.setProperty (relayKey (i), relayNames[(size_t) i], nullptr);
        forEachSetting (*this,
            [&tree] (const auto& setting, const auto& field)
            { tree.setProperty (setting.key, toVar (relaxed (field)), nullptr); });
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

    if (const auto* value = tree.getPropertyPointer (analysersettings::mainNameKey))
        mainName = value->toString();
    for (int i = 0; i < relayhub::numGroups; ++i)
        if (const auto* value = tree.getPropertyPointer (relayKey (i)))
            relayNames[(size_t) i] = value->toString();
    forEachSetting (*this,
        [&tree] (const auto& setting, auto& field)
        { load (setting, field, tree.getPropertyPointer (setting.key)); });
}
