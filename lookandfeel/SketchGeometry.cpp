/*
 * Turns straight lines, rectangles, circles and glyph outlines into slightly uneven paths. An
 * integer hash gives repeatable values at whole positions, sketchNoise blends them into a smooth
 * curve, and the three sketch functions sample that curve point by point to push points off the
 * true shape. Titles go another way: build() lays out the glyphs and bends them with the sine
 * field of wobblePath, which takes no seed.
 */
#include "lookandfeel/SketchGeometry.h"

#include "lookandfeel/Fonts.h"

#include <algorithm>
#include <cmath>

float latticeValue (juce::uint32 seed, juce::int32 k)
{
    // Unsigned arithmetic wraps, so large seeds and negative positions are well defined: k = -1
    // becomes 0xffffffff before the multiply.
    juce::uint32 h = seed * 0x165667B1u + static_cast<juce::uint32> (k) * 0x27D4EB2Fu;
    h = (h ^ (h >> 13)) * 0x4BF19F61u;
    const auto v = (h ^ (h >> 16)) & 0xffffu;
    // The 16 bits kept span 0 to 65535, so 0 maps to -1 and 65535 / 32767.5 - 1 gives 1.
    return static_cast<float> (v) / 32767.5f - 1.0f;
}

float sketchNoise (juce::uint32 seed, float t)
{
    // Floor, not a plain cast, keeps s between 0 and 1 for negative t as well: t = -0.25 gives f =
    // -1 and s = 0.75.
    const auto f = static_cast<juce::int32> (std::floor (t));
    const auto s = t - static_cast<float> (f);
    const auto a = latticeValue (seed, f);
    // Wrapping add: the neighbour of the last lattice point is the first, not undefined behaviour.
    const auto b = latticeValue (seed, static_cast<juce::int32> (static_cast<juce::uint32> (f) + 1u));
    // The weight is flat at both ends, so the curve passes a lattice point without a kink; s =
    // 0.25 gives 0.0625 * 2.5, about 0.16 of the way from a to b.
    return a + (b - a) * (s * s) * (3.0f - 2.0f * s);
}

juce::Path sketchRect (juce::Rectangle<float> rect, juce::uint32 seed, float amplitude, float segmentLength)
{
    const juce::Point<float> corners[]
        = { rect.getTopLeft(), rect.getTopRight(), rect.getBottomRight(), rect.getBottomLeft() };
    juce::Path path;
    // A flag rather than a test for the first edge: a zero-width rect skips its top edge, and the
    // outline then starts on the right one.
    bool started = false;
    int n = 0; // runs on around the whole outline, so the noise does not restart at each corner

    for (int e = 0; e < 4; ++e)
    {
        const auto from = corners[e];
        const auto to = corners[(e + 1) % 4];
        const auto delta = to - from;
        const auto len = std::hypot (delta.x, delta.y);

        // Skips a zero length, which would divide by zero below, and also NaN, which fails the
        // comparison.
        if (!(len > 0.0f))
            continue;

        // Rounding down stretches the pieces: 100 px at a segment length of 12 gives 8 pieces of
        // 12.5. The minimum of 2 leaves even a short edge one jittered midpoint.
        const auto count = std::max (2, static_cast<int> (len / segmentLength));
        const auto d = delta / len;
        const juce::Point<float> normal (-d.y, d.x);

        for (int k = 0; k < count; ++k)
        {
            // k stops short of count because the far corner is the next edge's k = 0 point.
            const auto along = static_cast<float> (k) / static_cast<float> (count) * len;
            const auto u = k == 0 ? 0.0f : sketchNoise (seed, static_cast<float> (n) * 0.9f) * amplitude;
            const auto point = from + d * along + normal * u;

            if (started)
                path.lineTo (point);
            else
                path.startNewSubPath (point);

            started = true;
            ++n;
        }
    }

    path.closeSubPath();
    return path;
}

juce::Path sketchLine (
    juce::Point<float> from, juce::Point<float> to, juce::uint32 seed, float amplitude, float segmentLength)
{
    juce::Path path;
    const auto delta = to - from;
    const auto len = std::hypot (delta.x, delta.y);

    if (!(len > 0.0f))
        return path;

    const auto count = std::max (2, static_cast<int> (len / segmentLength));
    const auto d = delta / len;
    const juce::Point<float> normal (-d.y, d.x);

    for (int i = 0; i <= count; ++i)
    {
        const auto along = static_cast<float> (i) * len / static_cast<float> (count);
        // A step of 0.8 is less than one lattice unit, so neighbouring points are related and the
        // line drifts instead of zigzagging.
        const auto u = sketchNoise (seed, static_cast<float> (i) * 0.8f) * amplitude;
        const auto point = from + d * along + normal * u;

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}

juce::Path sketchCircle (float cx, float cy, float radius, juce::uint32 seed, float amplitude)
{
    constexpr int segments = 96;
    juce::Path path;

    for (int i = 0; i <= segments; ++i)
    {
        // The last point repeats the first exactly, so the outline closes without a seam.
        const auto j = i % segments;
        const auto angle = static_cast<float> (j) * 6.2831855f / static_cast<float> (segments);
        const auto r = radius + sketchNoise (seed, static_cast<float> (j) * 0.35f) * amplitude;
        const juce::Point<float> point (cx + std::cos (angle) * r, cy + std::sin (angle) * r);

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    path.closeSubPath();
    return path;
}

juce::Path wobblePath (const juce::Path& source, float wobbleX, float wobbleY)
{
    const auto wobble = [wobbleX, wobbleY] (float x, float y)
    {
        // The shift depends on position alone, so segments that share a point stay joined. With
        // wobbles of 1.4 and 1.0, the point (16, 31) moves to about (14.8, 32.0).
        return juce::Point<float> (x + wobbleX * std::sin (0.012f * x + 0.075f * y + 9.0f),
            y + wobbleY * std::sin (0.04f * x + 0.02f * y + 6.3f));
    };

    juce::Path result;

    for (juce::Path::Iterator it (source); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                result.startNewSubPath (wobble (it.x1, it.y1));
                break;
            case juce::Path::Iterator::lineTo:
                result.lineTo (wobble (it.x1, it.y1));
                break;
            case juce::Path::Iterator::quadraticTo:
                result.quadraticTo (wobble (it.x1, it.y1), wobble (it.x2, it.y2));
                break;
            case juce::Path::Iterator::cubicTo:
                result.cubicTo (wobble (it.x1, it.y1), wobble (it.x2, it.y2), wobble (it.x3, it.y3));
                break;
            case juce::Path::Iterator::closePath:
                result.closeSubPath();
                break;
        }
    }

    return result;
}

SketchTitle::~SketchTitle() = default;

void SketchTitle::build (const juce::String& text, float height, float scaleX, float x, float y,
    float wobbleX, float wobbleY, float shadowOffset)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (displayFont (height, 0.03f), text, 0.0f, 0.0f);

    juce::Path outline;
    glyphs.createPath (outline);
    // Stretches about x = 0 first and then moves, so the offset itself is not scaled: with scaleX
    // 1.1 and x 16, a glyph point at 100 lands on 126.
    outline.applyTransform (juce::AffineTransform (scaleX, 0.0f, x, 0.0f, 1.0f, y));

    // Wobbling comes after placing because the field depends on the final coordinates; the same
    // text placed elsewhere bends differently.
    path = wobblePath (outline, wobbleX, wobbleY);
    shadowPath = path;
    shadowPath.applyTransform (juce::AffineTransform::translation (shadowOffset, shadowOffset));
    // Taken from the title alone, so the shadow reaches past these bounds by its offset.
    bounds = path.getBounds();
}
