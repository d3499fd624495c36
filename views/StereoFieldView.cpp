/*
 * Keeps the latest stereo pairs and metrics and asks for a repaint only when the picture would
 * differ. pushPoints stores pairs and marks whether they changed; setMetrics, called after it,
 * formats what a paint would show and compares that with the last set. The goniometer trace lives
 * in an image that paint itself fades and strokes, so painting changes state: paintGoniometer
 * reports through traceAtRest whether the image still moved, and setMetrics keeps repainting until
 * it does not. The drawing code relies on the ranges the setters enforce.
 */
#include "views/StereoFieldView.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "lookandfeel/PanelPainters.h"
#include "views/ViewColours.h"

#include <cstring>

StereoFieldView::StereoFieldView() = default;

StereoFieldView::~StereoFieldView()
{
    traceImage = {};
}

void StereoFieldView::pushPoints (const float* left, const float* right, int count)
{
    // An empty push counts as a change only if pairs were held before, so repeated empty pushes
    // cause no repaints.
    if (count <= 0 || left == nullptr || right == nullptr)
    {
        pointsChanged = pointsChanged || numPoints != 0;
        numPoints = 0;
        return;
    }

    const int n = std::min (count, maxPoints);
    // Only raised in this method; setMetrics lowers it. An identical push therefore can't hide an
    // earlier change that is still waiting.
    pointsChanged = pointsChanged || n != numPoints;
    numPoints = n;
    for (int i = 0; i < numPoints; ++i)
    {
        // Cleaned before the comparison: a stored NaN would differ from itself and mark every push
        // as new.
        const auto l = stereofield::saneTraceSample (left[i]);
        const auto r = stereofield::saneTraceSample (right[i]);
        auto& storedLeft = traceLeft[static_cast<size_t> (i)];
        auto& storedRight = traceRight[static_cast<size_t> (i)];
        pointsChanged = pointsChanged || l != storedLeft || r != storedRight;
        storedLeft = l;
        storedRight = r;
    }
}

void StereoFieldView::setMetrics (float newWidth, float newBalance, float newCorrelation, bool isActive)
{
    width = stereofield::saneWidth (newWidth);
    balance = stereofield::saneBalance (newBalance);
    correlation = stereofield::saneCorrelation (newCorrelation);
    active = isActive;
    // Updated on every call, even one that ends without a repaint, and before computeShown, which
    // formats the averages.
    stereofield::updateAverages (averages, width, correlation, active);

    computeShown (nextShown);
    // A default Shown has valid false and computeShown sets it true, so the first call always
    // repaints. traceAtRest covers a trace that still fades while the values stand still.
    if (nextShown == shown && !pointsChanged && traceAtRest)
        return;
    std::swap (shown, nextShown);
    // Cleared on asking, not on painting, so pairs pushed in between raise it again.
    pointsChanged = false;
    repaint();
}

void StereoFieldView::setHudMode (bool on)
{
    if (hudMode == on)
        return;
    hudMode = on;
    repaint();
}

// Has to cover everything a paint derives from the values, through the same stereofield calls; a
// readout left out here would go stale until something else changed.
void StereoFieldView::computeShown (Shown& into) const
{
    into.valid = true;
    into.hud = hudMode;
    into.active = active;
    // No bar is drawn while inactive, so a fixed 0 keeps a drifting correlation from causing
    // repaints. While active it compares exactly, whereas the texts compare as formatted.
    into.meterCorrelation = active ? correlation : 0.0f;
    into.width = getWidth();
    into.height = getHeight();
    const auto verdict = stereofield::verdictFor (averages, correlation, width, active);
    into.texts = { stereofield::correlationText (correlation, active),
        stereofield::averagesText (averages, active), stereofield::widthText (width, active),
        stereofield::balanceText (balance, active), verdict.text };
    into.verdictColour = verdict.colour.getARGB();
}

void StereoFieldView::resized() { }

void StereoFieldView::paint (juce::Graphics& g)
{
    const auto layout = stereofield::layoutFor (getWidth(), getHeight(), hudMode);
    texts.beginPaint();

    if (!hudMode)
        drawCachedSketchPanel (outlines, g,
            juce::Rectangle<int> (4, 4, std::max (0, getWidth() - 8), std::max (0, getHeight() - 8))
                .toFloat(),
            318);
    texts.drawPainted (g, "stereo header", layout.header,
        [] (juce::Graphics& hg, juce::Rectangle<int> box)
        { drawPanelHeader (hg, box, "STEREO FIELD", "how wide, and will it hold up in mono"); });

    paintCorrelationMeter (g, layout.meter);

    texts.draw (g, stereofield::averagesText (averages, active), monoFont (9.5f, 0.08f, false),
        juce::Colour (0xd9b0a3ad), layout.averages, juce::Justification::centred,
        TextStampCache::Mode::ellipsis);

    paintWidthBalance (g, layout.widthBalance, layout.verdict);
    paintGoniometer (g, layout.goniometer);
}

juce::Rectangle<float> StereoFieldView::meterTrack (juce::Rectangle<int> area)
{
    // The 15 units above the track hold the captions. An area of 200 x 40 gives a track of 196 x
    // 9; at a height of 20 only 5 remain.
    return { static_cast<float> (area.getX() + 2), static_cast<float> (area.getY() + 15),
        static_cast<float> (std::max (0, area.getWidth() - 4)),
        static_cast<float> (std::min (9, std::max (0, area.getHeight() - 15))) };
}

void StereoFieldView::paintCorrelationMeter (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto track = meterTrack (area);
    g.setColour (ViewColours::plotBackground);
    g.fillRect (track);

    const auto c = track.getX() + 0.5f * track.getWidth();
    // Maps -1..+1 onto the track, with 0 in the centre. On a track 196 wide, -0.5 lands 49 from
    // the left and the bar spans 49 to 98.
    const auto p = track.getX() + (correlation * 0.5f + 0.5f) * track.getWidth();
    const auto colour = !active ? HouseColours::mute
                                : (correlation < 0.0f ? ViewColours::warningOrange : HouseColours::gold);

    if (active)
    {
        g.setColour (colour.withAlpha (static_cast<juce::uint8> (0xe6)));
        g.fillRect (
            juce::Rectangle<float> (std::min (p, c), track.getY(), std::abs (p - c), track.getHeight()));
    }

    g.setColour (HouseColours::cream);
    g.fillRect (juce::Rectangle<float> (c - 0.5f, track.getY() - 2.0f, 1.0f, track.getHeight() + 4.0f));

    texts.draw (g, "CORR", monoFont (9.5f, 0.14f, false), HouseColours::mute,
        juce::Rectangle<int> (area.getX(), area.getY(), 60, 13), juce::Justification::topLeft,
        TextStampCache::Mode::clipped);
    texts.draw (g, stereofield::correlationText (correlation, active), monoFont (10.5f, 0.0f, true), colour,
        juce::Rectangle<int> (area.getRight() - 60, area.getY(), 60, 13), juce::Justification::topRight,
        TextStampCache::Mode::clipped);
}

void StereoFieldView::paintWidthBalance (
    juce::Graphics& g, juce::Rectangle<int> row, juce::Rectangle<int> verdictRow)
{
    const bool ownVerdictRow = verdictRow.getWidth() > 0 && verdictRow.getHeight() > 0;
    const int rowWidth = row.getWidth();
    juce::Rectangle<int> widthBox, balanceBox, verdictBox;
    if (ownVerdictRow)
    {
        widthBox = row.removeFromLeft (rowWidth / 2);
        balanceBox = row;
        verdictBox = verdictRow;
    }
    else
    {
        // removeFromLeft shrinks row, so half of the rest is a third of the whole: 301 splits into
        // 100, 100 and 101.
        widthBox = row.removeFromLeft (rowWidth / 3);
        balanceBox = row.removeFromLeft (row.getWidth() / 2);
        verdictBox = row;
    }

    const auto font = monoFont (10.5f, 0.06f, false);
    texts.draw (g, stereofield::widthText (width, active), font, HouseColours::mute, widthBox,
        juce::Justification::centredLeft, TextStampCache::Mode::ellipsis);
    texts.draw (g, "BAL " + stereofield::balanceText (balance, active), font, HouseColours::mute, balanceBox,
        juce::Justification::centredLeft, TextStampCache::Mode::ellipsis);

    const auto verdict = stereofield::verdictFor (averages, correlation, width, active);
    texts.draw (g, verdict.text, monoFont (10.5f, 0.06f, true), verdict.colour, verdictBox,
        ownVerdictRow ? juce::Justification::centredLeft : juce::Justification::centredRight,
        TextStampCache::Mode::fitted, 0.8f);
}

void StereoFieldView::paintGoniometer (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto square = stereofield::goniometerSquare (area);
    const int side = square.getWidth();
    // Too small to draw. Reporting rest matters: a traceAtRest left false would make setMetrics
    // ask for a repaint on every call.
    if (side < 20)
    {
        traceAtRest = true; // no trace is drawn
        return;
    }

    const auto bg = hudMode ? HouseColours::window : ViewColours::plotBackground;
    // A new side length starts a blank trace. A change of HUD mode at the same side keeps the
    // image, and the fade carries it to the new background over the next paints.
    if (!traceImage.isValid() || traceImage.getWidth() != side || traceImage.getHeight() != side)
    {
        // A software image: the trace persists in it across paints whatever the window's renderer.
        traceImage = juce::Image (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
        juce::Graphics fresh (traceImage);
        fresh.fillAll (bg);
    }

    // The pixels before this paint's fade and strokes: when they come out the same, the trace has
    // come to rest, and the same pairs would leave it so again.
    const auto pixelRows = [this] (auto&& visit)
    {
        // Goes row by row because a line in the image may be longer than its pixels, while the
        // copy is packed: at a side of 200, row 3 starts at byte 2400.
        const juce::Image::BitmapData data (traceImage, juce::Image::BitmapData::readWrite);
        const auto rowBytes = static_cast<size_t> (data.width * data.pixelStride);
        for (int y = 0; y < data.height; ++y)
            visit (data.getLinePointer (y), static_cast<size_t> (y) * rowBytes, rowBytes);
    };
    traceBefore.resize (static_cast<size_t> (side) * static_cast<size_t> (side) * 4);
    pixelRows ([this] (const juce::uint8* row, size_t offset, size_t bytes)
        { std::memcpy (traceBefore.data() + offset, row, bytes); });

    {
        juce::Graphics trace (traceImage);
        // Faded first, so this paint's strokes keep their full strength. 0x4c is about 30 %
        // background, which leaves about 3 % of an old stroke after ten paints. The fade runs by
        // paints, not by time.
        trace.fillAll (bg.withAlpha (static_cast<juce::uint8> (0x4c)));

        if (numPoints >= 2)
        {
            // Thins long traces: 1024 pairs give a step of 9 and 113 segments, 200 pairs a step of
            // 1 and 199.
            const int step = std::max (1, numPoints / 110);
            trace.setColour (juce::Colour (0xd9e9b94d));
            auto previous = stereofield::tracePoint (traceLeft[0], traceRight[0], side);
            for (int i = step; i < numPoints; i += step)
            {
                const auto point = stereofield::tracePoint (
                    traceLeft[static_cast<size_t> (i)], traceRight[static_cast<size_t> (i)], side);
                // Clipped a few pixels outside the image, so the stroke's ends never show.
                juce::Line<float> segment { previous, point };
                if (stereofield::clipToSquare (segment, -4.0f, static_cast<float> (side) + 4.0f))
                    trace.drawLine (segment, 1.5f);
                // The unclipped point, drawn or not, so the next segment keeps its true direction.
                previous = point;
            }
        }
    }

    // Equal bytes mean that fade and strokes cancelled out. After a difference, setMetrics asks
    // for another paint even without new pairs.
    bool unchanged = true;
    pixelRows ([this, &unchanged] (const juce::uint8* row, size_t offset, size_t bytes)
        { unchanged = unchanged && std::memcmp (traceBefore.data() + offset, row, bytes) == 0; });
    traceAtRest = unchanged;

    // Only the copy to the screen depends on the clip; the trace above has already advanced by one
    // step.
    if (g.getClipBounds().intersects (square))
        g.drawImageAt (traceImage, square.getX(), square.getY());

    paintGoniometerOverlay (g, square);
}

void StereoFieldView::paintGoniometerOverlay (juce::Graphics& g, juce::Rectangle<int> square)
{
    const int side = square.getWidth();
    const auto cx = static_cast<float> (square.getX()) + 0.5f * static_cast<float> (side);
    const auto cy = static_cast<float> (square.getY()) + 0.5f * static_cast<float> (side);
    // The minimum side of 20 in paintGoniometer keeps r at 6 or more. For 200, r is 96 and d about
    // 67.9.
    const auto r = 0.5f * static_cast<float> (side) - 4.0f;
    const auto d = 0.7071f * r;

    // The circle and diagonals depend only on the square: stroked once, filled on every paint.
    // The circle is flattened as finely as stroking it on this context would (finer on a scaled
    // display), so filling the stroke draws what stroking the circle does.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (square != guideSquare || pixelScale != guidePixelScale)
    {
        guideSquare = square;
        guidePixelScale = pixelScale;
        juce::Path circle;
        circle.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        guideCircle.clear();
        juce::PathStrokeType (1.0f).createStrokedPath (guideCircle, circle, {}, pixelScale);
        // Each diagonal on its own, as drawLine fills it: where they cross, both blend.
        for (auto& diagonal : guideDiagonals)
            diagonal.clear();
        guideDiagonals[0].addLineSegment ({ cx - d, cy - d, cx + d, cy + d }, 1.0f);
        guideDiagonals[1].addLineSegment ({ cx + d, cy - d, cx - d, cy + d }, 1.0f);
    }

    g.setColour (juce::Colour (0x4cb0a3ad));
    g.fillPath (guideCircle);
    if (r > 0.0f)
    {
        g.fillRect (juce::Rectangle<float> (cx, cy - r, 1.0f, 2.0f * r));
        g.fillRect (juce::Rectangle<float> (cx - r, cy, 2.0f * r, 1.0f));
    }

    g.setColour (juce::Colour (0x298a7a86));
    for (const auto& diagonal : guideDiagonals)
        g.fillPath (diagonal);

    const auto font = monoFont (9.0f, 0.0f, true);
    const auto label = [&] (const char* text, int x, int y)
    {
        texts.draw (g, text, font, HouseColours::mute, juce::Rectangle<int> (x, y, 14, 13),
            juce::Justification::centred, TextStampCache::Mode::clipped);
    };
    // The boxes for L and R touch the upper diagonal ends with a corner: for a square of 200 at
    // the origin, L starts at (18, 19).
    label ("L", static_cast<int> (cx - d) - 14, static_cast<int> (cy - d) - 13);
    label ("R", static_cast<int> (cx + d), static_cast<int> (cy - d) - 13);
    label ("M", static_cast<int> (cx) - 7, static_cast<int> (cy - r) - 1);
}
