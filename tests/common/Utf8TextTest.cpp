// Text from another process's hub entry must always become a valid string.
#include "common/Utf8Text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
// Each malformed byte becomes its own U+FFFD (ef bf bd), not one per broken sequence: the cut-off
// "\xe2\x82" gives two, the surrogate half three.
TEST (Utf8Text, KeepsWellFormedAndReplacesMalformedBytes)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* expected; // UTF-8
    };
    // The "a\x80" and "b" literals stay apart because b is a hex digit and would join the escape.
    const Case cases[] = {
        { "ascii", "Kick", "Kick" },
        { "two-, three-, four-byte", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8",
            "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8" },
        { "lone continuation byte",
            "a\x80"
            "b",
            "a\xef\xbf\xbd"
            "b" },
        { "cut-off sequence at the end", "ab\xe2\x82", "ab\xef\xbf\xbd\xef\xbf\xbd" },
        { "overlong slash", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd" },
        { "surrogate half", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "0xff", "\xff", "\xef\xbf\xbd" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = stringFromUntrustedUtf8 (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text, juce::String::fromUTF8 (c.expected));
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), 1 << 20));
    }
}

TEST (Utf8Text, RandomBytesAlwaysGiveValidText)
{
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937 random (42);
    for (int round = 0; round < 5000; ++round)
    {
        char bytes[64];
        // Gives 0 to 64, so both the empty input and the whole buffer without a terminating zero
        // occur.
        const auto length = random() % 65;
        for (auto& b : bytes)
            b = (char) (random() & 0xff);
        const auto text = stringFromUntrustedUtf8 (bytes, length);
        ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), 1 << 20));
    }
}

// The result is the largest byte count within the limit that ends between characters. With limit
// 6, a, b and é take 4 bytes and € would need 7, so the answer is 4; with limit 3, é does not fit
// and 2 remain.
TEST (Utf8Text, WholeCharacterPrefix)
{
    const auto text = juce::String::fromUTF8 ("ab\xc3\xa9\xe2\x82\xac"); // a b é €: 1 + 1 + 2 + 3 bytes
    EXPECT_EQ (wholeCharacterUtf8Prefix (text, 63), 7u);
    EXPECT_EQ (wholeCharacterUtf8Prefix (text, 7), 7u);
    EXPECT_EQ (wholeCharacterUtf8Prefix (text, 6), 4u);
    EXPECT_EQ (wholeCharacterUtf8Prefix (text, 3), 2u);
    EXPECT_EQ (wholeCharacterUtf8Prefix (text, 0), 0u);
    EXPECT_EQ (wholeCharacterUtf8Prefix ({}, 63), 0u);
}
} // namespace
