/*
 * Shows the Relay's state in its window and passes the user's edits to the processor. The
 * constructor fills the widgets from the processor and starts a timer; each tick copies link
 * status and loudness into members, updates the widgets unless they are in use, and asks for a
 * repaint. Painting works from those copies and from the panel rectangles that resized sets, so
 * layout has to come first. Refreshes set the widgets without notification, so a value just read
 * is not written straight back.
 */
#include "relay/RelayEditor.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "lookandfeel/PanelPainters.h"
#include "relay/RelayProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shared by the rule in paint and the drip in paintOverChildren, so the two stay joined.
constexpr float titleRuleY = 42.5f;

juce::Font captionFont()
{
    return monoFont (10.0f, 0.14f, false);
}
juce::Font nameFont()
{
    return monoFont (11.0f, 0.0f, false);
}

void styleCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (captionFont());
    label.setColour (juce::Label::textColourId, HouseColours::mute);
    label.setJustificationType (juce::Justification::centredLeft);
}
} // namespace

juce::String relayStatusText (int status, int relayNumber)
{
    // The status is a plain int, so a value that matches no case, noHub among them, ends in the
    // default text.
    switch (status)
    {
        case (int) RelayLinkStatus::noAnalyser:
            return "NO HALVERNIX OPEN";
        case (int) RelayLinkStatus::notPlaying:
            return "TRACK NOT PLAYING";
        case (int) RelayLinkStatus::groupFull:
            return "RELAY " + juce::String (relayNumber) + " IS FULL, PICK ANOTHER NUMBER";
        case (int) RelayLinkStatus::linked:
            return "LINKED TO HALVERNIX, RELAY " + juce::String (relayNumber);
        default:
            return "CANNOT REACH HALVERNIX";
    }
}

DravenelRelayEditor::DravenelRelayEditor (DravenelRelayProcessor& owner)
    : AudioProcessorEditor (owner), audioProcessor (owner)
{
    setLookAndFeel (&lookAndFeel);

    title.build ("HALVERNIX RELAY", 22.0f, 1.1f, 16.0f, 31.0f, 1.4f, 1.0f, 2.0f);

    styleCaption (nameLabel, "NAME");
    addAndMakeVisible (nameLabel);

    nameEditor.setFont (nameFont());
    nameEditor.setInputRestrictions (DravenelRelayProcessor::maxTrackNameLength);
    nameEditor.setText (audioProcessor.getTrackName(), false);
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setIndents (8, 0);
    nameEditor.onTextChange = [this] { audioProcessor.setTrackName (nameEditor.getText()); };
    // Return ends the edit by dropping the focus, which also lets the timer refresh the field
    // again.
    nameEditor.onReturnKey = []
    {
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
    };
    addAndMakeVisible (nameEditor);

    styleCaption (relayLabel, "RELAY");
    addAndMakeVisible (relayLabel);

    // Item ids equal the relay numbers, starting at 1 because a ComboBox keeps id 0 for no
    // selection, so the selected id can go to setSlot as it is.
    for (int number = 1; number <= relayhub::numGroups; ++number)
        relayBox.addItem (juce::String (number), number);
    relayBox.setSelectedId (audioProcessor.slot.load(), juce::dontSendNotification);
    relayBox.onChange = [this] { audioProcessor.setSlot (relayBox.getSelectedId()); };
    addAndMakeVisible (relayBox);

    // The widgets were added after the look-and-feel went in; the text editor keeps fonts per run
    // of text, so its existing text takes the font again.
    sendLookAndFeelChange();
    nameEditor.applyFontToAllText (nameFont());

    // Setting the size runs resized, which places the widgets, so it comes after they are set up;
    // the timer starts last.
    setSize (editorWidth, editorHeight);
    startTimer (timerIntervalMs);
}

DravenelRelayEditor::~DravenelRelayEditor()
{
    stopTimer();
    // Members are destroyed before the Component base, so the window must let go of lookAndFeel
    // while that object still exists.
    setLookAndFeel (nullptr);
}

void DravenelRelayEditor::timerCallback()
{
    status = (int) audioProcessor.getLinkStatus();
    // Loudness and its ready flag are separate relaxed loads and may come from different moments;
    // here they only feed the display, and the next tick reads both again.
    shownLufs = audioProcessor.shortTermLufs.load (std::memory_order_relaxed);
    shownLufsReady = audioProcessor.shortTermReady.load (std::memory_order_relaxed);

    // Never overwrite what the user is typing; a name restored by the host shows once the field
    // loses the focus.
    if (!nameEditor.hasKeyboardFocus (true))
    {
        const auto name = audioProcessor.getTrackName();
        if (name != nameEditor.getText())
        {
            nameEditor.setText (name, false);
            nameEditor.applyFontToAllText (nameFont());
        }
    }

    if (!relayBox.isPopupActive() && !relayBox.hasKeyboardFocus (true))
    {
        const int number = audioProcessor.slot.load();
        if (relayBox.getSelectedId() != number)
            relayBox.setSelectedId (number, juce::dontSendNotification);
    }

    repaint();
}

// At 360 x 250 the SEND panel spans y 58 to 144 and the STATUS panel 160 to 228, clear of the
// footer at 232. The name row starts at 86 and the relay row at 86 + 24 + 6 = 116, ending at 140,
// still inside its panel.
void DravenelRelayEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    sendPanel = { 14, 58, w - 32, 86 };
    statusPanel = { 14, 160, w - 32, h - 182 };

    const int x = sendPanel.getX() + 12;
    const int firstRowY = sendPanel.getY() + 28;
    const int rowHeight = 24;
    const int secondRowY = firstRowY + rowHeight + 6;
    const int innerWidth = std::max (0, sendPanel.getWidth() - 24);
    const int captionWidth = std::min (innerWidth, 58);

    nameLabel.setBounds (x, firstRowY, captionWidth, rowHeight);
    nameEditor.setBounds (x + captionWidth, firstRowY, innerWidth - captionWidth, rowHeight);
    relayLabel.setBounds (x, secondRowY, captionWidth, rowHeight);
    relayBox.setBounds (x + captionWidth, secondRowY, std::min (innerWidth - captionWidth, 72), rowHeight);
}

void DravenelRelayEditor::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.fillAll (HouseColours::window);

    g.setColour (HouseColours::gold);
    g.fillPath (title.shadowPath);
    g.setColour (HouseColours::pink);
    g.fillPath (title.path);

    // The subtitle is shown whole or not at all.
    {
        const juce::String subtitle ("sends this track to the hub");
        const auto font = italicFont (13.5f);
        const int tx = (int) std::ceil (title.bounds.getRight()) + 15;
        const int room = w - tx - 16;
        if (juce::GlyphArrangement::getStringWidth (font, subtitle) <= (float) room)
        {
            g.setColour (HouseColours::mute);
            g.setFont (font);
            g.drawText (
                subtitle, juce::Rectangle<int> (tx, 12, room, 26), juce::Justification::centredRight, false);
        }
    }

    g.setColour (HouseColours::gold.withAlpha ((juce::uint8) 0xb2));
    g.strokePath (sketchLine ({ 14.0f, titleRuleY }, { (float) w - 14.0f, titleRuleY }, 19, 0.8f, 12.0f),
        juce::PathStrokeType (1.0f));

    const auto headerArea = [] (juce::Rectangle<int> panel)
    {
        return juce::Rectangle<int> (
            panel.getX() + 12, panel.getY() + 5, std::max (0, panel.getWidth() - 24), 18);
    };

    drawAccentPanel (g, sendPanel.toFloat(), 410, 4.0f, 0.55f);
    drawPanelHeader (g, headerArea (sendPanel), "SEND", "which group this track joins");

    drawAccentPanel (g, statusPanel.toFloat(), 417, 4.0f, 0.55f);
    drawPanelHeader (g, headerArea (statusPanel), "STATUS", "what the hub hears");

    // Status dot: a lit pink dot with a halo when linked, a muted ring otherwise.
    const float dx = (float) statusPanel.getX() + 14.0f;
    const float dy = (float) statusPanel.getY() + 31.0f;
    // All shapes share one centre, 5 pixels in from dx and dy: the halo starts 3 pixels further
    // out and is 16 wide (8 - 3 = 5), and the ring is inset by 0.5 and 9 wide (0.5 + 4.5 = 5).
    if (status == (int) RelayLinkStatus::linked)
    {
        g.setColour (HouseColours::pink.withAlpha ((juce::uint8) 0x4c));
        g.fillEllipse (dx - 3.0f, dy - 3.0f, 16.0f, 16.0f);
        g.setColour (HouseColours::pink);
        g.fillEllipse (dx, dy, 10.0f, 10.0f);
    }
    else
    {
        g.setColour (HouseColours::mute);
        g.drawEllipse (dx + 0.5f, dy + 0.5f, 9.0f, 9.0f, 1.4f);
    }

    // The panel's inner width, 304 at the normal size. The status text starts 22 pixels inside the
    // inner left edge, so it takes iw - 22 and still ends on the inner right edge: 48 + 282 = 330.
    const int iw = std::max (0, statusPanel.getWidth() - 24);
    g.setColour (HouseColours::cream);
    g.setFont (monoFont (10.5f, 0.12f, true));
    g.drawFittedText (relayStatusText (status, audioProcessor.slot.load()),
        { statusPanel.getX() + 34, statusPanel.getY() + 27, iw - 22, 18 }, juce::Justification::centredLeft,
        1, 0.8f);

    // Loudness row. The -70 test is on the unrounded value, so -69.96 still shows (as -70.0).
    const int x0 = statusPanel.getX() + 34;
    const int rowY = statusPanel.getY() + 49;
    // A track that is not playing hides the number even if the last reading was above -70, since
    // that reading is out of date.
    const bool absent = status == (int) RelayLinkStatus::notPlaying || shownLufs <= -70.0f;

    g.setColour (HouseColours::mute);
    g.setFont (monoFont (9.5f, 0.14f, false));
    g.drawText ("SHORT LUFS", x0, rowY, 92, 20, juce::Justification::centredLeft, false);

    g.setFont (monoFont (15.0f, 0.0f, true));
    if (absent)
    {
        g.drawText ("--", x0 + 96, rowY, 72, 20, juce::Justification::centredLeft, false);

        // While the track plays, a low value reads as warming up until the meter is ready, and as
        // no signal after that.
        const bool silent = status == (int) RelayLinkStatus::notPlaying || shownLufsReady;
        g.setFont (italicFont (13.0f));
        g.drawText (silent ? "no signal" : "warming up", x0 + 150, rowY, iw - 172, 20,
            juce::Justification::centredLeft, false);
    }
    else
    {
        g.setColour (HouseColours::gold);
        g.drawText (
            juce::String (shownLufs, 1), x0 + 96, rowY, 72, 20, juce::Justification::centredLeft, false);
    }

    g.setColour (HouseColours::mute.withAlpha ((juce::uint8) 0xd9));
    g.setFont (monoFont (8.5f, 0.14f, false));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("KESTROVA \xc2\xb7 RELAY ")) + JucePlugin_VersionString,
        14, h - 18, w / 2, 18, juce::Justification::centredLeft, true);
    g.drawText ("[ RELAY ]", w / 2, h - 18, w / 2 - 20, 18, juce::Justification::centredRight, true);
}

void DravenelRelayEditor::paintOverChildren (juce::Graphics& g)
{
    // One drip from the title rule, over the widgets, when there is room above the SEND panel.
    const float room = (float) sendPanel.getY() - titleRuleY - 6.0f - 2.0f;
    // With the panel at y 58 the room is 58 - 42.5 - 6 - 2 = 7.5 pixels, so the drip is 7.5 long;
    // the cap of 14 matters only if the panel moves down.
    if (room >= 5.0f)
        drawPaintDrip (g, title.bounds.getX() + 0.22f * title.bounds.getWidth(), titleRuleY,
            std::min (room, 14.0f), HouseColours::pink);
}
