#pragma once

#include <juce_graphics/juce_graphics.h>

// The hand-drawn elements both plug-ins' windows are built from. The painters change only the
// graphics context's colour, font and the pixels drawn; they never save or restore its state.
// [message thread]

/** A 2 px pink sketched outline of rect moved by (offset, offset), jittered with seed + 1, at the
    given alpha (0..1): the accent that peeks out right of and below a panel. */
void drawSketchAccent (
    juce::Graphics& g, juce::Rectangle<float> rect, juce::uint32 seed, float offset, float alpha);

/** A dark panel filling rect exactly, with a faint cream sketched outline jittered with seed. */
void drawSketchPanel (juce::Graphics& g, juce::Rectangle<float> rect, juce::uint32 seed);

/** drawSketchAccent, then drawSketchPanel on the same rect and seed. */
void drawAccentPanel (
    juce::Graphics& g, juce::Rectangle<float> rect, juce::uint32 seed, float offset, float alpha);

/** A gold caps title on the left of area and, if it fits whole in the room left 16 px after the
    title, a muted italic subtitle on the right; a subtitle that does not fit is left out. */
void drawPanelHeader (
    juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle);

/** A 3.2-turn spiral of the given radius (pixels) around (cx, cy) with a pinwheel of 14 rays. */
void drawSunSpiral (juce::Graphics& g, float cx, float cy, float radius, juce::Colour colour);

/** A paint drip hanging from (x, y) down to about y + length; its shape depends only on x and
    length, so it looks the same at any height. */
void drawPaintDrip (juce::Graphics& g, float x, float y, float length, juce::Colour colour);

/** Renders the 560 x 560 glow of nine soft coloured rings, transparent at its corners. Expensive
    (a 7 x 7 blur over the whole image): render once and keep it. */
juce::Image createGlowImage();
