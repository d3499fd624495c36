#pragma once

#include <juce_graphics/juce_graphics.h>

/** The house palette shared by both plug-ins' windows. Fixed colours: no theme or setting
    changes them (the analyser's track-colour themes are a separate palette).
*/
namespace HouseColours
{
inline const juce::Colour ink { 0xff0f070e };    ///< text boxes, combo boxes, tooltips; text on a lit button
inline const juce::Colour window { 0xff180d17 }; ///< window background, alert window fill
inline const juce::Colour panel { 0xff241a23 };  ///< sketched panels, popup menus, slider thumb
inline const juce::Colour line { 0xff31242f };   ///< outlines, slider track, pressed or hovered button
inline const juce::Colour cream { 0xfff7f3eb };  ///< main text, faint panel outlines
inline const juce::Colour pink { 0xffef45a0 };   ///< accent: lit buttons, ticks, accent strokes, glow
inline const juce::Colour gold { 0xffe9b94d };   ///< panel titles, arrows, slider value, focus outlines
inline const juce::Colour mute { 0xffb0a3ad };   ///< secondary text, idle button outline
inline const juce::Colour dim { 0xff6e5f6b };    ///< disabled ticks, idle toggle diamond
inline const juce::Colour violet { 0xff6f2eac }; ///< glow rings
inline const juce::Colour ochre { 0xffba8323 };  ///< glow rings
inline const juce::Colour deepPink { 0xffca2986 }; ///< outline of a lit text button
} // namespace HouseColours
