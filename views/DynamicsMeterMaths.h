#pragma once

#include "lookandfeel/HouseColours.h"
#include "views/PanelLayout.h"
#include "views/ViewColours.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

// The rules of the dynamics meter apart from its painting: dB conversions, meter ballistics,
// loudness texts and colours, the headroom advice and the layout. Pure functions of their
// arguments. [message thread]
namespace dynamics
{
/** The floor of every dB value the meter keeps: silence. */
inline constexpr float floorDb = -90.0f;
/** The top of every dB value the meter keeps. The processor measures samples up to 1,000,000
    (120 dBFS, a loudness or true peak a few dB above that), so nothing it reports comes near;
    the ceiling keeps an absurd level (1e30, infinity) from turning into a text or a coordinate. */
inline constexpr float ceilingDb = 200.0f;
/** "No value" in the loudness members. */
inline constexpr float noLoudness = -120.0f;
/** Peak fall per feed: 26 dB in 30 feeds. */
inline constexpr float peakDecayDb = 0.8666667f;
/** Share of the remaining distance the RMS display moves per feed. */
inline constexpr float rmsSmoothing = 0.3f;
/** Feeds between two refreshes of the held PK and RMS readouts. */
inline constexpr int readoutRefreshFeeds = 10;

/** Linear level to dB: -90 for 0, below 0 and NaN; never above ceilingDb. */
inline float gainToDb (float x) noexcept
{
    if (!(x > 0.0f))
        return floorDb;
    return std::clamp (20.0f * std::log10 (x), floorDb, ceilingDb);
}

/** Height fraction of a bar for a level: 0 at -48 dB and below, 1 at 0 dB and above. */
inline float dbToBarFraction (float db) noexcept
{
    if (std::isnan (db))
        return 0.0f;
    return std::clamp ((db + 48.0f) / 48.0f, 0.0f, 1.0f);
}

/** One decimal, halves away from zero, no negative zero, "+" above zero; "-INF" at -89.95 dB
    and below. */
inline juce::String formatBarDb (float db)
{
    if (!(db > -89.95f))
        return "-INF";
    const auto tenths = std::round (static_cast<double> (std::min (db, ceilingDb)) * 10.0);
    const auto a = tenths == 0.0 ? 0.0 : tenths / 10.0;
    return (a > 0.0 ? "+" : "") + juce::String (a, 1);
}

/** The display state of one channel's bar. */
struct ChannelBallistics
{
    float peakDb = floorDb;    ///< falling peak tick
    float rmsDb = floorDb;     ///< smoothed RMS body
    float peakMaxDb = floorDb; ///< highest peak since the last readout refresh
};

/** One feed of one channel: the peak jumps up at once and falls 0.8666667 dB per feed, the RMS
    moves 30% of the way toward the new level. */
inline void applyBallistics (ChannelBallistics& channel, float peakLin, float rmsLin) noexcept
{
    const auto p = gainToDb (peakLin);
    const auto r = gainToDb (rmsLin);
    channel.peakDb = std::max (channel.peakDb - peakDecayDb, p);
    channel.rmsDb += rmsSmoothing * (r - channel.rmsDb);
    channel.peakMaxDb = std::max (channel.peakMaxDb, p);
}

/** A loudness value (LUFS, or dBTP for the true peak) as the meter keeps it: not finite or at
    most -120 is "no value", and nothing is kept above ceilingDb. */
inline float saneLoudness (float value) noexcept
{
    if (std::isnan (value))
        return noLoudness;
    return std::clamp (value, noLoudness, ceilingDb);
}

/** A loudness range as the meter keeps it: 0 when not finite or negative, at most 120 LU. */
inline float saneRange (float lu) noexcept
{
    if (std::isnan (lu))
        return 0.0f;
    return std::clamp (lu, 0.0f, 120.0f);
}

/** "-INF" at -119.5 and below (and for NaN), else one decimal: "-14.2". */
inline juce::String formatLufs (float value)
{
    if (!(value > -119.5f))
        return "-INF";
    return juce::String (std::min (value, ceilingDb), 1);
}

/** The loudness range with one decimal, or "--" up to 0.05 LU. */
inline juce::String loudnessRangeText (float lu)
{
    if (!(lu > 0.05f))
        return "--";
    return juce::String (std::min (lu, 120.0f), 1);
}

/** Red above 0 dBTP, gold above -1, else cream. */
inline juce::Colour truePeakColour (float dbtp) noexcept
{
    if (dbtp > 0.0f)
        return ViewColours::warningOrange;
    if (dbtp > -1.0f)
        return HouseColours::gold;
    return HouseColours::cream;
}

/** Colour of a bar level or PK readout: orange above -6 dB, gold above -18, else cream. */
inline juce::Colour levelColour (float db) noexcept
{
    if (db > -6.0f)
        return ViewColours::warningOrange;
    if (db > -18.0f)
        return HouseColours::gold;
    return HouseColours::cream;
}

/** The mix-bus headroom verdict on the true peak. */
struct HeadroomAdvice
{
    const char* word;
    const char* mark; ///< empty without a value
    const char* sentence;
    juce::Colour colour;
    bool hasValue;
};

inline HeadroomAdvice headroomAdvice (float truePeakDbtp) noexcept
{
    const auto t = truePeakDbtp;
    if (!(t > -119.5f))
        return { "--", "", "play audio to check mastering headroom", HouseColours::mute, false };
    if (t >= -0.1f)
        return { "TIGHTEN", "!!", "hitting the ceiling; pull down toward -6 to -3 dBTP",
            ViewColours::warningOrange, true };
    if (t > -3.0f)
        return { "CAUTION", "!", "a little hot; -6 to -3 dBTP gives mastering more room", HouseColours::gold,
            true };
    if (t >= -12.0f)
        return { "GOOD", "ok", "good headroom for mastering", HouseColours::cream, true };
    return { "PLENTY", "ok", "lots of headroom; mastering brings the level up", HouseColours::cream, true };
}

/** The advice row's headline: "!! TIGHTEN  0.3 DBTP", or just "--" without a value. */
inline juce::String headroomHeadline (float truePeakDbtp)
{
    const auto advice = headroomAdvice (truePeakDbtp);
    if (!advice.hasValue)
        return advice.word;
    return juce::String (advice.mark) + " " + advice.word + "  "
        + juce::String (std::min (truePeakDbtp, ceilingDb), 1) + " DBTP";
}

using panellayout::takeTop;

/** Where the loudness block and its RESET box go. */
struct LoudnessBlockLayout
{
    juce::Rectangle<int> box;      ///< the drawn block (non-HUD: the outlined box; HUD: the top row)
    juce::Rectangle<int> resetRow; ///< HUD roomy only: the row holding the RESET box
    juce::Rectangle<int> resetHit; ///< roomy forms: the RESET hit area; empty otherwise
    juce::Rectangle<int> resetBox; ///< roomy forms: the drawn RESET box; empty otherwise
};

/** Lays the loudness block out at the top of area and removes its height (trailing gap
    included) from area. */
inline LoudnessBlockLayout takeLoudnessBlock (juce::Rectangle<int>& area, bool hudMode, bool roomy)
{
    LoudnessBlockLayout block;
    if (hudMode)
    {
        block.box = takeTop (area, roomy ? 52 : 40);
        if (roomy)
        {
            block.resetRow = takeTop (area, 22);
            block.resetBox = { block.resetRow.getX(), block.resetRow.getY() + 1,
                std::max (0, std::min (68, block.resetRow.getWidth())),
                std::max (0, block.resetRow.getHeight() - 2) };
            block.resetHit = block.resetBox;
        }
        takeTop (area, 2);
        return block;
    }

    block.box = takeTop (area, roomy ? 58 : 34);
    if (roomy)
    {
        const int c = block.box.getWidth() / 3;
        const int half = block.box.getHeight() / 2;
        block.resetHit = { block.box.getX() + 2 * c, block.box.getY() + half, c, half };
        block.resetBox = { block.resetHit.getX() + 8, block.resetHit.getY() + 6, std::max (0, c - 16),
            std::max (0, half - 12) };
    }
    return block;
}

/** Where everything of the meter goes for a component of the given size. */
struct Layout
{
    juce::Rectangle<int> content;     ///< the bounds less the inset and the 12/6 px margins
    juce::Rectangle<int> header;      ///< title row
    juce::Rectangle<int> belowHeader; ///< what is left below the header and its gap
    bool roomy = false;               ///< the loudness block has room for its roomy form
    bool showAdvice = false;          ///< the headroom advice row is shown
    juce::Rectangle<int> resetHit;    ///< the RESET hit area of this layout
    juce::Rectangle<int> resetBox;    ///< the drawn RESET box
    LoudnessBlockLayout loudness;
    juce::Rectangle<int> advice; ///< the headroom advice row; empty when not shown
    juce::Rectangle<int> bars;   ///< both bars and the scale between them
    juce::Rectangle<int> leftBar, rightBar;
    int scaleWidth = 0;     ///< the scale column between the bars
    int readoutHeight = 32; ///< the PK/RMS strip under each bar: 32 or 16
    int barTop = 0;         ///< top of both bars' level area
    int barHeight = 0;      ///< height of both bars' level area
};

inline Layout layoutFor (int componentWidth, int componentHeight, bool hudMode)
{
    Layout layout;
    const auto start = panellayout::startPanel (componentWidth, componentHeight, hudMode);
    layout.content = start.content;
    layout.header = start.header;
    layout.belowHeader = start.belowHeader;
    auto area = start.belowHeader;

    const int reserved = hudMode ? 74 : 58;
    const int room = area.getHeight();
    layout.roomy = room - reserved - 4 >= 68;
    layout.showAdvice = room - reserved - 26 >= 68;

    if (!layout.roomy)
    {
        const int w = std::min (60, layout.content.getWidth());
        layout.resetBox = { layout.content.getRight() - w, layout.content.getY() + 1, w,
            std::max (0, layout.header.getHeight() - 2) };
        layout.resetHit = layout.resetBox;
    }

    layout.loudness = takeLoudnessBlock (area, hudMode, layout.roomy);
    if (layout.roomy)
    {
        layout.resetHit = layout.loudness.resetHit;
        layout.resetBox = layout.loudness.resetBox;
    }

    takeTop (area, 4);
    if (layout.showAdvice)
    {
        layout.advice = takeTop (area, 18);
        takeTop (area, 4);
    }

    layout.bars = { layout.content.getX() + 4, area.getY(), std::max (0, layout.content.getWidth() - 8),
        std::max (0, layout.content.getBottom() - area.getY()) };
    const auto& b = layout.bars;
    layout.readoutHeight = b.getHeight() >= 94 ? 32 : 16;

    // Below 32 px there is no room for bars beside the scale: they get no width rather than less.
    const int bw = std::max (0, std::min (b.getWidth(), (b.getWidth() - 32) / 2));
    layout.scaleWidth = std::min (32, b.getWidth() - bw);
    layout.leftBar = { b.getX(), b.getY(), bw, b.getHeight() };
    layout.rightBar = { b.getX() + bw + layout.scaleWidth, b.getY(), b.getWidth() - bw - layout.scaleWidth,
        b.getHeight() };

    layout.barTop = b.getY() + 18;
    layout.barHeight = std::max (0, std::max (0, b.getHeight() - 18) - layout.readoutHeight - 2);
    return layout;
}

/** The dB scale marks drawn for a bar height: 0, -18 and -48 always, the rest from 90 px. */
inline bool scaleMarkShown (int markDb, int barHeight) noexcept
{
    return markDb == 0 || markDb == -18 || markDb == -48 || barHeight >= 90;
}

/** y of a scale mark, truncated. */
inline int scaleMarkY (int markDb, int barTop, int barHeight) noexcept
{
    const auto bh = static_cast<float> (barHeight);
    return static_cast<int> (
        static_cast<float> (barTop) + bh - bh * dbToBarFraction (static_cast<float> (markDb)));
}

/** One colour-blind zone chip on the right bar. */
struct ZoneChip
{
    juce::Rectangle<int> box; ///< empty when the word is skipped
    const char* text;
    juce::Colour colour;
};

/** The PEAK, LOUD and SAFE chips (letters below 48 px) for a bar of x, width w, level area top
    t and height bh; textWidth measures a word in the chip font. No chips below 24 px. */
template <typename MeasureText>
std::array<ZoneChip, 3> zoneChips (int x, int w, int t, int bh, MeasureText&& textWidth)
{
    struct Zone
    {
        const char* word;
        const char* letter;
        juce::uint32 argb;
        float high, low;
    };
    static constexpr Zone zones[] = { { "PEAK", "P", 0xfff5793a, 1.0f, 0.875f },
        { "LOUD", "L", 0xffe9b94d, 0.875f, 0.625f }, { "SAFE", "S", 0xfff7f3eb, 0.625f, 0.0f } };

    std::array<ZoneChip, 3> chips {};
    const bool words = bh >= 48;
    const int b = t + bh;
    int previousBottom = t;
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& zone = zones[i];
        chips[i] = { {}, words ? zone.word : zone.letter, juce::Colour (zone.argb) };
        if (bh < 24)
            continue;

        const int cw = static_cast<int> (std::ceil (textWidth (chips[i].text))) + 6;
        const auto middle = static_cast<float> (b) - static_cast<float> (bh) * 0.5f * (zone.high + zone.low);
        const int top = std::max (previousBottom + 1, juce::roundToInt (middle) - 6);
        if (top + 12 > b)
            continue;

        chips[i].box = { x + w - 3 - cw, top, cw, 12 };
        previousBottom = top + 12;
    }
    return chips;
}
} // namespace dynamics
