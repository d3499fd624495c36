/*
 * Checks the house look by drawing widgets into off-screen images and comparing pixels, whole
 * images, fonts and bounds with expected values. The fixture gives each test a LookAndFeelV2 of
 * its own; a test calls its drawing methods directly or paints a component that has been handed
 * the look, which is then detached again. Expected colours are worked out from HouseColours, with
 * alpha for faded states and partial coverage for edge pixels, so most comparisons carry a small
 * tolerance for rounding. Tests that need a real window use a second fixture, which skips them
 * when there is no display.
 */
#include "lookandfeel/LookAndFeelV2.h"
#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "lookandfeel/PanelPainters.h"
#include "tests/support/TestImages.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
using testimages::pixelNear;

// An amount of 0 gives the lower colour and 1 the upper. Over an opaque ground, the amount is the
// upper colour's alpha times the share of the pixel it covers.
juce::Colour blend (juce::Colour under, juce::Colour over, float amount)
{
    return under.interpolatedWith (over, amount);
}

class LookAndFeelV2Test : public ::testing::Test
{
protected:
    vexo::LookAndFeelV2 lookAndFeel;
};

// Cases that need real windows (keyboard focus; alert windows measure the screen when built).
// Without a display they skip; CTest runs them once more under xvfb-run.
class LookAndFeelV2OnDisplay : public LookAndFeelV2Test
{
protected:
    // A skip in SetUp also keeps the test body from running, so no window is ever created without
    // a display.
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
};

TEST_F (LookAndFeelV2Test, SetsTheHouseColourTable)
{
    struct Entry
    {
        int id;
        juce::uint32 argb;
    };
    // Values are ARGB with alpha first, so several entries are see-through house colours: 0x99 is
    // gold at 60 %, 0x80 gold at 50 %, 0x59 pink at 35 % and 0x38 pink at 22 %. The idle button
    // colour is fully transparent.
    const Entry table[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff180d17 },
        { juce::TextButton::buttonColourId, 0x00000000 },
        { juce::TextButton::buttonOnColourId, 0xffef45a0 },
        { juce::TextButton::textColourOffId, 0xfff7f3eb },
        { juce::TextButton::textColourOnId, 0xff0f070e },
        { juce::ToggleButton::tickColourId, 0xffef45a0 },
        { juce::ToggleButton::textColourId, 0xfff7f3eb },
        { juce::ToggleButton::tickDisabledColourId, 0xff6e5f6b },
        { juce::ComboBox::backgroundColourId, 0xff0f070e },
        { juce::ComboBox::textColourId, 0xfff7f3eb },
        { juce::ComboBox::outlineColourId, 0xff31242f },
        { juce::ComboBox::arrowColourId, 0xffe9b94d },
        { juce::ComboBox::focusedOutlineColourId, 0x99e9b94d },
        { juce::PopupMenu::backgroundColourId, 0xff241a23 },
        { juce::PopupMenu::textColourId, 0xfff7f3eb },
        { juce::PopupMenu::headerTextColourId, 0xffe9b94d },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x38ef45a0 },
        { juce::PopupMenu::highlightedTextColourId, 0xfff7f3eb },
        { juce::TextEditor::backgroundColourId, 0xff0f070e },
        { juce::TextEditor::textColourId, 0xfff7f3eb },
        { juce::TextEditor::outlineColourId, 0xff31242f },
        { juce::TextEditor::focusedOutlineColourId, 0x99e9b94d },
        { juce::TextEditor::highlightColourId, 0x59ef45a0 },
        { juce::TextEditor::highlightedTextColourId, 0xfff7f3eb },
        { juce::CaretComponent::caretColourId, 0xfff7f3eb },
        { juce::Slider::thumbColourId, 0xffe9b94d },
        { juce::Slider::trackColourId, 0xffe9b94d },
        { juce::Slider::backgroundColourId, 0xff31242f },
        { juce::Slider::textBoxTextColourId, 0xfff7f3eb },
        { juce::Slider::textBoxBackgroundColourId, 0xff0f070e },
        { juce::Slider::textBoxOutlineColourId, 0xff31242f },
        { juce::Slider::textBoxHighlightColourId, 0x59ef45a0 },
        { juce::Label::textColourId, 0xfff7f3eb },
        { juce::Label::textWhenEditingColourId, 0xfff7f3eb },
        { juce::Label::backgroundWhenEditingColourId, 0xff0f070e },
        { juce::Label::outlineWhenEditingColourId, 0x99e9b94d },
        { juce::TooltipWindow::backgroundColourId, 0xff0f070e },
        { juce::TooltipWindow::textColourId, 0xfff7f3eb },
        { juce::TooltipWindow::outlineColourId, 0x80e9b94d },
        { juce::AlertWindow::backgroundColourId, 0xff241a23 },
        { juce::AlertWindow::textColourId, 0xfff7f3eb },
        { juce::AlertWindow::outlineColourId, 0xff31242f },
    };
    for (const auto& entry : table)
    {
        SCOPED_TRACE (testing::Message() << "colour id 0x" << std::hex << entry.id);
        // For an id that was never set findColour falls back to black, so this line tells a
        // missing entry from a wrong one.
        EXPECT_TRUE (lookAndFeel.isColourSpecified (entry.id));
        EXPECT_EQ (lookAndFeel.findColour (entry.id).getARGB(), entry.argb);
    }
}

TEST_F (LookAndFeelV2Test, WidgetFonts)
{
    struct Case
    {
        const char* name;
        juce::Font font;
        const char* family;
        const char* style;
        float height;
        float kerning;
    };
    juce::TextButton button;
    juce::ComboBox box;
    // The button font does not simply scale with the button: 20 px of height gives 9.2, but 40 px
    // gives 11.0 and not 18.4.
    const Case cases[] = {
        { "short button", lookAndFeel.getTextButtonFont (button, 20), "Space Mono", "Bold", 9.2f, 0.14f },
        { "tall button", lookAndFeel.getTextButtonFont (button, 40), "Space Mono", "Bold", 11.0f, 0.14f },
        { "combo box", lookAndFeel.getComboBoxFont (box), "Space Mono", "Bold", 11.0f, 0.08f },
        { "popup menu", lookAndFeel.getPopupMenuFont(), "Space Mono", "Bold", 12.0f, 0.04f },
        { "alert title", lookAndFeel.getAlertWindowTitleFont(), "Anton", "Regular", 22.0f, 0.03f },
        { "alert message", lookAndFeel.getAlertWindowMessageFont(), "Space Mono", "Regular", 11.0f, 0.0f },
        { "alert", lookAndFeel.getAlertWindowFont(), "Space Mono", "Regular", 11.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The resolved typeface is asked rather than the Font, so a substitute for a face that
        // could not be found fails here.
        EXPECT_EQ (c.font.getTypefacePtr()->getName(), juce::String (c.family));
        EXPECT_EQ (c.font.getTypefacePtr()->getStyle(), juce::String (c.style));
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning);
    }

    EXPECT_EQ (lookAndFeel.getAlertWindowButtonHeight(), 26);
}

TEST_F (LookAndFeelV2Test, ItalicLabelsGetTheHouseItalic)
{
    // Only the italic label has its face swapped, and it keeps its 16 px size. The plain label
    // must get back exactly the font it was given.
    juce::Label italicLabel, plainLabel;
    italicLabel.setFont (juce::Font (juce::FontOptions (16.0f, juce::Font::italic)));
    plainLabel.setFont (monoFont (12.0f, 0.1f, false));

    const auto italic = lookAndFeel.getLabelFont (italicLabel);
    EXPECT_EQ (italic.getTypefacePtr()->getName(), juce::String ("Barlow Condensed"));
    EXPECT_FLOAT_EQ (italic.getHeight(), 16.0f);
    EXPECT_EQ (lookAndFeel.getLabelFont (plainLabel), plainLabel.getFont());
}

//==============================================================================
struct ButtonState
{
    // Goes into the failure trace and, with spaces turned to dashes, into the name of the saved
    // image.
    const char* name;
    bool toggled, highlighted, down, enabled;
    juce::Colour fill; // at the button's centre, on a transparent ground
};

TEST_F (LookAndFeelV2Test, TextButtonBackgrounds)
{
    const auto pink = HouseColours::pink;
    const auto line = HouseColours::line;
    // Hovering a lit button lays about 7 % white over the pink: green goes from 69 to 69 + 0.07 *
    // 186 = 82. Pressing cancels that, so hovered and pressed together is plain pink. A disabled
    // button keeps the fill of its state at 40 % alpha, 0.4 * 255 = 102.
    const ButtonState states[] = {
        { "on idle", true, false, false, true, pink },
        { "on hovered", true, true, false, true, juce::Colour (240, 82, 167) },
        { "on pressed", true, false, true, true, pink },
        { "on hovered and pressed", true, true, true, true, pink },
        { "off idle", false, false, false, true, juce::Colours::transparentBlack },
        { "off hovered", false, true, false, true, line },
        { "off pressed", false, false, true, true, line },
        { "disabled on", true, false, false, false, pink.withAlpha (static_cast<juce::uint8> (102)) },
        { "disabled off hovered", false, true, false, false,
            line.withAlpha (static_cast<juce::uint8> (102)) },
    };

    for (const auto& s : states)
    {
        SCOPED_TRACE (s.name);
        juce::TextButton button ("OK");
        button.setBounds (0, 0, 60, 24);
        button.setToggleState (s.toggled, juce::dontSendNotification);
        button.setEnabled (s.enabled);

        // Red is passed as the background colour because none of the expected fills contains it; a
        // drawing method that used it would fail in every lit state.
        const auto draw = [&] (juce::Graphics& g)
        { lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, s.highlighted, s.down); };
        const auto image = testimages::render (60, 24, draw);
        testimages::save (
            image, juce::String ("button-") + juce::String (s.name).replaceCharacter (' ', '-'));

        EXPECT_TRUE (pixelNear (image, 30, 12, s.fill, s.enabled ? 1 : 3)); // faded: premultiplied rounding
        // A second drawing of the same state must match to the pixel, so nothing may carry over
        // from one call to the next.
        EXPECT_TRUE (testimages::identical (image, testimages::render (60, 24, draw)));
    }
}

TEST_F (LookAndFeelV2Test, TextButtonOutlines)
{
    // The 1 px outline sits on pixel centres 0.5 in, so it covers half of the edge pixel.
    juce::TextButton button ("OK");
    button.setBounds (0, 0, 60, 24);
    // The background colour is left at its default, and pressed stays false; only hover is open to
    // the caller.
    const auto renderButton = [&] (bool highlighted)
    {
        return testimages::render (60, 24,
            [&] (juce::Graphics& g)
            { lookAndFeel.drawButtonBackground (g, button, {}, highlighted, false); });
    };

    // The idle outline is mute at alpha 0xb2, or 178. With half the pixel covered, 89 is left.
    const auto idle = renderButton (false);
    EXPECT_TRUE (
        pixelNear (idle, 30, 0, HouseColours::mute.withAlpha (static_cast<juce::uint8> (0xb2 / 2)), 4));

    button.setEnabled (false); // an idle outline fades to 0x47
    const auto disabled = renderButton (false);
    testimages::save (disabled, "button-disabled-off-idle");
    // 40 % of 178 is 71, or 0x47, and half coverage leaves 35. At so low an alpha the stored
    // colour is coarse, hence the wider tolerance.
    EXPECT_TRUE (
        pixelNear (disabled, 30, 0, HouseColours::mute.withAlpha (static_cast<juce::uint8> (0x47 / 2)), 6));

    // Lit: pink fill under a deep pink outline at half coverage.
    button.setEnabled (true);
    button.setToggleState (true, juce::dontSendNotification);
    const auto lit = renderButton (false);
    // Sampled one row further in than the idle outline. The expected blend is opaque, so the fill
    // must cover this pixel whole while the outline covers half of it.
    EXPECT_TRUE (pixelNear (lit, 30, 1, blend (HouseColours::pink, HouseColours::deepPink, 0.5f), 2));
}

TEST_F (LookAndFeelV2Test, TextButtonLabel)
{
    // Paints the whole component instead of calling one drawing method, so the label and JUCE's
    // own choice of colours for the state are part of the picture.
    const auto paintButton = [this] (bool toggled, bool enabled, std::optional<juce::Colour> ownColour)
    {
        juce::TextButton button ("APPLY");
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 80, 24);
        button.setToggleState (toggled, juce::dontSendNotification);
        button.setEnabled (enabled);
        if (ownColour)
            button.setColour (juce::TextButton::buttonColourId, *ownColour);
        auto image = testimages::render (
            80, 24, [&] (juce::Graphics& g) { button.paintEntireComponent (g, false); });
        // JUCE expects no component to use a look that is being destroyed, so the link is cut
        // before the image is returned.
        button.setLookAndFeel (nullptr);
        return image;
    };

    // Leaves out 4 px on every side, which keeps the outline out of the measurement. An idle
    // button has no fill, so alpha in here comes from the text alone.
    const juce::Rectangle<int> inner (4, 4, 72, 16);
    const auto off = paintButton (false, true, {});
    const auto offDisabled = paintButton (false, false, {});
    const auto on = paintButton (true, true, {});
    testimages::save (off, "text-button-off");
    testimages::save (offDisabled, "text-button-off-disabled");
    testimages::save (on, "text-button-on");

    const auto enabledInk = testimages::maxAlpha (off, inner);
    EXPECT_GT (enabledInk, 200);
    // The label fades by the same 40 % as the background: a peak alpha of 255 would drop to 102.
    EXPECT_NEAR (testimages::maxAlpha (offDisabled, inner), 0.4 * enabledInk, 2.0);

    // Text of a lit button is ink on pink.
    int darkestRed = 255;
    // Alpha says nothing on an opaque pink button, so the red channel is used: pink has 239 and
    // ink 15. To fall below 0x50, or 80, text must cover more than about 71 % of a pixel.
    for (int y = inner.getY(); y < inner.getBottom(); ++y)
        for (int x = inner.getX(); x < inner.getRight(); ++x)
            darkestRed = std::min (darkestRed, static_cast<int> (on.getPixelAt (x, y).getRed()));
    EXPECT_LT (darkestRed, 0x50);

    // A button's own background colour never reaches the house background.
    EXPECT_TRUE (testimages::identical (paintButton (false, true, juce::Colours::red), off));
    EXPECT_TRUE (testimages::identical (paintButton (true, true, juce::Colours::red), on));
}

TEST_F (LookAndFeelV2Test, ToggleButtonDiamondAndLabel)
{
    // Hover is handed to the drawing method as an argument, so no mouse is needed. The tick and
    // the enabled state are read from the button.
    const auto paintToggle = [this] (bool ticked, bool enabled, bool highlighted)
    {
        juce::ToggleButton button ("ASSIST");
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 100, 20);
        button.setToggleState (ticked, juce::dontSendNotification);
        button.setEnabled (enabled);
        auto image = testimages::render (100, 20,
            [&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, button, highlighted, false); });
        button.setLookAndFeel (nullptr);
        return image;
    };

    // Starts at x = 20, to the right of the diamond and its halo.
    const juce::Rectangle<int> labelArea (20, 0, 80, 20);
    // Finds the label pixel with the highest alpha, the one least thinned by anti-aliasing and so
    // closest to the pure text colour. The search starts from the corner (0, 0), which is
    // transparent, so the first pixel with ink replaces it.
    const auto brightestLabelPixel = [&] (const juce::Image& image)
    {
        juce::Point<int> best;
        for (int y = 0; y < 20; ++y)
            for (int x = 20; x < 100; ++x)
                if (image.getPixelAt (x, y).getAlpha() > image.getPixelAt (best.x, best.y).getAlpha())
                    best = { x, y };
        return image.getPixelAt (best.x, best.y);
    };

    const auto ticked = paintToggle (true, true, false);
    testimages::save (ticked, "toggle-ticked");
    // The middle of the diamond, where the fill is solid.
    EXPECT_TRUE (pixelNear (ticked, 7, 9, HouseColours::pink, 0));
    // Six pixels to the right the diamond has ended and only its glow is left: pink at 0x4c, about
    // 30 %.
    EXPECT_TRUE (
        pixelNear (ticked, 13, 9, HouseColours::pink.withAlpha (static_cast<juce::uint8> (0x4c)), 3)); // halo
    const auto tickedLabel = brightestLabelPixel (ticked);
    EXPECT_GT (tickedLabel.getAlpha(), 200);
    EXPECT_TRUE (pixelNear (ticked, 0, 0, juce::Colours::transparentBlack));

    // Disabled: the label fades to half, the diamond keeps its strength.
    const auto disabled = paintToggle (true, false, false);
    testimages::save (disabled, "toggle-ticked-disabled");
    EXPECT_TRUE (pixelNear (disabled, 7, 9, HouseColours::pink, 0));
    // The label fades to 50 % here, not to the 40 % used for text buttons.
    EXPECT_NEAR (
        testimages::maxAlpha (disabled, labelArea), 0.5 * testimages::maxAlpha (ticked, labelArea), 2.0);

    const auto unticked = paintToggle (false, true, false);
    const auto hovered = paintToggle (false, true, true);
    testimages::save (unticked, "toggle-unticked");
    EXPECT_EQ (unticked.getPixelAt (7, 9).getAlpha(), 0); // an empty diamond outline
    // The 12 px square around the diamond must still hold a clear outline, or the empty middle
    // could also mean that nothing was drawn.
    EXPECT_GT (testimages::maxAlpha (unticked, { 2, 4, 12, 12 }), 100);

    const auto labelColour = brightestLabelPixel (unticked);
    // The label is mute when unticked and cream when ticked, so the tick changes the text as well
    // as the diamond.
    EXPECT_NEAR (labelColour.getRed(), HouseColours::mute.getRed(), 6);
    EXPECT_NEAR (tickedLabel.getRed(), HouseColours::cream.getRed(), 6);
    EXPECT_NEAR (tickedLabel.getBlue(), HouseColours::cream.getBlue(), 6);

    // The idle diamond outline is dim, the hovered one mute.
    const auto outlinePixel = [] (const juce::Image& image)
    {
        // Takes the strongest pixel of the same 12 px square. This gives the outline's colour only
        // for an unticked button, since a fill would win otherwise.
        juce::Point<int> best;
        for (int y = 4; y < 16; ++y)
            for (int x = 2; x < 14; ++x)
                if (image.getPixelAt (x, y).getAlpha() > image.getPixelAt (best.x, best.y).getAlpha())
                    best = { x, y };
        return image.getPixelAt (best.x, best.y);
    };
    EXPECT_NEAR (outlinePixel (unticked).getRed(), HouseColours::dim.getRed(), 4);
    EXPECT_NEAR (outlinePixel (hovered).getRed(), HouseColours::mute.getRed(), 4);
}

//==============================================================================
TEST_F (LookAndFeelV2Test, ComboBoxBoxAndArrow)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 120, 24);
    // The four zeros are the button area JUCE passes along. The arrow must come out right without
    // it, placed from the width alone.
    const auto renderBox = [&]
    {
        return testimages::render (120, 24,
            [&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 120, 24, false, 0, 0, 0, 0, box); });
    };

    const auto image = renderBox();
    testimages::save (image, "combo-box");
    EXPECT_TRUE (pixelNear (image, 40, 12, HouseColours::ink, 0));
    // One pixel in from the edge, the line-coloured outline covers half of the ink fill.
    EXPECT_TRUE (pixelNear (image, 40, 1, blend (HouseColours::ink, HouseColours::line, 0.5f), 2));
    EXPECT_TRUE (pixelNear (image, 107, 11, HouseColours::gold, 1)); // arrow at width - 13
    // The middle is at 12, so the tip ends at 15.5 and row 17 is plain ink again.
    EXPECT_TRUE (pixelNear (image, 107, 17, HouseColours::ink, 0));  // its tip is at the middle + 3.5

    box.setEnabled (false);
    const auto disabled = renderBox();
    testimages::save (disabled, "combo-box-disabled");
    // Disabling fades the arrow to 40 % but leaves the box opaque, as the check of the fill after
    // this shows.
    EXPECT_TRUE (pixelNear (disabled, 107, 11, blend (HouseColours::ink, HouseColours::gold, 0.4f), 2));
    EXPECT_TRUE (pixelNear (disabled, 40, 12, HouseColours::ink, 0));

    juce::Label label;
    lookAndFeel.positionComboBoxText (box, label);
    // The text starts 8 px in and ends at 102, which leaves the last 18 px of the 120 to the arrow
    // around x = 107. A pixel at the top and bottom stays free for the outline.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 1, 94, 22));
    EXPECT_EQ (label.getFont(), lookAndFeel.getComboBoxFont (box));
}

TEST_F (LookAndFeelV2OnDisplay, ComboBoxShowsFocusWhenItsTextFieldHasIt)
{
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    window.setBounds (0, 0, 200, 60);
    juce::ComboBox box;
    // Only an editable box has the inner text field that takes the focus in this test.
    box.setEditableText (true);
    box.setBounds (10, 10, 120, 24);
    window.addAndMakeVisible (box);
    // Keyboard focus needs a native window, so the parent goes onto the desktop itself.
    window.addToDesktop (0);
    window.setVisible (true);

    const auto renderBox = [&]
    {
        return testimages::render (120, 24,
            [&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 120, 24, false, 0, 0, 0, 0, box); });
    };
    const auto unfocused = renderBox();

    box.showEditor();
    // The window system may grant focus some time after the request, so the test waits for it.
    // Passing true also counts focus held by a child.
    ASSERT_TRUE (testwait::waitUntil ([&] { return box.hasKeyboardFocus (true); }));
    ASSERT_FALSE (box.hasKeyboardFocus (false)); // the focus is in the box's own text field

    const auto focused = renderBox();
    testimages::save (focused, "combo-box-focused");
    EXPECT_TRUE (pixelNear (unfocused, 40, 1, blend (HouseColours::ink, HouseColours::line, 0.5f), 2));
    // The focus outline is gold at 60 % alpha, and half coverage of this pixel brings that down to
    // 0.3.
    EXPECT_TRUE (pixelNear (focused, 40, 1, blend (HouseColours::ink, HouseColours::gold, 0.3f), 2));

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelV2Test, PopupMenuBackground)
{
    const auto image = testimages::render (
        100, 50, [this] (juce::Graphics& g) { lookAndFeel.drawPopupMenuBackground (g, 100, 50); });
    testimages::save (image, "popup-menu");
    EXPECT_TRUE (pixelNear (image, 50, 25, HouseColours::panel, 0));
    // Unlike the outlines of buttons and combo boxes, this border fills its edge pixels
    // completely, so the plain line colour is expected with no tolerance.
    EXPECT_TRUE (pixelNear (image, 0, 25, HouseColours::line, 0));
    EXPECT_TRUE (pixelNear (image, 50, 49, HouseColours::line, 0));
}

//==============================================================================
TEST_F (LookAndFeelV2Test, LinearSlidersTrackValueAndThumb)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // The position is given in pixels, not as a value: 40 puts the middle of the thumb at x = 40.
    const auto horizontal = [&]
    {
        return testimages::render (100, 20,
            [&] (juce::Graphics& g)
            {
                lookAndFeel.drawLinearSlider (
                    g, 0, 0, 100, 20, 40.0f, 0.0f, 100.0f, juce::Slider::LinearHorizontal, slider);
            });
    };

    const auto image = horizontal();
    testimages::save (image, "slider-horizontal");
    EXPECT_TRUE (pixelNear (image, 20, 9, HouseColours::gold, 0));  // value part, left of the thumb
    EXPECT_TRUE (pixelNear (image, 80, 10, HouseColours::line, 0)); // rest of the track
    // Just above the middle of the 20 px height the track has already ended, which pins down how
    // thin it is.
    EXPECT_TRUE (pixelNear (image, 80, 8, juce::Colours::transparentBlack, 0));
    EXPECT_TRUE (pixelNear (image, 40, 7, HouseColours::panel, 0)); // thumb fill
    // The thumb is centred on y = 10, so a ring at row 4 puts its radius near 6 px.
    EXPECT_TRUE (pixelNear (image, 40, 4, HouseColours::gold, 1));  // thumb ring

    slider.setEnabled (false);
    const auto disabled = horizontal();
    testimages::save (disabled, "slider-horizontal-disabled");
    // 102 is 40 % of 255. Where two such layers overlap, the alpha becomes 1 - 0.6 * 0.6, about
    // 0.64, so the value part is stronger than the bare track.
    const auto faded = [] (juce::Colour c) { return c.withAlpha (static_cast<juce::uint8> (102)); };
    // The faded value part lies over the faded track.
    EXPECT_TRUE (
        pixelNear (disabled, 20, 9, faded (HouseColours::line).overlaidWith (faded (HouseColours::gold)), 3));
    EXPECT_TRUE (pixelNear (disabled, 80, 10, faded (HouseColours::line), 3));
    // If the fill faded too, the track would show through the thumb.
    EXPECT_TRUE (pixelNear (disabled, 40, 7, HouseColours::panel, 0)); // the thumb fill stays opaque
    // The ring's outer edge, just above the fill: faded gold (the ring covers about 96 % there).
    EXPECT_TRUE (pixelNear (disabled, 40, 3, faded (HouseColours::gold).withMultipliedAlpha (0.96f), 5));

    slider.setEnabled (true);
    // Pixel rows grow downwards, so the lowest value sits at 100 and the highest at 0. With the
    // thumb at 60, the value part covers rows 60 to 100.
    const auto vertical = testimages::render (20, 100,
        [&] (juce::Graphics& g)
        {
            lookAndFeel.drawLinearSlider (
                g, 0, 0, 20, 100, 60.0f, 100.0f, 0.0f, juce::Slider::LinearVertical, slider);
        });
    testimages::save (vertical, "slider-vertical");
    EXPECT_TRUE (pixelNear (vertical, 9, 85, HouseColours::gold, 0)); // value runs from the thumb down
    EXPECT_TRUE (pixelNear (vertical, 10, 30, HouseColours::line, 0));
    EXPECT_TRUE (pixelNear (vertical, 10, 60, HouseColours::panel, 0));
}

TEST_F (LookAndFeelV2Test, OtherSliderStylesDrawAsTheFrameworkDoes)
{
    // The framework's look with the same slider colours as ours.
    juce::LookAndFeel_V4 framework;
    // With the same slider colours in both looks, a difference between the images can only come
    // from the drawing code.
    for (const auto id :
        { juce::Slider::backgroundColourId, juce::Slider::thumbColourId, juce::Slider::trackColourId,
            juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId,
            juce::Slider::textBoxTextColourId, juce::Slider::textBoxBackgroundColourId,
            juce::Slider::textBoxHighlightColourId, juce::Slider::textBoxOutlineColourId })
        framework.setColour (id, lookAndFeel.findColour (id));

    for (const auto style :
        { juce::Slider::LinearBar, juce::Slider::LinearBarVertical, juce::Slider::TwoValueHorizontal })
    {
        SCOPED_TRACE (static_cast<int> (style));
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setBounds (0, 0, 100, 40);
        // The slider has to carry the look that draws it, because the colours are looked up
        // through the slider. Without this both renders would take them from the same place.
        const auto renderWith = [&] (juce::LookAndFeel_V4& lf)
        {
            slider.setLookAndFeel (&lf);
            // The limits 30 and 70 matter to the two-value style, which has a thumb for each; the
            // bars are drawn from the position 55.
            auto image = testimages::render (100, 40,
                [&] (juce::Graphics& g)
                { lf.drawLinearSlider (g, 0, 0, 100, 40, 55.0f, 30.0f, 70.0f, style, slider); });
            slider.setLookAndFeel (nullptr);
            return image;
        };
        const auto ours = renderWith (lookAndFeel);
        testimages::save (ours, "slider-style-" + juce::String (static_cast<int> (style)));
        EXPECT_TRUE (testimages::identical (ours, renderWith (framework)));
    }
}

TEST_F (LookAndFeelV2Test, SliderTextBoxTakesTheHouseLook)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    // The method hands over a newly made label that the caller owns, so it goes straight into a
    // unique_ptr.
    const std::unique_ptr<juce::Label> box (lookAndFeel.createSliderTextBox (slider));

    EXPECT_EQ (box->getFont(), monoFont (10.5f, 0.0f, false));
    EXPECT_EQ (box->findColour (juce::Label::textColourId), HouseColours::cream);
    // The colour table checked above has no entry for a label's resting background or outline, so
    // these two must be set on the label itself.
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), HouseColours::ink);
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId), HouseColours::line);
    EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));
}

//==============================================================================
TEST_F (LookAndFeelV2Test, CornerResizerBrightensUnderThePointer)
{
    const auto renderResizer = [this] (bool over, bool dragging)
    {
        return testimages::render (
            16, 16, [&] (juce::Graphics& g) { lookAndFeel.drawCornerResizer (g, 16, 16, over, dragging); });
    };
    const auto idle = renderResizer (false, false);
    const auto over = renderResizer (true, false);
    testimages::save (idle, "corner-resizer");
    testimages::save (over, "corner-resizer-over");

    // Dragging without hovering gives the same bright picture, so the grip stays lit when the
    // pointer runs ahead of the corner.
    EXPECT_TRUE (testimages::identical (over, renderResizer (false, true)));
    const auto idleAlpha = testimages::maxAlpha (idle, idle.getBounds());
    EXPECT_GT (idleAlpha, 0);
    // The lines go from alpha 115 to 230, twice the strength. The ratio is compared because
    // anti-aliased diagonals need not reach their full alpha: a peak of 100 would have to become
    // 200.
    EXPECT_NEAR (testimages::maxAlpha (over, over.getBounds()), idleAlpha * (230.0 / 115.0), 3.0);
    EXPECT_EQ (idle.getPixelAt (1, 1).getAlpha(), 0); // three diagonals in the bottom-right corner only
}

TEST_F (LookAndFeelV2OnDisplay, AlertBoxIsAnAccentedPanelSeededByItsWidth)
{
    const auto renderAlert = [this] (int width)
    {
        // With no message, no icon and an empty text layout, little more than the panel and its
        // title is drawn, so the area under the rule can be compared exactly.
        juce::AlertWindow alert ("Screenshot not saved", {}, juce::MessageBoxIconType::NoIcon);
        alert.setSize (width, 90);
        juce::TextLayout noText;
        return testimages::render (width, 90,
            [&] (juce::Graphics& g) {
                lookAndFeel.drawAlertBox (g, alert, { 20, 30, width - 40, 40 }, noText);
            });
    };
    // Builds the reference picture without the alert code. The panel starts 4 px in and is 12 px
    // smaller than the box both ways, 78 of 90 in height, which leaves 8 px on the right and
    // below.
    const auto expectedPanel = [] (int width, juce::uint32 seed)
    {
        const auto pw = static_cast<float> (width - 12);
        return testimages::render (width, 90,
            [=] (juce::Graphics& g)
            {
                g.fillAll (HouseColours::window);
                drawAccentPanel (g, { 4.0f, 4.0f, pw, 78.0f }, seed, 4.0f, 0.55f);
            });
    };
    // Below the rule the alert is exactly the accented panel with seed (width mod 97) + 640.
    const auto belowRule = [] (const juce::Image& a, const juce::Image& b)
    {
        // The top 14 rows hold the title's rule, which the reference lacks, so only the remaining
        // 76 are compared. A clipped image still shares the original's pixels; createCopy turns it
        // into an image of its own.
        return testimages::identical (a.getClippedImage ({ 0, 14, a.getWidth(), 76 }).createCopy(),
            b.getClippedImage ({ 0, 14, b.getWidth(), 76 }).createCopy());
    };

    // 97 is where the remainder wraps to 0, giving seed 640, and 98 gives 641.
    const auto narrow = renderAlert (97);
    const auto wider = renderAlert (98);
    testimages::save (narrow, "alert-97");
    testimages::save (renderAlert (300), "alert-300");

    EXPECT_TRUE (belowRule (narrow, expectedPanel (97, 640)));
    EXPECT_TRUE (belowRule (wider, expectedPanel (98, 641)));
    // The wrong seed must not match. Otherwise the two checks before it would pass even if the
    // seed had no effect on the picture.
    EXPECT_FALSE (belowRule (wider, expectedPanel (98, 640)));
    EXPECT_TRUE (pixelNear (narrow, 1, 1, HouseColours::window, 0));
    EXPECT_TRUE (testimages::identical (narrow, renderAlert (97)));

    // The gold rule runs along y = 8 from x = 18.
    EXPECT_GT (narrow.getPixelAt (40, 8).getGreen(), HouseColours::panel.getGreen() + 40);
}

//==============================================================================
TEST_F (LookAndFeelV2Test, TooltipOpensTowardsTheMiddleOfItsParent)
{
    const juce::Rectangle<int> parent (100, 50, 400, 300); // centre (300, 200)
    const juce::String tip ("Freeze the display");
    // The size depends on the text alone, so it is measured once and then expected at every
    // pointer position.
    const auto first = lookAndFeel.getTooltipBounds (tip, { 120, 60 }, parent);
    const juce::Point<int> size (first.getWidth(), first.getHeight());
    const auto layout = makeTooltipLayout (tip);
    // The text size is rounded up so that no part of a glyph is cut off, then 9 px go on the left
    // and right and 6 px above and below.
    EXPECT_EQ (size.x, static_cast<int> (std::ceil (layout.getWidth())) + 18);
    EXPECT_EQ (size.y, static_cast<int> (std::ceil (layout.getHeight())) + 12);

    struct Case
    {
        const char* name;
        juce::Point<int> pointer;
        juce::Point<int> topLeft;
    };
    // Left of the centre the tip opens to the right, 24 px from the pointer: 120 + 24 = 144. Right
    // of it, the tip ends 12 px before the pointer. Vertically the gap is 6 px either way, as in
    // 60 + 6 = 66.
    const Case cases[] = {
        { "upper left", { 120, 60 }, { 144, 66 } },
        { "lower right", { 480, 340 }, { 480 - size.x - 12, 340 - size.y - 6 } },
        { "upper right", { 480, 60 }, { 480 - size.x - 12, 66 } },
        { "lower left", { 120, 340 }, { 144, 340 - size.y - 6 } },
        { "on the centre", { 300, 200 }, { 324, 206 } }, // the centre itself counts as left and above
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bounds = lookAndFeel.getTooltipBounds (tip, c.pointer, parent);
        EXPECT_EQ (bounds.getTopLeft(), c.topLeft);
        EXPECT_EQ (juce::Point<int> (bounds.getWidth(), bounds.getHeight()), size);
        EXPECT_TRUE (parent.contains (bounds));
    }

    // A long tip wraps at 320 px and is pushed back inside the parent.
    const juce::String longTip (
        "Shows where two or more visible relay tracks are loud in the same band at once, "
        "which is where a mix usually gets muddy");
    // The tip would start at 250 + 24 = 274, which leaves 226 px up to the parent's right edge at
    // 500. The wrapped text needs more, so the box moves left until both right edges meet.
    const auto wide = lookAndFeel.getTooltipBounds (longTip, { 250, 60 }, parent);
    EXPECT_LE (wide.getWidth(), 320 + 18);
    // Taller than the one-line tip, so the text really was wrapped and not cut short.
    EXPECT_GT (wide.getHeight(), size.y);
    EXPECT_TRUE (parent.contains (wide));
    EXPECT_EQ (wide.getRight(), parent.getRight());
}

TEST_F (LookAndFeelV2Test, TooltipIsASquareInkBoxWithGoldOutline)
{
    const auto image = testimages::render (
        140, 28, [this] (juce::Graphics& g) { lookAndFeel.drawTooltip (g, "Snap a screenshot", 140, 28); });
    testimages::save (image, "tooltip");

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 255); // square corners
    EXPECT_TRUE (pixelNear (image, 4, 14, HouseColours::ink, 0));
    // The outline is gold at 50 % alpha and covers half of the edge pixel, which gives 0.25.
    EXPECT_TRUE (pixelNear (image, 0, 14, blend (HouseColours::ink, HouseColours::gold, 0.25f), 2));
    EXPECT_GT (testimages::maxAlpha (image, { 9, 6, 122, 16 }), 0);
    // Text in cream starts at the 9 px inset.
    int brightest = 0;
    // Columns 2 to 7 lie between the outline and the text inset. Cream there would lift green from
    // ink's 7 towards 243; column 8 is left out, as anti-aliased glyph edges may spill into it.
    for (int y = 0; y < 28; ++y)
        for (int x = 2; x < 8; ++x)
            brightest = std::max (brightest, static_cast<int> (image.getPixelAt (x, y).getGreen()));
    EXPECT_LT (brightest, 0x40);
}
} // namespace
