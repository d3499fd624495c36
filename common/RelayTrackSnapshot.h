#pragma once

#include "hub/RelayHub.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/** The analyser's copy of one live Relay entry of the hub, handed to the editor. */
struct RelayTrackSnapshot
{
    std::int32_t group = 0;      // 0..7
    std::int32_t entryIndex = 0; // 0..7 within the group
    std::int32_t instanceId = 0; // identifies the Relay across calls
    double sampleRate = 0.0;
    juce::String name; // always valid text, whatever bytes the entry held
    float loudnessLufs = -120.0f;
    float gainDb = 0.0f;
    std::array<float, relayhub::spectrumBins> spectrum {};
};
