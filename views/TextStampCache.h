#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

/** Draws texts through small cached images ("stamps") so that a view repainting 30 times a
    second lays out and rasterises only the texts that changed since its last paints.

    The framework's glyph cache holds 128 glyphs for the whole process; a window whose views use
    a dozen font sizes and weights cycles through more than that on every repaint, so every glyph
    would be rendered again each time. A stamp is the text drawn once, with the colour and font
    it was asked for, into a transparent image of its box and a margin for overhanging glyphs,
    cut down to the pixels it covers; drawing it again is one image blend at the same integer
    offset, so the glyphs keep their sub-pixel positions.

    Call beginPaint at the start of every paint: a stamp drawn in neither of the last two paints is
    dropped, so the cache holds only what the view shows. [message thread]
*/
class TextStampCache
{
public:
    enum class Mode
    {
        clipped,  ///< Graphics::drawText without ellipsis
        ellipsis, ///< Graphics::drawText with ellipsis
        fitted    ///< Graphics::drawFittedText on one line with minScale
    };

    void beginPaint()
    {
        ++paintCount;
        for (auto it = stamps.begin(); it != stamps.end();)
            it = paintCount - it->second.lastUsed > 2 ? stamps.erase (it) : std::next (it);
    }

    /** Draws text in box in the given font and colour, justified and fitted by mode. */
    void draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
        juce::Rectangle<int> box, juce::Justification justification, Mode mode, float minScale = 1.0f)
    {
        if (text.isEmpty() || box.getWidth() <= 0 || box.getHeight() <= 0)
            return;

        juce::String key;
        key << text << '\x1f' << font.getTypefaceName() << '\x1f' << font.getTypefaceStyle() << '\x1f'
            << font.getHeight() << '\x1f' << font.getExtraKerningFactor() << '\x1f'
            << font.getHorizontalScale() << '\x1f' << static_cast<juce::int64> (colour.getARGB()) << '\x1f'
            << box.getWidth() << 'x' << box.getHeight() << '\x1f' << justification.getFlags() << '\x1f'
            << static_cast<int> (mode) << '\x1f' << minScale;

        auto found = stamps.find (key);
        if (found == stamps.end())
            found = stamps
                        .emplace (key,
                            render (font, colour, text, box.getWidth(), box.getHeight(), justification, mode,
                                minScale))
                        .first;

        auto& stamp = found->second;
        stamp.lastUsed = paintCount;
        if (stamp.image.isValid())
            g.drawImageAt (stamp.image, box.getX() + stamp.offset.x, box.getY() + stamp.offset.y);
    }

    size_t size() const noexcept { return stamps.size(); }

private:
    static constexpr int margin = 6;

    struct Stamp
    {
        juce::Image image;       ///< null when the text left no pixel
        juce::Point<int> offset; ///< of the image's top-left from the box's
        juce::uint64 lastUsed = 0;
    };

    static Stamp render (const juce::Font& font, juce::Colour colour, const juce::String& text, int w, int h,
        juce::Justification justification, Mode mode, float minScale)
    {
        juce::Image full (juce::Image::ARGB, w + 2 * margin, h + 2 * margin, true, juce::SoftwareImageType());
        {
            juce::Graphics g (full);
            g.setFont (font);
            g.setColour (colour);
            const juce::Rectangle<int> box (margin, margin, w, h);
            if (mode == Mode::fitted)
                g.drawFittedText (text, box, justification, 1, minScale);
            else
                g.drawText (text, box, justification, mode == Mode::ellipsis);
        }

        // Keep only the pixels the text covers.
        int left = full.getWidth(), top = full.getHeight(), right = 0, bottom = 0;
        const juce::Image::BitmapData pixels (full, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < full.getHeight(); ++y)
            for (int x = 0; x < full.getWidth(); ++x)
                if (pixels.getPixelColour (x, y).getAlpha() != 0)
                {
                    left = std::min (left, x);
                    right = std::max (right, x + 1);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y + 1);
                }

        Stamp stamp;
        if (right <= left)
            return stamp;

        const juce::Rectangle<int> used (left, top, right - left, bottom - top);
        stamp.image = full.getClippedImage (used);
        stamp.offset = { left - margin, top - margin };
        return stamp;
    }

    std::map<juce::String, Stamp> stamps;
    juce::uint64 paintCount = 0;
};
