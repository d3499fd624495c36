#pragma once

#include "lookandfeel/HouseColours.h"
#include "views/PanelLayout.h"
#include "views/ViewColours.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

// The rules of the stereo field view apart from its painting: the 3-second averages, the readout
// texts, the verdict and the layout. Pure functions of their arguments. [message thread]
namespace stereofield
{
/** Per-tick weight of the 3-second averages: about a 3 s time constant at the 33 ms tick. */
inline constexpr float averageStep = 0.011f;

/** Largest magnitude of a goniometer sample kept: the largest the processor measures. Only
    garbage lies beyond it; the trace's segments are clipped before they are drawn. */
inline constexpr float maxTraceSample = 1.0e6f;

/** The width, balance and correlation as the view keeps them: a value that is not finite takes
    the view's default (width 0, balance 0, correlation 1), and each is held to its range (width
    0..2, balance and correlation -1..+1). Well-formed values pass unchanged. */
inline float saneWidth (float width) noexcept
{
    return std::isfinite (width) ? std::clamp (width, 0.0f, 2.0f) : 0.0f;
}

inline float saneBalance (float balance) noexcept
{
    return std::isfinite (balance) ? std::clamp (balance, -1.0f, 1.0f) : 0.0f;
}

inline float saneCorrelation (float correlation) noexcept
{
    return std::isfinite (correlation) ? std::clamp (correlation, -1.0f, 1.0f) : 1.0f;
}

/** A goniometer sample as the trace uses it: 0 when not finite, else within +-maxTraceSample. */
inline float saneTraceSample (float sample) noexcept
{
    return std::isfinite (sample) ? std::clamp (sample, -maxTraceSample, maxTraceSample) : 0.0f;
}

/** The slowly smoothed width and correlation behind the "3S AVG" line and the verdict. */
struct Averages
{
    float width = 0.0f;
    float correlation = 1.0f;
    bool valid = false; ///< seeded since the last tick without signal
};

/** One tick of the averages: unseeded without signal, seeded by the first tick with signal,
    then moved 0.011 of the way toward the new values per tick. */
inline void updateAverages (Averages& averages, float width, float correlation, bool active) noexcept
{
    if (!active)
    {
        averages.valid = false;
        return;
    }

    if (!averages.valid)
    {
        averages.width = width;
        averages.correlation = correlation;
        averages.valid = true;
        return;
    }

    averages.width += averageStep * (width - averages.width);
    averages.correlation += averageStep * (correlation - averages.correlation);
}

/** The balance readout after "BAL ": "12% L", "C", "99% R"; "--" without signal. */
inline juce::String balanceText (float balance, bool active)
{
    if (!active)
        return "--";
    if (balance < -0.05f)
        return juce::String (static_cast<int> (-balance * 100.0f)) + "% L";
    if (balance > 0.05f)
        return juce::String (static_cast<int> (balance * 100.0f)) + "% R";
    return "C";
}

/** The width readout: "W 0.64", or "W --" without signal. */
inline juce::String widthText (float width, bool active)
{
    return "W " + (active ? juce::String (width, 2) : juce::String ("--"));
}

/** The averages line, for example "3S AVG  CORR 0.82   W 0.64". */
inline juce::String averagesText (const Averages& averages, bool active)
{
    if (!active)
        return "3S AVG  CORR --   W --";
    return "3S AVG  CORR " + juce::String (averages.correlation, 2) + "   W "
        + juce::String (averages.width, 2);
}

/** The correlation meter's value text: two decimals, or "--" without signal. */
inline juce::String correlationText (float correlation, bool active)
{
    return active ? juce::String (correlation, 2) : juce::String ("--");
}

struct Verdict
{
    const char* text;
    juce::Colour colour;
};

/** The one-line verdict on the averaged correlation (raw while the averages are unseeded) and
    the raw width; first matching rule wins. */
inline Verdict verdictFor (const Averages& averages, float correlation, float width, bool active)
{
    if (!active)
        return { "NO SIGNAL", HouseColours::mute };

    const auto c = averages.valid ? averages.correlation : correlation;
    if (c < -0.4f)
        return { "PHASE: CANCELS IN MONO", juce::Colour (0xffca2986) };
    if (c < -0.05f)
        return { "CHECK MONO", HouseColours::gold };
    if (width < 0.3f)
        return { "MONO / TOO NARROW", ViewColours::warningOrange };
    if (width < 0.7f)
        return { "NARROW", HouseColours::gold };
    if (width < 1.2f)
        return { "OPTIMAL", HouseColours::cream };
    return { "TOO WIDE / PHASE", juce::Colour (0xffca2986) };
}

/** Where everything of the view goes for a component of the given size. */
struct Layout
{
    juce::Rectangle<int> content;      ///< the bounds less the inset and the 12/6 px margins
    juce::Rectangle<int> header;       ///< title and subtitle row
    juce::Rectangle<int> goniometer;   ///< the area the goniometer's square is centred in
    juce::Rectangle<int> meter;        ///< correlation meter
    juce::Rectangle<int> averages;     ///< "3S AVG" line
    juce::Rectangle<int> widthBalance; ///< W and BAL (and the verdict when it has no row)
    juce::Rectangle<int> verdict;      ///< the verdict's own row; empty when stacked
    bool sideBySide = false;
};

using panellayout::takeBottom;
using panellayout::takeTop;

inline Layout layoutFor (int componentWidth, int componentHeight, bool hudMode)
{
    Layout layout;
    const auto start = panellayout::startPanel (componentWidth, componentHeight, hudMode);
    layout.content = start.content;
    layout.header = start.header;
    auto area = start.belowHeader;

    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    layout.sideBySide = h < 150 && w >= 2 * h;

    if (layout.sideBySide)
    {
        layout.goniometer = area.removeFromLeft (std::min (w, h));
        area.removeFromLeft (std::min (14, area.getWidth()));
        const int blockHeight = std::min (h, 82);
        auto block
            = juce::Rectangle<int> (area.getX(), y + (h - blockHeight) / 2, area.getWidth(), blockHeight);
        layout.meter = takeTop (block, 28);
        layout.averages = takeTop (block, 16);
        layout.widthBalance = takeTop (block, 18);
        layout.verdict = takeTop (block, 18);
    }
    else
    {
        layout.widthBalance = takeBottom (area, 18);
        layout.averages = takeBottom (area, 14);
        layout.meter = takeBottom (area, 28);
        layout.goniometer = area;
        layout.verdict = { x, y + h, 0, 0 };
    }

    return layout;
}

/** The goniometer's square inside its area: side, and top-left at integer halves. */
inline juce::Rectangle<int> goniometerSquare (juce::Rectangle<int> area)
{
    const int side = std::min (area.getWidth(), area.getHeight());
    const int half = side / 2;
    return { area.getX() + area.getWidth() / 2 - half, area.getY() + area.getHeight() / 2 - half, side,
        side };
}

/** Cuts segment to the part inside the square low..high on both axes; false when nothing of
    it is inside. A segment within the square is left exactly as it is. Keeps the far ends of loud
    samples out of the rasteriser, whose fixed-point edges cannot hold them, without turning
    the segment. */
inline bool clipToSquare (juce::Line<float>& segment, float low, float high) noexcept
{
    const double x0 = segment.getStartX(), y0 = segment.getStartY();
    const double dx = segment.getEndX() - x0, dy = segment.getEndY() - y0;
    double enter = 0.0, leave = 1.0;
    // One side of the square: p is the segment's motion against it, q its start's distance inside.
    const auto side = [&enter, &leave] (double p, double q)
    {
        if (p == 0.0)
            return q >= 0.0;
        const double t = q / p;
        if (p < 0.0)
        {
            if (t > leave)
                return false;
            enter = std::max (enter, t);
        }
        else
        {
            if (t < enter)
                return false;
            leave = std::min (leave, t);
        }
        return true;
    };
    if (!side (-dx, x0 - low) || !side (dx, high - x0) || !side (-dy, y0 - low) || !side (dy, high - y0))
        return false;

    const auto at = [&] (double t)
    { return juce::Point<float> (static_cast<float> (x0 + t * dx), static_cast<float> (y0 + t * dy)); };
    if (leave < 1.0)
        segment.setEnd (at (leave));
    if (enter > 0.0)
        segment.setStart (at (enter));
    return true;
}

/** A left/right sample pair as a point of the trace in an image of the given side: mid up, side
    to the right, full scale at 4 px inside the edge. */
inline juce::Point<float> tracePoint (float left, float right, int side) noexcept
{
    const auto c = 0.5f * static_cast<float> (side);
    const auto r = c - 4.0f;
    return { c + (right - left) * 0.5f * r, c - (right + left) * 0.5f * r };
}
} // namespace stereofield
