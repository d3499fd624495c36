#pragma once

#include <juce_core/juce_core.h>

/** Text from outside the window (a saved project's group name) made fit for a one-line label:
    control characters become blanks and the text ends after `maxCharacters` characters (the
    length of a hub name). Ordinary text comes back unchanged. */
inline juce::String displaySafeText (const juce::String& text, int maxCharacters = 64)
{
    juce::String result;
    result.preallocateBytes ((size_t) juce::jmin (text.getNumBytesAsUTF8(), (size_t) maxCharacters * 4));
    int count = 0;
    for (auto c = text.getCharPointer(); !c.isEmpty() && count < maxCharacters; ++count)
    {
        const auto ch = c.getAndAdvance();
        const bool control = ch < 0x20 || (ch >= 0x7f && ch < 0xa0) || ch == 0x2028 || ch == 0x2029;
        result += control ? juce::juce_wchar (' ') : ch;
    }
    return result;
}
