/*
 * Builds the house typefaces from font data compiled into the binary and hands out juce::Font
 * objects of a requested height. Each public function keeps its typefaces in function-local
 * statics, so the data is parsed once per process and later calls only wrap the shared pointer in
 * a new Font.
 */
#include "lookandfeel/Fonts.h"

#include "BinaryData.h"

namespace
{
juce::Typeface::Ptr typefaceFromMemory (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

juce::Font fontFor (juce::Typeface::Ptr typeface, float height, float extraKerning)
{
    juce::Font font (juce::FontOptions {}.withTypeface (std::move (typeface)).withHeight (height));

    // The factor is a share of the font height: 0.14 at height 10 adds about 1.4 px of spacing per
    // character.
    if (extraKerning > 0.0f)
        font.setExtraKerningFactor (extraKerning);

    return font;
}
} // namespace

juce::Font monoFont (float height, float extraKerning, bool bold)
{
    // Both faces are made on the first call, Regular first, so a later call never parses a font.
    static const juce::Typeface::Ptr regularFace
        = typefaceFromMemory (BinaryData::SpaceMonoRegular_ttf, BinaryData::SpaceMonoRegular_ttfSize);
    static const juce::Typeface::Ptr boldFace
        = typefaceFromMemory (BinaryData::SpaceMonoBold_ttf, BinaryData::SpaceMonoBold_ttfSize);

    return fontFor (bold ? boldFace : regularFace, height, extraKerning);
}

juce::Font displayFont (float height, float extraKerning)
{
    static const juce::Typeface::Ptr face
        = typefaceFromMemory (BinaryData::AntonRegular_ttf, BinaryData::AntonRegular_ttfSize);

    return fontFor (face, height, extraKerning);
}

juce::Font italicFont (float height)
{
    static const juce::Typeface::Ptr face = typefaceFromMemory (
        BinaryData::BarlowCondensedItalic_ttf, BinaryData::BarlowCondensedItalic_ttfSize);

    return fontFor (face, height, 0.0f);
}
