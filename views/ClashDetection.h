#pragma once

#include <array>
#include <cstddef>

// Where two or more relay tracks are loud at once: 26 bands, equal steps of the logarithmic
// 20 Hz - 20 kHz axis, each probed at the centres of five equal slices. [message thread, inside paint]

/** One overlay track as the clash detector sees it: a view of the track's spectrum, not a copy. */
struct ClashTrack
{
    const float* magnitudes = nullptr; ///< linear magnitudes, numBins of them
    int numBins = 0;
    double sampleRate = 0.0; ///< Hz
    bool visible = false;    ///< hidden tracks never count
    bool isMain = false;     ///< the analyser's own curve never counts
};

inline constexpr int clashBandCount = 26;
inline constexpr int clashProbesPerBand = 5;

/** One flag per band, band 0 at the low end. */
using ClashBands = std::array<bool, clashBandCount>;

/** Lower edge of band b in Hz, 20 * 1000^(b / 26); b = 26 gives the top of the axis. */
float clashBandEdgeHz (int b);

/** The bands where at least two usable tracks (visible, not the main curve, with a magnitude
    array) each have a probe whose untilted display level, 20 log10 (band level) + calibDb + 26
    dB, is strictly above thresholdDb. All false with fewer than two usable tracks. The display
    tilt never enters the test. */
ClashBands findClashBands (const ClashTrack* tracks, std::size_t count, float thresholdDb, float calibDb);
