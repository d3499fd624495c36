#pragma once

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>

/** Lines of text in one font and box, each laid out as Graphics::drawText lays it out and kept
    by its text, so a text drawn before is not shaped again. The framework keeps 128 layouts for
    the whole program; a readout whose figures change on every tick would have every one of its
    lines shaped afresh and push the others out. Drawn, a line is the same pixels as drawText.
    [message thread] */
class TextLayouts
{
public:
    TextLayouts (juce::Font font, int width, int height, juce::Justification justification);

    /** What g.drawText (text, x, y, width, height, justification, true) draws when the context's
        font is this one. */
    void draw (juce::Graphics& g, const juce::String& text, int x, int y);

    /** Texts kept at most; past it the kept ones are dropped and laid out again as they come. */
    static constexpr size_t maxKept = 4096;

private:
    juce::Font font;
    int width, height;
    juce::Justification justification;
    std::unordered_map<juce::String, juce::GlyphArrangement> layouts;
};
