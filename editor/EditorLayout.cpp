/*
 * Switches the editor between its pages, places the controls for the current window size, and
 * turns mouse positions into tab hovers and clicks. A click on a tab goes from mouseDown to
 * setPage, which records the page, shows and refreshes its controls from the processor, and then
 * calls resized to place them. The layout also leaves values behind for painting, such as
 * tabStripX, the panel rectangles and dripLimitY. In the other direction, tabBounds is filled by
 * paintTabs, so hit tests work on the tabs as they were last painted.
 */
#include "editor/DravenelAudioProcessorEditor.h"

#include "lookandfeel/Fonts.h"

#include <cmath>

namespace
{
// paintHeader draws the same words from its own literal, so the two must change together: the
// width measured from this one decides where the tabs start.
const char* const subtitleText = "see what your mix is doing";

// Rounds up, so that a text 71.2 px wide is given 72 whole pixels and its last glyph is not cut.
int ceilWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (juce::GlyphArrangement::getStringWidth (font, text));
}
} // namespace

// The one test for whether a page can be reached. A page that fails it gets no width in tabWidth,
// an empty hit rectangle in paintTabs and a redirect in setPage. Page numbers outside 0..3 fail
// too.
bool DravenelAudioProcessorEditor::isTabShown (int page) noexcept
{
    if (page == (int) EditorPage::autoMixer)
        return autoMixerEnabled;
    return page >= 0 && page < numEditorPages;
}

// Shared by tabWidth, which measures with it, and paintTabs, which draws with it; two different
// fonts would let the text outgrow its tab.
juce::Font DravenelAudioProcessorEditor::tabFont()
{
    return monoFont (10.5f, 0.16f, true);
}

// Both layoutHeader and paintTabs add up these widths from tabStripX, so the strip end computed
// there matches what is drawn. The 58 is the ordinary 24 plus the 34 px that paintTabs trims off
// for the mark.
int DravenelAudioProcessorEditor::tabWidth (int page)
{
    if (!isTabShown (page))
        return 0;
    // The Auto-Mixer's tab leaves room beside its text for the beta mark.
    const int padding = page == (int) EditorPage::autoMixer ? 58 : 24;
    return ceilWidth (tabFont(), editorPageText (page)) + padding;
}

// Can also be called for the page already shown, to read the controls afresh from the processor.
// Visibility is set before the closing resized, because layoutMultiTrack may hide the clash
// controls again.
void DravenelAudioProcessorEditor::setPage (int requested)
{
    auto& p = audioProcessor;
    // A page without a tab falls back to the first one, so currentPage never names a page the user
    // could not leave by its tab.
    const int page = isTabShown (requested) ? requested : (int) EditorPage::singleChannel;
    currentPage = page;

    // Leaving the mixer page abandons a running measurement without writing gains. The flag must
    // fall, since applyClicked refuses to start while it is set, and the label must not keep its
    // countdown. The sums collected so far stay until startMeasurement clears them.
    if (measuring && page != (int) EditorPage::autoMixer)
    {
        measuring = false;
        applyButton.setButtonText ("Apply");
    }

    const bool single = page == (int) EditorPage::singleChannel;
    const bool multi = page == (int) EditorPage::multiTrack;
    const bool mixer = page == (int) EditorPage::autoMixer;
    const bool settingsPage = page == (int) EditorPage::settings;

    for (auto* c : { (juce::Component*) &spectrumAnalyzer, (juce::Component*) &stereoFieldView,
             (juce::Component*) &dynamicsMeter })
        c->setVisible (single);
    viewingLabel.setVisible (multi || mixer);
    viewingCombo.setVisible (multi || mixer);
    for (auto* c : { (juce::Component*) &multiTrackOverlay, (juce::Component*) &renameButton,
             (juce::Component*) &showAllButton, (juce::Component*) &mainCurveToggle,
             (juce::Component*) &clashLabel, (juce::Component*) &clashSlider })
        c->setVisible (multi);
    for (auto* c :
        { (juce::Component*) &mixerView, (juce::Component*) &autoButton, (juce::Component*) &manualButton })
        c->setVisible (mixer);
    // These five serve the automatic mode only; setManualMode applies the same condition when the
    // mode changes while the page is open.
    for (auto* c :
        { (juce::Component*) &genreLabel, (juce::Component*) &genreCombo, (juce::Component*) &autoToggle,
            (juce::Component*) &applyButton, (juce::Component*) &resetButton })
        c->setVisible (mixer && !manualMode);
    for (auto* c :
        { (juce::Component*) &themeLabel, (juce::Component*) &themeCombo, (juce::Component*) &smoothingLabel,
            (juce::Component*) &smoothingSlider, (juce::Component*) &chipsButton,
            (juce::Component*) &calloutButton, (juce::Component*) &cbAssistToggle })
        c->setVisible (settingsPage);

    // Combo ids are the stored index plus one, because a ComboBox reserves id 0 for no selection:
    // group 0 is id 1, group 7 is id 8. The same holds for the genre and the theme below. Without
    // dontSendNotification, showing a page would look like the user editing these values.
    if (multi || mixer)
        viewingCombo.setSelectedId (p.selectedRelay.load() + 1, juce::dontSendNotification);
    if (multi)
    {
        clashSlider.setValue (p.clashThresh.load(), juce::dontSendNotification);
        mainCurveToggle.setToggleState (p.mainCurve.load(), juce::dontSendNotification);
    }
    if (mixer)
    {
        genreCombo.setSelectedId (p.selectedGenre.load() + 1, juce::dontSendNotification);
        const bool on = p.autoMix.load();
        autoToggle.setToggleState (on, juce::dontSendNotification);
        autoToggle.setButtonText (on ? "Auto: On" : "Auto: Off");
        autoButton.setToggleState (!manualMode, juce::dontSendNotification);
        manualButton.setToggleState (manualMode, juce::dontSendNotification);
    }
    if (settingsPage)
    {
        themeCombo.setSelectedId (themePaletteIndex (p.theme.load()) + 1, juce::dontSendNotification);
        smoothingSlider.setValue (p.smoothing.load(), juce::dontSendNotification);
        syncLabelStyleButtons (p.labelStyle.load());
        cbAssistToggle.setToggleState (p.cbAssist.load(), juce::dontSendNotification);
    }

    // Needed even at an unchanged size: it drops the cached background of the previous page and
    // places this page's controls, which are laid out only while their page is current.
    resized();
    repaint();
}

// Style 0 lights the chips button and 1 the callout button; another value lights neither, yet is
// still handed to the overlay.
void DravenelAudioProcessorEditor::syncLabelStyleButtons (int style)
{
    chipsButton.setToggleState (style == 0, juce::dontSendNotification);
    calloutButton.setToggleState (style == 1, juce::dontSendNotification);
    multiTrackOverlay.setLabelStyle (style);
}

//==============================================================================
void DravenelAudioProcessorEditor::updateHoveredTab (juce::Point<int> position)
{
    int hovered = -1;
    for (int i = numEditorPages; --i >= 0;)
    {
        if (tabBounds[(size_t) i].contains (position))
        {
            hovered = i;
            break;
        }
    }

    // The cursor is set on each move, but the header is repainted only when the hovered tab
    // changes, so moving within one tab costs no painting.
    setMouseCursor (hovered >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (hovered != hoveredTab)
    {
        hoveredTab = hovered;
        repaintHeaderBand();
    }
}

void DravenelAudioProcessorEditor::repaintHeaderBand()
{
    // The tabs end at y 52 and the rule sits at 58.5, so 63 rows hold both; a window lower than
    // that is repainted only as far as it goes.
    const int bandHeight = juce::jmin (getHeight(), 63);
    if (getWidth() > 0 && bandHeight > 0)
        repaint (0, 0, getWidth(), bandHeight);
}

void DravenelAudioProcessorEditor::mouseMove (const juce::MouseEvent& event)
{
    updateHoveredTab (event.getPosition());
}

void DravenelAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (hoveredTab != -1)
    {
        hoveredTab = -1;
        repaintHeaderBand();
    }
}

void DravenelAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    // The tabs are painted, not child components, so clicks are matched by hand. Hidden tabs have
    // empty rectangles and cannot match, and a click on the current tab changes nothing.
    for (int i = 0; i < numEditorPages; ++i)
    {
        if (tabBounds[(size_t) i].contains (event.getPosition()))
        {
            if (i != currentPage)
                setPage (i);
            return;
        }
    }
}

//==============================================================================
void DravenelAudioProcessorEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Whatever was drawn for the old size or page no longer fits.
    staticLayer = {};

    // An open dialog is a child of the editor, so it has to be centred again whenever the window
    // changes size.
    if (auto* alert = activeAlert.getComponent())
        centreAlert (*alert);

    layoutHeader (w);

    // The content starts at y 86 and stops 18 px above the bottom edge: a window 700 high leaves
    // 596.
    const int contentHeight = h - 18 - 86;
    switch (currentPage)
    {
        case (int) EditorPage::singleChannel:
            layoutSingleChannel (w, h, contentHeight);
            break;
        case (int) EditorPage::multiTrack:
            layoutMultiTrack (w, contentHeight);
            break;
        case (int) EditorPage::autoMixer:
            layoutAutoMixer (w, h);
            break;
        case (int) EditorPage::settings:
            layoutSettings (w, contentHeight);
            break;
        default:
            break;
    }
}

void DravenelAudioProcessorEditor::layoutHeader (int w)
{
    // Measured from the right edge, Snap covers w - 174 to w - 110 and Freeze w - 104 to w - 20.
    // The visibility tests below use these same left edges.
    freezeButton.setBounds (w - 104, 19, 84, 24);
    snapButton.setBounds (w - 174, 19, 64, 24);

    const int titleRoom = (int) std::ceil (sketchTitle.bounds.getRight()) + 3;
    const int subtitleWidth = ceilWidth (italicFont (15.0f), subtitleText);
    int sum = 0;
    for (int i = 0; i < numEditorPages; ++i)
        sum += tabWidth (i);

    // The 54 is the 42 px gap before the tabs plus 12 px of air before Snap. The subtitle is
    // therefore dropped while Snap still fits, and the tabs move left into its place.
    showSubtitle = titleRoom + subtitleWidth + sum + 54 <= w - 174;
    tabStripX = showSubtitle ? titleRoom + subtitleWidth + 42 : titleRoom + 24;
    const int stripEnd = tabStripX + sum;

    // As the window narrows, Snap goes first.
    snapButton.setVisible (stripEnd + 12 <= w - 174);
    freezeButton.setVisible (stripEnd + 12 <= w - 104);

    // The spiral needs 64.8 px between the last tab and Snap's left edge, and its centre lies 38.4
    // px left of that edge. A centre of zero tells paintHeader to draw none.
    if ((float) (w - 174 - stripEnd) >= 64.8f)
        sunCentre = { (float) (w - 174) - 12.0f - 20.4f - 6.0f, 30.0f };
    else
        sunCentre = {};
}

void DravenelAudioProcessorEditor::layoutSingleChannel (int w, int h, int contentHeight)
{
    const int L = contentHeight;
    // With h 700 and w 1000, L is 596: the spectrum gets 333 rows from y 86, and after a 12 px gap
    // the lower views get 251 from y 431, ending at 682. They are 480 px wide each, at x 14 and
    // 506. The jmin calls shrink the gaps first when little room is left.
    if (!audioProcessor.singleHud.load())
    {
        const int sh = juce::jmin (L, (int) ((float) L * 0.56f));
        const int g1 = juce::jmin (12, L - sh);
        const int lowerY = 86 + sh + g1;
        const int lh = L - sh - g1;
        spectrumAnalyzer.setBounds (14, 86, w - 28, sh);
        const int a = juce::jmin (w - 28, (w - 40) / 2);
        const int g2 = juce::jmin (12, (w - 28) - a);
        stereoFieldView.setBounds (14, lowerY, a, lh);
        dynamicsMeter.setBounds (14 + a + g2, lowerY, (w - 28) - a - g2, lh);
        dripLimitY = 88.0f;
    }
    else
    {
        // Edge to edge, with 1-px seams between the views.
        const int u = h - 87;
        // For h 700, u is 613 and t is 343: the spectrum ends at 422 and the lower views start at
        // 423. paintStaticLayers draws its lines in that free row and in the free column w / 2.
        const int t = (int) ((float) u * 0.56f);
        spectrumAnalyzer.setBounds (0, 79, w, t);
        stereoFieldView.setBounds (0, 80 + t, w / 2, u - t - 1);
        dynamicsMeter.setBounds (w / 2 + 1, 80 + t, w - w / 2 - 1, u - t - 1);
        dripLimitY = 81.0f;
    }
}

void DravenelAudioProcessorEditor::layoutMultiTrack (int w, int contentHeight)
{
    const int L = contentHeight;
    multiTrackPanel = { 14, 86, w - 32, L - 4 };

    // The panel's inside: 12 px at each side, 30 above the control row and 10 below the overlay.
    // Height goes to the row first, then to the gap, and the overlay takes the rest, so a low
    // window never yields a negative height.
    const int iw = juce::jmax (0, w - 56);
    const int ih = juce::jmax (0, juce::jmax (0, L - 4) - 40);
    const int r = juce::jmin (24, ih);
    const int g = juce::jmin (8, ih - r);

    viewingLabel.setBounds (26, 116, 66, r);
    viewingCombo.setBounds (98, 116, 136, r);
    renameButton.setBounds (240, 116, 74, r);
    mainCurveToggle.setBounds (320, 116, 106, r);
    showAllButton.setBounds (432, 116, 84, r);
    clashLabel.setBounds (528, 116, 52, r);
    clashSlider.setBounds (584, 116, juce::jmax (0, iw - 558), r);

    // The slider ends level with the overlay and needs 110 px, which it has from a window width of
    // 724. This runs only while the page is current, so it cannot show the pair on another page.
    const bool clashFits = iw - 558 >= 110;
    clashLabel.setVisible (clashFits);
    clashSlider.setVisible (clashFits);

    multiTrackOverlay.setBounds (26, 116 + r + g, iw, ih - r - g);
    dripLimitY = 84.0f;
}

void DravenelAudioProcessorEditor::layoutAutoMixer (int w, int h)
{
    viewingLabel.setBounds (14, 84, 66, 24);
    viewingCombo.setBounds (80, 84, 150, 24);
    autoButton.setBounds (242, 84, 62, 24);
    // The radio pair shares a 1-px edge.
    manualButton.setBounds (303, 84, 72, 24);
    resetButton.setBounds (w - 74, 84, 60, 24);
    applyButton.setBounds (w - 140, 84, 60, 24);
    autoToggle.setBounds (w - 222, 84, 76, 24);
    // The genre controls start 12 px after Manual, but keep 12 px clear of the Auto toggle at the
    // right: from a width of 793 they stand at 387, below it they move left with the toggle.
    const int gx = juce::jmin (387, w - 406);
    genreLabel.setBounds (gx, 84, 52, 24);
    genreCombo.setBounds (gx + 56, 84, 116, 24);
    mixerView.setBounds (0, 111, w, h - 129);
    dripLimitY = 81.0f;
}

void DravenelAudioProcessorEditor::layoutSettings (int w, int contentHeight)
{
    const int L = contentHeight;
    // At w 1000 and L 596 the columns are 476 wide with 16 px between them, and the rows are 176
    // and 136 high. The 20 taken from L is the 16 px gap between the rows plus 4 px at the bottom.
    const int cw = juce::jmin (560, (w - 48) / 2);
    const int th = juce::jmin (176, (L - 20) / 2);
    const int bh = juce::jmin (136, L - 20 - th);

    settingsPanels[0] = { 14, 86, cw, th };
    settingsPanels[1] = { 14, 86 + th + 16, cw, bh };
    settingsPanels[2] = { cw + 30, 86, cw, th };

    // The 30 px at the top clear the header that paintPageFrame draws; 8 px stay free at the
    // bottom.
    const auto contentOf = [] (juce::Rectangle<int> panel)
    {
        return juce::Rectangle<int> (panel.getX() + 12, panel.getY() + 30,
            juce::jmax (0, panel.getWidth() - 24), juce::jmax (0, panel.getHeight() - 38));
    };

    // DISPLAY: rows stacked downwards, each clipped to what is left of the content height.
    {
        const auto area = contentOf (settingsPanels[0]);
        const int cx = area.getX();
        const int cwid = area.getWidth();
        int y = area.getY();
        int left = area.getHeight();
        // Each call moves y down and uses up the height left, so the order of the calls is the
        // order on screen. Once nothing is left, further rows get height 0. A panel 176 high has
        // 138 inside; the rows and gaps use 88, leaving 50 for the description.
        const auto take = [&y, &left] (int wanted)
        {
            const int taken = juce::jmin (wanted, left);
            const int top = y;
            y += taken;
            left -= taken;
            return std::pair<int, int> (top, taken);
        };

        const int lw = juce::jmin (96, cwid);
        const auto [themeY, themeH] = take (24);
        themeLabel.setBounds (cx, themeY, lw, themeH);
        themeCombo.setBounds (cx + lw, themeY, juce::jmin (150, cwid - lw), themeH);
        take (8);
        const auto [swatchY, swatchH] = take (16);
        swatchArea = { cx + 96, swatchY, juce::jmax (0, cwid - 96), swatchH };
        take (10);
        const auto [rowY, rowH] = take (24);
        smoothingLabel.setBounds (cx, rowY, lw, rowH);
        smoothingSlider.setBounds (cx + lw, rowY, juce::jmin (260, cwid - lw), rowH);
        take (6);
        settingsTextAreas[0] = { cx, y, cwid, left };
    }

    // TRACK LABELS: the radio pair shares a 1-px edge and is always 24 high.
    {
        const auto area = contentOf (settingsPanels[1]);
        chipsButton.setBounds (area.getX(), area.getY(), 76, 24);
        calloutButton.setBounds (area.getX() + 75, area.getY(), 90, 24);
        const int r = juce::jmin (24, area.getHeight());
        const int g = juce::jmin (8, area.getHeight() - r);
        settingsTextAreas[1]
            = { area.getX(), area.getY() + r + g, area.getWidth(), area.getHeight() - r - g };
    }

    // ACCESSIBILITY.
    {
        const auto area = contentOf (settingsPanels[2]);
        const int r = juce::jmin (24, area.getHeight());
        const int g = juce::jmin (8, area.getHeight() - r);
        cbAssistToggle.setBounds (
            area.getX(), area.getY(), juce::jmax (0, juce::jmin (280, area.getWidth())), r);
        settingsTextAreas[2]
            = { area.getX(), area.getY() + r + g, area.getWidth(), area.getHeight() - r - g };
    }

    // A one-line strip 8 px above the bottom of the cell without a panel.
    const int cellX = cw + 30;
    const int cellY = 86 + th + 16;
    statusArea = { cellX + 12, cellY + bh - 22, juce::jmax (0, cw - 24), 14 };
    dripLimitY = 84.0f;
}
