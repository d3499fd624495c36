// Where the window puts every control and view, page by page, at the default size, both limits
// and an odd size between, in both single-channel layouts; and the header's rules for the
// subtitle, the tabs, the sun and the Snap and Freeze buttons at every width.
#include "EditorTestSupport.h"

#include "lookandfeel/Fonts.h"

using namespace editortest;

namespace
{
using Rect = juce::Rectangle<int>;

// One window size with the bounds expected at it. The rows below fill this as an aggregate, in
// declaration order, so a field added in the middle shifts every later value of every row, and one
// left off the end silently becomes an empty rectangle.
struct SizeCase
{
    int w, h;
    // Page 0, panels: spectrum, stereo field, dynamics; and the same in the single-HUD layout.
    Rect spectrum, stereo, dynamics;
    // Here the spectrum spans the whole width from x 0, and the views stand one pixel apart: at
    // 1040 x 680 the stereo field ends at x 520 and the dynamics start at 521, while the spectrum
    // ends at y 411 and both lower views start at 412. The panel layout leaves 12 px between views
    // instead.
    Rect hudSpectrum, hudStereo, hudDynamics;
    // Page 1.
    Rect multiTrackPanel, overlay, clashSlider;
    // True in all four rows, since 760 is still wide enough; the case where the slider goes has
    // its own test below.
    bool clashShown;
    // Page 2 (Auto-Mixer switched on).
    Rect reset, apply, autoToggle, genreLabel, genreCombo, mixer;
    // Page 3.
    std::array<Rect, 3> panels;
    // Swatches and slider both start at x 122. The swatches are as wide as the panel less 120, and
    // the slider the same but at most 260: a 496 px panel gives 376 and 260, a 356 px panel gives
    // 236 for both.
    Rect themeCombo, swatches, smoothingSlider;
    std::array<Rect, 3> texts;
    Rect chips, callout, cbAssist, status;
};

// Worked out by hand from the layout rules.
const SizeCase sizeCases[] = {
    { 1040, 680, { 14, 86, 1012, 322 }, { 14, 420, 500, 242 }, { 526, 420, 500, 242 }, { 0, 79, 1040, 332 },
        { 0, 412, 520, 260 }, { 521, 412, 519, 260 }, { 14, 86, 1008, 572 }, { 26, 148, 984, 500 },
        { 584, 116, 426, 24 }, true, { 966, 84, 60, 24 }, { 900, 84, 60, 24 }, { 818, 84, 76, 24 },
        { 387, 84, 52, 24 }, { 443, 84, 116, 24 }, { 0, 111, 1040, 551 },
        { { { 14, 86, 496, 176 }, { 14, 278, 496, 136 }, { 526, 86, 496, 176 } } }, { 122, 116, 150, 24 },
        { 122, 148, 376, 16 }, { 122, 174, 260, 24 },
        { { { 26, 204, 472, 50 }, { 26, 340, 472, 66 }, { 538, 148, 472, 106 } } }, { 26, 308, 76, 24 },
        { 101, 308, 90, 24 }, { 538, 116, 280, 24 }, { 538, 392, 472, 14 } },
    { 760, 460, { 14, 86, 732, 199 }, { 14, 297, 360, 145 }, { 386, 297, 360, 145 }, { 0, 79, 760, 208 },
        { 0, 288, 380, 164 }, { 381, 288, 379, 164 }, { 14, 86, 728, 352 }, { 26, 148, 704, 280 },
        { 584, 116, 146, 24 }, true, { 686, 84, 60, 24 }, { 620, 84, 60, 24 }, { 538, 84, 76, 24 },
        { 354, 84, 52, 24 }, { 410, 84, 116, 24 }, { 0, 111, 760, 331 },
        { { { 14, 86, 356, 168 }, { 14, 270, 356, 136 }, { 386, 86, 356, 168 } } }, { 122, 116, 150, 24 },
        { 122, 148, 236, 16 }, { 122, 174, 236, 24 },
        { { { 26, 204, 332, 42 }, { 26, 332, 332, 66 }, { 398, 148, 332, 98 } } }, { 26, 300, 76, 24 },
        { 101, 300, 90, 24 }, { 398, 116, 280, 24 }, { 398, 384, 332, 14 } },
    { 1600, 1200, { 14, 86, 1572, 613 }, { 14, 711, 780, 471 }, { 806, 711, 780, 471 }, { 0, 79, 1600, 623 },
        { 0, 703, 800, 489 }, { 801, 703, 799, 489 }, { 14, 86, 1568, 1092 }, { 26, 148, 1544, 1020 },
        { 584, 116, 986, 24 }, true, { 1526, 84, 60, 24 }, { 1460, 84, 60, 24 }, { 1378, 84, 76, 24 },
        { 387, 84, 52, 24 }, { 443, 84, 116, 24 }, { 0, 111, 1600, 1071 },
        { { { 14, 86, 560, 176 }, { 14, 278, 560, 136 }, { 590, 86, 560, 176 } } }, { 122, 116, 150, 24 },
        { 122, 148, 440, 16 }, { 122, 174, 260, 24 },
        { { { 26, 204, 536, 50 }, { 26, 340, 536, 66 }, { 602, 148, 536, 106 } } }, { 26, 308, 76, 24 },
        { 101, 308, 90, 24 }, { 602, 116, 280, 24 }, { 602, 392, 536, 14 } },
    { 913, 577, { 14, 86, 885, 264 }, { 14, 362, 436, 197 }, { 462, 362, 437, 197 }, { 0, 79, 913, 274 },
        { 0, 354, 456, 215 }, { 457, 354, 456, 215 }, { 14, 86, 881, 469 }, { 26, 148, 857, 397 },
        { 584, 116, 299, 24 }, true, { 839, 84, 60, 24 }, { 773, 84, 60, 24 }, { 691, 84, 76, 24 },
        { 387, 84, 52, 24 }, { 443, 84, 116, 24 }, { 0, 111, 913, 448 },
        { { { 14, 86, 432, 176 }, { 14, 278, 432, 136 }, { 462, 86, 432, 176 } } }, { 122, 116, 150, 24 },
        { 122, 148, 312, 16 }, { 122, 174, 260, 24 },
        { { { 26, 204, 408, 50 }, { 26, 340, 408, 66 }, { 474, 148, 408, 106 } } }, { 26, 308, 76, 24 },
        { 101, 308, 90, 24 }, { 474, 116, 280, 24 }, { 474, 392, 408, 14 } },
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SizeCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const SizeCase& c, std::ostream* os)
{
    *os << c.w << " x " << c.h;
}

class EditorLayoutTest : public ::testing::TestWithParam<SizeCase>
{
protected:
    // Built before the test body runs and destroyed after it, so it outlives the editor that the
    // body constructs on it.
    std::unique_ptr<DravenelAudioProcessor> analyser = makeAnalyser();
};

// Takes one window through all its states in turn: page 0 in both layouts, then pages 1, 2 and 3.
// Bounds are read straight after each setPage, so setPage itself has to lay the page out.
TEST_P (EditorLayoutTest, EveryPagePlacesItsControlsAndViews)
{
    const auto& c = GetParam();
    DravenelAudioProcessorEditor editor (*analyser);
    editor.setSize (c.w, c.h);

    // Both buttons hang from the right edge. At 1040 Freeze covers x 936 to 1020, which leaves 20
    // px, and Snap covers 866 to 930, 6 px before it.
    EXPECT_EQ (editor.freezeButton.getBounds(), Rect (c.w - 104, 19, 84, 24));
    EXPECT_EQ (editor.snapButton.getBounds(), Rect (c.w - 174, 19, 64, 24));

    EXPECT_EQ (editor.spectrumAnalyzer.getBounds(), c.spectrum);
    EXPECT_EQ (editor.stereoFieldView.getBounds(), c.stereo);
    EXPECT_EQ (editor.dynamicsMeter.getBounds(), c.dynamics);
    // On page 0 the drips may reach 2 px past the top of the spectrum: 86 gives 88 here, and 79
    // gives 81 in the single-HUD layout. On pages 1 and 3 they stop 2 px above the panels, at 84.
    EXPECT_FLOAT_EQ (editor.dripLimitY, 88.0f);

    analyser->singleHud = true;
    // The flag is set directly on the processor and the size stays the same, so a setSize call
    // would not lay out again; resized has to be called by hand.
    editor.resized();
    EXPECT_EQ (editor.spectrumAnalyzer.getBounds(), c.hudSpectrum);
    EXPECT_EQ (editor.stereoFieldView.getBounds(), c.hudStereo);
    EXPECT_EQ (editor.dynamicsMeter.getBounds(), c.hudDynamics);
    EXPECT_FLOAT_EQ (editor.dripLimitY, 81.0f);
    // Put back before the page changes, so that the remaining pages are laid out with the flag
    // off.
    analyser->singleHud = false;

    editor.setPage (1);
    EXPECT_EQ (editor.multiTrackPanel, c.multiTrackPanel);
    EXPECT_EQ (editor.multiTrackOverlay.getBounds(), c.overlay);
    EXPECT_EQ (editor.viewingLabel.getBounds(), Rect (26, 116, 66, 24));
    EXPECT_EQ (editor.viewingCombo.getBounds(), Rect (98, 116, 136, 24));
    EXPECT_EQ (editor.renameButton.getBounds(), Rect (240, 116, 74, 24));
    EXPECT_EQ (editor.mainCurveToggle.getBounds(), Rect (320, 116, 106, 24));
    EXPECT_EQ (editor.showAllButton.getBounds(), Rect (432, 116, 84, 24));
    EXPECT_EQ (editor.clashLabel.getBounds(), Rect (528, 116, 52, 24));
    // The slider takes what the row has left: from x 584, 4 px after its label, to 12 px inside
    // the panel's right edge. At 1040 the panel ends at 1022, so the slider ends at 1010 and is
    // 426 wide.
    EXPECT_EQ (editor.clashSlider.getBounds(), c.clashSlider);
    EXPECT_EQ (editor.clashSlider.isVisible(), c.clashShown);
    EXPECT_FLOAT_EQ (editor.dripLimitY, 84.0f);

    // With the switch off, page 2 is not opened and its rectangles in the table go unchecked.
    if (autoMixerEnabled)
    {
        editor.setPage (2);
        EXPECT_EQ (editor.viewingLabel.getBounds(), Rect (14, 84, 66, 24));
        EXPECT_EQ (editor.viewingCombo.getBounds(), Rect (80, 84, 150, 24));
        EXPECT_EQ (editor.autoButton.getBounds(), Rect (242, 84, 62, 24));
        // Manual starts at 303 while Auto ends at 304, so the two buttons share one pixel column.
        EXPECT_EQ (editor.manualButton.getBounds(), Rect (303, 84, 72, 24));
        EXPECT_EQ (editor.resetButton.getBounds(), c.reset);
        EXPECT_EQ (editor.applyButton.getBounds(), c.apply);
        EXPECT_EQ (editor.autoToggle.getBounds(), c.autoToggle);
        EXPECT_EQ (editor.genreLabel.getBounds(), c.genreLabel);
        EXPECT_EQ (editor.genreCombo.getBounds(), c.genreCombo);
        EXPECT_EQ (editor.mixerView.getBounds(), c.mixer);
        EXPECT_FLOAT_EQ (editor.dripLimitY, 81.0f);
    }

    editor.setPage (3);
    for (size_t i = 0; i < 3; ++i)
    {
        // Two columns, 16 px apart, share the page's width, up to 560 px each. At 913 the page is
        // 881 wide, and (881 - 16) / 2 gives 432; at 1600 the half would be 776, so the limit of
        // 560 applies.
        EXPECT_EQ (editor.settingsPanels[i], c.panels[i]) << i;
        EXPECT_EQ (editor.settingsTextAreas[i], c.texts[i]) << i;
    }
    EXPECT_EQ (editor.themeLabel.getBounds(), Rect (26, 116, 96, 24));
    EXPECT_EQ (editor.themeCombo.getBounds(), c.themeCombo);
    EXPECT_EQ (editor.swatchArea, c.swatches);
    EXPECT_EQ (editor.smoothingLabel.getBounds(), Rect (26, 174, 96, 24));
    EXPECT_EQ (editor.smoothingSlider.getBounds(), c.smoothingSlider);
    EXPECT_EQ (editor.chipsButton.getBounds(), c.chips);
    EXPECT_EQ (editor.calloutButton.getBounds(), c.callout);
    EXPECT_EQ (editor.cbAssistToggle.getBounds(), c.cbAssist);
    EXPECT_EQ (editor.statusArea, c.status);
    EXPECT_FLOAT_EQ (editor.dripLimitY, 84.0f);
}

// Names a case by its size, as in 1040x680. googletest needs these names to be unique, so two rows
// of the same size cannot stand in the table.
INSTANTIATE_TEST_SUITE_P (Sizes, EditorLayoutTest, ::testing::ValuesIn (sizeCases),
    [] (const auto& size) { return std::to_string (size.param.w) + "x" + std::to_string (size.param.h); });

TEST (EditorLayout, TheClashSliderGoesWhenTheRowIsTooNarrow)
{
    auto analyser = makeAnalyser();
    DravenelAudioProcessorEditor editor (*analyser);
    editor.setPage (1);
    // 723 and 724 are the two sides of the limit. The slider is 614 px narrower than the window,
    // so it shows from 110 px up. One window takes the widths in rising order, so the slider also
    // has to come back after being hidden.
    for (const auto& [width, shown] :
        { std::pair { 723, false }, std::pair { 724, true }, std::pair { 760, true } })
    {
        editor.setBounds (0, 0, width, 500); // as a host may, below the window's own limit
        EXPECT_EQ (editor.clashSlider.isVisible(), shown) << width;
        EXPECT_EQ (editor.clashLabel.isVisible(), shown) << width;
        EXPECT_TRUE (editor.showAllButton.isVisible());
    }
}

TEST (EditorLayout, TheHeaderGivesWayTabsFirstThenSunSnapAndFreezeAsTheWindowNarrows)
{
    auto analyser = makeAnalyser();
    DravenelAudioProcessorEditor editor (*analyser);

    // A tab's width depends on its page and not on the window, so the sum is taken once, before
    // the sweep.
    int tabsWidth = 0;
    for (int page = 0; page < 4; ++page)
        tabsWidth += DravenelAudioProcessorEditor::tabWidth (page);
    // Rounded up, so that a pixel the title covers only in part counts as taken.
    const int titleRight = (int) std::ceil (editor.sketchTitle.bounds.getRight());
    const int subtitleRoom = (int) std::ceil (
        juce::GlyphArrangement::getStringWidth (italicFont (15.0f), "see what your mix is doing"));

    // These record that the sweep met each case. Without them a header that never showed the
    // subtitle, or never dropped Snap, would pass unnoticed.
    bool sawSubtitle = false, sawNoSubtitle = false, sawNoSnap = false;
    for (int w = 600; w <= 1600; ++w)
    {
        SCOPED_TRACE (w);
        editor.setBounds (0, 0, w, 680);
        const int stripEnd = editor.tabStripX + tabsWidth;

        // The strip starts right of the title, and right of the subtitle when that shows.
        EXPECT_EQ (editor.tabStripX, titleRight + (editor.showSubtitle ? subtitleRoom + 45 : 27));
        (editor.showSubtitle ? sawSubtitle : sawNoSubtitle) = true;

        // Nothing in the header overlaps: tabs, sun, Snap, Freeze, left to right.
        if (editor.snapButton.isVisible())
        {
            EXPECT_TRUE (editor.freezeButton.isVisible()) << "Snap goes first";
            EXPECT_LE (stripEnd + 12, editor.snapButton.getX());
        }
        else
        {
            sawNoSnap = true;
        }
        // Checked apart from Snap, because Freeze may still stand alone after Snap has gone.
        if (editor.freezeButton.isVisible())
        {
            EXPECT_LE (stripEnd + 12, editor.freezeButton.getX());
        }
        // A centre at x 0 or less means that no sun is drawn at this width.
        if (editor.sunCentre.x > 0.0f)
        {
            // The sun needs 11 px to either side of its centre, between the last tab and x w -
            // 174, where Snap starts. That right limit holds whether or not Snap is shown.
            EXPECT_GE (editor.sunCentre.x - 11.0f, (float) stripEnd);
            EXPECT_LE (editor.sunCentre.x + 11.0f, (float) (w - 174));
            EXPECT_FLOAT_EQ (editor.sunCentre.y, 30.0f);
        }
    }
    EXPECT_TRUE (sawSubtitle && sawNoSubtitle && sawNoSnap);

    editor.setSize (1040, 680);
    EXPECT_TRUE (editor.showSubtitle) << "the default size has room for the subtitle";
    // That is x 827.6, so the sun reaches 838.6 at most and stays clear of Snap at 866.
    EXPECT_FLOAT_EQ (editor.sunCentre.x, 1040 - 212.4f);
}

// A host asks hasEditor before createEditor: both must agree, and the window must be this
// processor's and have a size a host can open.
TEST (AnalyserEditor, IsThisProcessorsEditorWithASize)
{
    DravenelAudioProcessor processor (createAnalyserEditor);
    ASSERT_TRUE (processor.hasEditor());
    // The caller owns the editor that createEditor returns. Being declared after the processor, it
    // is destroyed first, while the processor it refers to still exists.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, &processor);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
}
} // namespace
