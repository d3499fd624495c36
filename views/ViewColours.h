#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours the analyser's views add to the house palette (lookandfeel/HouseColours.h). */
namespace ViewColours
{
inline const juce::Colour plotBackground { 0xff120e14 }; ///< behind plots and meters outside the HUD mode
inline const juce::Colour warningOrange { 0xfff5793a };  ///< clashes, negative correlation, overs
inline const juce::Colour guideGrey { 0xff8a7a86 };      ///< grid lines and guides, mostly with an alpha
} // namespace ViewColours
