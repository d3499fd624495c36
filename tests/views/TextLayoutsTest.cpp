// Kept text layouts against the framework's drawText: the same pixels for texts seen for the first
// time, drawn again from what was kept, cut short with an ellipsis, clipped away, and after the
// kept ones were dropped.
#include "views/TextLayouts.h"
#include "lookandfeel/Fonts.h"

#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

namespace
{
struct Line
{
    juce::String text;
    int x, y;
};

/** The lines drawn onto a dark backdrop, through `layouts` or, when it is null, drawText. */
juce::Image drawLines (const std::vector<Line>& lines, TextLayouts* layouts, const juce::Font& font,
    int width, int height, juce::Justification justification, juce::Rectangle<int> clip = { 0, 0, 240, 120 })
{
    return testimages::render (240, 120,
        [&] (juce::Graphics& g)
        {
            g.fillAll (juce::Colour (0xe0180d17));
            g.reduceClipRegion (clip);
            g.setFont (font);
            g.setColour (juce::Colour (0xffe9b94d));
            for (const auto& line : lines)
                if (layouts != nullptr)
                    layouts->draw (g, line.text, line.x, line.y);
                else
                    g.drawText (line.text, line.x, line.y, width, height, justification, true);
        });
}
} // namespace

TEST (TextLayouts, DrawTheFrameworksPixelsForNewKeptAndCutTexts)
{
    const std::vector<Line> lines {
        { "-23.4", 10, 4 },
        { "-INF", 70, 4 },
        { "+6.0", 130, 4 },
        { "-23.4", 11, 30 }, // the same text again, kept, one pixel along
        { "Bass DI with a name far too long for its box", 10, 56 },
        { "", 10, 82 },
        { "Kick", 150, 82 },
    };
    const struct
    {
        float height, kerning;
        bool bold;
        int width, boxHeight;
        juce::Justification justification;
    } cases[] = {
        { 9.5f, 0.06f, false, 44, 13, juce::Justification::centredRight },
        { 9.5f, 0.06f, false, 104, 13, juce::Justification::centredLeft },
        { 10.0f, 0.1f, true, 160, 14, juce::Justification::centredLeft },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width));
        const auto font = monoFont (c.height, c.kerning, c.bold);
        TextLayouts layouts (font, c.width, c.boxHeight, c.justification);
        const auto expected = drawLines (lines, nullptr, font, c.width, c.boxHeight, c.justification);
        // Twice: laid out on the first paint, drawn from what was kept on the second.
        for (int paint = 0; paint < 2; ++paint)
            EXPECT_TRUE (testimages::identical (
                drawLines (lines, &layouts, font, c.width, c.boxHeight, c.justification), expected));
        testimages::save (expected, "text-layouts-" + juce::String (c.width));

        // A clip that leaves a line out, or cuts through one.
        const juce::Rectangle<int> clip (0, 0, 100, 40);
        EXPECT_TRUE (testimages::identical (
            drawLines (lines, &layouts, font, c.width, c.boxHeight, c.justification, clip),
            drawLines (lines, nullptr, font, c.width, c.boxHeight, c.justification, clip)));
    }
}

TEST (TextLayouts, TextsPastTheKeptMostAreLaidOutAgainAsTheyCome)
{
    const auto font = monoFont (9.5f, 0.06f, false);
    TextLayouts layouts (font, 44, 13, juce::Justification::centredRight);
    juce::Image scratch (juce::Image::ARGB, 60, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g (scratch);
        for (size_t i = 0; i <= TextLayouts::maxKept; ++i)
            layouts.draw (g, juce::String ((float) i * -0.1f, 1), 0, 0);
    }
    const std::vector<Line> lines { { "-0.0", 10, 4 }, { "-409.6", 70, 4 } };
    EXPECT_TRUE (
        testimages::identical (drawLines (lines, &layouts, font, 44, 13, juce::Justification::centredRight),
            drawLines (lines, nullptr, font, 44, 13, juce::Justification::centredRight)));
}
