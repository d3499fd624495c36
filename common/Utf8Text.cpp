/*
 * Replaces malformed UTF-8 bytes and measures how much of a string fits a byte budget without
 * splitting a character. The repair asks a length check at each position, where 0 means one byte
 * to replace.
 */
#include "common/Utf8Text.h"

namespace
{
// Length of the well-formed UTF-8 sequence starting at `p` (at most `left` bytes), or 0 when the
// bytes there do not start one (RFC 3629 table of well-formed byte sequences).
std::size_t wellFormedSequenceLength (const unsigned char* p, std::size_t left) noexcept
{
    const auto b0 = p[0];
    if (b0 < 0x80)
        return 1;

    std::size_t length = 0;
    unsigned char lo = 0x80, hi = 0xbf;
    if (b0 >= 0xc2 && b0 <= 0xdf)
        length = 2;
    else if (b0 == 0xe0)
    {
        length = 3;
        // A second byte below A0 would be overlong: the value fits two bytes.
        lo = 0xa0;
    }
    else if (b0 >= 0xe1 && b0 <= 0xec)
        length = 3;
    else if (b0 == 0xed)
    {
        length = 3;
        // ED A0 and above would encode surrogates.
        hi = 0x9f;
    }
    else if (b0 >= 0xee && b0 <= 0xef)
        length = 3;
    else if (b0 == 0xf0)
    {
        length = 4;
        lo = 0x90;
    }
    else if (b0 >= 0xf1 && b0 <= 0xf3)
        length = 4;
    else if (b0 == 0xf4)
    {
        length = 4;
        hi = 0x8f;
    }
    else
        return 0;

    // Must precede the reads of later bytes, which could pass the end of the input.
    if (left < length)
        return 0;
    if (p[1] < lo || p[1] > hi)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xbf)
            return 0;
    return length;
}
} // namespace

juce::String stringFromUntrustedUtf8 (const char* bytes, std::size_t numBytes)
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    juce::MemoryOutputStream clean (numBytes + 16);

    for (std::size_t i = 0; i < numBytes;)
    {
        if (const auto n = wellFormedSequenceLength (p + i, numBytes - i); n > 0)
        {
            clean.write (p + i, n);
            i += n;
        }
        else
        {
            clean.write ("\xef\xbf\xbd", 3); // U+FFFD
            // Only one byte is passed, so the next is tested as a possible lead: E2 82 41 gives
            // two U+FFFD, then "A".
            ++i;
        }
    }

    return juce::String::fromUTF8 (static_cast<const char*> (clean.getData()), (int) clean.getDataSize());
}

std::size_t wholeCharacterUtf8Prefix (const juce::String& text, std::size_t maxBytes) noexcept
{
    std::size_t used = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto size = juce::CharPointer_UTF8::getBytesRequiredFor (*p);
        // Stops rather than skips, so the result stays a prefix: sizes 2, 3, 1 with a limit of 4
        // give 2.
        if (used + size > maxBytes)
            break;
        used += size;
    }
    return used;
}
