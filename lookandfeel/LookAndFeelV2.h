#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexo
{
/** The house look of both plug-ins' windows: LookAndFeel_V4 with the house colours and fonts and
    a flat, hand-drawn style for buttons, combo boxes, menus, sliders, tooltips, alert windows and
    the corner resizer. Each editor owns one and installs it on itself. Disabled widgets draw at
    40 % of their alpha (toggle-button labels at 50 %). [message thread]
*/
class LookAndFeelV2 : public juce::LookAndFeel_V4
{
public:
    LookAndFeelV2();

    // Button
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
        bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
        bool shouldDrawButtonAsDown) override;

    // AlertWindow
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
        juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // PopupMenu
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    // ComboBox
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
        int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // Label
    juce::Font getLabelFont (juce::Label&) override;

    // Slider
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
        float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // ResizableWindow
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // TooltipWindow
    juce::Rectangle<int> getTooltipBounds (
        const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
};
} // namespace vexo

/** The tooltip text laid out in the house mono font and cream, wrapped by word with balanced
    lines at most 320 px wide. Shared by the tooltip's size and its painting. [message thread] */
juce::TextLayout makeTooltipLayout (const juce::String& text);
