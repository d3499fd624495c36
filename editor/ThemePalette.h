#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** One of the four track-colour palettes shared by the multi-track overlay, the Auto-Mixer table
    and the settings page. Colour 0 belongs to the main curve, colours 1 to 8 to the relay tracks
    in list order. */
struct ThemePalette
{
    const char* name;
    std::array<juce::uint32, 9> colours;
};

inline constexpr std::array<ThemePalette, 4> themePalettes { {
    { "TIE-DYE",
        { 0xffef45a0, 0xffe9b94d, 0xffaa77d9, 0xfff5793a, 0xff6f2eac, 0xfff7f3eb, 0xffca2986, 0xffb0a3ad,
            0xffba8323 } },
    { "NEON",
        { 0xffff2d95, 0xff00e5ff, 0xffc6ff00, 0xffff9100, 0xff7c4dff, 0xff00ffa3, 0xffffea00, 0xffff5252,
            0xffefeae2 } },
    { "SUNSET",
        { 0xffe0533d, 0xfff2a65a, 0xffd4b896, 0xffc96e8c, 0xff8c5a9e, 0xffe8d26a, 0xffb4552d, 0xff9c8b77,
            0xffefeae2 } },
    { "CVD SAFE",
        { 0xfff7f3eb, 0xffe69f00, 0xff56b4e9, 0xff009e73, 0xfff0e442, 0xff0072b2, 0xffd55e00, 0xffcc79a7,
            0xffb0a3ad } },
} };

/** Index of the palette a `theme` setting selects: the value itself for 0..3, else 0 (a saved
    setting may hold 0..7, and anything else must still draw). */
constexpr int themePaletteIndex (int theme) noexcept
{
    return theme >= 0 && theme < (int) themePalettes.size() ? theme : 0;
}

/** The palette a `theme` setting selects. */
constexpr const ThemePalette& themePaletteFor (int theme) noexcept
{
    return themePalettes[(size_t) themePaletteIndex (theme)];
}

/** Palette colour of the relay track at 0-based position `position` of a group's list; the main
    curve takes colour 0. */
constexpr int trackColourIndex (int position) noexcept
{
    return (position + 1) % 9;
}
