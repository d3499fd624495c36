#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <optional>

/** A value read from saved state as an int in lowest..highest: the framework's int conversion,
    clamped. A double or a 64-bit int is clamped before it is converted, as casting one beyond
    the int range is undefined (a double) or wraps (a 64-bit int); a double that is not a number
    gives nothing. */
inline std::optional<int> toClampedInt (const juce::var& value, int lowest, int highest)
{
    if (value.isDouble())
    {
        const double d = value;
        if (std::isnan (d))
            return std::nullopt;
        return (int) juce::jlimit ((double) lowest, (double) highest, d);
    }
    if (value.isInt64())
        return (int) juce::jlimit ((juce::int64) lowest, (juce::int64) highest, (juce::int64) value);
    return juce::jlimit (lowest, highest, (int) value);
}
