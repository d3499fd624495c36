#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// The overlay's track labels: legend chips in a wrapped row, or callouts (a name tag on a pointer
// line at each track's loudest frequency). Both double as the show/hide controls. The painters are
// members of MultiTrackOverlay; these are the records they keep. [message thread]

/** One clickable label of the last paint. */
struct LabelHitArea
{
    juce::Rectangle<int> bounds;  ///< clickable rectangle, right and bottom edges exclusive
    std::uint64_t trackIndex = 0; ///< index into the overlay's track list at that paint
};

/** Smoothing of one callout across paints, kept per track name. */
struct CalloutState
{
    float shownPos = -1.0f;    ///< axis fraction (0..1) the callout points at; -1 before first use
    float smoothedPos = -1.0f; ///< smoothed fraction of the track's loudest probe; -1 before first use
    float labelY = -1.0f;      ///< smoothed top edge of the tag in pixels; -1 before first use
};

namespace tracklabels
{
inline constexpr std::size_t maxLabelledTracks = 9;
inline constexpr int chipHeight = 18;
inline constexpr int rowPitch = 21;
inline constexpr int chipGap = 6;
inline constexpr int maxChipTextWidth = 120;
inline constexpr int chipExtraWidth = 22;
inline constexpr int calloutProbes = 96;
inline constexpr float quietMarginDb = 0.5f;
inline constexpr float positionSmoothing = 0.08f;
inline constexpr float positionJump = 0.07f;
inline constexpr float heightSmoothing = 0.1f;
inline constexpr int tagHeight = 16;
inline constexpr int maxTagWidth = 130;
inline constexpr int tagRise = 26;
inline constexpr int overlapPasses = 24;
inline constexpr int overlapStep = 19;
inline constexpr float hiddenAlpha = 0.4f;
inline constexpr std::size_t maxCalloutStates = 64;

/** The label font: mono 9.5 with extra kerning 0.1. */
juce::Font labelFont (bool bold);

/** Width of a chip or pill for a name of the given (rounded-up) text width. */
inline int chipWidth (int textWidth)
{
    return juce::jmin (textWidth + 4, maxChipTextWidth) + chipExtraWidth;
}
} // namespace tracklabels
