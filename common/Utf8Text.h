#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Turns bytes that should be UTF-8 but come from outside (another process's hub entry) into a
    valid string: well-formed sequences are kept, every byte of a malformed one (bad lead or
    continuation byte, overlong form, surrogate, beyond U+10FFFF, cut-off end) becomes U+FFFD. */
juce::String stringFromUntrustedUtf8 (const char* bytes, std::size_t numBytes);

/** The longest prefix of `text`'s UTF-8 form that holds whole characters and at most `maxBytes`
    bytes, as a byte count. */
std::size_t wholeCharacterUtf8Prefix (const juce::String& text, std::size_t maxBytes) noexcept;
