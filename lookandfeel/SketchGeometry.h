#pragma once

#include <juce_graphics/juce_graphics.h>

// The hand-drawn geometry of the house style. Everything is a pure function of its arguments
// (above all the integer seed), so a sketched shape looks the same on every repaint.
// [message thread] in practice; the functions keep no state and may be called from any thread.

/** Noise value at integer lattice position k, in [-1, 1]. */
float latticeValue (juce::uint32 seed, juce::int32 k);

/** Smooth value noise at position t, in [-1, 1]: a smoothstep blend between the lattice values
    either side, exactly the lattice value at whole t. */
float sketchNoise (juce::uint32 seed, float t);

/** Closed outline of rect whose edges waver by up to amplitude pixels along their normal; the
    corners stay exact. segmentLength (> 0) is the spacing of the jittered points in pixels. */
juce::Path sketchRect (juce::Rectangle<float> rect, juce::uint32 seed, float amplitude, float segmentLength);

/** Open rule from `from` to `to`, every point (both ends too) jittered by up to amplitude pixels
    across the line; empty when the two points are equal. */
juce::Path sketchLine (
    juce::Point<float> from, juce::Point<float> to, juce::uint32 seed, float amplitude, float segmentLength);

/** Closed 96-gon around (cx, cy) whose radius wavers by up to amplitude pixels. */
juce::Path sketchCircle (float cx, float cy, float radius, juce::uint32 seed, float amplitude);

/** A copy of source with every point moved by a gentle sine field of wobbleX / wobbleY pixels;
    the result has the default non-zero winding. */
juce::Path wobblePath (const juce::Path& source, float wobbleX, float wobbleY);

/** A title turned into a wobbled glyph outline with a drop shadow. Built once by its editor. */
struct SketchTitle
{
    juce::Path path;               ///< glyph outline after scaling, placing and wobbling
    juce::Path shadowPath;         ///< path moved right and down by the shadow offset
    juce::Rectangle<float> bounds; ///< bounding box of path

    ~SketchTitle();

    /** Lays text out in displayFont (height, 0.03) with its baseline at y = 0, stretches it by
        scaleX, moves it to (x, y), wobbles it and fills the three fields. [message thread] */
    void build (const juce::String& text, float height, float scaleX, float x, float y, float wobbleX,
        float wobbleY, float shadowOffset);
};
