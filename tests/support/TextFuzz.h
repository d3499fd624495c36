#pragma once

// Random names for the tests that send text from outside (the hub, a saved project, the keyboard)
// through the views' real painting: mostly the code points text layout finds hardest (controls,
// separators, format characters, variation selectors, lone combining marks, private use,
// non-characters), mixed with letters of several scripts, emoji parts and plain words.

#include <juce_core/juce_core.h>

#include <array>
#include <utility>

namespace textfuzz
{
/** A code point from one of the kinds above; never U+0000 nor a surrogate. */
inline juce::juce_wchar randomCodePoint (juce::Random& random)
{
    struct Span
    {
        juce::juce_wchar first, last;
    };
    static constexpr std::array<Span, 34> spans { {
        { 0x0001, 0x001f },    // C0 controls, tab, line feed, CR, information separators
        { 0x007f, 0x009f },    // DEL and C1 controls, next line
        { 0x0020, 0x007e },    // ASCII
        { 0x00a0, 0x00ff },    // Latin-1, no-break space, soft hyphen
        { 0x0300, 0x036f },    // combining marks
        { 0x0483, 0x0489 },    // Cyrillic combining marks
        { 0x0591, 0x05f4 },    // Hebrew
        { 0x0600, 0x06ff },    // Arabic, its number signs and letter mark
        { 0x0900, 0x097f },    // Devanagari
        { 0x0e00, 0x0e7f },    // Thai
        { 0x1100, 0x11ff },    // Hangul jamo
        { 0x1680, 0x1680 },    // Ogham space
        { 0x180b, 0x180f },    // Mongolian selectors and vowel separator
        { 0x2000, 0x200f },    // spaces, ZWSP, ZWNJ, ZWJ, LRM, RLM
        { 0x2028, 0x202f },    // line and paragraph separators, embeddings and overrides
        { 0x2060, 0x206f },    // word joiner, invisible operators, isolates, deprecated formats
        { 0x20d0, 0x20ff },    // combining marks for symbols
        { 0x3000, 0x303f },    // CJK punctuation
        { 0x4e00, 0x4e3f },    // CJK ideographs
        { 0xac00, 0xac3f },    // Hangul syllables
        { 0xd7b0, 0xd7ff },    // Hangul jamo extended, unassigned
        { 0xe000, 0xf8ff },    // private use
        { 0xfdd0, 0xfdef },    // non-characters
        { 0xfe00, 0xfe0f },    // variation selectors
        { 0xfe20, 0xfe2f },    // combining half marks
        { 0xfeff, 0xfeff },    // byte-order mark
        { 0xfff0, 0xffff },    // specials, replacement character, non-characters
        { 0x1f1e6, 0x1f1ff },  // regional indicators
        { 0x1f3fb, 0x1f3ff },  // skin-tone modifiers
        { 0x1f600, 0x1f64f },  // emoji
        { 0xe0000, 0xe007f },  // tags
        { 0xe0100, 0xe01ef },  // variation selectors supplement
        { 0xf0000, 0xf00ff },  // supplementary private use
        { 0x10fffe, 0x10ffff } // non-characters at the top
    } };

    // One in eight is any scalar value at all.
    if (random.nextInt (8) == 0)
    {
        for (;;)
        {
            const auto c = (juce::juce_wchar) random.nextInt (0x110000);
            if (c != 0 && (c < 0xd800 || c > 0xdfff))
                return c;
        }
    }

    const auto& span = spans[(size_t) random.nextInt ((int) spans.size())];
    return span.first + (juce::juce_wchar) random.nextInt ((int) (span.last - span.first) + 1);
}

/** A name of 1 to maxLength code points; now and then a plain word starts or ends it. */
inline juce::String randomName (juce::Random& random, int maxLength = 12)
{
    juce::String name;
    if (random.nextInt (4) == 0)
        name << "Lead ";
    for (int i = 1 + random.nextInt (maxLength); --i >= 0;)
        name += juce::String::charToString (randomCodePoint (random));
    if (random.nextInt (4) == 0)
        name << " Vox";
    return name;
}

/** Names that took the framework's text layout outside its buffers: a variation selector after a
    zero-width space (a line break inside a grapheme cluster) and the information separators
    U+001C to U+001E (which end a bidirectional paragraph but not a line). */
inline const std::array<std::pair<const char*, juce::String>, 6>& namesThatBrokeTextLayout()
{
    static const std::array<std::pair<const char*, juce::String>, 6> names { {
        { "selector after a zero-width space",
            juce::String::fromUTF8 ("\xef\xb8\x86\xe2\x80\x8b\xef\xb8\x8c") },
        { "selector after a zero-width space, then a word",
            juce::String::fromUTF8 ("Kick\xe2\x80\x8b\xef\xb8\x8f Bass") },
        { "group separator", juce::String ("Hello\x1dWorld") },
        { "file separator", juce::String ("\x1cKick") },
        { "record separator at the end", juce::String ("Snare\x1e") },
        { "carriage return and line feed inside", juce::String ("Pad\r\nChords") },
    } };
    return names;
}
} // namespace textfuzz
