/*
 * Paints a mixer view into software images and checks both its pixels and the calls its mouse
 * handlers make. Paintings pass through a drawing context that counts and drops non-finite values,
 * and texts are compared with the same text drawn separately on the window colour. A paint also
 * leaves the geometry (table top, row height, fader and lock rectangles) that the mouse handlers
 * hit-test against, so tests paint first and click afterwards. Clicks are direct handler calls
 * whose results are recorded through callbacks. The last tests feed slightly changed data and
 * require a repaint exactly when the picture changes.
 */
#include "views/MixerView.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "tests/support/RepaintProbe.h"
#include "tests/support/TestImages.h"
#include "tests/support/TextFuzz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The editor gives the mixer (0, 111, w, h - 129): at the default 1040 x 680 window that is
// 1040 x 551.
constexpr int mixerWidth = 1040;
constexpr int mixerHeight = 551;

const juce::Colour guideGrey { 0xff8a7a86 };
// Fills the image before the view paints, and is what blank() and over() measure against, so all
// three have to use this one value.
const juce::Colour background = HouseColours::window;

// A graphics context that checks every coordinate the view hands it before the software renderer
// draws it: a rectangle, path, line, glyph position or transform that is not finite is counted
// and dropped instead of drawn.
class FiniteCheckingContext : public juce::LowLevelGraphicsContext
{
public:
    // The wrapped renderer draws into target's own pixels, so whatever passes the checks ends up
    // in the image the caller keeps.
    explicit FiniteCheckingContext (const juce::Image& target) : inner (target.createLowLevelContext()) { }

    // Rises by exactly one for a dropped call, because a check stops at its first bad value: a
    // rectangle with both x and y not a number adds 1, not 2.
    int nonFiniteCount = 0;

    bool isVectorDevice() const override { return inner->isVectorDevice(); }
    // Integer coordinates cannot be NaN or infinite, so the overloads that take whole numbers are
    // passed on unchecked.
    void setOrigin (juce::Point<int> p) override { inner->setOrigin (p); }
    void addTransform (const juce::AffineTransform& t) override
    {
        // A dropped transform leaves the earlier one in force, so later drawing lands elsewhere;
        // the raised count still fails the test that painted it.
        if (check (t))
            inner->addTransform (t);
    }
    float getPhysicalPixelScaleFactor() const override { return inner->getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return inner->clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override
    {
        return inner->clipToRectangleList (r);
    }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { inner->excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        // Dropping the clip leaves the clip region wider than asked, which matters only in a
        // picture that fails through the count anyway.
        if (check (p) && check (t))
            inner->clipToPath (p, t);
    }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        if (check (t))
            inner->clipToImageAlpha (i, t);
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override
    {
        return inner->clipRegionIntersects (r);
    }
    juce::Rectangle<int> getClipBounds() const override { return inner->getClipBounds(); }
    bool isClipEmpty() const override { return inner->isClipEmpty(); }
    // Saves and restores are forwarded unconditionally, so the inner state stack stays balanced
    // even when calls between them are dropped.
    void saveState() override { inner->saveState(); }
    void restoreState() override { inner->restoreState(); }
    void beginTransparencyLayer (float opacity) override { inner->beginTransparencyLayer (opacity); }
    void endTransparencyLayer() override { inner->endTransparencyLayer(); }
    void setFill (const juce::FillType& f) override { inner->setFill (f); }
    void setOpacity (float o) override
    {
        if (check (o))
            inner->setOpacity (o);
    }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override
    {
        inner->setInterpolationQuality (q);
    }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override { inner->fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        if (check (r))
            inner->fillRect (r);
    }
    void fillRectList (const juce::RectangleList<float>& list) override
    {
        // One bad rectangle drops the whole list, so the inner renderer gets either a complete
        // list or none of it.
        for (const auto& r : list)
            if (!check (r))
                return;
        inner->fillRectList (list);
    }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        if (check (p) && check (t))
            inner->fillPath (p, t);
    }
    void drawRect (const juce::Rectangle<float>& r, float thickness) override
    {
        if (check (r) && check (thickness))
            inner->drawRect (r, thickness);
    }
    void strokePath (
        const juce::Path& p, const juce::PathStrokeType& s, const juce::AffineTransform& t) override
    {
        // The thickness is checked along with the points, as a non-finite width would spread into
        // the whole outline.
        if (check (p) && check (t) && check (s.getStrokeThickness()))
            inner->strokePath (p, s, t);
    }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override
    {
        if (check (t))
            inner->drawImage (i, t);
    }
    void drawLine (const juce::Line<float>& l) override
    {
        if (check (l.getStartX()) && check (l.getStartY()) && check (l.getEndX()) && check (l.getEndY()))
            inner->drawLine (l);
    }
    void setFont (const juce::Font& f) override { inner->setFont (f); }
    // The font lives in the inner context alone, so reading it back gives what setFont stored
    // there.
    const juce::Font& getFont() override { return inner->getFont(); }
    void drawGlyphs (juce::Span<const uint16_t> glyphs, juce::Span<const juce::Point<float>> positions,
        const juce::AffineTransform& t) override
    {
        // All positions are checked before anything is drawn, so a run of glyphs appears whole or
        // not at all.
        for (const auto& p : positions)
            if (!check (p.x) || !check (p.y))
                return;
        if (check (t))
            inner->drawGlyphs (glyphs, positions, t);
    }
    uint64_t getFrameId() const override { return inner->getFrameId(); }

private:
    // The other overloads come down to this one, which makes it the single place where the count
    // rises.
    bool check (float v)
    {
        // Finite is the only demand here: 1e30 passes, while NaN and both infinities fail.
        // Limiting huge values is left to the view and checked by the texts and gains in the
        // garbage tests.
        if (std::isfinite (v))
            return true;
        ++nonFiniteCount;
        return false;
    }
    bool check (const juce::Rectangle<float>& r)
    {
        return check (r.getX()) && check (r.getY()) && check (r.getWidth()) && check (r.getHeight());
    }
    // All six coefficients are tested, since one bad entry is enough to spoil every point that
    // goes through the transform.
    bool check (const juce::AffineTransform& t)
    {
        return check (t.mat00) && check (t.mat01) && check (t.mat02) && check (t.mat10) && check (t.mat11)
            && check (t.mat12);
    }
    bool check (const juce::Path& p)
    {
        // Path elements carry one, two or three points, and all six numbers are tested whatever
        // the kind of element.
        for (juce::Path::Iterator it (p); it.next();)
            if (!check (it.x1) || !check (it.y1) || !check (it.x2) || !check (it.y2) || !check (it.x3)
                || !check (it.y3))
                return false;
        return true;
    }

    // Owned here and released with the wrapper, so the wrapper has to live as long as any Graphics
    // that draws through it.
    std::unique_ptr<juce::LowLevelGraphicsContext> inner;
};

/** Paints the view at w x h over the window colour, as the editor shows it, through the
    checking context: every test picture also proves that nothing non-finite was drawn. */
juce::Image paintView (MixerView& view, int w, int h)
{
    // The size has to be set before painting, because the rows and strips that fit follow from it.
    view.setSize (w, h);
    // The software image type is named explicitly so that the pixels are drawn on the CPU and can
    // be read back directly. The image starts cleared.
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    FiniteCheckingContext context (image);
    {
        // The inner block ends the Graphics object before the count is read and the image is
        // handed out.
        juce::Graphics g (context);
        g.fillAll (background);
        // The paint method is called directly, so a picture is made whether or not the view has
        // asked for a repaint.
        view.paint (g);
    }
    // This has to be an EXPECT: a gtest ASSERT returns without a value and would not compile in a
    // function that returns an image. The caller gets its image even after a failure.
    EXPECT_EQ (context.nonFiniteCount, 0) << "non-finite coordinates reached the renderer";
    return image;
}

/** The pixels of `area` are exactly those of `text` drawn alone there on the window colour. */
::testing::AssertionResult showsText (const juce::Image& image, juce::Rectangle<int> area,
    const juce::String& text, const juce::Font& font, juce::Colour colour, juce::Justification justification,
    juce::Rectangle<int> compared = {})
{
    // The reference has the full size of the picture, so a pixel has the same coordinates in both
    // and glyphs fall on the same positions.
    const auto expected = testimages::render (image.getWidth(), image.getHeight(),
        [&] (juce::Graphics& g)
        {
            // The same ground colour is needed because the soft edges of the glyphs blend with it;
            // on another ground they would differ although the text is right.
            g.fillAll (background);
            g.setColour (colour);
            g.setFont (font);
            // The last argument lets a text that is too long end in an ellipsis, so the reference
            // is shortened by the same rules as JUCE applies elsewhere.
            g.drawText (text, area.toFloat(), justification, true);
        });

    // The text is laid out in the whole of area, but only compared is examined, which lets a
    // caller leave out rules or outlines that share the area. An empty compared means all of area.
    // An area wholly outside the image compares nothing and succeeds, so callers have to pass one
    // that lies inside.
    const auto region = (compared.isEmpty() ? area : compared).getIntersection (image.getBounds());
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return ::testing::AssertionFailure() << "\"" << text << "\" not shown in " << area.toString()
                                                     << ": pixel (" << x << ", " << y << ") differs";
    return ::testing::AssertionSuccess();
}

/** No pixel of `area` differs from the window colour. */
bool blank (const juce::Image& image, juce::Rectangle<int> area)
{
    // The comparison is exact, with no tolerance, so even a faint translucent line counts as
    // paint. The area is not limited to the image and has to lie within it.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
                return false;
    return true;
}

// Gives the opaque colour a translucent one leaves on the window. For 0x24f5793a the alpha is
// 0x24, or 36 of 255, so about 14 % of the orange shows over the ground.
juce::Colour over (juce::Colour top)
{
    return background.overlaidWith (top);
}

// Fields not set here keep the defaults of MixerRow; callers switch on loudness and suggestion
// themselves.
MixerRow makeRow (juce::String name, juce::String role, juce::uint32 colour, int trackId)
{
    MixerRow row;
    row.colour = colour;
    row.name = std::move (name);
    row.role = std::move (role);
    row.trackId = trackId;
    return row;
}

// Eight tracks as the feed would give them: a locked one, a suggestion in the grey band, a
// track without loudness or suggestion.
std::vector<MixerRow> demoRows (int count = 8)
{
    const juce::uint32 colours[]
        = { 0xffef45a0, 0xffe9b94d, 0xff6f2eac, 0xffba8323, 0xff3fb3c4, 0xff7cc56b, 0xffca2986, 0xffb0a3ad };
    std::vector<MixerRow> rows;
    for (int i = 0; i < count; ++i)
    {
        // Ids start at 101, so an id can never be mistaken for a row index, and row i is expected
        // as 101 + i in the click tests. Colours repeat after eight rows.
        auto row = makeRow ("Track " + juce::String (i + 1), "Other", colours[i % 8], 101 + i);
        row.measuredValid = true;
        row.measuredLufs = -18.0f - static_cast<float> (i);
        row.hasSuggestion = true;
        row.suggestDb = 1.5f;
        row.appliedDb = -1.0f;
        rows.push_back (row);
    }

    // The three special rows are filled in only when they exist, so a count of 0, 1 or 2 never
    // indexes past the end.
    if (count > 0)
    {
        rows[0].name = "Kick";
        rows[0].role = "Kick";
        rows[0].measuredLufs = -14.2f;
        // Just far enough from zero to show as -0.1, which the table paints in gold; the next
        // row's 0.04 shows as +0.0 and is painted grey.
        rows[0].suggestDb = -0.06f;
        rows[0].appliedDb = 6.0f;
        rows[0].pan = -0.4f;
    }
    if (count > 1)
    {
        rows[1].name = "Bass";
        rows[1].role = "Bass";
        rows[1].measuredLufs = -16.5f;
        rows[1].suggestDb = 0.04f;
        rows[1].appliedDb = -3.5f;
        // Close enough to the middle to read as C, while the first row's -0.4 reads as L40.
        rows[1].pan = 0.04f;
        rows[1].locked = true;
    }
    if (count > 2)
    {
        rows[2].name = "Lead vox";
        rows[2].role = "Vocal";
        // The loudness number stays at -20 and the suggestion at 1.5, with only their flags
        // cleared. The expected \"--\" therefore shows that the flags decide and not the numbers.
        rows[2].measuredValid = false;
        rows[2].hasSuggestion = false;
        rows[2].appliedDb = 0.0f;
        rows[2].pan = 0.35f;
    }
    return rows;
}

/** A view fed like the editor's table feed does it. */
struct FedView
{
    explicit FedView (bool manual, int rowCount = 8)
    {
        view.setStatus (true, -14.0f, "Pop", true);
        view.setRows (demoRows (rowCount));
        view.setManualMode (manual);
        // Both callbacks hold the address of this object, so a FedView has to stay where it was
        // built: moved elsewhere, its callbacks would still write to the old place.
        view.onLockToggle = [this] (int id) { locks.push_back (id); };
        view.onGainChange = [this] (int id, float db) { gains.emplace_back (id, db); };
    }

    MixerView view;
    // Ids in the order of the calls, so a test can check the sequence as well as the number of
    // toggles.
    std::vector<int> locks;
    std::vector<std::pair<int, float>> gains;
};

// The event names the view as both its target and its origin, so x and y are read in the view's
// own coordinates. Every event, drags included, gives its own position as the mouse-down position
// and is marked as not dragged. A drag can therefore be recognised only from the state that
// mouseDown left in the view.
juce::MouseEvent mouseAt (MixerView& view, int x, int y, int clicks = 1)
{
    const juce::Point<float> pos (static_cast<float> (x), static_cast<float> (y));
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos,
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &view, &view, now, pos,
        now, clicks, false };
}

// Kept as a function so that the font is made when a test asks for it and not during static
// initialisation.
const auto numberFont = [] { return monoFont (15.0f, 0.0f, true); };

// The table's columns at the mixer's width: content width 1012 from x = 14, edges at
// 14 + trunc(share x 1012): 317, 489, 621, 742, 884 and 1026.
juce::Rectangle<int> tableCell (int column, int rowY)
{
    const int edges[] = { 14, 317, 489, 621, 742, 884, 1026 };
    // The name starts 14 px in, to the right of the colour swatch, and ends 6 px before the next
    // edge: x = 28, width 317 - 14 - 20 = 283, right end 311.
    if (column == 0)
        return { edges[0] + 14, rowY, edges[1] - edges[0] - 20, 30 };
    // Inner columns leave a 6 px gap on their right, the last one runs to the content's edge.
    // Column 2 is 621 - 489 - 6 = 126 wide, column 5 is 1026 - 884 = 142.
    const int width = column == 5 ? edges[6] - edges[5] : edges[column + 1] - edges[column] - 6;
    return { edges[column], rowY, width, 30 };
}

/** A table cell shows `text`; the rule under the row above runs along the cell's top pixel row. */
::testing::AssertionResult showsInCell (const juce::Image& image, int column, int rowY,
    const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    // The text is centred in the full 30 px, so the top pixel row is cut from the comparison only
    // and not from the layout.
    const auto cell = tableCell (column, rowY);
    const auto justification
        = column < 2 ? juce::Justification::centredLeft : juce::Justification::centredRight;
    return showsText (image, cell, text, font, colour, justification, cell.withTrimmedTop (1));
}

// Body of the mixer: banner 18, gap 5, status 16, gap 6 from y = 8 gives y = 53, height 490.
// The table's header (18) and gap (4) put the first row at 75.
constexpr int firstRowY = 75;
} // namespace

TEST (MixerViewFormat, SignedDbAndPanTexts)
{
    // Rounding follows the stored float and not the decimal written here: 0.35f lies just below
    // 0.35 and gives 0.3, while 0.05f lies just above 0.05 and gives 0.1. The pan column also
    // fixes the centre band, with 0.04 still C and 0.05 already R5.
    const struct
    {
        float value;
        const char* db;
        const char* pan;
    } cases[] = {
        { 0.0f, "+0.0", "C" },
        { -0.0f, "+0.0", "C" },
        { 0.04f, "+0.0", "C" },
        { -0.04f, "-0.0", "C" }, // a negative number carries its own sign
        { 0.05f, "+0.1", "R5" },
        { -0.06f, "-0.1", "L6" },
        { -0.35f, "-0.3", "L35" },
        { 0.35f, "+0.3", "R35" },
        { -0.4f, "-0.4", "L40" },
        { 1.0f, "+1.0", "R100" },
        { -1.0f, "-1.0", "L100" },
        { -3.5f, "-3.5", "L100" },
        { 12.0f, "+12.0", "R100" },
        { notANumber, "--", "--" },
        { infinity, "--", "--" },
        { -infinity, "--", "--" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (formatSignedDb (c.value), c.db);
        EXPECT_EQ (formatPan (c.value), c.pan);
    }

    // A pan from outside -1..+1 is limited to it.
    EXPECT_EQ (formatPan (1e30f), "R100");
    EXPECT_EQ (formatPan (-7.0f), "L100");
}

TEST (MixerViewFormat, YToGainDbMapsTheFaderWithADeadZoneAndClamps)
{
    // 240 px for 24 dB: 0.1 dB a pixel, 0 dB at y = 220.
    const juce::Rectangle<int> fader (10, 100, 44, 240);
    // The gain is 12 - 24 x (y - 100) / 240. At y = 160 that is 12 - 6 = 6 dB, at 217 it is 0.3
    // and snaps to 0, at 215 it is 0.5 and stays. Infinite positions go to the nearer end, and
    // NaN, which has no nearer end, gives 0.
    const struct
    {
        float y;
        float gainDb;
    } cases[] = {
        { 100.0f, 12.0f },
        { 340.0f, -12.0f },
        { 160.0f, 6.0f },
        { 280.0f, -6.0f },
        { 220.0f, 0.0f },
        { 217.0f, 0.0f }, // +0.3: dead zone
        { 223.0f, 0.0f }, // -0.3
        { 215.0f, 0.5f },
        { 225.0f, -0.5f },
        { 0.0f, 12.0f }, // above the fader
        { 5000.0f, -12.0f },
        { -infinity, 12.0f },
        { infinity, -12.0f },
        { notANumber, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.y);
        // The tolerance covers float rounding only; it is far below the 0.1 dB that one pixel is
        // worth on this fader.
        EXPECT_NEAR (yToGainDb (c.y, fader), c.gainDb, 1e-4f);
    }

    // A fader without height has no mapping: its gain is the harmless 0 dB.
    for (const float y : { 0.0f, 100.0f, 1e30f, -infinity })
        EXPECT_EQ (yToGainDb (y, { 10, 100, 44, 0 }), 0.0f);
}

TEST (MixerViewTable, PaintsTheAutoTableAtTheWindowsSize)
{
    FedView fed (false);
    const auto image = paintView (fed.view, mixerWidth, mixerHeight);
    testimages::save (image, "mixer-auto-table");

    // The table top and row height are what the paint leaves behind for finding the row under a
    // click, so they are checked as well as the pixels.
    EXPECT_EQ (fed.view.tableTop, firstRowY);
    EXPECT_EQ (fed.view.rowHeight, 30);
    // The table has no faders or LOCK buttons; rectangles left here would describe controls that
    // are not on screen.
    EXPECT_TRUE (fed.view.faderRects.empty());
    EXPECT_TRUE (fed.view.lockRects.empty());

    // The line starts at y = 31, which is the top margin 8 plus the banner 18 plus the gap 5. The
    // genre is given as \"Pop\" and shown in capitals.
    EXPECT_TRUE (showsText (image, { 14, 31, 1012, 16 },
        "MIX REF -14.0 LUFS   GENRE POP   AUTO ON: APPLYING SUGGESTIONS", monoFont (8.5f, 0.12f, false),
        guideGrey, juce::Justification::centredLeft));
    // The heading uses the same x and width as the cells of column 2, so it lines up with the
    // right-aligned numbers below it.
    EXPECT_TRUE (showsText (image, { 489, 53, 126, 18 }, "MEASURED", monoFont (8.5f, 0.16f, false), guideGrey,
        juce::Justification::centredRight));

    const int row0 = firstRowY, row1 = firstRowY + 30, row2 = firstRowY + 60;
    const auto nameFont = monoFont (11.0f, 0.04f, true);
    EXPECT_TRUE (showsInCell (image, 0, row0, "KICK", nameFont, HouseColours::cream));
    // A locked row is marked twice, by the suffix and by gold in place of cream.
    EXPECT_TRUE (showsInCell (image, 0, row1, "BASS  [LOCK]", nameFont, HouseColours::gold));
    EXPECT_TRUE (showsInCell (image, 1, row2, "VOCAL", monoFont (9.0f, 0.1f, false), guideGrey));

    EXPECT_TRUE (showsInCell (image, 2, row0, "-14.2", numberFont(), HouseColours::cream));
    EXPECT_TRUE (showsInCell (image, 2, row2, "--", numberFont(), HouseColours::cream));
    EXPECT_TRUE (showsInCell (image, 3, row0, "L40", numberFont(), HouseColours::mute));
    EXPECT_TRUE (showsInCell (image, 3, row1, "C", numberFont(), HouseColours::mute));
    EXPECT_TRUE (showsInCell (image, 3, row2, "R35", numberFont(), HouseColours::mute));
    EXPECT_TRUE (showsInCell (image, 4, row0, "-0.1", numberFont(), HouseColours::gold));
    // The colour follows the shown number: 0.04 is not zero, yet it reads +0.0 and takes the grey
    // of a row that has no suggestion.
    EXPECT_TRUE (showsInCell (image, 4, row1, "+0.0", numberFont(), guideGrey));
    EXPECT_TRUE (showsInCell (image, 4, row2, "--", numberFont(), guideGrey));
    EXPECT_TRUE (showsInCell (image, 5, row0, "+6.0", numberFont(), HouseColours::cream));
    EXPECT_TRUE (showsInCell (image, 5, row2, "+0.0", numberFont(), guideGrey));

    // Eight rows end at 315; the hint follows in the 228 px left.
    EXPECT_TRUE (showsText (image, { 14, 315, 1012, 16 }, "CLICK A ROW TO [LOCK]; APPLY SKIPS LOCKED TRACKS",
        monoFont (8.0f, 0.12f, false), guideGrey.withAlpha (static_cast<juce::uint8> (0xcc)),
        juce::Justification::centredLeft, { 14, 316, 1012, 15 }));

    EXPECT_TRUE (testimages::pixelNear (image, 15, 11, juce::Colour (0xfff5793a)));         // BETA badge
    // Taken at x = 1000, far right of the badge, where the banner's translucent fill lies directly
    // on the window colour.
    EXPECT_TRUE (testimages::pixelNear (image, 1000, 9, over (juce::Colour (0x24f5793a)))); // banner
    EXPECT_TRUE (testimages::pixelNear (image, 18, row0 + 15, juce::Colour (0xffef45a0)));  // swatch
    EXPECT_TRUE (
        testimages::pixelNear (image, 1000, 71, over (juce::Colour (0x2ef7f3eb)))); // under the header
    EXPECT_TRUE (testimages::pixelNear (image, 1000, row1, over (juce::Colour (0x1af7f3eb)))); // row rule
    // Starts at 332 because the hint occupies 315 to 330, and ends at 532, inside the body that
    // runs to 543.
    EXPECT_TRUE (blank (image, { 14, 332, 1012, 200 }));
}

TEST (MixerViewTable, AppliedColumnReadsOffUnlessTheAutoMixerIsOn)
{
    // Off hides the number whatever it is, even NaN. With the Auto-Mixer on, the colour follows
    // the rounded text: -0.06 shows -0.1 in cream, 0.04 shows +0.0 in grey.
    const struct
    {
        float appliedDb;
        bool autoOn;
        const char* text;
        juce::Colour colour;
    } cases[] = {
        { 5.0f, false, "OFF", guideGrey },
        { 0.0f, false, "OFF", guideGrey },
        { notANumber, false, "OFF", guideGrey },
        { 3.0f, true, "+3.0", HouseColours::cream },
        { -0.06f, true, "-0.1", HouseColours::cream },
        { 0.04f, true, "+0.0", guideGrey },
        { -12.0f, true, "-12.0", HouseColours::cream },
        // What the Relay applies: limited to +-12 dB, nothing for a value that is not a number.
        { 1e30f, true, "+12.0", HouseColours::cream },
        { -infinity, true, "+0.0", guideGrey },
        { notANumber, true, "+0.0", guideGrey },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.appliedDb) + (c.autoOn ? " on" : " off"));
        // A new view for each case, so nothing from the case before can stand in for a value that
        // was not taken over.
        MixerView view;
        auto rows = demoRows (1);
        rows[0].appliedDb = c.appliedDb;
        view.setRows (std::move (rows));
        view.setStatus (true, -14.0f, "Pop", c.autoOn);
        const auto image = paintView (view, mixerWidth, mixerHeight);
        EXPECT_TRUE (showsInCell (image, 5, firstRowY, c.text, numberFont(), c.colour));
    }
}

TEST (MixerViewTable, StatusLineAndOwnershipWarning)
{
    MixerView view;
    view.setRows (demoRows());
    // The reference is passed as -14.0 but flagged as not valid, so the number must not appear and
    // the line reads WARMING UP.
    view.setStatus (false, -14.0f, "Hip-hop", false);
    view.drivesRelays = false;
    const auto image = paintView (view, mixerWidth, mixerHeight);
    testimages::save (image, "mixer-auto-not-driving");

    EXPECT_TRUE (showsText (image, { 14, 31, 1012, 16 },
        "MIX REF WARMING UP...   GENRE HIP-HOP   AUTO OFF: SUGGESTIONS ONLY", monoFont (8.5f, 0.12f, false),
        guideGrey, juce::Justification::centredLeft));
    // The warning takes y = 53, where the table's header otherwise begins: 14 px of text and a gap
    // of 4 make the shift of 18.
    EXPECT_TRUE (showsText (image, { 14, 53, 1012, 14 },
        "ANOTHER HALVERNIX INSTANCE IS DRIVING THESE RELAYS; THIS ONE SUGGESTS ONLY",
        monoFont (8.5f, 0.12f, true), juce::Colour (0xfff5793a), juce::Justification::centredLeft));
    // The warning and its gap move the table down by 18.
    EXPECT_EQ (view.tableTop, firstRowY + 18);

    // Manual mode replaces the Auto-Mixer part of the line, while the reference and the genre stay
    // as they were.
    view.setManualMode (true);
    const auto manual = paintView (view, mixerWidth, mixerHeight);
    EXPECT_TRUE (showsText (manual, { 14, 31, 1012, 16 },
        "MIX REF WARMING UP...   GENRE HIP-HOP   MANUAL: DRAG FADERS, DOUBLE-CLICK = 0",
        monoFont (8.5f, 0.12f, false), guideGrey, juce::Justification::centredLeft));
}

TEST (MixerViewTable, NoRowsShowsTheEmptyGroupTextAndIgnoresClicks)
{
    for (const bool manual : { false, true })
    {
        SCOPED_TRACE (manual ? "manual" : "auto");
        FedView fed (manual);
        // This first paint with eight rows leaves real row and fader geometry behind. The paint
        // after the rows are removed has to clear it, or the clicks below would still find
        // controls.
        paintView (fed.view, mixerWidth, mixerHeight);
        fed.view.setRows ({});
        const auto image = paintView (fed.view, mixerWidth, mixerHeight);
        testimages::save (image, manual ? "mixer-manual-empty" : "mixer-auto-empty");

        EXPECT_TRUE (showsText (image, { 14, 53, 1012, 40 },
            "NO ACTIVE RELAYS IN THIS GROUP; DROP AN HALVERNIX RELAY ON A TRACK AND MATCH ITS RELAY NUMBER",
            monoFont (10.0f, 0.0f, false), HouseColours::mute, juce::Justification::topLeft));
        EXPECT_TRUE (fed.view.faderRects.empty());
        EXPECT_TRUE (fed.view.lockRects.empty());
        EXPECT_TRUE (blank (image, { 0, 100, mixerWidth, 451 }));

        // At x = 77 these heights would meet the first table row at 80, and in manual mode the
        // first strip's fader at 200 and its LOCK button at 530, had the rows remained.
        for (const int y : { 80, 200, 530 })
        {
            fed.view.mouseDown (mouseAt (fed.view, 77, y));
            fed.view.mouseDoubleClick (mouseAt (fed.view, 77, y, 2));
        }
        EXPECT_TRUE (fed.locks.empty());
        EXPECT_TRUE (fed.gains.empty());
    }
}

TEST (MixerViewTable, ShortViewDrawsOnlyTheRowsThatFit)
{
    // Body height 490 - 400 = 90: 68 px below the header fit two rows and leave 8, no hint.
    FedView fed (false, 5);
    const auto image = paintView (fed.view, mixerWidth, mixerHeight - 400);
    testimages::save (image, "mixer-auto-short");

    EXPECT_TRUE (showsInCell (
        image, 0, firstRowY + 30, "BASS  [LOCK]", monoFont (11.0f, 0.04f, true), HouseColours::gold));
    // Two rows end at 75 + 60 = 135, and the rule under the second one lies on that pixel row. The
    // check starts at 136 and runs to the view's bottom at 151.
    EXPECT_TRUE (blank (image, { 0, firstRowY + 61, mixerWidth, 151 - firstRowY - 61 }));
}

TEST (MixerViewTable, ClickTogglesTheLockOfTheRowItFallsOn)
{
    FedView fed (false, 5);
    paintView (fed.view, mixerWidth, mixerHeight - 400); // two of the five rows drawn

    // The row is the whole part of (y - 75) / 30. At y = 140 that is 65 / 30, so index 2 and id
    // 103; at y = 225 it is 5, one past the last of five rows. A position above 75 has no row.
    const struct
    {
        int x, y;
        int expectedId; // 0: no toggle
    } cases[] = {
        { 500, firstRowY, 101 },
        { 2, firstRowY + 29, 101 },    // any x counts
        { 1039, firstRowY + 30, 102 }, // a locked row toggles too
        { 500, firstRowY - 1, 0 },     // the header
        { 500, 10, 0 },
        { 500, 140, 103 }, // below the drawn rows: the third row exists
        { 500, 150, 103 },
        { 500, firstRowY + 5 * 30, 0 }, // no sixth row
        { 500, 100000, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        fed.locks.clear();
        fed.view.mouseDown (mouseAt (fed.view, c.x, c.y));
        // The release is sent as well, to show that a full click toggles once and not twice.
        fed.view.mouseUp (mouseAt (fed.view, c.x, c.y));
        if (c.expectedId == 0)
            EXPECT_TRUE (fed.locks.empty());
        else
            EXPECT_EQ (fed.locks, std::vector<int> { c.expectedId });
        EXPECT_TRUE (fed.gains.empty());
    }

    // Before any paint the table has no geometry of its own (row height 26 from y = 0): a click still
    // only ever names a row that exists, and a row height below 1 makes clicks do nothing.
    MixerView unpainted;
    std::vector<int> locks;
    unpainted.onLockToggle = [&locks] (int id) { locks.push_back (id); };
    unpainted.setRows (demoRows (2));
    // With a row height of 26, y = 30 falls in row 1, which has id 102. The next click at y = 52
    // falls in row 2, which does not exist, so only the 102 is recorded.
    unpainted.mouseDown (mouseAt (unpainted, 5, 30));
    unpainted.mouseDown (mouseAt (unpainted, 5, 52));
    // Without a check for this height, finding the row would mean dividing by zero.
    unpainted.rowHeight = 0;
    unpainted.mouseDown (mouseAt (unpainted, 5, 30));
    EXPECT_EQ (locks, std::vector<int> { 102 });
}

TEST (MixerViewStrips, PaintsTheManualStripsAtTheWindowsSize)
{
    FedView fed (true);
    const auto image = paintView (fed.view, mixerWidth, mixerHeight);
    testimages::save (image, "mixer-manual-strips");

    // Pitch 1012 / 8 = 126, inner width 114, strip 0 at x = 20. Its band: header 16 and role 13 from
    // y = 53 leave 461 from 82; LOCK row 20, info 14 and gain 18 come off its bottom (543).
    ASSERT_EQ (fed.view.faderRects.size(), 8u);
    ASSERT_EQ (fed.view.lockRects.size(), 8u);
    // Strip 0 is 114 wide from x = 20, so a fader of 44 starts at 20 + 35 = 55. The band from 82
    // loses 52 at its bottom and ends at 491; 4 px of air above and below leave 86 to 487, a
    // height of 401.
    EXPECT_EQ (fed.view.faderRects[0], juce::Rectangle<int> (55, 86, 44, 401));
    // The button is 52 wide, so it starts at 20 + 31 = 51; its y of 524 lies just inside the 20 px
    // row that begins at 523.
    EXPECT_EQ (fed.view.lockRects[0], juce::Rectangle<int> (51, 524, 52, 17));
    EXPECT_EQ (fed.view.faderRects[7], juce::Rectangle<int> (55 + 7 * 126, 86, 44, 401));

    const auto centred = juce::Justification::centred;
    // The name starts 12 px into the strip, leaving room for the swatch, and its width shrinks to
    // 114 - 12 = 102.
    EXPECT_TRUE (showsText (image, { 32, 53, 102, 16 }, "KICK", monoFont (11.0f, 0.02f, true),
        HouseColours::cream, juce::Justification::centredLeft));
    EXPECT_TRUE (showsText (image, { 158, 53, 102, 16 }, "BASS", monoFont (11.0f, 0.02f, true),
        HouseColours::gold, juce::Justification::centredLeft));
    EXPECT_TRUE (showsText (image, { 272, 69, 114, 13 }, "VOCAL", monoFont (8.5f, 0.12f, false), guideGrey,
        juce::Justification::centredLeft));
    EXPECT_TRUE (showsText (
        image, { 20, 509, 114, 14 }, "-14.2 LUFS  L40", monoFont (8.0f, 0.0f, false), guideGrey, centred));
    EXPECT_TRUE (showsText (
        image, { 272, 509, 114, 14 }, "-- LUFS  R35", monoFont (8.0f, 0.0f, false), guideGrey, centred));
    EXPECT_TRUE (showsText (
        image, { 20, 491, 114, 18 }, "+6.0", monoFont (13.0f, 0.0f, true), HouseColours::gold, centred));
    EXPECT_TRUE (showsText (
        image, { 146, 491, 114, 18 }, "-3.5", monoFont (13.0f, 0.0f, true), HouseColours::gold, centred));
    EXPECT_TRUE (
        showsText (image, { 272, 491, 114, 18 }, "+0.0", monoFont (13.0f, 0.0f, true), guideGrey, centred));
    // Inside the sketched outline of each LOCK button.
    EXPECT_TRUE (showsText (image, { 51, 524, 52, 17 }, "LOCK", monoFont (8.0f, 0.12f, true),
        HouseColours::mute, centred, { 54, 527, 46, 11 }));
    EXPECT_TRUE (showsText (image, { 177, 524, 52, 17 }, "[LOCK]", monoFont (8.0f, 0.12f, true),
        HouseColours::gold, centred, { 180, 527, 46, 11 }));

    // Strip 0 at +6 dB: knob centre 86 + 401 x 6 / 24 = 186.25 on the line x = 77, a gold bar from there
    // to the middle (286.5). Strip 1 (locked, -3.5 dB): knob at 344.98 on x = 203, dimmer outline.
    EXPECT_TRUE (testimages::pixelNear (image, 85, 186, HouseColours::ink));
    // Both outline samples lie 13 px left of their fader's line, 77 - 13 = 64 here and 203 - 13 =
    // 190 for the locked strip. The alpha tells them apart, 0xb2 against 0x40.
    EXPECT_TRUE (
        testimages::pixelNear (image, 64, 186, HouseColours::ink.overlaidWith (juce::Colour (0xb2e9b94d))));
    EXPECT_TRUE (testimages::pixelNear (image, 76, 240, HouseColours::gold));
    EXPECT_TRUE (testimages::pixelNear (image, 77, 240, HouseColours::gold));
    // Below the middle on a fader at +6 dB, so the gold bar does not reach here and the plain line
    // shows.
    EXPECT_TRUE (testimages::pixelNear (
        image, 77, 400, over (HouseColours::cream.withAlpha (static_cast<juce::uint8> (0x24)))));
    EXPECT_TRUE (testimages::pixelNear (image, 72, 286, over (juce::Colour (0x2ef7f3eb)))); // zero mark
    EXPECT_TRUE (testimages::pixelNear (image, 202, 320, HouseColours::gold));
    EXPECT_TRUE (
        testimages::pixelNear (image, 190, 345, HouseColours::ink.overlaidWith (juce::Colour (0x40e9b94d))));
    // The edge line is at x = 140, which is the strip's start of 20 plus the pitch of 126 less 6.
    EXPECT_TRUE (testimages::pixelNear (image, 140, 300, over (juce::Colour (0x1af7f3eb)))); // strip edge
    EXPECT_TRUE (testimages::pixelNear (image, 24, 61, juce::Colour (0xffef45a0)));          // swatch

    // The dragged fader shows the drag's gain, not the applied one.
    fed.view.dragging = true;
    fed.view.dragRow = 0;
    fed.view.dragGainDb = -9.0f;
    const auto dragged = paintView (fed.view, mixerWidth, mixerHeight);
    EXPECT_TRUE (showsText (
        dragged, { 20, 491, 114, 18 }, "-9.0", monoFont (13.0f, 0.0f, true), HouseColours::gold, centred));
    EXPECT_TRUE (testimages::pixelNear (dragged, 85, 436, HouseColours::ink)); // 86 + 401 x 21 / 24 = 436.9
}

TEST (MixerViewStrips, StripsThatNoLongerFitAreNotDrawn)
{
    const struct
    {
        int width, rows;
        // At 400 px the content is 372 wide and 372 / 9 = 41 is raised to 72. Five strips take 360
        // and fit; a sixth would need 432.
        int pitch, drawn;
    } cases[] = {
        { mixerWidth, 1, 132, 1 }, // 1012 / 1 limited to 132
        { mixerWidth, 8, 126, 8 },
        { mixerWidth, 15, 72, 14 }, // 1012 / 15 = 67, raised to 72: the last strip would end at 1088
        { 400, 9, 72, 5 },          // nine rows on a narrow view
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " px, " + juce::String (c.rows) + " rows");
        FedView fed (true, c.rows);
        const auto image = paintView (fed.view, c.width, mixerHeight);
        testimages::save (image, "mixer-manual-" + juce::String (c.width) + "-" + juce::String (c.rows));

        // There is one entry for each row, drawn or not, so an index into these lists is also the
        // row's index. A strip without room has empty rectangles, which no click can hit.
        ASSERT_EQ (fed.view.faderRects.size(), static_cast<size_t> (c.rows));
        ASSERT_EQ (fed.view.lockRects.size(), static_cast<size_t> (c.rows));
        for (int i = 0; i < c.rows; ++i)
        {
            const auto& fader = fed.view.faderRects[static_cast<size_t> (i)];
            const auto& lock = fed.view.lockRects[static_cast<size_t> (i)];
            EXPECT_EQ (fader.isEmpty(), i >= c.drawn) << "strip " << i;
            EXPECT_EQ (lock.isEmpty(), i >= c.drawn) << "strip " << i;
            if (i < c.drawn)
            {
                const int xi = 20 + i * c.pitch;
                // The control is centred in the strip's inner width, the pitch less 12. With a
                // pitch of 72 that is 60, so the fader starts 8 px in and the button 4.
                EXPECT_EQ (fader.getX(), xi + (c.pitch - 12 - 44) / 2);
                EXPECT_EQ (lock.getX(), xi + (c.pitch - 12 - 52) / 2);
            }
        }

        // Nothing right of the last drawn strip's edge line.
        const int lastEdge = 20 + (c.drawn - 1) * c.pitch + c.pitch - 6;
        EXPECT_TRUE (blank (image, { lastEdge + 1, 53, c.width - lastEdge - 1, 490 }));

        // Where a strip that does not fit would have its fader and LOCK button, clicks do nothing.
        const int missingX = 20 + c.drawn * c.pitch;
        // The heights lie near the top of the fader, at its middle and in the LOCK row. The
        // handlers are called directly, so an x beyond the view's edge still reaches them: for 400
        // px it is 20 + 360 + 30 = 410.
        for (const int y : { 100, 286, 530 })
        {
            fed.view.mouseDown (mouseAt (fed.view, missingX + (c.pitch - 12) / 2, y));
            fed.view.mouseDrag (mouseAt (fed.view, missingX + (c.pitch - 12) / 2, y + 10));
            fed.view.mouseUp (mouseAt (fed.view, missingX + (c.pitch - 12) / 2, y + 10));
            fed.view.mouseDoubleClick (mouseAt (fed.view, missingX + (c.pitch - 12) / 2, y, 2));
        }
        EXPECT_TRUE (fed.locks.empty());
        EXPECT_TRUE (fed.gains.empty());
    }
}

TEST (MixerViewStrips, LockButtonsToggleWithoutMovingFaders)
{
    FedView fed (true);
    paintView (fed.view, mixerWidth, mixerHeight);

    fed.view.mouseDown (mouseAt (fed.view, 51, 524));  // strip 0, top-left corner
    // Strip 1's button spans 177 to 228 and 524 to 540. The right and bottom ends of a rectangle
    // are exclusive, so this is the last pixel that counts.
    fed.view.mouseDown (mouseAt (fed.view, 228, 540)); // strip 1 (locked), bottom-right pixel
    fed.view.mouseDown (mouseAt (fed.view, 103, 530)); // just right of strip 0's button
    fed.view.mouseDown (mouseAt (fed.view, 51, 541));  // just below it
    EXPECT_EQ (fed.locks, (std::vector<int> { 101, 102 }));
    EXPECT_TRUE (fed.gains.empty());
}

TEST (MixerViewStrips, FaderClickDragAndDoubleClick)
{
    FedView fed (true);
    paintView (fed.view, mixerWidth, mixerHeight);
    // Copied rather than referenced, so the values stay put if the view rebuilds its list.
    const auto fader = fed.view.faderRects[0]; // (55, 86, 44, 401)

    // The gain is 12 - 24 x (y - 86) / 401. At 280 this gives 0.39, which snaps to 0, and one
    // pixel higher it gives 0.45, which does not. The last pixel row is 486 since the bottom of
    // 487 is exclusive, so a click cannot quite reach -12.
    const struct
    {
        int y;
        float gainDb;
    } clicks[] = {
        { 86, 12.0f },                            // top
        { 486, 12.0f - 24.0f * 400.0f / 401.0f }, // last pixel row: -11.94
        { 286, 0.0f },                            // middle (+0.03)
        { 280, 0.0f },                            // +0.39: still the dead zone
        { 279, 12.0f - 24.0f * 193.0f / 401.0f }, // +0.45
        { 186, 12.0f - 24.0f * 100.0f / 401.0f }, // +6.01
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.y);
        fed.gains.clear();
        // The press alone sends the gain and starts the drag. It is made at the fader's left edge,
        // where the gain is the same as at its middle, as only y sets it.
        fed.view.mouseDown (mouseAt (fed.view, fader.getX(), c.y));
        ASSERT_EQ (fed.gains.size(), 1u);
        EXPECT_EQ (fed.gains[0].first, 101);
        EXPECT_NEAR (fed.gains[0].second, c.gainDb, 1e-4f);
        EXPECT_TRUE (fed.view.dragging);
        EXPECT_EQ (fed.view.dragRow, 0);
        fed.view.mouseUp (mouseAt (fed.view, fader.getX(), c.y));
        EXPECT_FALSE (fed.view.dragging);
        EXPECT_EQ (fed.view.dragRow, -1);
    }

    // A drag follows the pointer beyond the fader and across other strips, limited to +-12 dB.
    fed.gains.clear();
    fed.view.mouseDown (mouseAt (fed.view, 77, 286));
    // The point at x = 600 lies over another strip, yet the gain must still go to id 101: the row
    // is fixed by the press and not looked up again.
    for (const auto& [x, y] : { std::pair { 77, 2000 }, { 77, -500 }, { 600, 100 }, { 77, 486 } })
        fed.view.mouseDrag (mouseAt (fed.view, x, y));
    fed.view.mouseUp (mouseAt (fed.view, 77, 486));
    fed.view.mouseDrag (mouseAt (fed.view, 77, 100)); // after the mouse-up: no drag
    // One press and four drags make five. The count also shows that neither the release nor the
    // drag after it sent anything.
    ASSERT_EQ (fed.gains.size(), 5u);
    const float expected[]
        = { 0.0f, -12.0f, 12.0f, 12.0f - 24.0f * 14.0f / 401.0f, 12.0f - 24.0f * 400.0f / 401.0f };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (fed.gains[i].first, 101);
        EXPECT_NEAR (fed.gains[i].second, expected[i], 1e-4f) << "step " << i;
    }

    // A double-click: both mouse-downs send their gain, the double-click ends at 0 dB.
    fed.gains.clear();
    const int other = fed.view.faderRects[3].getCentreX();
    fed.view.mouseDown (mouseAt (fed.view, other, 150));
    fed.view.mouseUp (mouseAt (fed.view, other, 150));
    fed.view.mouseDown (mouseAt (fed.view, other, 150, 2));
    fed.view.mouseDoubleClick (mouseAt (fed.view, other, 150, 2));
    fed.view.mouseUp (mouseAt (fed.view, other, 150, 2));
    // The press at y = 150 is 64 px below the fader's top, so it sets 12 - 3.83 = 8.17 dB.
    const float atClick = 12.0f - 24.0f * 64.0f / 401.0f;
    // Three calls in all: the release after the double-click must not send a gain again, or it
    // would undo the reset to 0 dB.
    ASSERT_EQ (fed.gains.size(), 3u);
    EXPECT_NEAR (fed.gains[0].second, atClick, 1e-4f);
    EXPECT_NEAR (fed.gains[1].second, atClick, 1e-4f);
    EXPECT_EQ (fed.gains[2], (std::pair { 104, 0.0f }));

    // Changing the mode ends a drag.
    fed.gains.clear();
    fed.view.mouseDown (mouseAt (fed.view, 77, 150));
    fed.view.setManualMode (false);
    EXPECT_FALSE (fed.view.dragging);
    fed.view.mouseDrag (mouseAt (fed.view, 77, 100));
    // The one entry comes from the press; the drag after the mode change adds none.
    EXPECT_EQ (fed.gains.size(), 1u);
}

TEST (MixerViewStrips, LockedFaderIgnoresClickDragAndDoubleClick)
{
    FedView fed (true);
    paintView (fed.view, mixerWidth, mixerHeight);
    const auto locked = fed.view.faderRects[1];

    // Covers both ends and the middle; the bottom is exclusive, hence the - 1 for the last pixel
    // row.
    for (const int y : { locked.getY(), locked.getCentreY(), locked.getBottom() - 1 })
    {
        fed.view.mouseDown (mouseAt (fed.view, locked.getCentreX(), y));
        // Sent although no drag should have begun, so a drag handler that forgets to check the
        // state would show up as a gain.
        fed.view.mouseDrag (mouseAt (fed.view, locked.getCentreX(), y + 40));
        fed.view.mouseDoubleClick (mouseAt (fed.view, locked.getCentreX(), y, 2));
        fed.view.mouseUp (mouseAt (fed.view, locked.getCentreX(), y + 40));
    }
    EXPECT_TRUE (fed.gains.empty());
    EXPECT_TRUE (fed.locks.empty());
    EXPECT_FALSE (fed.view.dragging);

    // Its LOCK button still answers.
    fed.view.mouseDown (
        mouseAt (fed.view, fed.view.lockRects[1].getCentreX(), fed.view.lockRects[1].getCentreY()));
    EXPECT_EQ (fed.locks, std::vector<int> { 102 });
}

TEST (MixerViewGarbage, UntrustedValuesNeverReachTheRendererTextsOrGains)
{
    // Covers values that are not finite, finite ones far outside any range, and the smallest
    // positive float, which is not zero but rounds to it.
    const float garbage[] = { notANumber, infinity, -infinity, 1e30f, -1e30f,
        std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min() };

    std::vector<MixerRow> rows;
    for (const float v : garbage)
    {
        // All rows share the id 7, so the check at the end can expect a single id whichever strip
        // was touched. The 500-letter name and the fully transparent colour strain the layout and
        // the painting as well.
        auto row = makeRow (juce::String::repeatedString ("X", 500), "Y", 0x00000000, 7);
        row.measuredValid = true;
        row.measuredLufs = v;
        row.hasSuggestion = true;
        row.suggestDb = v;
        row.appliedDb = v;
        row.pan = v;
        rows.push_back (row);
    }

    MixerView view;
    std::vector<std::pair<int, float>> gains;
    view.onGainChange = [&gains] (int id, float db) { gains.emplace_back (id, db); };
    view.onLockToggle = [] (int) {};
    view.setRows (rows);

    // Table texts: no loudness, pan or suggestion; the gain the Relay would apply.
    view.setStatus (true, notANumber, "Pop", true);
    auto image = paintView (view, mixerWidth, mixerHeight);
    testimages::save (image, "mixer-auto-garbage");
    EXPECT_TRUE (showsText (image, { 14, 31, 1012, 16 },
        "MIX REF WARMING UP...   GENRE POP   AUTO ON: APPLYING SUGGESTIONS", monoFont (8.5f, 0.12f, false),
        guideGrey, juce::Justification::centredLeft));
    const struct
    {
        const char *pan, *suggest, *applied;
        bool finite;
    } shown[] = {
        { "--", "--", "+0.0", false },      // NaN
        { "--", "--", "+0.0", false },      // +infinity
        { "--", "--", "+0.0", false },      // -infinity
        { "R100", "+12.0", "+12.0", true }, // 1e30
        { "L100", "-12.0", "-12.0", true }, // -1e30
    };
    // Checks the text of the first five values only; the rows of the two remaining ones are still
    // painted and pass the finite check.
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (garbage[i]);
        const int ry = firstRowY + 30 * i;
        const auto& c = shown[i];
        // Loudness differs from the other columns here: 1e30 is not limited to a range end but
        // shown as \"--\", like NaN.
        EXPECT_TRUE (showsInCell (image, 2, ry, "--", numberFont(), HouseColours::cream));
        EXPECT_TRUE (showsInCell (image, 3, ry, c.pan, numberFont(), HouseColours::mute));
        // A finite value is limited to 12 dB and painted as a real suggestion, while one that is
        // not finite reads \"--\" in grey. The applied column shows +0.0 in that case.
        EXPECT_TRUE (
            showsInCell (image, 4, ry, c.suggest, numberFont(), c.finite ? HouseColours::gold : guideGrey));
        EXPECT_TRUE (
            showsInCell (image, 5, ry, c.applied, numberFont(), c.finite ? HouseColours::cream : guideGrey));
    }

    for (const float ref : garbage)
    {
        view.setStatus (true, ref, juce::String::repeatedString ("G", 300), true);
        // Puts a garbage gain into a drag in progress. The first manual paint meets it, before the
        // mouse-up in the loop below ends the drag.
        view.dragging = true;
        view.dragRow = 0;
        view.dragGainDb = ref;
        for (const bool manual : { false, true })
        {
            // Set as a field because setManualMode would end the drag that was just set up.
            view.manualMode = manual;
            // The small sizes leave no room: at 28 wide the two margins of 14 use up the whole
            // width, and at 61 high the body, which is the height less 61, is exactly 0. At 1 x 1
            // both would be negative.
            for (const auto& [w, h] : { std::pair { mixerWidth, mixerHeight }, { 1, 1 }, { 28, 400 },
                     { 300, 120 }, { mixerWidth, 61 }, { 5000, 3000 } })
            {
                paintView (view, w, h);

                // Click, drag far off and double-click everywhere the last paint put a fader.
                for (const auto& fader : view.faderRects)
                {
                    // The loop holds references into faderRects while the handlers run, so a mouse
                    // handler must not rebuild that list. Empty rectangles are clicked too.
                    view.mouseDown (mouseAt (view, fader.getCentreX(), fader.getCentreY()));
                    view.mouseDrag (mouseAt (view, fader.getCentreX(), std::numeric_limits<int>::max()));
                    view.mouseDrag (mouseAt (view, fader.getCentreX(), std::numeric_limits<int>::min()));
                    view.mouseDoubleClick (mouseAt (view, fader.getCentreX(), fader.getY(), 2));
                    view.mouseUp (mouseAt (view, fader.getCentreX(), fader.getY()));
                }
            }
        }
    }

    // Without this the loop below would also pass when no click had reached a fader.
    EXPECT_FALSE (gains.empty());
    for (const auto& [id, db] : gains)
    {
        EXPECT_EQ (id, 7);
        EXPECT_TRUE (std::isfinite (db) && std::abs (db) <= 12.0f) << db;
    }
}

TEST (MixerViewGarbage, ZeroHeightFaderMidDragKeepsItsGain)
{
    FedView fed (true);
    paintView (fed.view, mixerWidth, mixerHeight);
    // A press 100 px below the fader's top sets 12 - 24 x 100 / 401, about 6.01 dB.
    fed.view.mouseDown (mouseAt (fed.view, 77, 186));

    // The view made too short while the drag is under way: the fader is painted without height.
    const auto image = paintView (fed.view, mixerWidth, 140);
    testimages::save (image, "mixer-manual-too-short");
    // The body is 140 - 61 = 79 high, while the header, role, gain, info and LOCK rows need 81, so
    // the fader's height ends at 0 and not below.
    ASSERT_EQ (fed.view.faderRects[0].getHeight(), 0);
    // A fader without height maps any y to 0 dB, so using that mapping here would make the track
    // jump from 6.01 to 0. The drag has to send the gain it already holds.
    for (const int y : { 0, 70, 139, 100000 })
        fed.view.mouseDrag (mouseAt (fed.view, 77, y));
    fed.view.mouseUp (mouseAt (fed.view, 77, 70));

    const float atClick = 12.0f - 24.0f * 100.0f / 401.0f;
    ASSERT_EQ (fed.gains.size(), 5u);
    for (const auto& [id, db] : fed.gains)
    {
        EXPECT_EQ (id, 101);
        EXPECT_NEAR (db, atClick, 1e-4f);
    }
}

TEST (MixerViewGarbage, TooNarrowViewDrawsNothingReadable)
{
    for (const bool manual : { false, true })
    {
        FedView fed (manual);
        const auto image = paintView (fed.view, 28, 400);
        // The content is 0 px wide: only the table's colour swatches (8 px from x = 14) may show.
        EXPECT_TRUE (blank (image, { 0, 0, 14, 400 }));
        // The strip right of the swatch, from x = 22 to the view's edge at 28.
        EXPECT_TRUE (blank (image, { 22, 0, 6, 400 }));
        if (manual)
        {
            // Strips draw their swatch only when the strip itself fits, so manual mode leaves
            // nothing at all.
            EXPECT_TRUE (blank (image, { 0, 0, 28, 400 }));
        }
    }
}

TEST (MixerViewGarbage, TrackNamesOfAnyCodePointsAreDrawnInTheTableAndTheStrips)
{
    // The names that once took text layout outside its buffers, then many random ones; the
    // sanitizer build catches any read outside a buffer.
    std::vector<juce::String> names;
    for (const auto& [what, name] : textfuzz::namesThatBrokeTextLayout())
        names.push_back (name);
    // A fixed seed gives the same names on every run, so a failure can be repeated.
    juce::Random random (0x19f023);
    for (int i = 0; i < 160; ++i)
        names.push_back (textfuzz::randomName (random));

    FedView fed (false);
    for (size_t first = 0; first < names.size(); first += 8)
    {
        auto rows = demoRows (8);
        // The last batch may hold fewer than eight names; its remaining rows keep their demo
        // names.
        for (size_t i = 0; i < rows.size() && first + i < names.size(); ++i)
            rows[i].name = names[first + i];
        fed.view.setRows (rows);

        for (const bool manual : { false, true })
        {
            SCOPED_TRACE (juce::String ((int) first) + (manual ? " manual" : " auto"));
            fed.view.setManualMode (manual);
            // The picture is not compared with anything; the paint has to finish without reading
            // outside a buffer and without non-finite coordinates.
            paintView (fed.view, mixerWidth, mixerHeight);
            if (manual)
            {
                EXPECT_EQ (fed.view.faderRects.size(), rows.size()) << "every strip is drawn";
            }
        }
    }
}

TEST (MixerViewPaint, TwoPaintsOfOneStateAreIdentical)
{
    for (const bool manual : { false, true })
    {
        SCOPED_TRACE (manual ? "manual" : "auto");
        FedView fed (manual);
        const auto first = paintView (fed.view, mixerWidth, mixerHeight);
        const auto second = paintView (fed.view, mixerWidth, mixerHeight);
        // Guards against state that one paint leaves behind and the next one picks up.
        EXPECT_TRUE (testimages::identical (first, second));

        // A view that was laid out at other sizes before paints what a fresh one paints.
        FedView fresh (manual);
        // Paints a smaller and then a taller view first, so that leftover geometry from either
        // would show as a difference at the final size.
        paintView (fresh.view, 400, 300);
        paintView (fresh.view, mixerWidth, mixerHeight + 40);
        EXPECT_TRUE (testimages::identical (first, paintView (fresh.view, mixerWidth, mixerHeight)));
    }
}

namespace
{
// What one tick hands to the view. It is a plain value, so a test can change one field and feed
// the whole again.
struct MixerFeed
{
    std::vector<MixerRow> rows;
    bool mixRefValid;
    float mixRefLufs;
    bool drives;
};

// The Auto-Mixer is passed as off, so the table's applied column reads OFF and a changed applied
// gain shows on the faders only.
void apply (MixerView& view, const MixerFeed& f)
{
    view.setDrivesRelays (f.drives);
    view.setStatus (f.mixRefValid, f.mixRefLufs, "Pop", false);
    view.setRows (f.rows);
}

MixerFeed tableFeed()
{
    MixerFeed f { {}, true, -14.0f, true };
    const char* names[] = { "Kick", "Bass", "Vox" };
    for (int i = 0; i < 3; ++i)
    {
        MixerRow row;
        // The sum can carry from one colour channel into the next but never reaches the alpha: for
        // i = 2 it is 0xff7131d8, still opaque.
        row.colour = 0xff30d158u + (juce::uint32) i * 0x00203040u;
        row.name = names[i];
        row.role = "Drums";
        row.measuredValid = true;
        row.measuredLufs = -18.0f - (float) i;
        row.hasSuggestion = true;
        row.suggestDb = 1.5f - (float) i;
        row.appliedDb = 0.5f * (float) i;
        row.pan = 0.2f * (float) i;
        row.trackId = 100 + i;
        f.rows.push_back (row);
    }
    return f;
}
} // namespace

// The window feeds the table on every tick; it must repaint exactly when what it shows changes
// and show what a freshly fed view shows, in both modes.
class MixerViewRepaints : public ::testing::TestWithParam<bool>
{
};

TEST_P (MixerViewRepaints, OnlyAChangedPictureRepaintsAndItMatchesAFreshPaint)
{
    const bool manual = GetParam();
    MixerView view;
    view.setManualMode (manual);
    // The checker keeps a function that refers to the view, so the view is declared first and
    // outlives it.
    repaintprobe::FeedChecker checker (view, [&view] { return paintView (view, mixerWidth, mixerHeight); });
    // The returned function owns a copy of the feed, so changing the test's feed afterwards does
    // not alter what it applies.
    const auto feedOf = [&view] (MixerFeed f) { return [&view, f] { apply (view, f); }; };

    auto feed = tableFeed();
    const auto first = checker.feed (feedOf (feed));
    EXPECT_TRUE (first.requested && first.changed);
    EXPECT_EQ (checker.feedUntilAtRest (feedOf (feed), 30), 0);

    struct Change
    {
        const char* name;
        std::function<void (MixerFeed&)> apply;
        // Whether the change is visible in the mode under test, which decides both the repaint
        // request and the difference in pixels.
        bool shows;
    };
    // The table shows applied gains only with the Auto-Mixer on; the faders show them always.
    const Change changes[] = {
        { "a loudness within its shown decimal", [] (MixerFeed& f) { f.rows[1].measuredLufs = -19.04f; },
            false },
        { "a loudness without a value",
            [] (MixerFeed& f)
            {
                f.rows[2].measuredValid = false;
                f.rows[2].measuredLufs = -70.0f;
            },
            true },
        { "that loudness moving unshown", [] (MixerFeed& f) { f.rows[2].measuredLufs = -75.0f; }, false },
        { "the mix reference within its decimal", [] (MixerFeed& f) { f.mixRefLufs = -14.02f; }, false },
        { "the mix reference", [] (MixerFeed& f) { f.mixRefLufs = -12.5f; }, true },
        { "an applied gain", [] (MixerFeed& f) { f.rows[0].appliedDb = -3.0f; }, manual },
        { "a suggestion", [] (MixerFeed& f) { f.rows[0].suggestDb = 4.0f; }, !manual },
        { "a pan", [] (MixerFeed& f) { f.rows[1].pan = -0.6f; }, true },
        { "a lock", [] (MixerFeed& f) { f.rows[2].locked = true; }, true },
        { "the ownership", [] (MixerFeed& f) { f.drives = false; }, true },
        { "a track leaving", [] (MixerFeed& f) { f.rows.pop_back(); }, true },
    };
    // The changes add up in one feed and their order matters: the unshown loudness relies on the
    // step before it having cleared the valid flag.
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        change.apply (feed);
        const auto outcome = checker.feed (feedOf (feed));
        // The two checks catch opposite errors: a request without a change is a wasted repaint,
        // and a change without a request leaves an old picture on screen.
        EXPECT_EQ (outcome.requested, change.shows);
        EXPECT_EQ (outcome.changed, change.shows);
    }

    // A view that has seen only the final feed has to look the same, so nothing from the earlier
    // steps may linger in the one that was fed throughout.
    MixerView fresh;
    fresh.setManualMode (manual);
    apply (fresh, feed);
    EXPECT_TRUE (testimages::identical (paintView (fresh, mixerWidth, mixerHeight), checker.picture()));
}

// Runs the test once with false for the table and once with true for the faders, and names the two
// runs accordingly.
INSTANTIATE_TEST_SUITE_P (TableAndFaders, MixerViewRepaints, ::testing::Bool(),
    [] (const ::testing::TestParamInfo<bool>& param) { return param.param ? "Faders" : "Table"; });
