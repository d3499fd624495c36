/*
 * Checks the font getters monoFont, displayFont and italicFont: the height and kerning they apply,
 * the embedded face each one picks, and the reuse of typefaces between calls. Tables of ready-made
 * fonts drive the first two tests, and SCOPED_TRACE names the row that fails. Typefaces are
 * compared by pointer, so equal pointers mean one shared object. The last test takes its font from
 * a LookAndFeelV2 and uses it after that object is gone.
 */
#include "lookandfeel/Fonts.h"
#include "lookandfeel/LookAndFeelV2.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct KerningCase
{
    const char* name;
    juce::Font font;
    float height;
    // The factor expected in the finished font, not the one asked for: a request of -1.0 is listed
    // as 0.
    float kerning;
};

TEST (HouseFonts, ExtraKerningIsAppliedOnlyWhenPositive)
{
    const KerningCase cases[] = {
        { "mono bold, 0", monoFont (12.0f, 0.0f, true), 12.0f, 0.0f },
        { "mono bold, negative", monoFont (12.0f, -1.0f, true), 12.0f, 0.0f },
        { "mono bold, 0.1", monoFont (12.0f, 0.1f, true), 12.0f, 0.1f },
        { "mono regular, 0.22", monoFont (10.0f, 0.22f, false), 10.0f, 0.22f },
        { "display, 0.03", displayFont (22.0f, 0.03f), 22.0f, 0.03f },
        { "display, negative", displayFont (22.0f, -0.5f), 22.0f, 0.0f },
        { "italic", italicFont (13.5f), 13.5f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_FLOAT_EQ (c.font.getHorizontalScale(), 1.0f);
    }

    // A negative request must leave no trace at all, so the two fonts compare equal as a whole.
    EXPECT_EQ (monoFont (12.0f, 0.0f, true), monoFont (12.0f, -1.0f, true));
}

TEST (HouseFonts, EachGetterUsesItsEmbeddedFace)
{
    struct FaceCase
    {
        const char* name;
        juce::Font font;
        const char* family;
        const char* style;
    };
    const FaceCase cases[] = {
        { "mono regular", monoFont (12.0f, 0.0f, false), "Space Mono", "Regular" },
        { "mono bold", monoFont (12.0f, 0.0f, true), "Space Mono", "Bold" },
        { "display", displayFont (20.0f, 0.0f), "Anton", "Regular" },
        { "italic", italicFont (13.5f), "Barlow Condensed", "Italic" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto typeface = c.font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        // Family and style are read from the resolved typeface, not from the font's own settings,
        // so a substituted system face would show up here.
        EXPECT_EQ (typeface->getName(), juce::String (c.family));
        EXPECT_EQ (typeface->getStyle(), juce::String (c.style));
    }

    EXPECT_TRUE (italicFont (13.5f).isItalic());
    EXPECT_FALSE (monoFont (12.0f, 0.0f, true).isItalic());
}

TEST (HouseFonts, BoldAndRegularAreSeparateTypefaces)
{
    const auto regular = monoFont (24.0f, 0.0f, false);
    const auto bold = monoFont (24.0f, 0.0f, true);
    ASSERT_NE (regular.getTypefacePtr(), bold.getTypefacePtr());

    // A synthesised bold would share the Regular outlines; the real Bold face has its own.
    const auto outlineOfW = [] (const juce::Font& font)
    {
        const auto typeface = font.getTypefacePtr();
        juce::Path glyph;
        // Glyph 0 stands in when the face has no W, so the lookup always has an index to draw.
        typeface->getOutlineForGlyph (font.getMetricsKind(),
            static_cast<int> (typeface->getNominalGlyphForCodepoint ('W').value_or (0)), glyph);
        return glyph;
    };
    const auto regularGlyph = outlineOfW (regular);
    const auto boldGlyph = outlineOfW (bold);
    // An empty outline on one side would make the bounds differ for the wrong reason, so both must
    // have a shape first.
    ASSERT_FALSE (regularGlyph.isEmpty());
    ASSERT_FALSE (boldGlyph.isEmpty());
    EXPECT_NE (regularGlyph.getBounds(), boldGlyph.getBounds());
}

TEST (HouseFonts, EachTypefaceIsCreatedOnceAndShared)
{
    // Whatever the first call asked for, both Space Mono faces exist afterwards and every later
    // call hands out the same typeface objects.
    const auto regularTypeface = monoFont (9.0f, 0.0f, false).getTypefacePtr();
    const auto boldTypeface = monoFont (30.0f, 0.5f, true).getTypefacePtr();

    // Neither height nor kerning may lead to a new typeface; both belong to the font that wraps
    // it.
    for (const auto height : { 8.0f, 12.0f, 40.0f })
    {
        SCOPED_TRACE (height);
        EXPECT_EQ (monoFont (height, 0.1f, false).getTypefacePtr(), regularTypeface);
        EXPECT_EQ (monoFont (height, 0.0f, true).getTypefacePtr(), boldTypeface);
        EXPECT_EQ (displayFont (height, 0.03f).getTypefacePtr(), displayFont (12.0f, 0.0f).getTypefacePtr());
        EXPECT_EQ (italicFont (height).getTypefacePtr(), italicFont (13.5f).getTypefacePtr());
    }
}

TEST (HouseFonts, FontOutlivesTheLookAndFeelThatGaveIt)
{
    // Declared outside the block so that it outlives both the look and the combo box. Measuring
    // text afterwards needs a typeface that is still alive.
    juce::Font font (juce::FontOptions {});
    {
        auto lookAndFeel = std::make_unique<vexo::LookAndFeelV2>();
        juce::ComboBox box;
        font = lookAndFeel->getComboBoxFont (box);
    }

    EXPECT_GT (juce::GlyphArrangement::getStringWidth (font, "SETTINGS"), 10.0f);
    EXPECT_EQ (font.getTypefacePtr()->getName(), juce::String ("Space Mono"));
}
} // namespace
