/*
 * Supplies the fonts, sizes, colours and painting that JUCE asks for when it shows the plug-in
 * windows' standard widgets. The constructor fills the colour table that inherited drawing code
 * and findColour read, while much of the painting here takes the palette constants directly, so a
 * colour ID changed on one widget affects only what is looked up. The paint methods keep no state
 * between calls: they work from the widget's current flags and size. Tooltip sizing and tooltip
 * painting go through one layout function, and their margins must stay equal for the text to fit
 * its box.
 */
#include "lookandfeel/LookAndFeelV2.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "lookandfeel/PanelPainters.h"
#include "lookandfeel/SketchGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
// Disabled widgets (their own flag or a disabled parent) fade to 40 %.
float enabledFactor (const juce::Component& c)
{
    return c.isEnabled() ? 1.0f : 0.4f;
}

// The 1 px outline rectangle that sits on the pixel centres of a component's edge.
juce::Rectangle<float> edgeRect (int width, int height)
{
    // A width of 100 gives a rectangle from 0.5 to 99.5, which stays inside the component, where
    // painting is clipped. The limit at 0 keeps an empty component from producing a negative size.
    return { 0.5f, 0.5f, static_cast<float> (std::max (0, width - 1)),
        static_cast<float> (std::max (0, height - 1)) };
}

juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    // The cast picks the 0..255 overload of withAlpha; a plain int would be ambiguous between that
    // one and the 0..1 float overload. Pass 0..255 only, since the cast wraps: 256 would become 0.
    // For example, 0x99 is 153 of 255, or 60 %.
    return colour.withAlpha (static_cast<juce::uint8> (alpha));
}
} // namespace

namespace vexo
{
LookAndFeelV2::LookAndFeelV2()
{
    using namespace HouseColours;
    const auto goldFocus = withAlphaByte (gold, 0x99);
    const auto pinkSelection = withAlphaByte (pink, 0x59);

    setColour (juce::ResizableWindow::backgroundColourId, window);
    // An idle button has no fill of its own, so whatever lies behind it shows through. This agrees
    // with drawButtonBackground, which fills only lit, hovered or pressed buttons.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::buttonOnColourId, pink);
    setColour (juce::TextButton::textColourOffId, cream);
    setColour (juce::TextButton::textColourOnId, ink);
    setColour (juce::ToggleButton::tickColourId, pink);
    setColour (juce::ToggleButton::textColourId, cream);
    setColour (juce::ToggleButton::tickDisabledColourId, dim);
    setColour (juce::ComboBox::backgroundColourId, ink);
    setColour (juce::ComboBox::textColourId, cream);
    setColour (juce::ComboBox::outlineColourId, line);
    setColour (juce::ComboBox::arrowColourId, gold);
    setColour (juce::ComboBox::focusedOutlineColourId, goldFocus);
    setColour (juce::PopupMenu::backgroundColourId, panel);
    setColour (juce::PopupMenu::textColourId, cream);
    setColour (juce::PopupMenu::headerTextColourId, gold);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, withAlphaByte (pink, 0x38));
    setColour (juce::PopupMenu::highlightedTextColourId, cream);
    setColour (juce::TextEditor::backgroundColourId, ink);
    setColour (juce::TextEditor::textColourId, cream);
    setColour (juce::TextEditor::outlineColourId, line);
    setColour (juce::TextEditor::focusedOutlineColourId, goldFocus);
    setColour (juce::TextEditor::highlightColourId, pinkSelection);
    setColour (juce::TextEditor::highlightedTextColourId, cream);
    setColour (juce::CaretComponent::caretColourId, cream);
    setColour (juce::Slider::thumbColourId, gold);
    setColour (juce::Slider::trackColourId, gold);
    setColour (juce::Slider::backgroundColourId, line);
    setColour (juce::Slider::textBoxTextColourId, cream);
    setColour (juce::Slider::textBoxBackgroundColourId, ink);
    setColour (juce::Slider::textBoxOutlineColourId, line);
    setColour (juce::Slider::textBoxHighlightColourId, pinkSelection);
    setColour (juce::Label::textColourId, cream);
    setColour (juce::Label::textWhenEditingColourId, cream);
    setColour (juce::Label::backgroundWhenEditingColourId, ink);
    setColour (juce::Label::outlineWhenEditingColourId, goldFocus);
    setColour (juce::TooltipWindow::backgroundColourId, ink);
    setColour (juce::TooltipWindow::textColourId, cream);
    setColour (juce::TooltipWindow::outlineColourId, withAlphaByte (gold, 0x80));
    setColour (juce::AlertWindow::backgroundColourId, panel);
    setColour (juce::AlertWindow::textColourId, cream);
    setColour (juce::AlertWindow::outlineColourId, line);
}

//==============================================================================
void LookAndFeelV2::drawButtonBackground (
    juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    // The colour argument is ignored on purpose: every button takes the house look.
    const auto k = enabledFactor (button);
    const auto r = edgeRect (button.getWidth(), button.getHeight());

    // A lit button is finished inside this block, so the hover fill and gold outline further down
    // never reach it. Hovering brightens the pink and pressing takes the brightening away again,
    // which is how a press shows on a lit button.
    if (button.getToggleState())
    {
        const auto fill = highlighted && !down ? HouseColours::pink.brighter (0.08f) : HouseColours::pink;
        g.setColour (fill.withMultipliedAlpha (k));
        g.fillRect (r);
        g.setColour (HouseColours::deepPink.withMultipliedAlpha (k));
        g.drawRect (r, 1.0f);
        return;
    }

    // Hover and press share one fill. The outline follows the highlighted flag alone, so a button
    // that is down without being highlighted keeps the mute outline.
    if (down || highlighted)
    {
        g.setColour (HouseColours::line.withMultipliedAlpha (k));
        g.fillRect (r);
    }

    const auto outline
        = highlighted ? withAlphaByte (HouseColours::gold, 0xcc) : withAlphaByte (HouseColours::mute, 0xb2);
    // The fade multiplies the alpha the outline already has instead of replacing it: gold at 0xcc
    // is 80 %, so a disabled button shows it at 32 %.
    g.setColour (outline.withMultipliedAlpha (k));
    g.drawRect (r, 1.0f);
}

juce::Font LookAndFeelV2::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text grows with the button up to 11 px: a 20 px button gets 9.2, and from 24 px upwards
    // the cap holds (0.46 * 24 = 11.04).
    return monoFont (std::min (0.46f * static_cast<float> (buttonHeight), 11.0f), 0.14f, true);
}

void LookAndFeelV2::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    const auto colourId
        = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    // The text colour is looked up through the button, so a colour set on a single button works
    // here although its background is fixed.
    g.setColour (button.findColour (colourId).withMultipliedAlpha (enabledFactor (button)));
    g.drawText (button.getButtonText(),
        juce::Rectangle<int> (
            2, 2, std::max (0, button.getWidth() - 4), std::max (0, button.getHeight() - 4)),
        juce::Justification::centred, false);
}

void LookAndFeelV2::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    // The diamond is 9 px across and centred on (7.5, cy). Its distance from the left edge is
    // fixed, so only its vertical place depends on the button's size.
    const auto cy = static_cast<float> (button.getHeight()) / 2.0f;

    juce::Path diamond;
    diamond.startNewSubPath (7.5f, cy - 4.5f);
    diamond.lineTo (12.0f, cy);
    diamond.lineTo (7.5f, cy + 4.5f);
    diamond.lineTo (3.0f, cy);
    diamond.closeSubPath();

    // The diamond keeps its full strength when disabled; only the label fades.
    const auto tick = button.findColour (juce::ToggleButton::tickColourId);
    const auto ticked = button.getToggleState();

    if (ticked)
    {
        auto halo = diamond;
        // Scales by 1.7 about the diamond's own centre: the offsets are -0.7 times that centre, so
        // x = 7.5 maps to 12.75 - 5.25 = 7.5 and cy maps to itself. The tips land at x = -0.15 and
        // 15.15, short of the label that starts at 20. Changing the diamond's centre means
        // changing these offsets too.
        halo.applyTransform (juce::AffineTransform (1.7f, 0.0f, -5.25f, 0.0f, 1.7f, -0.7f * cy));
        g.setColour (withAlphaByte (tick, 0x4c));
        g.fillPath (halo);
        g.setColour (tick);
        g.fillPath (diamond);
    }
    else
    {
        // Hovering shows only on an unticked diamond; a ticked one looks the same with and without
        // the pointer.
        g.setColour (withAlphaByte (highlighted ? HouseColours::mute : HouseColours::dim, 0xe6));
        g.strokePath (diamond, juce::PathStrokeType (1.2f));
    }

    const auto labelFactor = button.isEnabled() ? 1.0f : 0.5f;
    // The label colour tells ticked from unticked and comes straight from the palette, so
    // textColourId set on a button does not alter it.
    g.setColour ((ticked ? HouseColours::cream : HouseColours::mute).withMultipliedAlpha (labelFactor));
    g.setFont (monoFont (10.5f, 0.14f, false));
    g.drawText (button.getButtonText(),
        juce::Rectangle<int> (20, 0, std::max (0, button.getWidth() - 20), button.getHeight()),
        juce::Justification::centredLeft, false);
}

//==============================================================================
void LookAndFeelV2::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
    const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    g.fillAll (HouseColours::window);

    // The panel stays 12 px narrower and lower than the window, leaving room for its accent.
    const auto pw = static_cast<float> (std::max (0, std::max (0, alert.getWidth() - 8) - 4));
    // Example for a window 400 px wide: the panel is 388 wide and spans 4 to 392, and its accent,
    // shifted by 4, spans 8 to 396, still inside the window.
    const auto ph = static_cast<float> (std::max (0, std::max (0, alert.getHeight() - 8) - 4));
    const juce::Rectangle<float> panelRect (4.0f, 4.0f, pw, ph);

    // Seeded by the width, so alerts of one size always look the same.
    const auto seed = static_cast<juce::uint32> (alert.getWidth() % 97 + 640);
    // The seed lies in 640..736: a width of 400 leaves 12 after the division by 97 and gives 652.
    // Widths that differ by a multiple of 97 share a seed.
    drawAccentPanel (g, panelRect, seed, 4.0f, 0.55f);

    // The gold rule comes after the panel because the panel's opaque fill would cover it. It ends
    // 10 px before the panel width, so at x = 378 for a 400 px window.
    g.setColour (withAlphaByte (HouseColours::gold, 0xb2));
    g.strokePath (
        sketchLine ({ 18.0f, 8.0f }, { pw - 10.0f, 8.0f }, 641u, 0.7f, 12.0f), juce::PathStrokeType (1.0f));

    textLayout.draw (g, textArea.toFloat());
}

int LookAndFeelV2::getAlertWindowButtonHeight()
{
    // At this height getTextButtonFont has reached its 11 px cap, so alert buttons carry the same
    // text size as the message.
    return 26;
}

juce::Font LookAndFeelV2::getAlertWindowTitleFont()
{
    return displayFont (22.0f, 0.03f);
}

juce::Font LookAndFeelV2::getAlertWindowMessageFont()
{
    return monoFont (11.0f, 0.0f, false);
}

juce::Font LookAndFeelV2::getAlertWindowFont()
{
    // Forwards to the message font so that the two cannot drift apart when one is changed.
    return getAlertWindowMessageFont();
}

//==============================================================================
void LookAndFeelV2::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (HouseColours::panel);
    g.setColour (HouseColours::line);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeelV2::getPopupMenuFont()
{
    return monoFont (12.0f, 0.04f, true);
}

//==============================================================================
void LookAndFeelV2::drawComboBox (
    juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The button rectangle and the pressed flag that JUCE passes in are ignored: the arrow is
    // placed from the box's width alone, and a pressed box looks like an idle one.
    const auto r = edgeRect (width, height);
    g.setColour (HouseColours::ink);
    g.fillRect (r);

    // Focus counts when it sits in the box's own editable text field too.
    g.setColour (box.hasKeyboardFocus (true) ? withAlphaByte (HouseColours::gold, 0x99) : HouseColours::line);
    g.drawRect (r, 1.0f);

    // The arrow is 8 px wide around width - 13. In a box 120 px wide it covers 103 to 111, and
    // positionComboBoxText ends the text at 102, so the two numbers must be changed together.
    const auto ax = static_cast<float> (width - 13);
    const auto cy = static_cast<float> (height) / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (ax - 4.0f, cy - 2.5f, ax + 4.0f, cy - 2.5f, ax, cy + 3.5f);
    // Only the arrow fades when the box is disabled; fill and outline keep their strength.
    g.setColour (HouseColours::gold.withMultipliedAlpha (enabledFactor (box)));
    g.fillPath (arrow);
}

juce::Font LookAndFeelV2::getComboBoxFont (juce::ComboBox&)
{
    return monoFont (11.0f, 0.08f, true);
}

void LookAndFeelV2::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Starts 8 px in and stops 18 px before the right edge, just clear of the arrow. The 1 px
    // above and below keeps the label off the outline.
    label.setBounds (8, 1, std::max (0, box.getWidth() - 26), std::max (0, box.getHeight() - 2));
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
juce::Font LookAndFeelV2::getLabelFont (juce::Label& label)
{
    // An italic font on a label acts as a request for the house italic face. Only its height is
    // carried over; its typeface and kerning are dropped. Other fonts pass through untouched.
    const auto font = label.getFont();
    return font.isItalic() ? italicFont (font.getHeight()) : font;
}

//==============================================================================
void LookAndFeelV2::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto horizontal = style == juce::Slider::LinearHorizontal;

    // Only the two plain single-thumb styles are drawn here. Bars and sliders with two or three
    // thumbs go to the base class, the only user of the minimum and maximum positions.
    if (!horizontal && style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (
            g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto k = enabledFactor (slider);
    const auto fx = static_cast<float> (x);
    const auto fy = static_cast<float> (y);
    const auto fw = static_cast<float> (width);
    const auto fh = static_cast<float> (height);
    juce::Point<float> thumb;

    if (horizontal)
    {
        const auto cy = fy + 0.5f * fh;
        g.setColour (HouseColours::line.withMultipliedAlpha (k));
        g.fillRect (juce::Rectangle<float> (fx, cy - 1.0f, fw, 2.0f));
        g.setColour (HouseColours::gold.withMultipliedAlpha (k));
        // sliderPos is a pixel coordinate in the same space as x, not a value: with x = 10 and
        // sliderPos = 60 the gold part is 50 px long. The limit at 0 covers a position left of the
        // track.
        g.fillRect (juce::Rectangle<float> (fx, cy - 1.0f, std::max (0.0f, sliderPos - fx), 2.0f));
        thumb = { sliderPos, cy };
    }
    else
    {
        // The value part runs from the thumb down to the bottom.
        const auto cx = fx + 0.5f * fw;
        g.setColour (HouseColours::line.withMultipliedAlpha (k));
        g.fillRect (juce::Rectangle<float> (cx - 1.0f, fy, 2.0f, fh));
        g.setColour (HouseColours::gold.withMultipliedAlpha (k));
        // With y = 0, height = 100 and sliderPos = 30, the gold part covers 30 to 100, because a
        // vertical slider's larger values lie higher up.
        g.fillRect (
            juce::Rectangle<float> (cx - 1.0f, sliderPos, 2.0f, std::max (0.0f, fy + fh - sliderPos)));
        thumb = { cx, sliderPos };
    }

    // The thumb is drawn last to cover the place where the two track parts meet. Its fill does not
    // fade, otherwise the track would show through the thumb of a disabled slider.
    const auto thumbArea = juce::Rectangle<float> (12.0f, 12.0f).withCentre (thumb);
    g.setColour (HouseColours::panel);
    g.fillEllipse (thumbArea);
    g.setColour (HouseColours::gold.withMultipliedAlpha (k));
    g.drawEllipse (thumbArea, 2.0f);
}

juce::Label* LookAndFeelV2::createSliderTextBox (juce::Slider& slider)
{
    // The base class creates the label and the slider takes ownership of the returned pointer. The
    // settings below are made afterwards so that they replace what the base class chose.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (monoFont (10.5f, 0.0f, false));
    label->setColour (juce::Label::textColourId, HouseColours::cream);
    label->setColour (juce::Label::backgroundColourId, HouseColours::ink);
    label->setColour (juce::Label::outlineColourId, HouseColours::line);
    label->setJustificationType (juce::Justification::centred);
    return label;
}

//==============================================================================
void LookAndFeelV2::drawCornerResizer (
    juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    g.setColour (HouseColours::gold.withAlpha (isMouseOver || isMouseDragging ? 0.9f : 0.45f));

    const auto fw = static_cast<float> (w);
    const auto fh = static_cast<float> (h);
    // Each stroke joins the bottom edge to the right edge, and a smaller factor gives a longer
    // one: in a 20 px square, 0.3 runs from (6, 21) to (21, 6). Ending 1 px outside lets the
    // clipping cut the strokes flush with the corner.
    for (const auto f : { 0.3f, 0.6f, 0.9f })
        g.drawLine (fw * f, fh + 1.0f, fw + 1.0f, fh * f, 1.2f);
}

//==============================================================================
juce::Rectangle<int> LookAndFeelV2::getTooltipBounds (
    const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    const auto layout = makeTooltipLayout (tipText);
    // The extra 18 and 12 px are twice the 9 and 6 px margins in drawTooltip. Rounding up keeps a
    // fractional text width from being cut: 100.3 becomes 101, and the box 119 px wide.
    const auto w = static_cast<int> (std::ceil (layout.getWidth())) + 18;
    const auto h = static_cast<int> (std::ceil (layout.getHeight())) + 12;

    // Open away from the pointer towards the middle of the parent, so the tip stays in view.
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - 12
                                                                               : screenPos.x + 24;
    // The side gaps are unequal: 24 px to the right of the pointer, where the cursor's own shape
    // lies, but 12 px to its left. Vertically, both directions leave 6 px.
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 6
                                                                                : screenPos.y + 6;

    // Moves a tip that still crosses an edge back inside, and shrinks one that is larger than the
    // parent.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookAndFeelV2::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRect (0, 0, width, height);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (edgeRect (width, height), 1.0f);

    // Lays the same text out again instead of keeping the layout from getTooltipBounds. The result
    // matches because the text and the fixed width limit are the only inputs.
    makeTooltipLayout (text).draw (g,
        juce::Rectangle<float> (9.0f, 6.0f, static_cast<float> (std::max (0, width - 18)),
            static_cast<float> (std::max (0, height - 12))));
}
} // namespace vexo

juce::TextLayout makeTooltipLayout (const juce::String& text)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, monoFont (10.5f, 0.0f, false), HouseColours::cream);

    juce::TextLayout layout;
    // Balancing may settle on lines narrower than 320 px, which is why callers measure the result
    // instead of assuming the limit. The huge height means that long texts are not cut off.
    layout.createLayoutWithBalancedLineLengths (attributed, 320.0f, 10000000.0f);
    return layout;
}
