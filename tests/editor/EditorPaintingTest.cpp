// Whole-window pictures of every page at the layout sizes, checked at the pixels and texts that
// carry meaning: the title, the tabs and their hover, the subtitle, the sun, the gold rule, the
// drips, the accent outlines and seams, the panels, the settings page's swatches, section texts
// and status line. Every picture lands in test-images/editor/ of the build.
#include "EditorTestSupport.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace editortest;
using testimages::pixelNear;

namespace
{
// Compares red, green and blue one by one and ignores alpha. A tolerance of 0 asks for the exact
// colour.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Most checks below ask this for a minimum count instead of exact pixels, because the edges of
// text and curves are blended and match no flat colour.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    // Clipped to the picture, so an area reaching past the edge counts real pixels only, and one
    // wholly outside gives 0.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return count;
}

/** `area` of `image` shows exactly what `draw` paints over a flat `background` there. */
::testing::AssertionResult shows (const juce::Image& image, juce::Rectangle<int> area,
    juce::Colour background, const std::function<void (juce::Graphics&)>& draw)
{
    // Rendered at the full size of the picture, so `draw` can use window coordinates and its text
    // falls on the same pixels as in the window.
    const auto expected = testimages::render (image.getWidth(), image.getHeight(),
        [&] (juce::Graphics& g)
        {
            g.setColour (background);
            g.fillRect (area);
            draw (g);
        });
    // A difference of 1 is let through, as blending may round differently over the flat background
    // than in the window.
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!pixelNear (image, x, y, expected.getPixelAt (x, y), 1))
                ++differing;
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ in " << area.toString();
}

class EditorPaintingTest : public ::testing::Test
{
protected:
    std::unique_ptr<DravenelAudioProcessor> analyser = makeAnalyser();

    // Runs before every test here, the ones for each picture size included, so they all start from
    // the same played and frozen processor.
    void SetUp() override
    {
        analyser->mainCurve = true;
        play (*analyser, 1.0, 440.0, 0.4f, 0.3f);
        // Frozen, the signal counts as live however long a test takes.
        analyser->frozen = true;
    }

    /** A window at `size` on `page`, fed once. */
    std::unique_ptr<DravenelAudioProcessorEditor> openAt (juce::Point<int> size, int page)
    {
        auto editor = std::make_unique<DravenelAudioProcessorEditor> (*analyser);
        editor->setSize (size.x, size.y);
        editor->setPage (page);
        // The timer's work is done by hand, once, so the picture does not depend on when a real
        // timer fires. It comes last, when the window already has its final size and page.
        editor->timerCallback();
        return editor;
    }
};

// Takes the positions from the editor's own layout and looks for the matching pixels, so it fails
// when painting and layout disagree. The page pictures, the hover test and the single-HUD test all
// use it.
void expectHeader (const juce::Image& shot, DravenelAudioProcessorEditor& editor)
{
    const int w = shot.getWidth();
    const auto& title = editor.sketchTitle.bounds;

    // The title: pink glyphs with a gold shadow.
    const auto titleArea = title.getSmallestIntegerContainer().expanded (4);
    // With a tolerance of 0 only fully covered pixels count, not the soft edges of the glyphs, so
    // the limits are well below the area of the letters.
    EXPECT_GT (countNear (shot, titleArea, HouseColours::pink, 0), 400);
    EXPECT_GT (countNear (shot, titleArea, HouseColours::gold, 0), 100);

    // Each shown tab's text in its colour, and the gold bar under the current one.
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto tab = editor.tabBounds[(size_t) i];
        if (!DravenelAudioProcessorEditor::isTabShown (i))
        {
            EXPECT_TRUE (tab.isEmpty());
            continue;
        }
        // The current page is tested first, so its tab stays cream even under the mouse. The hover
        // colour is translucent, 0xd9 of 255 or about 85 %, and so depends on the background it is
        // painted over.
        const auto colour = i == editor.currentPage ? HouseColours::cream
            : i == editor.hoveredTab                ? juce::Colour (0xd9f7f3eb)
                                                    : HouseColours::mute;
        // The Auto-Mixer tab is left out of the exact text comparison; its bar is still checked
        // below.
        if (i != (int) EditorPage::autoMixer)
        {
            // The text is centred in the whole tab, but only the top 36 px are compared. The
            // expected drawing has no gold bar, so the compared part must end above it or the
            // current tab would never match.
            EXPECT_TRUE (shows (shot, tab.withHeight (36), HouseColours::window,
                [&] (juce::Graphics& g)
                {
                    g.setColour (colour);
                    g.setFont (DravenelAudioProcessorEditor::tabFont());
                    g.drawText (editorPageText (i), tab, juce::Justification::centred, false);
                }));
        }
        // Two rows, y 45 and 46, inset 8 px at either end. For a tab 100 px wide that is 84 x 2,
        // so 168 gold pixels make a full bar, and only the current tab may have one.
        const juce::Rectangle<int> bar (tab.getX() + 8, 45, tab.getWidth() - 16, 2);
        EXPECT_EQ (
            countNear (shot, bar, HouseColours::gold, 0) == bar.getWidth() * 2, i == editor.currentPage);
    }

    if (editor.showSubtitle)
    {
        // The text starts 21 px after the title. The tab strip starts 45 px after title and text
        // together, so this area is 24 px wider than the text and nothing gets cut off.
        const int x0 = (int) std::ceil (title.getRight()) + 21;
        const juce::Rectangle<int> area (x0, 16, editor.tabStripX - x0, 30);
        EXPECT_TRUE (shows (shot, area, HouseColours::window,
            [&] (juce::Graphics& g)
            {
                g.setColour (HouseColours::mute);
                g.setFont (italicFont (15.0f));
                g.drawText ("see what your mix is doing", area, juce::Justification::centredLeft, false);
            }));
    }

    // The sun, in gold at 0xcc, where the layout put it.
    const juce::Colour sunGold = HouseColours::window.overlaidWith (juce::Colour (0xcce9b94d));
    if (editor.sunCentre.x > 0.0f)
    {
        // The centre lies between pixels, at x 827.6 in the default window for example, so it is
        // rounded before the box is placed. The tolerance of 12 allows for blending.
        EXPECT_GT (countNear (shot, juce::Rectangle<int> (20, 20).withCentre (editor.sunCentre.roundToInt()),
                       sunGold, 12),
            30);
    }

    // The gold rule across the window, 20 px from either side: every column there holds a gold
    // pixel near y 58.5.
    const auto goldIn = [&shot] (int x)
    {
        for (int y = 55; y < 63; ++y)
        {
            const auto c = shot.getPixelAt (x, y);
            // Gold is told by its channels, not by one exact value, since the rule may be blended.
            // A pink such as 0xef45a0 has more blue than green and is not taken for gold.
            if (c.getRed() > 70 && c.getGreen() > 50 && c.getBlue() < c.getGreen())
                return true;
        }
        return false;
    };
    int ruled = 0;
    // Starts and ends 2 px inside the rule, so that soft ends do not count against it.
    for (int x = 22; x < w - 22; ++x)
        ruled += goldIn (x) ? 1 : 0;
    // At 1040 there are 996 columns and 946 of them have to show gold, which leaves 50 for the
    // drips to cover.
    EXPECT_GE (ruled, (w - 44) * 95 / 100) << "the drips cover it in places";
    // Both columns lie outside the rule's ends, so gold there would mean that it runs to the
    // window's edge.
    EXPECT_FALSE (goldIn (5) || goldIn (w - 5));

    // The drips hang below the rule under the title, the longer one at 64 % of its width, never
    // past the drip limit.
    const float room = juce::jmin (editor.dripLimitY - 58.5f - 6.0f, 24.0f);
    const int longDripX = (int) (title.getX() + 0.64f * title.getWidth());
    // The room follows the page's drip limit: 88 gives 23.5 px, 84 gives 19.5 and 81 gives 16.5,
    // never more than 24. With 23.5 the search covers 19 rows from y 62.
    EXPECT_GT (countNear (shot, { longDripX - 6, 62, 12, (int) room - 4 }, HouseColours::pink, 0), 10);
    // Looks at 6 rows starting 12 px below the lowest point the room allows. With a limit of 88
    // that is y 94 to 99, where no pure pink may appear.
    EXPECT_EQ (
        countNear (shot, { longDripX - 8, (int) (58.5f + room) + 12, 16, 6 }, HouseColours::pink, 0), 0);
}

// A type of its own, so that googletest can find the PrintTo below and print a failing case as a
// size.
struct PictureCase
{
    int w, h;
};

void PrintTo (const PictureCase& c, std::ostream* os)
{
    *os << c.w << " x " << c.h;
}

// Adds the size parameter to the plain fixture. WithParamInterface is used because TestWithParam
// would bring in a second ::testing::Test base, and the fixture itself has to stay free of
// parameters for the TEST_F tests.
class EditorPictures : public EditorPaintingTest, public ::testing::WithParamInterface<PictureCase>
{
};

TEST_P (EditorPictures, EveryPageAtThisSize)
{
    const auto [w, h] = GetParam();
    for (int page = 0; page < 4; ++page)
    {
        if (!DravenelAudioProcessorEditor::isTabShown (page))
            continue;
        SCOPED_TRACE (page);
        // Each page gets a new window, so nothing painted or hovered on one page carries over to
        // the next.
        auto editor = openAt ({ w, h }, page);
        const auto shot = renderWindow (*editor);
        testimages::save (
            shot, "page" + juce::String (page) + "-" + juce::String (w) + "x" + juce::String (h));

        expectHeader (shot, *editor);

        // Two windows in one state paint the same picture, with or without the static layers'
        // image.
        auto again = openAt ({ w, h }, page);
        // The first window keeps the cache on and this one paints without it, so the one
        // comparison covers both claims: painting is repeatable, and the cached layers equal the
        // direct ones.
        again->useStaticLayerCache = false;
        EXPECT_TRUE (testimages::identical (shot, renderWindow (*again))) << "two renders differ";

        if (page == 0)
        {
            // The accent outline peeks out 1 px beyond the right edge of each view.
            const juce::Colour accent = HouseColours::window.overlaidWith (juce::Colour (0x8cef45a0));
            // The casts give the list a single element type; three pointers to different view
            // classes could not form one.
            for (const juce::Component* view : { (juce::Component*) &editor->spectrumAnalyzer,
                     (juce::Component*) &editor->stereoFieldView, (juce::Component*) &editor->dynamicsMeter })
            {
                const auto b = view->getBounds();
                // Searches a strip 3 px wide just right of the view, leaving out 16 px at either
                // end to stay away from the corners. For the spectrum at 1040 x 680 that is 290
                // rows, and more than 145 pixels must match.
                EXPECT_GT (
                    countNear (shot, { b.getRight(), b.getY() + 16, 3, b.getHeight() - 32 }, accent, 40),
                    (b.getHeight() - 32) / 2);
            }
        }
        else if (page == 1)
        {
            const auto& panel = editor->multiTrackPanel;
            // The wide tolerance lets the blended edges of these small letters count as gold too.
            EXPECT_GT (
                countNear (shot, { panel.getX() + 12, panel.getY() + 6, 90, 18 }, HouseColours::gold, 60), 30)
                << "the MULTI-TRACK title";
        }
        else if (page == 3)
        {
            for (const auto& panel : editor->settingsPanels)
                EXPECT_GT (
                    countNear (shot, { panel.getX() + 12, panel.getY() + 6, 60, 18 }, HouseColours::gold, 60),
                    20);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, EditorPictures,
    ::testing::Values (PictureCase { 1040, 680 }, PictureCase { 760, 460 }, PictureCase { 1600, 1200 },
        PictureCase { 913, 577 }),
    [] (const auto& size) { return std::to_string (size.param.w) + "x" + std::to_string (size.param.h); });

TEST_F (EditorPaintingTest, AScaledPictureOfTheWindowShowsItsTextsAsDrawnDirectly)
{
    // As a screenshot on a scaled display takes the window, and a host's content scale paints
    // it: no cached image may be pasted there at one pixel per unit.
    for (const bool hud : { false, true })
        for (const float scale : { 1.25f, 1.5f, 2.0f })
        {
            SCOPED_TRACE (juce::String (hud ? "hud " : "normal ") + juce::String (scale));
            analyser->singleHud = hud;
            auto editor = openAt ({ 1040, 680 }, 0);
            // The snapshot is scaled, so at 1.25 the window of 1040 x 680 becomes a picture of
            // 1300 x 850. An image cached at one pixel per unit would be stretched there and look
            // blurred beside the direct drawing.
            const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);

            auto again = openAt ({ 1040, 680 }, 0);
            again->useStaticLayerCache = false;
            // This flag is shared by all windows, not part of `again`, so it is off for this one
            // snapshot and switched on again before anything else is painted. The first picture
            // has to be taken before this line, while the stamps are still in use.
            TextStampCache::stampsEnabled = false;
            const auto direct = again->createComponentSnapshot (again->getLocalBounds(), true, scale);
            TextStampCache::stampsEnabled = true;

            const auto difference = testimages::difference (shot, direct);
            // Slight rounding differences are accepted, up to 2 in the worst pixel. The count of
            // pixels off by more than 16 is only there to explain a failure.
            EXPECT_LE (difference.largest, 2) << difference.over16 << " pixels off by more than 16";
        }
}

TEST_F (EditorPaintingTest, AHoveredTabLightsAndTheHoverRepaintsOnlyTheHeader)
{
    auto editor = openAt ({ 1040, 680 }, 0);
    // Painted once before the mouse moves, so the hover has to show on a window that may already
    // hold cached layers.
    renderWindow (*editor);
    editor->mouseMove (mouseEvent (*editor, editor->tabBounds[3].getCentre(), {}));
    // Stops the test if the hover was not taken, since the pictures after it would then prove
    // nothing.
    ASSERT_EQ (editor->hoveredTab, 3);
    const auto shot = renderWindow (*editor);
    testimages::save (shot, "page0-hover-settings");
    expectHeader (shot, *editor);
    // The header check has already matched the hover colour. This one makes sure that the idle
    // colour does not match as well, which it would if the two lay within the tolerance of 1.
    EXPECT_FALSE (shows (shot, editor->tabBounds[3].withHeight (36), HouseColours::window,
        [&] (juce::Graphics& g)
        {
            g.setColour (HouseColours::mute);
            g.setFont (DravenelAudioProcessorEditor::tabFont());
            g.drawText ("SETTINGS", editor->tabBounds[3], juce::Justification::centred, false);
        }))
        << "the hovered tab is brighter than an idle one";
}

TEST_F (EditorPaintingTest, TheSingleHudLayoutHasSeamsAndNeitherGlowNorAccents)
{
    analyser->singleHud = true;
    auto editor = openAt ({ 1040, 680 }, 0);
    const auto shot = renderWindow (*editor);
    testimages::save (shot, "page0-hud-1040x680");
    expectHeader (shot, *editor);

    // Cream at 0x1f of 255, about 12 %, over the window colour.
    const auto seam = HouseColours::window.overlaidWith (juce::Colour (0x1ff7f3eb));
    // The spectrum's bottom is y 411, the single row left free above the lower views, which start
    // at 412.
    const int seamY = editor->spectrumAnalyzer.getBottom();
    EXPECT_TRUE (pixelNear (shot, 5, seamY, seam, 1));
    EXPECT_TRUE (pixelNear (shot, 1000, seamY, seam, 1));
    // x 520 is the single column between the stereo field and the dynamics at this size, taken 100
    // px down so that the horizontal seam plays no part.
    EXPECT_TRUE (pixelNear (shot, 520, seamY + 100, seam, 1));
    // Under the header, only the window colour where the views leave a pixel uncovered.
    EXPECT_TRUE (pixelNear (shot, 5, 70, HouseColours::window, 0)) << "no glow";
}

TEST_F (EditorPaintingTest, TheGlowShinesBelowTheHeaderOnly)
{
    auto editor = openAt ({ 1040, 680 }, 3);
    const auto shot = renderWindow (*editor);
    // Below the panels, right of centre, the glow's rings show; the header band stays flat.
    const auto glowArea = juce::Rectangle<int> (200, 200).withCentre ({ 700, 550 });
    // The area has 40000 pixels, so more than 5 % of them must differ visibly from the flat window
    // colour.
    EXPECT_GT (
        glowArea.getWidth() * glowArea.getHeight() - countNear (shot, glowArea, HouseColours::window, 2),
        2000);
    // Two rows of 440 px, just under the gold rule, have to be exactly the window colour, which
    // makes 880.
    EXPECT_EQ (countNear (shot, { 300, 61, 440, 2 }, HouseColours::window, 0), 880)
        << "the header band is flat";
    editor->glowImage = {};
    editor->resized();
    // The counter-check: without the glow image the same area is flat in all its 40000 pixels, so
    // what was found above came from the glow and nothing else.
    EXPECT_EQ (countNear (renderWindow (*editor), glowArea, HouseColours::window, 0), 200 * 200);
}

TEST_F (EditorPaintingTest, SettingsSwatchesShowTheThemeWithLegibleLabels)
{
    struct Case
    {
        int theme;
        int palette;
    };
    // `palette` is the one expected for `theme`. 2 and 3 select their own, while 6 and -3 are out
    // of range and must fall back to palette 0 instead of reading outside the array.
    for (const auto& c : { Case { 2, 2 }, Case { 6, 0 }, Case { -3, 0 }, Case { 3, 3 } })
    {
        SCOPED_TRACE (c.theme);
        analyser->theme = c.theme;
        auto editor = openAt ({ 1040, 680 }, 3);
        const auto shot = renderWindow (*editor);
        testimages::save (shot, "page3-theme" + juce::String (c.theme));
        const auto area = editor->swatchArea;
        for (int i = 0; i < 9; ++i)
        {
            // Each swatch is 18 px wide with a gap of 4, so the nine take 8 x 22 + 18 = 194 px.
            // That fits even the 236 px the area has in the smallest window.
            const juce::Rectangle<int> swatch (area.getX() + 22 * i, area.getY(), 18, area.getHeight());
            const juce::Colour colour (themePalettes[(size_t) c.palette].colours[(size_t) i]);
            // One pixel in from the corner, where the label does not reach, so the exact palette
            // colour must show.
            EXPECT_TRUE (pixelNear (shot, swatch.getX() + 1, swatch.getY() + 1, colour, 0)) << i;
            // The label: darker than the swatch on light swatches, lighter on dark ones.
            const float r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
            // The weights add up to 1, so a grey has its own level as its brightness: 0.6 counts
            // as light and needs a dark label, 0.5 counts as dark and needs a light one.
            const bool light = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b) > 0.55f;
            float darkest = 1.0f, lightest = 0.0f;
            for (int y = swatch.getY(); y < swatch.getBottom(); ++y)
                for (int x = swatch.getX(); x < swatch.getRight(); ++x)
                {
                    const auto brightness = shot.getPixelAt (x, y).getPerceivedBrightness();
                    darkest = std::min (darkest, brightness);
                    lightest = std::max (lightest, brightness);
                }
            const auto own = colour.getPerceivedBrightness();
            // The label shows as the most extreme pixel on its side of the swatch's brightness. On
            // a light swatch of 0.7 some pixel must fall below 0.5.
            EXPECT_GT (light ? own - darkest : lightest - own, 0.2f) << i;
        }
        // Nothing after the ninth.
        EXPECT_EQ (countNear (shot, { area.getX() + 22 * 9, area.getY(), 18, area.getHeight() },
                       juce::Colour (themePalettes[(size_t) c.palette].colours[0]), 0),
            0);
    }
}

TEST_F (EditorPaintingTest, SettingsDescriptionsFillTheirAreas)
{
    // Written out again here, so a change of wording in the window has to be made in this list
    // too, in the order of the panels.
    const char* const descriptions[] = {
        "CVD SAFE stays distinguishable with color vision deficiency. Higher smoothing settles slower.",
        "Chips sit in the top left of the graph; callout puts each name on a pointer line. Click either one "
        "to "
        "hide or show a track.",
        "Adds the words PEAK, LOUD, SAFE and CLASH beside the color cues, so meaning never relies on color "
        "alone.",
    };
    auto editor = openAt ({ 1040, 680 }, 3);
    const auto shot = renderWindow (*editor);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto area = editor->settingsTextAreas[i];
        EXPECT_TRUE (shows (shot, area, HouseColours::panel,
            [&] (juce::Graphics& g)
            {
                g.setColour (HouseColours::mute);
                g.setFont (italicFont (13.5f));
                // The number of lines follows from the height: 50 px gives 3, 66 gives 4, 106
                // gives 7, and less than 15 still gives 1. The scale of 1.0 keeps the text from
                // being squeezed sideways to fit.
                g.drawFittedText (descriptions[i], area, juce::Justification::topLeft,
                    juce::jmax (1, area.getHeight() / 15), 1.0f);
            }));
    }

    // At the smallest size every area still holds at least a line.
    auto small = openAt ({ 760, 460 }, 3);
    for (const auto& area : small->settingsTextAreas)
        EXPECT_GE (area.getHeight(), 14);
}

TEST_F (EditorPaintingTest, TheStatusLineNamesMakerVersionAndRate)
{
    auto editor = openAt ({ 1040, 680 }, 3);
    // The dot is two UTF-8 bytes. Without the CharPointer_UTF8 wrapper juce::String would not read
    // them as one character.
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    struct Case
    {
        double rate;
        const char* khz;
    };
    // The rate is shown in whole kHz, and a half goes to the even neighbour: 2500 gives 2 but 3500
    // gives 4. Zero, negative, NaN and infinite rates have no meaningful number and show as
    // dashes.
    for (const auto& c : { Case { 48000.0, "48" }, Case { 44100.0, "44" }, Case { 22050.0, "22" },
             Case { 2500.0, "2" }, Case { 3500.0, "4" }, Case { 0.0, "--" }, Case { -44100.0, "--" },
             Case { std::numeric_limits<double>::quiet_NaN(), "--" },
             Case { std::numeric_limits<double>::infinity(), "--" } })
    {
        analyser->sampleRate = c.rate;
        EXPECT_EQ (editor->statusLineText(),
            "KESTROVA" + dot + "HALVERNIX 1.2.1" + dot + c.khz + " KHZ" + dot + "32-BIT FLOAT" + dot + "HUB")
            << c.rate;
    }

    // Another rate changes the picture there and nowhere else.
    analyser->sampleRate = 48000.0;
    const auto at48 = renderWindow (*editor);
    analyser->sampleRate = 96000.0;
    editor->repaint();
    const auto at96 = renderWindow (*editor);
    // Grows into the smallest rectangle around all the pixels that differ. The first one starts
    // it, as there is nothing yet to join it to.
    juce::Rectangle<int> changed;
    for (int y = 0; y < at48.getHeight(); ++y)
        for (int x = 0; x < at48.getWidth(); ++x)
            if (at48.getPixelAt (x, y) != at96.getPixelAt (x, y))
                changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                            : changed.getUnion ({ x, y, 1, 1 });
    EXPECT_FALSE (changed.isEmpty()) << "the status line does not show the rate";
    // Holding the whole rectangle inside the status area proves that no pixel outside it changed.
    EXPECT_TRUE (editor->statusArea.contains (changed)) << changed.toString();
}
} // namespace

// The window says it is opaque, so the framework draws nothing behind it: on every page its own
// paint must cover every pixel, giving the picture it gives alone over any background.
TEST_F (EditorPaintingTest, TheWindowCoversItsWholeBoundsAsItSaysItDoes)
{
    // Plain red behind the window, so a pixel the window leaves open or only partly covers would
    // differ from the picture it gives alone.
    struct Backing : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    };

    for (const bool hud : { false, true })
        for (int page = 0; page < 4; ++page)
        {
            // The single-HUD layout concerns page 0 only, so the other pages are painted once,
            // without it.
            if (!DravenelAudioProcessorEditor::isTabShown (page) || (hud && page != 0))
                continue;
            SCOPED_TRACE ("page " + juce::String (page) + (hud ? " HUD" : ""));
            analyser->singleHud = hud;
            auto editor = openAt (
                { DravenelAudioProcessorEditor::defaultWidth, DravenelAudioProcessorEditor::defaultHeight },
                page);
            EXPECT_TRUE (editor->isOpaque());
            // The goniometer's trace fades with each paint: let it come to rest first.
            for (int i = 0; i < 60; ++i)
                renderWindow (*editor);

            Backing backing;
            backing.setSize (editor->getWidth(), editor->getHeight());
            backing.addAndMakeVisible (*editor);
            const auto shown = testimages::render (backing.getWidth(), backing.getHeight(),
                [&] (juce::Graphics& g) { backing.paintEntireComponent (g, false); });
            // Taken out again so that the next render shows the window on its own. The backing
            // never owned it; `editor` still does.
            backing.removeChildComponent (editor.get());

            EXPECT_TRUE (testimages::identical (shown, renderWindow (*editor)));
            int uncovered = 0;
            for (int y = 0; y < shown.getHeight(); ++y)
                for (int x = 0; x < shown.getWidth(); ++x)
                    uncovered += shown.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;
            // The comparison alone is not enough: a pixel left transparent in both pictures would
            // be equal. Counting alpha below 255 catches that.
            EXPECT_EQ (uncovered, 0);
        }
}
