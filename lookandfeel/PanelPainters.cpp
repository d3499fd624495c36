/*
 * Paints the decorative pieces of the windows: panels with rough outlines, panel headers, a sun,
 * paint drips and a soft glow image. The painters draw straight into the caller's Graphics and
 * leave its colour, and in the header its font, changed. Irregular shapes take their variation
 * from a seed rather than from a random generator, so a repaint with the same arguments gives the
 * same picture. Where shapes overlap, the drawing order decides what stays visible.
 */
#include "lookandfeel/PanelPainters.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "lookandfeel/SketchGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
// Colour::withAlpha asserts on values outside 0..1; the kit clamps them instead.
juce::Colour withClampedAlpha (juce::Colour colour, float alpha)
{
    return colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}
} // namespace

void drawSketchAccent (
    juce::Graphics& g, juce::Rectangle<float> rect, juce::uint32 seed, float offset, float alpha)
{
    g.setColour (withClampedAlpha (HouseColours::pink, alpha));
    // The seed differs by one from the panel's, so the accent is not just a shifted copy of the
    // panel's outline. The third argument grows with the offset: 4 gives 1.8.
    g.strokePath (sketchRect (rect.translated (offset, offset), seed + 1u, 1.4f + 0.1f * offset, 14.0f),
        juce::PathStrokeType (2.0f));
}

void drawSketchPanel (juce::Graphics& g, juce::Rectangle<float> rect, juce::uint32 seed)
{
    g.setColour (HouseColours::panel);
    g.fillRect (rect);

    // Moved in by half a pixel on each side so that the 1 px stroke is centred inside the filled
    // area. The limits keep a panel under 1 px from getting a negative size.
    const juce::Rectangle<float> outline (rect.getX() + 0.5f, rect.getY() + 0.5f,
        std::max (0.0f, rect.getWidth() - 1.0f), std::max (0.0f, rect.getHeight() - 1.0f));
    g.setColour (HouseColours::cream.withAlpha (static_cast<juce::uint8> (0x42)));
    g.strokePath (sketchRect (outline, seed, 1.2f, 14.0f), juce::PathStrokeType (1.0f));
}

void drawAccentPanel (
    juce::Graphics& g, juce::Rectangle<float> rect, juce::uint32 seed, float offset, float alpha)
{
    // The accent must come first: the panel's opaque fill then hides the part beneath it, and with
    // a positive offset only the strips at the right and bottom remain.
    drawSketchAccent (g, rect, seed, offset, alpha);
    drawSketchPanel (g, rect, seed);
}

void drawPanelHeader (
    juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle)
{
    const auto titleFont = monoFont (10.0f, 0.22f, true);
    g.setFont (titleFont);
    g.setColour (HouseColours::gold);
    g.drawText (title, area, juce::Justification::centredLeft, false);

    if (subtitle.isEmpty())
        return;

    // Measured with the font the title was drawn in, kerning included. In a 200 px area, a title
    // 80.2 px wide counts as 81, which leaves the subtitle 200 - 81 - 16 = 103 px.
    const auto titleWidth
        = static_cast<int> (std::ceil (juce::GlyphArrangement::getStringWidth (titleFont, title)));
    const juce::Rectangle<int> subtitleBox (area.getX() + titleWidth + 16, area.getY(),
        std::max (0, area.getWidth() - titleWidth - 16), area.getHeight());

    // A subtitle that does not fit whole is left out rather than cut.
    const auto subtitleFont = italicFont (13.5f);
    if (juce::GlyphArrangement::getStringWidth (subtitleFont, subtitle)
        > static_cast<float> (subtitleBox.getWidth()))
        return;

    g.setFont (subtitleFont);
    g.setColour (HouseColours::mute);
    g.drawText (subtitle, subtitleBox, juce::Justification::centredRight, false);
}

void drawSunSpiral (juce::Graphics& g, float cx, float cy, float radius, juce::Colour colour)
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    juce::Path spiral;
    for (int i = 0; i <= 160; ++i)
    {
        // h runs from 0 at the centre to 1 at the outer end, driving angle and distance together:
        // 3.2 turns, ending 4 px inside the radius.
        const auto h = static_cast<float> (i) / 160.0f;
        const auto angle = h * 3.2f * twoPi;
        const auto distance = (radius - 4.0f) * h;
        const juce::Point<float> point (cx + std::cos (angle) * distance, cy + std::sin (angle) * distance);

        if (i == 0)
            spiral.startNewSubPath (point);
        else
            spiral.lineTo (point);
    }

    g.setColour (colour);
    g.strokePath (spiral,
        juce::PathStrokeType (juce::jlimit (1.4f, 2.2f, 0.13f * radius), juce::PathStrokeType::curved,
            juce::PathStrokeType::rounded));

    // radius describes the core, not the full extent. At 24 the rays run from 33.1 to 44.4 px from
    // the centre, so the caller must leave that much room. The fixed minimums keep the rays apart
    // from the core at small sizes.
    const auto inner = radius + std::max (3.0f, 0.38f * radius);
    const auto outer = radius + std::max (7.0f, 0.85f * radius);

    for (int j = 0; j < 14; ++j)
    {
        const auto a = static_cast<float> (j) / 14.0f * twoPi;
        juce::Path ray;
        // The tip shares its angle with the first base corner, and the other corner lies 0.16 rad
        // further on, so the rays lean to one side like a pinwheel.
        ray.addTriangle (cx + std::cos (a) * inner, cy + std::sin (a) * inner, cx + std::cos (a) * outer,
            cy + std::sin (a) * outer, cx + std::cos (a + 0.16f) * inner, cy + std::sin (a + 0.16f) * inner);
        g.fillPath (ray);
    }
}

void drawPaintDrip (juce::Graphics& g, float x, float y, float length, juce::Colour colour)
{
    const auto L = length;
    // Length and x choose the shape, y does not: x = 10 and length 40 give 520 + 70 = 590 at any
    // height. Casting to int first keeps a negative x defined, which a direct cast from float to
    // unsigned would not.
    const auto seed = static_cast<juce::uint32> (static_cast<int> (13.0f * L) + static_cast<int> (7.0f * x));
    const auto v = [seed] (int k) { return latticeValue (seed, k); };

    // The index passed to v selects which feature varies, so renumbering the calls changes the
    // look of existing drips. With v (1) = 0 and length 40, wid is 4.4, flare 12.88, neck 7.3 and
    // dropR 6.02.
    const auto wid = 4.4f + v (1);
    const auto X = x + 2.5f;
    const auto flare = std::max (0.0f, 0.08f * L) + 2.2f * wid;
    const auto neck = 0.07f * L + 4.5f;
    const auto dropR = 0.035f * L + 1.05f * wid;
    const auto dropX = X + 0.07f * L * v (2);
    const auto stem = 0.55f * wid;
    const auto B = y + L;

    // The outline goes down the left side, across inside the drop and up the right side. The lower
    // end stops 0.6 dropR above B, where the ellipse drawn next hides the join.
    juce::Path body;
    body.startNewSubPath (X - flare, y);
    body.cubicTo (X - flare, y + 0.85f * neck, X - 1.8f * wid, y + neck, X - 0.5f * wid, y + neck + 1.5f);
    body.cubicTo (
        X - stem, y + 0.35f * L, dropX - 0.55f * stem, y + 0.62f * L, dropX - 0.5f * stem, B - 0.6f * dropR);
    body.lineTo (dropX + 0.5f * stem, B - 0.6f * dropR);
    body.cubicTo (
        dropX + 0.55f * stem, y + 0.62f * L, X + stem, y + 0.35f * L, X + 0.5f * wid, y + neck + 1.5f);
    body.cubicTo (X + 1.8f * wid, y + neck, X + flare, y + 0.85f * neck, X + flare, y);
    body.closeSubPath();

    g.setColour (colour);
    g.fillPath (body);
    // The ellipse is centred on B, so the drip hangs lower than its length: 1.15 * 6.02, about 6.9
    // px more in the example above.
    g.fillEllipse (dropX - dropR, B - 1.15f * dropR, 2.0f * dropR, 2.3f * dropR);

    const auto splash = 3.2f + v (5);
    g.fillEllipse (X + flare + 3.0f + 2.0f * v (4), y + 0.6f * neck, splash, splash);

    if (v (3) > -0.2f)
    {
        const auto leftSplash = 2.4f + 0.6f * v (7);
        g.fillEllipse (X - flare - 5.0f + 2.0f * v (6), y + 0.4f * neck, leftSplash, leftSplash);
    }

    if (L > 30.0f)
        g.fillEllipse (dropX + dropR + 2.0f + 2.0f * v (8), B + 0.9f * dropR, 2.6f, 2.6f);

    // Scaling by the colour's own alpha lets the highlight fade along with a translucent drip. It
    // is drawn last so that it lies on top of the body.
    g.setColour (withClampedAlpha (colour.brighter (0.55f), colour.getFloatAlpha() * 0.45f));
    g.drawLine (X - 0.15f * wid, y + neck + 4.0f, dropX - 0.15f * stem, B - 1.6f * dropR, 1.2f);
    g.fillEllipse (dropX - 0.45f * dropR - 0.8f, B - 0.35f * dropR - 0.8f, 1.9f, 1.9f);
}

juce::Image createGlowImage()
{
    constexpr int size = 560;
    constexpr float centre = 280.0f;
    juce::Image image (juce::Image::ARGB, size, size, true);

    {
        juce::Graphics g (image);
        const juce::Colour ringColours[] = { HouseColours::pink, HouseColours::violet, HouseColours::ochre };

        for (int i = 0; i < 9; ++i)
        {
            const auto r = static_cast<float> (i + 1) * centre / 9.0f;
            // Rings up to 55 % of the way out are opaque, then they fade: the eighth gets about
            // 0.25 and the ninth about 0, so no hard edge shows at the image border.
            const auto alpha = juce::jlimit (0.0f, 1.0f, (1.0f - r / centre) / 0.45f);
            g.setColour (ringColours[i % 3].withAlpha (alpha));
            g.strokePath (sketchCircle (centre, centre, r, static_cast<juce::uint32> (i + 4), 8.4f),
                juce::PathStrokeType (9.333334f));
        }
    }

    // The Graphics object has gone out of scope by now, so the drawing is complete before the blur
    // reads the pixels.
    juce::ImageConvolutionKernel blur (7);
    blur.createGaussianBlur (2.5f);
    blur.applyToImage (image, image, image.getBounds());
    return image;
}
