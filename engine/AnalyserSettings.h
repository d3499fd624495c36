#pragma once

#include "hub/RelayHub.h"

/** The analyser's saved settings: the key of each in the saved state, its default, the range a
    load keeps it in and what a load does with it. The processor's fields start at these defaults,
    the state is saved and loaded through this table (`forEachSetting` in State.cpp) and the
    editor's controls take their ranges from it. */
namespace analysersettings
{
/** What a load does with a setting found in (or missing from) a saved state. */
enum class Load
{
    asStored,                // the value converted to the field's type; a float must be finite
    clamped,                 // the same, limited to lowest..highest
    offUnlessAutoMixerBuilt, // false whatever it holds when the Auto-Mixer switch is off
    offWhenAbsent,           // as stored, and false when the key is missing
};

template <typename T> struct Setting
{
    const char* key;
    T defaultValue;
    T lowest {};
    T highest {};
    Load load = Load::asStored;
};

/** The range and step of the control that edits a setting. */
struct ControlRange
{
    double lowest, highest, step;
};

// The name of the analyser's own curve, and the relay group names under "relay" followed by the
// group index 0..7 ("Relay " and the group's number by default).
inline constexpr const char* mainNameKey = "mainName";
inline constexpr const char* relayNameKeyPrefix = "relay";

// In the order the saved state holds them.
inline constexpr Setting<int> selectedRelay { .key = "selectedRelay",
    .defaultValue = 0,
    .lowest = 0,
    .highest = relayhub::numGroups - 1,
    .load = Load::clamped };
inline constexpr Setting<int> selectedGenre {
    .key = "selectedGenre", .defaultValue = 0, .lowest = 0, .highest = 2, .load = Load::clamped
};
inline constexpr Setting<bool> autoMix {
    .key = "autoMix", .defaultValue = false, .load = Load::offUnlessAutoMixerBuilt
};
inline constexpr Setting<float> spectrumTilt { .key = "spectrumTilt", .defaultValue = 4.5f };
inline constexpr Setting<float> spectrumCalib { .key = "spectrumCalib", .defaultValue = 0.0f };
// Not clamped by a load: the clash slider shows a value outside its range at the nearer end.
inline constexpr Setting<float> clashThresh { .key = "clashThresh", .defaultValue = -12.0f };
inline constexpr Setting<bool> singleHud { .key = "singleHud", .defaultValue = false };
// 0..7 although there are four palettes: the editor shows the first one for 4 and above.
inline constexpr Setting<int> theme {
    .key = "theme", .defaultValue = 0, .lowest = 0, .highest = 7, .load = Load::clamped
};
inline constexpr Setting<int> labelStyle {
    .key = "labelStyle", .defaultValue = 0, .lowest = 0, .highest = 1, .load = Load::clamped
};
// On by default, yet states saved before the assist existed load with it off.
inline constexpr Setting<bool> cbAssist {
    .key = "cbAssist", .defaultValue = true, .load = Load::offWhenAbsent
};
// Stored in a float field; kept in double so the control's range is exactly 0 .. 0.95.
inline constexpr Setting<double> smoothing {
    .key = "smoothing", .defaultValue = 0.7, .lowest = 0.0, .highest = 0.95, .load = Load::clamped
};
inline constexpr Setting<bool> autoMixAck { .key = "autoMixAck", .defaultValue = false };
inline constexpr Setting<bool> mainCurve { .key = "mainCurve", .defaultValue = false };

/** The smoothing slider offers the range a load keeps, in steps of 0.05. */
inline constexpr ControlRange smoothingControl { smoothing.lowest, smoothing.highest, 0.05 };
/** The most the smoothing slider's callback stores (a typed value stops at the slider's end first). */
inline constexpr float smoothingControlLimit = 0.99f;
/** The clash slider, in whole dB. */
inline constexpr ControlRange clashControl { -36.0, 3.0, 1.0 };
} // namespace analysersettings
