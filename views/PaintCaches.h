#pragma once

#include <juce_graphics/juce_graphics.h>

#include "lookandfeel/SketchGeometry.h"

#include <bit>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

/** Draws texts through small cached images ("stamps") so that a view repainting 30 times a
    second lays out and rasterises only the texts that changed since its last paints.

    The framework's glyph cache holds 128 glyphs for the whole process; a window whose views use
    a dozen font sizes and weights cycles through more than that on every repaint, so every glyph
    would be rendered again each time. A stamp is the text drawn once, with the colour and font
    it was asked for, into a transparent image of its box and a margin for overhanging glyphs,
    cut down to the pixels it covers; drawing it again is one image blend at the same integer
    offset, so the glyphs keep their sub-pixel positions.

    A stamp holds one image pixel per unit. Where that is not one device pixel (a scaled display,
    a host's content scale, a screenshot at the display's scale) a pasted stamp would be resampled
    and blur, so there every text is drawn directly.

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

        // Floats by their bits: formatting them as text costs more than pasting the stamp.
        const auto bits = [] (float v) { return static_cast<juce::int64> (std::bit_cast<juce::uint32> (v)); };
        juce::String key;
        key << text << '\x1f' << font.getTypefaceName() << '\x1f' << font.getTypefaceStyle() << '\x1f'
            << bits (font.getHeight()) << '\x1f' << bits (font.getExtraKerningFactor()) << '\x1f'
            << bits (font.getHorizontalScale()) << '\x1f' << static_cast<juce::int64> (colour.getARGB())
            << '\x1f' << box.getWidth() << 'x' << box.getHeight() << '\x1f' << justification.getFlags()
            << '\x1f' << static_cast<int> (mode) << '\x1f' << bits (minScale);

        drawStamp (g, key, box,
            [&] (juce::Graphics& sg, juce::Rectangle<int> inner)
            {
                sg.setFont (font);
                sg.setColour (colour);
                if (mode == Mode::fitted)
                    sg.drawFittedText (text, inner, justification, 1, minScale);
                else
                    sg.drawText (text, inner, justification, mode == Mode::ellipsis);
            });
    }

    /** Draws what painter draws into box (and up to a few pixels around it), through a stamp
        kept under key; key must name everything the painter's pixels depend on besides the
        box's size. */
    void drawPainted (juce::Graphics& g, const juce::String& key, juce::Rectangle<int> box,
        const std::function<void (juce::Graphics&, juce::Rectangle<int>)>& painter)
    {
        if (box.getWidth() <= 0 || box.getHeight() <= 0)
            return;
        drawStamp (g,
            "painted\x1f" + key + '\x1f' + juce::String (box.getWidth()) + 'x'
                + juce::String (box.getHeight()),
            box, painter);
    }

    size_t size() const noexcept { return stamps.size(); }

    /** False makes every cache draw its texts directly at every scale, as a view would without
        it: for comparing pictures. [message thread] */
    static inline bool stampsEnabled = true;

private:
    static constexpr int margin = 6;

    struct Stamp
    {
        juce::Image image;       ///< null when the text left no pixel
        juce::Point<int> offset; ///< of the image's top-left from the box's
        juce::uint64 lastUsed = 0;
    };

    template <typename Painter>
    void drawStamp (juce::Graphics& g, const juce::String& key, juce::Rectangle<int> box, Painter&& painter)
    {
        if (!stampsEnabled || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        {
            const juce::Graphics::ScopedSaveState state (g); // the painter's font and colour stay its own
            painter (g, box);
            return;
        }

        auto found = stamps.find (key);
        if (found == stamps.end())
            found = stamps.emplace (key, render (box.getWidth(), box.getHeight(), painter)).first;

        auto& stamp = found->second;
        stamp.lastUsed = paintCount;
        if (stamp.image.isValid())
            g.drawImageAt (stamp.image, box.getX() + stamp.offset.x, box.getY() + stamp.offset.y);
    }

    template <typename Painter> static Stamp render (int w, int h, Painter&& painter)
    {
        juce::Image full (juce::Image::ARGB, w + 2 * margin, h + 2 * margin, true, juce::SoftwareImageType());
        {
            juce::Graphics g (full);
            painter (g, juce::Rectangle<int> (margin, margin, w, h));
        }

        // Keep only the pixels the drawing covers.
        int left = full.getWidth(), top = full.getHeight(), right = 0, bottom = 0;
        const juce::Image::BitmapData pixels (full, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < full.getHeight(); ++y)
        {
            const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
            for (int x = 0; x < full.getWidth(); ++x)
                if (row[x].getAlpha() != 0)
                {
                    left = std::min (left, x);
                    right = std::max (right, x + 1);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y + 1);
                }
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

/** The 1 px sketched outlines of a view, stroked once per rectangle and seed and filled on every
    paint: the same pixels as stroking sketchRect each time, without building the outline and its
    stroke 30 times a second. Holds the outlines of the last paint's layout. [message thread] */
class SketchOutlineCache
{
public:
    /** Strokes sketchRect (rect, seed, amplitude, segmentLength) 1 px wide in g's colour. */
    void stroke (juce::Graphics& g, juce::Rectangle<float> rect, juce::uint32 seed, float amplitude,
        float segmentLength)
    {
        g.fillPath (find (rect, seed, amplitude, segmentLength).stroked);
    }

    /** The same in colour, where one image pixel is one device pixel through the outline drawn
        once onto transparent pixels and blended from there along the rectangle's four edges:
        filling the outline blends each pixel it covers once with the colour at its coverage,
        which is what blending that pixel of the image does, and the image's bands skip the
        empty middle that filling the outline walks row by row. */
    void stroke (juce::Graphics& g, juce::Rectangle<float> rect, juce::uint32 seed, float amplitude,
        float segmentLength, juce::Colour colour)
    {
        auto& outline = find (rect, seed, amplitude, segmentLength);
        if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        {
            g.setColour (colour);
            g.fillPath (outline.stroked);
            return;
        }

        if (!outline.stamp.isValid() || outline.stampColour != colour)
            makeStamp (outline, colour);
        if (outline.bands.empty())
        {
            g.setColour (colour);
            g.fillPath (outline.stroked);
            return;
        }
        g.setOpacity (1.0f);
        for (const auto& band : outline.bands)
            g.drawImageAt (
                outline.stamp.getClippedImage (band - outline.stampOrigin), band.getX(), band.getY());
    }

private:
    struct Outline
    {
        juce::Path stroked;
        juce::Image stamp; ///< the outline filled onto transparent pixels, from stampOrigin
        juce::Point<int> stampOrigin;
        juce::Colour stampColour;
        std::vector<juce::Rectangle<int>> bands; ///< tiles of the edges; empty: some pixel lies outside them
    };

    Outline& find (juce::Rectangle<float> rect, juce::uint32 seed, float amplitude, float segmentLength)
    {
        const Key key { rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight(), seed, amplitude,
            segmentLength };
        auto found = outlines.find (key);
        if (found == outlines.end())
        {
            if (outlines.size() >= 32) // a new layout: forget the old one
                outlines.clear();
            Outline outline;
            juce::PathStrokeType (1.0f).createStrokedPath (
                outline.stroked, sketchRect (rect, seed, amplitude, segmentLength));
            found = outlines.emplace (key, std::move (outline)).first;
        }
        return found->second;
    }

    static void makeStamp (Outline& outline, juce::Colour colour)
    {
        const auto area = outline.stroked.getBounds().getSmallestIntegerContainer().expanded (1);
        outline.stampOrigin = area.getPosition();
        outline.stampColour = colour;
        outline.stamp = juce::Image (juce::Image::ARGB, std::max (1, area.getWidth()),
            std::max (1, area.getHeight()), true, juce::SoftwareImageType());
        {
            juce::Graphics sg (outline.stamp);
            sg.setOrigin (-area.getX(), -area.getY());
            sg.setColour (colour);
            sg.fillPath (outline.stroked);
        }

        // Bands along the four edges, each band thick enough for the outline's wobble; used only
        // when every pixel the outline covers lies in one of them.
        outline.bands.clear();
        constexpr int band = 8;
        const auto inner = area.reduced (band);
        if (inner.isEmpty())
            return;
        const juce::Image::BitmapData pixels (outline.stamp, juce::Image::BitmapData::readOnly);
        for (int y = band; y < area.getHeight() - band; ++y)
        {
            const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
            for (int x = band; x < area.getWidth() - band; ++x)
                if (row[x].getAlpha() != 0)
                    return;
        }
        const juce::Rectangle<int> edges[] = { area.withHeight (band), area.withTop (area.getBottom() - band),
            juce::Rectangle<int> (area.getX(), area.getY() + band, band, area.getHeight() - 2 * band),
            juce::Rectangle<int> (
                area.getRight() - band, area.getY() + band, band, area.getHeight() - 2 * band) };

        // Each band in short tiles cut down to the pixels the outline covers: blending a
        // transparent pixel changes nothing, and the outline fills only a few rows of a band.
        constexpr int tile = 32;
        for (const auto& edge : edges)
        {
            const bool across = edge.getWidth() >= edge.getHeight();
            const int length = across ? edge.getWidth() : edge.getHeight();
            for (int start = 0; start < length; start += tile)
            {
                const int size = std::min (tile, length - start);
                const auto piece
                    = (across ? juce::Rectangle<int> (edge.getX() + start, edge.getY(), size, band)
                              : juce::Rectangle<int> (edge.getX(), edge.getY() + start, band, size))
                    - area.getPosition();
                int left = piece.getRight(), top = piece.getBottom(), right = piece.getX(),
                    bottom = piece.getY();
                for (int y = piece.getY(); y < piece.getBottom(); ++y)
                {
                    const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
                    for (int x = piece.getX(); x < piece.getRight(); ++x)
                        if (row[x].getAlpha() != 0)
                        {
                            left = std::min (left, x);
                            right = std::max (right, x + 1);
                            top = std::min (top, y);
                            bottom = std::max (bottom, y + 1);
                        }
                }
                if (left < right)
                    outline.bands.push_back (
                        juce::Rectangle<int> (left, top, right - left, bottom - top) + area.getPosition());
            }
        }
    }

    using Key = std::tuple<float, float, float, float, juce::uint32, float, float>;
    std::map<Key, Outline> outlines;
};

/** drawSketchPanel's pixels from a cached outline: the panel colour filled over rect and its
    faint cream sketched outline (seed, 1.2 px wobble, 14 px segments), stroked once per rect. */
inline void drawCachedSketchPanel (
    SketchOutlineCache& cache, juce::Graphics& g, juce::Rectangle<float> rect, juce::uint32 seed)
{
    g.setColour (juce::Colour (0xff241a23));
    g.fillRect (rect);
    const juce::Rectangle<float> outline (rect.getX() + 0.5f, rect.getY() + 0.5f,
        std::max (0.0f, rect.getWidth() - 1.0f), std::max (0.0f, rect.getHeight() - 1.0f));
    cache.stroke (
        g, outline, seed, 1.2f, 14.0f, juce::Colour (0xfff7f3eb).withAlpha (static_cast<juce::uint8> (0x42)));
}
