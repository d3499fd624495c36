/*
 * Lays each text out once at the origin and draws it from there by translation, so one entry
 * serves every position.
 */
#include "views/TextLayouts.h"

TextLayouts::TextLayouts (juce::Font fontToUse, int boxWidth, int boxHeight, juce::Justification j)
    : font (std::move (fontToUse)), width (boxWidth), height (boxHeight), justification (j)
{
}

void TextLayouts::draw (juce::Graphics& g, const juce::String& text, int x, int y)
{
    // Text outside the clip is neither laid out nor kept.
    if (text.isEmpty() || !g.clipRegionIntersects ({ x, y, width, height }))
        return;

    auto found = layouts.find (text);
    if (found == layouts.end())
    {
        // All entries go at once, as no order of use is kept to pick the oldest by.
        if (layouts.size() >= maxKept)
            layouts.clear();
        // The framework's own steps for drawText's layout.
        juce::GlyphArrangement arrangement;
        arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, (float) width, true);
        arrangement.justifyGlyphs (
            0, arrangement.getNumGlyphs(), 0.0f, 0.0f, (float) width, (float) height, justification);
        found = layouts.emplace (text, std::move (arrangement)).first;
    }
    found->second.draw (g, juce::AffineTransform::translation ((float) x, (float) y));
}
