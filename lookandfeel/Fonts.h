#pragma once

#include <juce_graphics/juce_graphics.h>

// The house fonts, made from the embedded TrueType resources on first use and never installed in
// the system. Heights are font heights in pixels (juce::FontOptions height, not point size).
// [message thread] (the one-time typeface creation is thread-safe all the same)

/** Space Mono, Bold or Regular face. extraKerning is applied only when it is above 0. */
juce::Font monoFont (float height, float extraKerning, bool bold);

/** Anton, for titles. extraKerning is applied only when it is above 0. */
juce::Font displayFont (float height, float extraKerning);

/** Barlow Condensed Italic, for subtitles; default kerning. */
juce::Font italicFont (float height);
