#include "relay/GainRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

void GainRamp::setTarget (float linear) noexcept
{
    if (linear == target)
        return;

    target = linear;
    if (current == linear)
    {
        remaining = 0;
        step = 0.0f;
    }
    else
    {
        remaining = rampSamples;
        step = (linear - current) / (float) rampSamples;
    }
}

void GainRamp::applyTo (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels < 1 || numSamples < 1 || (remaining == 0 && current == 1.0f))
        return;

    const int rampLength = std::min (remaining, numSamples);
    for (int i = 0; i < rampLength; ++i)
    {
        current += step;
        if (--remaining == 0)
            current = target; // the ramp ends on the target exactly, whatever the rounding
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= current;
    }

    // Steady from here on; at unity the rest of the block stays untouched.
    if (rampLength < numSamples && current != 1.0f)
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::multiply (
                channels[ch] + rampLength, current, numSamples - rampLength);
}
