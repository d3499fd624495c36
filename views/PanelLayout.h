#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

/** The layout steps the meter panels share. */
namespace panellayout
{
/** Takes min(n, what is left) px from the top of area. */
inline juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int n)
{
    return area.removeFromTop (std::clamp (n, 0, area.getHeight()));
}

/** Takes min(n, what is left) px from the bottom of area. */
inline juce::Rectangle<int> takeBottom (juce::Rectangle<int>& area, int n)
{
    return area.removeFromBottom (std::clamp (n, 0, area.getHeight()));
}

/** The top of a meter panel: its content, header row and what is left below the header. */
struct PanelStart
{
    juce::Rectangle<int> content; ///< the bounds less the inset (4 px, none in the HUD) and 12/6 px margins
    juce::Rectangle<int> header;  ///< the 18 px title row
    juce::Rectangle<int> belowHeader; ///< what is left below the header and its 2 px gap
};

inline PanelStart startPanel (int componentWidth, int componentHeight, bool hudMode)
{
    PanelStart start;
    const int inset = hudMode ? 0 : 4;
    auto area = juce::Rectangle<int> (0, 0, std::max (0, componentWidth), std::max (0, componentHeight))
                    .reduced (inset)
                    .reduced (12, 6);
    start.content = area;
    start.header = takeTop (area, 18);
    takeTop (area, 2);
    start.belowHeader = area;
    return start;
}
} // namespace panellayout
