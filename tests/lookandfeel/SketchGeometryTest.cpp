/*
 * Pins the noise functions and the path builders to numbers worked out in advance. The noise is
 * tested first, because the expected jitter of the shapes rests on it. Paths are flattened by
 * elementsOf into a list of points and element counts, so a test can address a point by its index
 * and see where each edge begins. Further tests cover zero lengths, zero amplitude and
 * repeatability, and the last one builds a whole title with its bounds and shadow.
 */
#include "lookandfeel/SketchGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Expected numbers below were worked out from the hash and blend formulas by hand (in double
// precision), independently of this code.
namespace
{
struct PathElements
{
    std::vector<juce::Point<float>> points; // every point of every element, in order
    int starts = 0;
    int closes = 0;
    int curves = 0;
};

// Start, line and curve elements each add one point, so an index into points is also the position
// among those elements. A curve adds only its first control point, and a close adds none.
PathElements elementsOf (const juce::Path& path)
{
    PathElements result;
    for (juce::Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                ++result.starts;
                result.points.emplace_back (it.x1, it.y1);
                break;
            case juce::Path::Iterator::lineTo:
                result.points.emplace_back (it.x1, it.y1);
                break;
            case juce::Path::Iterator::quadraticTo:
            case juce::Path::Iterator::cubicTo:
                ++result.curves;
                result.points.emplace_back (it.x1, it.y1);
                break;
            case juce::Path::Iterator::closePath:
                ++result.closes;
                break;
        }
    }
    return result;
}

// Points must match exactly and in order, along with the numbers of starts and closes. The winding
// rule and the curve count are not compared.
bool samePath (const juce::Path& a, const juce::Path& b)
{
    const auto ea = elementsOf (a);
    const auto eb = elementsOf (b);
    return ea.points == eb.points && ea.starts == eb.starts && ea.closes == eb.closes;
}

// The default tolerance leaves room for float rounding against expected values in double
// precision. Passing 0.0 demands exact equality, which the tests use for corners that must not be
// jittered.
void expectPointNear (juce::Point<float> actual, double x, double y, double tolerance = 1.0e-4)
{
    EXPECT_NEAR (actual.x, x, tolerance);
    EXPECT_NEAR (actual.y, y, tolerance);
}

// Two opposite corners fix a rectangle, so comparing them covers position and size, with the
// default tolerance for each coordinate.
void expectSameRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    expectPointNear (actual.getTopLeft(), expected.getX(), expected.getY());
    expectPointNear (actual.getBottomRight(), expected.getRight(), expected.getBottom());
}

TEST (SketchNoise, LatticeValuesMatchTheHash)
{
    struct Case
    {
        juce::uint32 seed;
        juce::int32 k;
        int v; // low 16 bits of the final hash
    };
    // The cases include the largest seed, the largest positive k and negative k, where overflow or
    // sign handling in the hash would show. Hashes 0 and 65535 are the two ends of the range.
    const Case cases[] = {
        { 0, 0, 0 },
        { 0, 1, 42021 },
        { 1, 0, 29142 },
        { 7, 3, 27015 },
        { 641, -5, 31568 },
        { 0xffffffffu, 123456, 60654 },
        { 12345, 2147483647, 4068 },
        { 39, -252, 65535 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "seed " << c.seed << ", k " << c.k);
        // Dividing by 32767.5 and subtracting 1 maps 0 to 65535 onto -1 to 1. For example, 29142
        // becomes about -0.1106.
        EXPECT_NEAR (latticeValue (c.seed, c.k), c.v / 32767.5 - 1.0, 1.0e-6);
    }

    // The ends of the range must be hit exactly, so these two compare without a tolerance.
    EXPECT_EQ (latticeValue (0, 0), -1.0f);
    EXPECT_EQ (latticeValue (39, -252), 1.0f);
}

TEST (SketchNoise, StaysWithinUnitRange)
{
    for (juce::uint32 seed = 0; seed < 64; ++seed)
        for (int k = -500; k < 500; ++k)
        {
            const auto v = latticeValue (seed, k);
            ASSERT_GE (v, -1.0f);
            ASSERT_LE (v, 1.0f);
            // The factor 0.37 puts most positions between lattice points, so the blended values
            // are held to the range as well as the lattice values.
            const auto n = sketchNoise (seed, static_cast<float> (k) * 0.37f);
            ASSERT_GE (n, -1.0f);
            ASSERT_LE (n, 1.0f);
        }
}

TEST (SketchNoise, BlendsSmoothlyBetweenLatticePoints)
{
    for (const int k : { -3, 0, 2, 17 })
    {
        SCOPED_TRACE (k);
        // On a whole position the noise must equal the lattice value exactly, and halfway it must
        // be the mean of its two neighbours.
        EXPECT_EQ (sketchNoise (5, static_cast<float> (k)), latticeValue (5, k));
        EXPECT_FLOAT_EQ (sketchNoise (5, static_cast<float> (k) + 0.5f),
            0.5f * (latticeValue (5, k) + latticeValue (5, k + 1)));
    }

    // Any symmetric blend gives the mean at the halfway point, so off-centre positions such as
    // 2.25 are needed to pin down the curve itself.
    EXPECT_NEAR (sketchNoise (5, 2.5f), -0.16757457846952006, 1.0e-6);
    EXPECT_NEAR (sketchNoise (5, 2.25f), -0.1484082932784008, 1.0e-6);
    // -1.7 lies 0.3 above lattice point -2. Truncation would pick -1 instead and leave a negative
    // fraction.
    EXPECT_NEAR (sketchNoise (9, -1.7f), -0.07199609369039446, 1.0e-5); // floor, not truncation
    EXPECT_NEAR (sketchNoise (640, 10.9f), 0.41335591668574057, 1.0e-5);
}

TEST (SketchRect, JittersEdgesAndKeepsCornersExact)
{
    // 100 x 20: the long edges get 7 points each, the short ones 2 (never fewer).
    const auto path = sketchRect ({ 10.0f, 30.0f, 100.0f, 20.0f }, 3, 1.5f, 14.0f);
    const auto e = elementsOf (path);

    // Each edge holds its start corner but not its end corner, which belongs to the next edge.
    // That makes 7 + 2 + 7 + 2 points, with the corners at indices 0, 7, 9 and 16.
    ASSERT_EQ (e.points.size(), 18u);
    EXPECT_EQ (e.starts, 1);
    EXPECT_EQ (e.closes, 1);

    expectPointNear (e.points[0], 10.0, 30.0, 0.0);
    expectPointNear (e.points[7], 110.0, 30.0, 0.0);
    expectPointNear (e.points[9], 110.0, 50.0, 0.0);
    expectPointNear (e.points[16], 10.0, 50.0, 1.0e-5);

    // Points move only at right angles to their edge. The top edge advances by 100 / 7, about
    // 14.29, while y shifts by up to the amplitude of 1.5; on the side edges x shifts and y stays
    // at the midpoint, 40.
    expectPointNear (e.points[1], 24.285714285714285, 29.53868052282628);
    expectPointNear (e.points[2], 38.57142857142857, 29.30319342002598);
    expectPointNear (e.points[8], 109.60913741952407, 40.0);
    expectPointNear (e.points[17], 10.841095995266848, 40.0);
}

TEST (SketchRect, DegenerateRectangles)
{
    // Edges without length add no points, so here nothing is started and there is nothing to
    // close.
    const auto empty = elementsOf (sketchRect ({ 5.0f, 5.0f, 0.0f, 0.0f }, 1, 1.2f, 14.0f));
    EXPECT_TRUE (empty.points.empty());
    EXPECT_EQ (empty.closes, 0);

    // Zero width: only the two vertical edges remain, each with its start corner and one point.
    const auto thin = elementsOf (sketchRect ({ 5.0f, 5.0f, 0.0f, 20.0f }, 1, 1.2f, 14.0f));
    ASSERT_EQ (thin.points.size(), 4u);
    EXPECT_EQ (thin.starts, 1);
    EXPECT_EQ (thin.closes, 1);
    expectPointNear (thin.points[0], 5.0, 5.0, 0.0);
    expectPointNear (thin.points[2], 5.0, 25.0, 0.0);
}

TEST (SketchRect, WithoutAmplitudeItIsTheExactRectangle)
{
    const juce::Rectangle<float> r (3.0f, 4.0f, 60.0f, 30.0f);
    const auto e = elementsOf (sketchRect (r, 77, 0.0f, 12.0f));

    // 60 / 12 gives 5 points for a long edge and 30 / 12 = 2.5 gives 2 for a short one. Zero
    // amplitude leaves the number of points unchanged.
    ASSERT_EQ (e.points.size(), 5u + 2u + 5u + 2u);
    for (const auto& p : e.points)
    {
        const bool onVertical
            = std::abs (p.x - r.getX()) < 1.0e-4f || std::abs (p.x - r.getRight()) < 1.0e-4f;
        const bool onHorizontal
            = std::abs (p.y - r.getY()) < 1.0e-4f || std::abs (p.y - r.getBottom()) < 1.0e-4f;
        EXPECT_TRUE (onVertical || onHorizontal) << p.toString();
    }
    expectPointNear (e.points[1], 15.0, 4.0, 1.0e-5);
}

TEST (SketchLine, PointsAndEnds)
{
    // A line whose ends coincide has no direction to jitter across, and the result is an empty
    // path.
    EXPECT_TRUE (elementsOf (sketchLine ({ 4.0f, 4.0f }, { 4.0f, 4.0f }, 1, 1.0f, 12.0f)).points.empty());

    // 10 pixels is less than one segment of 12, yet the line is still cut into two. An open path
    // keeps its end point, so two segments give three points.
    const auto shortRule = elementsOf (sketchLine ({ 0.0f, 0.0f }, { 10.0f, 0.0f }, 1, 1.0f, 12.0f));
    EXPECT_EQ (shortRule.points.size(), 3u);
    EXPECT_EQ (shortRule.closes, 0);

    // 100 px at segment length 12: count 8, nine points, both ends jittered too.
    const auto rule = elementsOf (sketchLine ({ 0.0f, 0.0f }, { 100.0f, 0.0f }, 11, 2.0f, 12.0f));
    ASSERT_EQ (rule.points.size(), 9u);
    EXPECT_EQ (rule.closes, 0);
    // The step is 100 / 8 = 12.5 along x, and only y is jittered. Unlike a rectangle's corners,
    // the first and last points move too.
    expectPointNear (rule.points[0], 0.0, 0.3244373235675595);
    expectPointNear (rule.points[1], 12.5, -0.7420945890399129);
    expectPointNear (rule.points[8], 100.0, 0.1289810134916719);
}

TEST (SketchCircle, NinetySixSegmentsClosingExactly)
{
    const auto e = elementsOf (sketchCircle (50.0f, 60.0f, 20.0f, 4, 3.0f));
    ASSERT_EQ (e.points.size(), 97u);
    EXPECT_EQ (e.closes, 1);
    // Exact equality means that the jitter after a full turn must be the same as at the start,
    // otherwise a small step would show at the seam.
    EXPECT_EQ (e.points[96], e.points[0]);
    expectPointNear (e.points[0], 71.67246509498742, 60.0);
    // Point 24 of 96 is a quarter turn. It lies straight below the centre, as y grows downwards,
    // at a distance of about 19.79 where the plain radius is 20.
    expectPointNear (e.points[24], 49.99999904591178, 79.792265915102);
    expectPointNear (e.points[95], 68.83791627274638, 58.76530134520039);

    const auto regular = elementsOf (sketchCircle (0.0f, 0.0f, 10.0f, 4, 0.0f));
    for (const auto& p : regular.points)
        EXPECT_NEAR (std::hypot (p.x, p.y), 10.0f, 1.0e-5f);
}

TEST (SketchGeometry, SameArgumentsGiveTheSamePath)
{
    EXPECT_TRUE (samePath (sketchRect ({ 1.0f, 2.0f, 300.0f, 200.0f }, 9, 1.4f, 14.0f),
        sketchRect ({ 1.0f, 2.0f, 300.0f, 200.0f }, 9, 1.4f, 14.0f)));
    // Only the seed differs here, so the seed alone must be enough to change the path.
    EXPECT_FALSE (samePath (sketchRect ({ 1.0f, 2.0f, 300.0f, 200.0f }, 9, 1.4f, 14.0f),
        sketchRect ({ 1.0f, 2.0f, 300.0f, 200.0f }, 10, 1.4f, 14.0f)));
    EXPECT_TRUE (samePath (sketchLine ({ 0.0f, 0.0f }, { 90.0f, 40.0f }, 3, 1.0f, 12.0f),
        sketchLine ({ 0.0f, 0.0f }, { 90.0f, 40.0f }, 3, 1.0f, 12.0f)));
    EXPECT_TRUE (
        samePath (sketchCircle (1.0f, 2.0f, 30.0f, 8, 8.4f), sketchCircle (1.0f, 2.0f, 30.0f, 8, 8.4f)));
}

TEST (WobblePath, MovesEveryPointBySineField)
{
    EXPECT_TRUE (wobblePath ({}, 2.2f, 1.6f).isEmpty());

    // The source uses each kind of path element and even-odd winding, so the checks can show what
    // wobblePath carries over and what it sets itself.
    juce::Path source;
    source.startNewSubPath (10.0f, 20.0f);
    source.lineTo (100.0f, -5.0f);
    source.quadraticTo (30.0f, 40.0f, 50.0f, 60.0f);
    source.cubicTo (1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
    source.closeSubPath();
    source.setUsingNonZeroWinding (false);

    EXPECT_TRUE (samePath (wobblePath (source, 0.0f, 0.0f), source));

    const auto wobbled = wobblePath (source, 2.2f, 1.6f);
    const auto e = elementsOf (wobbled);
    EXPECT_EQ (e.starts, 1);
    EXPECT_EQ (e.curves, 2);
    EXPECT_EQ (e.closes, 1);
    // The two amplitudes act on separate axes: x moves from 10 by about -2.05, within 2.2, and y
    // from 20 by about 1.17, within 1.6.
    expectPointNear (e.points[0], 7.953346330012268, 21.1663504642014);
    // The result uses non-zero winding even though the source was set to even-odd.
    EXPECT_TRUE (wobbled.isUsingNonZeroWinding());

    const auto unit = elementsOf (wobblePath (source, 1.0f, 1.0f));
    expectPointNear (unit.points[1], 99.61037715561801, -5.699874687593542);
}

TEST (SketchTitleTest, BuildsAWobbledOutlineWithShadow)
{
    SketchTitle empty;
    EXPECT_TRUE (empty.path.isEmpty());
    EXPECT_TRUE (empty.shadowPath.isEmpty());
    EXPECT_TRUE (empty.bounds.isEmpty());

    SketchTitle title;
    // The text is all capitals without descenders, so the bottom of the outline can be compared
    // with the baseline at 45.
    title.build ("HALVERNIX", 38.0f, 1.14f, 20.0f, 45.0f, 2.2f, 1.6f, 3.0f);

    ASSERT_FALSE (title.path.isEmpty());
    // The bounds describe the wobbled outline, so they have to be taken after the wobble. The
    // shadow has the same extent, moved by 3 to the right and down.
    EXPECT_EQ (title.bounds, title.path.getBounds());
    expectSameRect (title.shadowPath.getBounds(), title.bounds.translated (3.0f, 3.0f));
    // Baseline at y = 45 and the text starting at x = 20, give or take the wobble.
    EXPECT_NEAR (title.bounds.getBottom(), 45.0f, 2.5f);
    EXPECT_NEAR (title.bounds.getX(), 20.0f, 4.0f);
    EXPECT_GT (title.bounds.getWidth(), 100.0f);

    SketchTitle again;
    again.build ("HALVERNIX", 38.0f, 1.14f, 20.0f, 45.0f, 2.2f, 1.6f, 3.0f);
    EXPECT_TRUE (samePath (again.path, title.path));

    // Building again replaces what the title held.
    again.build ("RELAY", 22.0f, 1.1f, 16.0f, 31.0f, 1.4f, 1.0f, 2.0f);
    // A shorter text at a smaller size must give narrower bounds. If the old outline were kept and
    // added to, the width could not shrink.
    EXPECT_LT (again.bounds.getWidth(), title.bounds.getWidth());
    expectSameRect (again.shadowPath.getBounds(), again.bounds.translated (2.0f, 2.0f));
}
} // namespace
