/*
 * Paints everything the editor draws itself, beneath and above its child components. paint takes
 * the background, header and page frames from a cached image that resized throws away, then draws
 * on top what can change without a new layout: the tabs, and the settings page's swatches and
 * texts. paintTabs also records tabBounds, which the mouse handlers test, so it has a lasting
 * effect beyond the pixels. Positions come from the layout code, so a layout must have run for the
 * current size and page before painting.
 */
#include "editor/DravenelAudioProcessorEditor.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "lookandfeel/PanelPainters.h"

#include <cmath>

// The plug-in's own build defines the version; code compiled into a test program takes the same.
#ifndef JucePlugin_VersionString
#define JucePlugin_VersionString "1.2.1"
#endif

namespace
{
// The title and subtitle belong to the cached frame, while the description is drawn at each paint
// of the settings page.
struct SettingsSection
{
    const char* title;
    const char* subtitle;
    const char* description;
};

// The order is that of settingsPanels and settingsTextAreas, which are read with the same index;
// moving an entry here moves its text to another panel.
constexpr std::array<SettingsSection, 3> settingsSections { {
    { "DISPLAY", "how the graphs are drawn",
        "CVD SAFE stays distinguishable with color vision deficiency. Higher smoothing settles slower." },
    { "TRACK LABELS", "how each curve is named",
        "Chips sit in the top left of the graph; callout puts each name on a pointer line. Click either one "
        "to "
        "hide or show a track." },
    { "ACCESSIBILITY", "a word beside every color",
        "Adds the words PEAK, LOUD, SAFE and CLASH beside the color cues, so meaning never relies on color "
        "alone." },
} };

// Also the y from which paintOverChildren hangs the drips, so moving the rule changes the room
// they have.
constexpr float ruleY = 58.5f;

/** Perceived brightness (0..1) of an opaque colour, for choosing a legible label over it. */
float perceivedBrightness (juce::Colour c) noexcept
{
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    // The weights add up to 1, so white gives 1 and black 0. Pure green gives about 0.83 and pure
    // blue about 0.26, which fall on either side of the 0.55 limit used for the swatch labels.
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}
} // namespace

void DravenelAudioProcessorEditor::paint (juce::Graphics& g)
{
    // At the window's own scale the static layers come from an image made once per layout; a
    // context that draws scaled (a screenshot at a display's scale) draws them directly, so
    // they stay sharp.
    const bool unscaled = std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) < 1.0e-6f;
    // The cache compares nothing but the size. Whatever else alters the static layers, such as the
    // page or singleHud, has to go through resized, or the old picture stays.
    if (useStaticLayerCache && unscaled && getWidth() > 0 && getHeight() > 0)
    {
        if (!staticLayer.isValid() || staticLayer.getWidth() != getWidth()
            || staticLayer.getHeight() != getHeight())
        {
            // Opaque, so drawing it is a plain copy rather than a blend.
            staticLayer = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false);
            juce::Graphics layer (staticLayer);
            paintStaticLayers (layer);
        }

        // The sketched panels of the single-channel views fill their insides opaquely, so what
        // lies under them need not be copied.
        juce::Graphics::ScopedSaveState state (g);
        // The outer 4 px of each view are still copied, since the sketched edges let the
        // background show there. The saved state ends with this block, so the tabs are drawn with
        // the full clip again.
        if (currentPage == (int) EditorPage::singleChannel && !audioProcessor.singleHud.load())
            for (const juce::Component* view : { (const juce::Component*) &spectrumAnalyzer,
                     (const juce::Component*) &stereoFieldView, (const juce::Component*) &dynamicsMeter })
                g.excludeClipRegion (view->getBounds().reduced (4));
        g.drawImageAt (staticLayer, 0, 0);
    }
    else
    {
        paintStaticLayers (g);
    }

    // Tabs are kept out of the cached image because hovering changes their colour without a new
    // layout. A repaint that touches only the content below skips them, and tabBounds then keeps
    // its values.
    if (g.clipRegionIntersects ({ 0, 0, getWidth(), 64 }))
        paintTabs (g);

    if (currentPage == (int) EditorPage::settings)
        paintSettingsPage (g);
}

void DravenelAudioProcessorEditor::paintStaticLayers (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const bool hud = audioProcessor.singleHud.load();
    const bool single = currentPage == (int) EditorPage::singleChannel;

    // Must come first and cover the whole area: the cached image is created without being cleared,
    // so a pixel left out here would hold arbitrary data.
    g.fillAll (HouseColours::window);

    if (!(single && hud) && glowImage.isValid())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, 63, w, h);
        // On the single-channel page the glow is centred behind the stereo view, elsewhere in the
        // area below y 79: for h 700 that is 389. The clip above keeps it out of the header.
        const int cy = single ? stereoFieldView.getY() + stereoFieldView.getHeight() / 2 : 79 + (h - 79) / 2;
        g.setOpacity (0.075f);
        g.drawImageAt (glowImage, w / 2 - glowImage.getWidth() / 2, cy - glowImage.getHeight() / 2);
        g.setOpacity (1.0f);
    }

    paintHeader (g);
    paintPageFrame (g);

    if (single && hud)
    {
        g.setColour (juce::Colour (0x1ff7f3eb));
        // layoutSingleChannel leaves exactly this row and column uncovered; lines anywhere else
        // would vanish beneath the views, which are painted after their parent.
        const int seamY = spectrumAnalyzer.getBottom();
        if (w > 0)
            g.fillRect (0, seamY, w, 1);
        const int lowerBottom = stereoFieldView.getBottom();
        if (lowerBottom > seamY)
            g.fillRect (w / 2, seamY, 1, lowerBottom - seamY);
    }
}

void DravenelAudioProcessorEditor::paintHeader (juce::Graphics& g)
{
    // The shadow goes first so that the title lies over it.
    g.setColour (HouseColours::gold);
    g.fillPath (sketchTitle.shadowPath);
    g.setColour (HouseColours::pink);
    g.fillPath (sketchTitle.path);

    if (showSubtitle)
    {
        // Starts 18 px after the room reserved in layoutHeader. The rectangle reaches to the first
        // tab and is 24 px wider than the measured text, so the text is not cut.
        const int x0 = (int) std::ceil (sketchTitle.bounds.getRight()) + 21;
        g.setColour (HouseColours::mute);
        g.setFont (italicFont (15.0f));
        g.drawText ("see what your mix is doing", juce::Rectangle<int> (x0, 16, tabStripX - x0, 30),
            juce::Justification::centredLeft, false);
    }

    // layoutHeader leaves the centre at zero when the gap before Snap is too small.
    if (sunCentre.getX() > 0.0f)
        drawSunSpiral (g, sunCentre.getX(), sunCentre.getY(), 11.0f, juce::Colour (0xcce9b94d));

    const auto rule = sketchLine ({ 20.0f, ruleY }, { (float) getWidth() - 20.0f, ruleY }, 23, 0.9f, 12.0f);
    g.setColour (juce::Colour (0xb2e9b94d));
    g.strokePath (rule,
        juce::PathStrokeType (
            1.0f, juce::PathStrokeType::JointStyle::mitered, juce::PathStrokeType::EndCapStyle::butt));
}

void DravenelAudioProcessorEditor::paintTabs (juce::Graphics& g)
{
    const auto font = tabFont();
    g.setFont (font);
    // Repeats the walk of layoutHeader over the same widths, so tabStripX must be current before
    // this runs.
    int x = tabStripX;
    for (int i = 0; i < numEditorPages; ++i)
    {
        if (!isTabShown (i))
        {
            // Cleared rather than left alone, so that a hidden tab cannot be hovered or clicked
            // through an old rectangle.
            tabBounds[(size_t) i] = {};
            continue;
        }

        const int w = tabWidth (i);
        const juce::Rectangle<int> tab (x, 8, w, 44);
        tabBounds[(size_t) i] = tab;

        // The current page wins over hovering, so its tab does not change under the mouse.
        const auto colour = i == currentPage ? HouseColours::cream
            : i == hoveredTab                ? juce::Colour (0xd9f7f3eb)
                                             : HouseColours::mute;
        g.setColour (colour);
        if (i == (int) EditorPage::autoMixer)
        {
            // The Auto-Mixer is beta: its tab carries the mark in the room beside its text.
            g.drawText (editorPageText (i), tab.withTrimmedRight (34), juce::Justification::centred, false);
            // The mark keeps its own hue but takes the alpha of the tab text, about 0.85 when
            // hovered, so both brighten together. It sits in the 34 px between w - 40 and w - 6.
            g.setColour (HouseColours::gold.withAlpha (colour.getFloatAlpha()));
            g.setFont (monoFont (7.5f, 0.08f, true));
            g.drawText ("BETA", tab.withTrimmedLeft (w - 40).withTrimmedRight (6),
                juce::Justification::centred, false);
            // Without this, the tabs that follow would be drawn in the small font of the mark.
            g.setFont (font);
        }
        else
        {
            g.drawText (editorPageText (i), tab, juce::Justification::centred, false);
        }

        if (i == currentPage)
        {
            g.setColour (HouseColours::gold);
            g.fillRect (x + 8, 45, w - 16, 2);
        }
        x += w;
    }
}

void DravenelAudioProcessorEditor::paintPageFrame (juce::Graphics& g)
{
    switch (currentPage)
    {
        case (int) EditorPage::singleChannel:
        {
            // Here the views run edge to edge and are parted by the seams, so no accents are
            // drawn.
            if (audioProcessor.singleHud.load())
                break;
            const std::array<std::pair<const juce::Component*, juce::uint32>, 3> views {
                { { &spectrumAnalyzer, 308 }, { &stereoFieldView, 315 }, { &dynamicsMeter, 322 } }
            };
            g.setColour (juce::Colour (0x8cef45a0));
            for (const auto& [view, seed] : views)
            {
                const auto b = view->getBounds();
                // Moves the left and top edges in by 8 px and keeps the right and bottom ones,
                // because the size shrinks by as much as the origin moves.
                const juce::Rectangle<float> accent ((float) (b.getX() + 8), (float) (b.getY() + 8),
                    (float) juce::jmax (0, b.getWidth() - 8), (float) juce::jmax (0, b.getHeight() - 8));
                g.strokePath (sketchRect (accent, seed, 1.8f, 14.0f), juce::PathStrokeType (2.0f));
            }
            break;
        }

        case (int) EditorPage::multiTrack:
        {
            const auto panel = multiTrackPanel.toFloat();
            drawSketchAccent (g, panel, 340, 4.0f, 0.55f);
            drawSketchPanel (g, panel, 340);
            drawPanelHeader (g,
                { multiTrackPanel.getX() + 12, multiTrackPanel.getY() + 6,
                    juce::jmax (0, multiTrackPanel.getWidth() - 24), 18 },
                "MULTI-TRACK", "who is fighting for the same space");
            break;
        }

        case (int) EditorPage::settings:
            for (size_t i = 0; i < settingsSections.size(); ++i)
            {
                const auto& panel = settingsPanels[i];
                // The three panels get 360, 367 and 374, so no two are sketched from the same
                // seed.
                const auto seed = (juce::uint32) (360 + 7 * i);
                drawSketchAccent (g, panel.toFloat(), seed, 4.0f, 0.55f);
                drawSketchPanel (g, panel.toFloat(), seed);
                drawPanelHeader (g,
                    { panel.getX() + 12, panel.getY() + 6, juce::jmax (0, panel.getWidth() - 24), 18 },
                    settingsSections[i].title, settingsSections[i].subtitle);
            }
            break;

        default:
            // The Auto-Mixer table covers its page edge to edge.
            break;
    }
}

void DravenelAudioProcessorEditor::paintSettingsPage (juce::Graphics& g)
{
    // Read at each paint and not cached, so a new theme needs only a repaint to show its colours.
    const auto& palette = themePaletteFor (audioProcessor.theme.load());
    g.setFont (monoFont (8.5f, 0.0f, true));
    for (int i = 0; i < (int) palette.colours.size(); ++i)
    {
        const int x = swatchArea.getX() + 22 * i;
        // Stops at the first swatch that would not fit whole. They are 18 px wide and 22 apart, so
        // an area of 356 px has room for 16.
        if (x + 18 > swatchArea.getRight())
            break;
        const juce::Rectangle<int> swatch (x, swatchArea.getY(), 18, swatchArea.getHeight());
        const juce::Colour colour (palette.colours[(size_t) i]);
        g.setColour (colour);
        g.fillRect (swatch);
        g.setColour (perceivedBrightness (colour) > 0.55f ? HouseColours::ink : HouseColours::cream);
        // The first colour is marked M and the others carry their index, so the second one reads
        // 1.
        g.drawText (
            i == 0 ? juce::String ("M") : juce::String (i), swatch, juce::Justification::centred, false);
    }

    g.setColour (HouseColours::mute);
    g.setFont (italicFont (13.5f));
    for (size_t i = 0; i < settingsSections.size(); ++i)
    {
        const auto& area = settingsTextAreas[i];
        // An area too low for one line stays empty. Otherwise each 15 px allow a line: 50 px give
        // three, and 14 px still give one thanks to jmax. The scale of 1.0 forbids squeezing the
        // glyphs, whereas the status line below may shrink to 0.85.
        if (area.getHeight() >= 14)
            g.drawFittedText (settingsSections[i].description, area, juce::Justification::topLeft,
                juce::jmax (1, area.getHeight() / 15), 1.0f);
    }

    g.setFont (monoFont (9.0f, 0.12f, false));
    g.drawFittedText (statusLineText(), statusArea, juce::Justification::centredLeft, 1, 0.85f);
}

juce::String DravenelAudioProcessorEditor::statusLineText() const
{
    const juce::String separator (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    juce::StringArray pieces { "KESTROVA", juce::String ("HALVERNIX ") + JucePlugin_VersionString };

    // A processor that no plug-in wrapper has created has an undefined type, and the line then
    // simply omits this piece.
    if (audioProcessor.wrapperType != juce::AudioProcessor::wrapperType_Undefined)
        pieces.add (
            juce::String (juce::AudioProcessor::getWrapperTypeDescription (audioProcessor.wrapperType))
                .toUpperCase());

    // Halves go to the even neighbour; a rate that is not a positive finite number reads "--".
    const double rate = audioProcessor.sampleRate.load();
    // 44100 reads 44 and 24500 reads 24. The upper bound keeps the conversion to int64 in range
    // even for an absurdly large finite rate.
    if (std::isfinite (rate) && rate > 0.0)
        pieces.add (
            juce::String ((juce::int64) std::nearbyint (juce::jmin (rate / 1000.0, 1.0e12))) + " KHZ");
    else
        pieces.add ("-- KHZ");

    pieces.add ("32-BIT FLOAT");
    pieces.add ("HUB");
    return pieces.joinIntoString (separator);
}

void DravenelAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // The layouts set the limit to 88, 84 or 81, which gives 23.5, 19.5 or 16.5 px after the 6 px
    // margin. Under 6 px nothing is drawn.
    float room = dripLimitY - ruleY - 6.0f;
    if (room < 6.0f)
        return;
    room = juce::jmin (room, 24.0f);

    const auto& b = sketchTitle.bounds;
    // Placed as fractions of the title's width, so the drips stay under the same parts of it; the
    // left one gets 0.55 of the room. Drawing after the children keeps them on top.
    drawPaintDrip (g, b.getX() + 0.34f * b.getWidth(), ruleY, 0.55f * room, HouseColours::pink);
    drawPaintDrip (g, b.getX() + 0.64f * b.getWidth(), ruleY, room, HouseColours::pink);
}
