/*
 * Turns the levels fed to the meter into kept dB state and draws them as bars, readouts and
 * advice. Each meter or loudness feed updates that state, then builds a snapshot of what a paint
 * would show and asks for a repaint only if it differs from the last one. A paint lays everything
 * out from the current size and walks the same steps twice: first for what depends on size and
 * mode, then for what moves. The flag paintingStill tells the shared helpers which half to draw.
 * Text takes its colour and font from the ink members, so those are set before each group of
 * texts.
 */
#include "views/DynamicsMeter.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "lookandfeel/PanelPainters.h"
#include "lookandfeel/SketchGeometry.h"
#include "views/ViewColours.h"

namespace
{
const juce::Colour faintCream { 0x1af7f3eb };

/** The faint sketched outline of the loudness boxes, the advice row and the bars. */
void strokeSketchOutline (juce::Graphics& g, SketchOutlineCache& cache, juce::Rectangle<int> box,
    juce::uint32 seed, juce::Colour colour)
{
    // The half pixel puts the outline on the centres of the border pixels: a box at x 10, 100
    // wide, gives 10.5 to 109.5. An empty box gives a zero size instead of a negative one.
    const juce::Rectangle<float> outline (static_cast<float> (box.getX()) + 0.5f,
        static_cast<float> (box.getY()) + 0.5f, static_cast<float> (std::max (0, box.getWidth() - 1)),
        static_cast<float> (std::max (0, box.getHeight() - 1)));
    g.setColour (colour);
    cache.stroke (g, outline, seed, 1.1f, 14.0f);
}
} // namespace

DynamicsMeter::DynamicsMeter() = default;

DynamicsMeter::~DynamicsMeter() = default;

void DynamicsMeter::setMeters (float peakLeft, float peakRight, float rmsLeft, float rmsRight)
{
    peakLin = { peakLeft, peakRight };
    rmsLin = { rmsLeft, rmsRight };
    // The ballistics step once per call and know nothing of time, so the call rate sets how fast
    // the bars move. With the RMS at -90 dB and a steady 0 dB input, it goes to -63 on the first
    // feed and -44.1 on the second.
    for (size_t c = 0; c < 2; ++c)
        dynamics::applyBallistics (ballistics[c], peakLin[c], rmsLin[c]);

    // On every tenth feed the readouts take the highest peak of those ten feeds but only the
    // current smoothed RMS. The peak must be copied before it is reset to the floor, which starts
    // the next group of ten afresh.
    if (++tickCount >= dynamics::readoutRefreshFeeds)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            heldPeakDb[c] = ballistics[c].peakMaxDb;
            heldRmsDb[c] = ballistics[c].rmsDb;
            ballistics[c].peakMaxDb = dynamics::floorDb;
        }
        tickCount = 0;
    }
    repaintIfChanged();
}

void DynamicsMeter::setLoudness (
    float momentary, float shortTerm, float integrated, float rangeLu, float truePeak)
{
    // NaN becomes -120 and infinity 200 here, so the texts, colours and advice further on work
    // from finite numbers.
    momentaryLufs = dynamics::saneLoudness (momentary);
    shortTermLufs = dynamics::saneLoudness (shortTerm);
    integratedLufs = dynamics::saneLoudness (integrated);
    lraLu = dynamics::saneRange (rangeLu);
    truePeakDbtp = dynamics::saneLoudness (truePeak);
    repaintIfChanged();
}

void DynamicsMeter::setCbAssist (bool on)
{
    if (cbAssist == on)
        return;
    cbAssist = on;
    // This repaints directly and leaves the snapshot in shown as it was, so the next feed sees the
    // changed flag and repaints once more.
    repaint();
}

void DynamicsMeter::setHudMode (bool on)
{
    if (hudMode == on)
        return;
    hudMode = on;
    repaint();
}

void DynamicsMeter::computeShown (Shown& into) const
{
    // Uses the same layout function as paint, so the heights compared here are the heights drawn.
    // A change to what paintBar draws, or to its limits, has to be repeated here, or a visible
    // change may pass without a repaint.
    const auto layout = dynamics::layoutFor (getWidth(), getHeight(), hudMode);
    // A default snapshot has valid false, so the first comparison differs and the first feed
    // repaints whatever its values.
    into.valid = true;
    into.hud = hudMode;
    into.cbAssist = cbAssist;
    into.width = getWidth();
    into.height = getHeight();

    // As paintBar draws them: nothing below 4 px of bar, no body or tick of 1 px or less.
    const auto fbh = static_cast<float> (layout.barHeight);
    for (size_t c = 0; c < 2; ++c)
    {
        const auto& state = ballistics[c];
        // With a level area of 200 px, -12 dB gives a fraction of 0.75 and a body of 150 px.
        // Levels at or below -48 dB all give 0, so a bar sinking from there to the floor causes no
        // repaint by itself.
        const float body = layout.barHeight >= 4 ? dynamics::dbToBarFraction (state.rmsDb) * fbh : 0.0f;
        const float tick = layout.barHeight >= 4 ? dynamics::dbToBarFraction (state.peakDb) * fbh : 0.0f;
        into.barPixels[2 * c] = body > 1.0f ? body : 0.0f;
        into.barPixels[2 * c + 1] = tick > 1.0f ? tick : 0.0f;
        // A body that is not drawn gets colour 0, so that its level crossing a colour threshold
        // does not count as a change.
        into.bodyColours[c] = body > 1.0f ? dynamics::levelColour (state.rmsDb).getARGB() : 0u;
        // Comparing finished texts hides changes too small to read: -12.31 and -12.34 both give
        // "-12.3".
        into.heldTexts[2 * c] = dynamics::formatBarDb (heldPeakDb[c]);
        into.heldTexts[2 * c + 1] = dynamics::formatBarDb (heldRmsDb[c]);
        into.heldColours[c] = dynamics::levelColour (heldPeakDb[c]).getARGB();
    }

    const auto advice = dynamics::headroomAdvice (truePeakDbtp);
    into.loudnessTexts = { dynamics::formatLufs (momentaryLufs), dynamics::formatLufs (shortTermLufs),
        dynamics::formatLufs (integratedLufs), dynamics::loudnessRangeText (lraLu),
        dynamics::formatLufs (truePeakDbtp), dynamics::headroomHeadline (truePeakDbtp), advice.sentence };
    into.loudnessColours = { dynamics::truePeakColour (truePeakDbtp).getARGB(), advice.colour.getARGB() };
}

void DynamicsMeter::repaintIfChanged()
{
    // After the swap nextShown holds the older snapshot and is written over on the next call.
    // computeShown therefore has to set every field of Shown; one left out would carry a stale
    // value into the comparison.
    computeShown (nextShown);
    if (nextShown == shown)
        return;
    std::swap (shown, nextShown);
    repaint();
}

void DynamicsMeter::resized() { }

void DynamicsMeter::mouseDown (const juce::MouseEvent& event)
{
    // The area comes from the last paint and is empty before the first, so an early click hits
    // nothing. Calling an empty std::function would throw, hence the test of onReset.
    const auto position = event.getPosition();
    if (resetBounds.contains (position) && onReset)
        onReset();
}

void DynamicsMeter::paint (juce::Graphics& g)
{
    const auto layout = dynamics::layoutFor (getWidth(), getHeight(), hudMode);
    resetBounds = layout.resetHit;
    // paintBar reads this member for its strip height, so it is set before the layers are painted.
    readoutHeight = layout.readoutHeight;
    texts.beginPaint();

    // What depends only on the size and the mode (panel, header, outlines, labels, bar
    // backgrounds and zones) lies under everything that moves and overlaps none of it: it is
    // painted first, from the caches.
    paintLayer (g, layout, true);
    paintLayer (g, layout, false);
}

void DynamicsMeter::paintLayer (juce::Graphics& g, const dynamics::Layout& layout, bool still)
{
    // The helpers read this member to choose their half, so it is set before any of them runs.
    paintingStill = still;
    if (still)
    {
        if (!hudMode)
            drawCachedSketchPanel (outlines, g,
                juce::Rectangle<int> (4, 4, std::max (0, getWidth() - 8), std::max (0, getHeight() - 8))
                    .toFloat(),
                325);

        const juce::String subtitle = layout.roomy ? "how loud, and the room left for mastering" : "";
        texts.drawPainted (g, "dynamics header " + subtitle, layout.header,
            [&subtitle] (juce::Graphics& hg, juce::Rectangle<int> box)
            { drawPanelHeader (hg, box, "DYNAMICS", subtitle); });
        // The roomy forms draw RESET inside the loudness block instead, so it appears once in
        // either layout.
        if (!layout.roomy)
            paintResetBox (g, layout.resetBox, true);
    }

    // A copy, because the loudness block cuts its own height off the rectangle it is given. Both
    // passes start again from the same area, so labels and values line up.
    auto area = layout.belowHeader;
    paintLoudnessBlock (g, area, layout.roomy);

    if (layout.showAdvice)
        paintHeadroomAdvice (g, layout.advice);

    paintBar (g, layout.leftBar, 0, "L", false);
    paintBar (g, layout.rightBar, 1, "R", true);
    // The scale lines run across both bars, so they are drawn in the moving pass, after the bar
    // bodies that would otherwise cover them.
    if (!still)
        paintScale (g, layout);
}

void DynamicsMeter::setInk (juce::Graphics& g, juce::Colour colour)
{
    // drawText hands this stored colour to the text cache. A bare g.setColour would leave the next
    // text in the earlier ink.
    inkColour = colour;
    g.setColour (colour);
}

void DynamicsMeter::setInkFont (juce::Graphics& g, const juce::Font& font)
{
    inkFont = font;
    g.setFont (font);
}

void DynamicsMeter::drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
    juce::Justification justification, bool ellipsis)
{
    texts.draw (g, text, inkFont, inkColour, box, justification,
        ellipsis ? TextStampCache::Mode::ellipsis : TextStampCache::Mode::clipped);
}

void DynamicsMeter::paintResetBox (juce::Graphics& g, juce::Rectangle<int> box, bool inHeader)
{
    setInk (g, juce::Colour (0xb2b0a3ad));
    g.drawRect (box, 1);
    setInk (g, HouseColours::cream);
    setInkFont (g, monoFont (9.5f, 0.14f, true));
    drawText (g, "RESET", box, juce::Justification::centred, !inHeader);
}

void DynamicsMeter::paintLoudnessBlock (juce::Graphics& g, juce::Rectangle<int>& area, bool roomy)
{
    const int cx = area.getX();
    const int cw = area.getWidth();
    // This repeats the call layoutFor made, with the same area and flags, so the block lands where
    // the layout placed it.
    const auto block = dynamics::takeLoudnessBlock (area, hudMode, roomy);
    if (roomy)
        resetBounds = block.resetHit;

    if (hudMode)
    {
        paintHudLoudness (g, block, roomy);
        return;
    }

    const auto box = block.box;
    const int y = box.getY();
    const int hb = box.getHeight();
    // Whole-pixel thirds: a width of 200 gives cells of 66, with 2 px left over at the right. The
    // roomy box is 58 px high, so each of its two rows gets 29.
    const int c = cw / 3;
    const int half = hb / 2;
    if (paintingStill)
    {
        strokeSketchOutline (g, outlines, box, 702, faintCream);
        // The outline helper sets the colour on g only, so the ink is set again before the
        // dividers are filled.
        setInk (g, faintCream);
        if (hb > 0)
        {
            g.fillRect (cx + c, y, 1, hb);
            g.fillRect (cx + 2 * c, y, 1, hb);
        }
        if (roomy)
            g.fillRect (cx, y + half, cw, 1);
    }

    const auto truePeakText = dynamics::formatLufs (truePeakDbtp);
    const auto truePeakColour = dynamics::truePeakColour (truePeakDbtp);

    // The compact form has one row of three cells, so momentary loudness and range are not shown
    // in it.
    if (!roomy)
    {
        paintLoudnessCell (
            g, { cx, y, c, hb }, "SHORT LUFS", dynamics::formatLufs (shortTermLufs), HouseColours::gold);
        paintLoudnessCell (
            g, { cx + c, y, c, hb }, "INT LUFS", dynamics::formatLufs (integratedLufs), HouseColours::cream);
        paintLoudnessCell (g, { cx + 2 * c, y, c, hb }, "TRUE PK DBTP", truePeakText, truePeakColour);
        return;
    }

    paintLoudnessCell (
        g, { cx, y, c, half }, "MOM LUFS", dynamics::formatLufs (momentaryLufs), HouseColours::cream);
    paintLoudnessCell (
        g, { cx + c, y, c, half }, "SHORT LUFS", dynamics::formatLufs (shortTermLufs), HouseColours::gold);
    paintLoudnessCell (g, { cx + 2 * c, y, c, half }, "INT LUFS", dynamics::formatLufs (integratedLufs),
        HouseColours::cream);
    paintLoudnessCell (
        g, { cx, y + half, c, half }, "LRA LU", dynamics::loudnessRangeText (lraLu), HouseColours::mute);
    paintLoudnessCell (g, { cx + c, y + half, c, half }, "TRUE PK DBTP", truePeakText, truePeakColour);
    // RESET takes the sixth cell. Its hit area is the whole cell while the drawn box is inset: a
    // cell of 100 by 29 holds a box of 84 by 17.
    if (paintingStill)
        paintResetBox (g, block.resetBox, false);
}

void DynamicsMeter::paintHudLoudness (
    juce::Graphics& g, const dynamics::LoudnessBlockLayout& block, bool roomy)
{
    auto top = block.box;
    const int cw = top.getWidth();
    // The big readout gets half the width but at least 120 px, as far as there is room: 300 splits
    // into 150 and 150, 200 into 120 and 80, and 100 leaves nothing for the right side. The right
    // side is what remains, so it is taken after this cut.
    auto left = top.removeFromLeft (std::min (cw, std::max (120, cw / 2)));
    auto right = top;

    // The label row is cut off in both passes, so that the value is placed below it even when the
    // label is not being drawn.
    const auto labelBox = dynamics::takeTop (left, 13);
    if (paintingStill)
    {
        setInk (g, HouseColours::mute);
        setInkFont (g, monoFont (9.5f, 0.16f, false));
        drawText (g, "SHORT LUFS", labelBox, juce::Justification::centredLeft, true);
    }
    else
    {
        setInk (g, HouseColours::gold);
        setInkFont (g, displayFont (roomy ? 40.0f : 28.0f, 0.0f));
        drawText (g, dynamics::formatLufs (shortTermLufs), left, juce::Justification::centredLeft, true);
    }

    // Four rows fill the block height set in takeLoudnessBlock: 4 x 13 = 52 when roomy, 4 x 10 =
    // 40 otherwise. Change the two together.
    const int rowHeight = roomy ? 13 : 10;
    // paintValueRow sets only the colour, so the font for all four rows is chosen here, after the
    // large readout has used its own.
    setInkFont (g, monoFont (roomy ? 10.5f : 9.5f, 0.0f, false));
    paintValueRow (
        g, right, rowHeight, "MOM LUFS", dynamics::formatLufs (momentaryLufs), HouseColours::cream);
    paintValueRow (
        g, right, rowHeight, "INT LUFS", dynamics::formatLufs (integratedLufs), HouseColours::cream);
    paintValueRow (g, right, rowHeight, "LRA LU", dynamics::loudnessRangeText (lraLu), HouseColours::mute);
    paintValueRow (g, right, rowHeight, "TRUE PK", dynamics::formatLufs (truePeakDbtp) + " DBTP",
        dynamics::truePeakColour (truePeakDbtp));

    if (roomy && paintingStill)
        paintResetBox (g, block.resetBox, false);
}

void DynamicsMeter::paintLoudnessCell (juce::Graphics& g, juce::Rectangle<int> cell,
    const juce::String& label, const juce::String& value, juce::Colour colour)
{
    juce::Rectangle<int> inner (cell.getX() + 6, cell.getY() + 2, std::max (0, cell.getWidth() - 12),
        std::max (0, cell.getHeight() - 4));

    const auto labelBox = dynamics::takeTop (inner, 12);
    if (paintingStill)
    {
        setInk (g, HouseColours::mute);
        setInkFont (g, monoFont (9.0f, 0.12f, false));
        drawText (g, label, labelBox, juce::Justification::topLeft, true);
        return;
    }

    // The text size follows the height left under the label: a 29 px cell leaves 29 - 4 - 12 = 13,
    // while a 34 px cell leaves 18, which is held to 16.
    const auto size = std::clamp (static_cast<float> (inner.getHeight()), 11.0f, 16.0f);
    setInk (g, colour);
    setInkFont (g, monoFont (size, 0.0f, true));
    drawText (g, value, inner, juce::Justification::centredLeft, true);
}

void DynamicsMeter::paintValueRow (juce::Graphics& g, juce::Rectangle<int>& area, int rowHeight,
    const juce::String& label, const juce::String& value, juce::Colour colour)
{
    // The row is taken from the caller's rectangle, so the order of the calls is the order of the
    // rows. It has to happen before the early return, or the two passes would disagree.
    auto row = dynamics::takeTop (area, rowHeight);
    const auto labelBox = row.removeFromLeft (std::min (92, row.getWidth()));
    if (paintingStill)
    {
        setInk (g, HouseColours::mute);
        drawText (g, label, labelBox, juce::Justification::centredLeft, true);
        return;
    }
    setInk (g, colour);
    drawText (g, value, row, juce::Justification::centredLeft, true);
}

void DynamicsMeter::paintHeadroomAdvice (juce::Graphics& g, juce::Rectangle<int> row)
{
    const int x = row.getX(), y = row.getY(), w = row.getWidth(), h = row.getHeight();
    // The row keeps 8 px free at each end. A row 300 px wide gives a label of 58 and leaves 226
    // for headline and sentence.
    const int labelWidth = std::min (58, std::max (0, w - 16));
    if (paintingStill)
    {
        strokeSketchOutline (g, outlines, row, 704, faintCream);
        setInk (g, HouseColours::mute);
        setInkFont (g, monoFont (9.0f, 0.12f, false));
        drawText (g, "MIX BUS", juce::Rectangle<int> (x + 8, y, labelWidth, h),
            juce::Justification::centredLeft, true);
        return;
    }

    const int x1 = x + 8 + labelWidth;
    const int w1 = std::max (0, w - 16) - labelWidth;
    const auto advice = dynamics::headroomAdvice (truePeakDbtp);
    const auto headline = dynamics::headroomHeadline (truePeakDbtp);

    const auto headlineFont = monoFont (10.0f, 0.04f, true);
    // The headline is measured again only when its text or font changes; other paints reuse the
    // stored width.
    if (headline != headlineText || headlineFont != headlineTextFont)
    {
        headlineText = headline;
        headlineTextFont = headlineFont;
        headlineWidth
            = static_cast<int> (std::ceil (juce::GlyphArrangement::getStringWidth (headlineFont, headline)));
    }
    // The 14 px separate headline and sentence. The cap at w1 keeps the sentence's width from
    // going negative in a narrow row.
    const int hw = std::min (headlineWidth + 14, w1);
    setInk (g, advice.colour);
    setInkFont (g, headlineFont);
    drawText (g, headline, juce::Rectangle<int> (x1, y, hw, h), juce::Justification::centredLeft, false);

    setInk (g, HouseColours::mute);
    setInkFont (g, italicFont (13.5f));
    // Goes to the cache directly because drawText offers neither the fitted mode nor the extra
    // argument.
    texts.draw (g, advice.sentence, inkFont, inkColour, juce::Rectangle<int> (x1 + hw, y, w1 - hw, h),
        juce::Justification::centredLeft, TextStampCache::Mode::fitted, 0.85f);
}

void DynamicsMeter::paintBar (
    juce::Graphics& g, juce::Rectangle<int> area, int channel, const char* label, bool right)
{
    const int x = area.getX(), w = area.getWidth();
    // The 16 px label and the 2 px gap below add up to the 18 px that layoutFor uses for barTop.
    // The scale is placed from barTop, so its marks match the bars only while these agree.
    const auto labelBox = dynamics::takeTop (area, 16);
    if (paintingStill)
    {
        setInk (g, HouseColours::cream);
        setInkFont (g, monoFont (10.5f, 0.1f, true));
        drawText (g, label, labelBox, juce::Justification::centred, false);
    }
    dynamics::takeTop (area, 2);

    const int rest = area.getHeight();
    // The same sum as barHeight in layoutFor: a bar column of 200 px leaves 182 below the label,
    // and 182 - 32 - 2 = 148 for the level area.
    const int bh = std::max (0, rest - readoutHeight - 2);
    const int t = area.getY();
    const int b = t + bh;
    // In a column this short the readouts are left out along with the bar; only the channel label
    // is drawn.
    if (bh < 4)
        return;

    const auto fx = static_cast<float> (x), fw = static_cast<float> (w);
    const auto ft = static_cast<float> (t), fb = static_cast<float> (b), fbh = static_cast<float> (bh);

    if (paintingStill)
    {
        setInk (g, hudMode ? HouseColours::window : ViewColours::plotBackground);
        g.fillRect (x, t, w, bh);

        strokeSketchOutline (g, outlines, { x, t, w, bh }, 705, faintCream);

        setInk (g, juce::Colour (0x12f7f3eb));
        // The zone edges are the thresholds of levelColour as bar fractions: -18 dB is 30 / 48 =
        // 0.625 and -6 dB is 42 / 48 = 0.875. Moving a threshold means moving it in both places,
        // and in zoneChips.
        g.fillRect (juce::Rectangle<float> (fx, fb - 0.625f * fbh, fw, 0.625f * fbh));
        setInk (g, juce::Colour (0x12e9b94d));
        g.fillRect (juce::Rectangle<float> (fx, fb - 0.875f * fbh, fw, 0.25f * fbh));
        setInk (g, juce::Colour (0x12f5793a));
        g.fillRect (juce::Rectangle<float> (fx, ft, fw, 0.125f * fbh));
        return;
    }

    const auto& state = ballistics[index (channel)];
    const auto f = dynamics::dbToBarFraction (state.rmsDb) * fbh;
    if (f > 1.0f)
    {
        // The whole body takes the colour of its current level, not one colour per zone: at -12 dB
        // it is gold from top to bottom.
        setInk (g, dynamics::levelColour (state.rmsDb));
        g.fillRect (juce::Rectangle<float> (fx + 2.0f, fb - f, fw - 4.0f, f));
    }

    const auto q = dynamics::dbToBarFraction (state.peakDb) * fbh;
    if (q > 1.0f)
    {
        setInk (g, HouseColours::gold);
        // The tick is 2 px high and centred on its level. It is drawn after the body so that it
        // stays visible when the two meet.
        g.fillRect (juce::Rectangle<float> (fx + 1.0f, fb - q - 1.0f, fw - 2.0f, 2.0f));
    }

    // The chips lie over the moving body, so they belong to this pass. Below 24 px zoneChips would
    // return only empty boxes.
    if (right && cbAssist && bh >= 24)
        paintZoneLabels (g, x, w, t, bh);

    // The strip starts 3 px below the bar, which leaves 31 px of a 32 px readout or 15 of a 16 px
    // one: two rows of 15 in the first case, one row shared by PK and RMS in the second.
    auto strip = juce::Rectangle<int> (x, b + 3, w, std::max (0, rest - bh - 3));
    const auto heldPeak = heldPeakDb[index (channel)];
    const auto heldRms = heldRmsDb[index (channel)];
    juce::Rectangle<int> peakBox, rmsBox;
    if (readoutHeight >= 32)
    {
        peakBox = dynamics::takeTop (strip, 15);
        rmsBox = dynamics::takeTop (strip, 15);
    }
    else
    {
        auto line = dynamics::takeTop (strip, 15);
        peakBox = line.removeFromLeft (w / 2);
        rmsBox = line;
    }

    setInkFont (g, monoFont (9.5f, 0.0f, false));
    setInk (g, dynamics::levelColour (heldPeak));
    drawText (g, "PK " + dynamics::formatBarDb (heldPeak), peakBox, juce::Justification::centred, true);
    setInk (g, HouseColours::mute);
    drawText (g, "RMS " + dynamics::formatBarDb (heldRms), rmsBox, juce::Justification::centred, true);
}

void DynamicsMeter::paintZoneLabels (juce::Graphics& g, int x, int w, int t, int bh)
{
    const auto font = monoFont (8.5f, 0.1f, true);
    const auto chips = dynamics::zoneChips (x, w, t, bh,
        [this, &font] (const char* text)
        {
            // Widths are stored by word alone, which holds while the chip font is fixed. If its
            // size or spacing comes to vary, the key must include the font.
            const auto found = chipTextWidths.find (text);
            if (found != chipTextWidths.end())
                return found->second;
            return chipTextWidths[text] = juce::GlyphArrangement::getStringWidth (font, text);
        });

    setInkFont (g, font);
    for (const auto& chip : chips)
    {
        // A chip that would run past the bar's bottom comes back with an empty box. At 24 px the
        // first one takes 1 to 13 px from the top, the next would end at 26, and so only "P" is
        // drawn.
        if (chip.box.isEmpty())
            continue;
        // The dark plate separates the word from the body behind it, whose colour changes with the
        // level.
        setInk (g, juce::Colour (0xd10f070e));
        g.fillRoundedRectangle (chip.box.toFloat(), 2.0f);
        setInk (g, chip.colour.withAlpha (static_cast<juce::uint8> (0xf2)));
        drawText (g, chip.text, chip.box, juce::Justification::centred, false);
    }
}

void DynamicsMeter::paintScale (juce::Graphics& g, const dynamics::Layout& layout)
{
    const int bh = layout.barHeight;
    if (bh < 8)
        return;

    const int span = layout.rightBar.getRight() - layout.leftBar.getX();
    setInkFont (g, monoFont (9.0f, 0.0f, false));
    for (const int mark : { 0, -6, -12, -18, -24, -36, -48 })
    {
        // Below 90 px only 0, -18 and -48 remain. At 90 px neighbouring 6 dB marks are 11.25 px
        // apart, close to the 12 px height of a number's box.
        if (!dynamics::scaleMarkShown (mark, bh))
            continue;

        // Uses the same dB mapping as the bars. With the top at 50 and 148 px of height, -18 dB
        // gives 50 + 148 - 92.5 = 105.5, cut to 105.
        const int y = dynamics::scaleMarkY (mark, layout.barTop, bh);
        if (span > 0)
        {
            setInk (g, juce::Colour (0x4c8a7a86));
            g.fillRect (layout.leftBar.getX(), y, span, 1);
        }
        setInk (g, juce::Colour (0xd9b0a3ad));
        // The number is centred on its line in the column between the bars and drawn after it, so
        // the line passes behind the digits.
        drawText (g, juce::String (mark),
            juce::Rectangle<int> (layout.leftBar.getRight(), y - 6, layout.scaleWidth, 12),
            juce::Justification::centred, true);
    }
}
