#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The display maths both spectrum views share: band levels of a magnitude spectrum, note names,
// the logarithmic frequency axis (20 Hz to 20 kHz), the dB axis (+6 dB at the top, a floor owned
// by the view at the bottom), the curve outline, the grid and its labels, the hover readout text.
// Stateless free functions. [message thread, inside paint]
//
// Magnitudes follow the system's spectrum convention: numBins (at most 2048) linear magnitudes,
// bin k at k * sampleRate / (2 * numBins) Hz. Spectra of other processes are untrusted: every
// function here returns a finite number for any magnitudes (NaN, infinities, huge or negative
// values included) as long as its own geometry and settings arguments are finite.

namespace spectrumdisplay
{
inline constexpr float axisStartHz = 20.0f;
inline constexpr float axisEndHz = 20000.0f;
inline constexpr float axisDecades = 3.0f;              ///< log10 (20000 / 20)
inline constexpr float displayOffsetDb = 26.0f;         ///< added to every display level
inline constexpr float tiltPivotHz = 1000.0f;           ///< tilt is 0 there
inline constexpr float levelFloor = 1.0e-7f;            ///< band levels below it count as this (-140 dB)
inline constexpr float topDb = 6.0f;                    ///< top of the dB axis
inline constexpr float curveBandOctaves = 1.0f / 12.0f; ///< band width of curves, hover, callouts, probes
inline constexpr int minCurvePoints = 2;
inline constexpr int maxCurvePoints = 1024;
} // namespace spectrumdisplay

/** Square root of the energy of a band of widthOctaves around centreHz, integrated with the
    trapezoid rule over the squared magnitudes (interpolated linearly inside a bin interval). Not
    divided by the band width. A band reaching below bin 1 is moved up to start at bin 1 with the
    same width in bins (DC never counts); one reaching past the last bin is cut there. 0 for a null
    pointer, fewer than 2 bins, a sample rate that is not above 0, or a band above the last bin.
    Always finite and >= 0 (an overflowing energy gives the largest float). */
float bandLevel (const float* mags, int numBins, double sampleRate, float centreHz, float widthOctaves);

/** A band's edges in bins, as bandLevel places them; `valid` false where bandLevel gives 0 whatever
    the magnitudes. */
struct BandEdges
{
    double lo = 0.0, top = 0.0;
    bool valid = false;
};
BandEdges bandEdges (int numBins, double sampleRate, float centreHz, float widthOctaves);

/** bandLevel over edges already placed by bandEdges for these numBins: the same float. */
float bandLevel (const float* mags, int numBins, const BandEdges& edges);

/** Name of the nearest note (A4 = 440 Hz), such as "A4" or "C#3"; empty below 16 Hz, for NaN and
    above B9 (from about 16,267 Hz). */
juce::String noteName (float hz);

/** Position of hz on the axis: 0 at 20 Hz, 1 at 20 kHz (log10 (hz / 20) / 3). */
float frequencyToFraction (float hz);

/** Inverse of frequencyToFraction: 20 * 1000^t Hz. */
float fractionToFrequency (float t);

/** Display level in dB of a band level at hz: 20 log10 of the level (at least 1e-7; NaN counts as
    1e-7), plus tiltDbPerOct per octave away from 1 kHz, plus calibDb, plus 26. */
float displayLevelDb (float bandLevel, float hz, float tiltDbPerOct, float calibDb);

/** y of levelDb on a plot of the given top and height: +6 dB (and above) at the top, floorDb (and
    below, and NaN) at the bottom. */
float levelToY (float levelDb, float floorDb, float top, float height);

/** The points of a spectrum curve across a plot this wide: one per pixel column, 2 to 1,024. */
int curveColumns (float width);

/** The closed outline of a spectrum curve over the plot (left, top, right, bottom): one point per
    pixel column (2 to 1,024) at the display level of its 1/12-octave band, from (left, bottom) up
    the curve to (right, bottom) and closed along the bottom edge. */
juce::Path buildSpectrumPath (const float* mags, int numBins, double sampleRate, float tiltDbPerOct,
    float calibDb, float floorDb, float left, float top, float right, float bottom);

/** buildSpectrumPath's outline through n levels (dB, evenly across the plot) already worked out. */
juce::Path spectrumOutline (
    const float* levels, int n, float floorDb, float left, float top, float right, float bottom);

/** Grid step in dB: 6 when the range (6 - floorDb) is at most 72 dB and the plot is at least 170 px
    high, else 12. */
int gridStepDb (float floorDb, float plotHeight);

/** A grid value as text: "+6", "0", "-12". */
juce::String formatGridLabel (int dB);

/** The dB lines (every grid step above the floor, none at +6 dB), their labels when dbLabels, and
    the vertical lines at 50 Hz ... 10 kHz. Changes the context's colour and font. */
void paintSpectrumGrid (
    juce::Graphics& g, float left, float top, float right, float bottom, float floorDb, bool dbLabels);

/** The ten frequency labels (20 ... 20K) in the 13 px under the plot's bottom. The edge-aligned form
    keeps the first and last label inside the plot's width. Changes the context's colour and font. */
void paintFrequencyLabels (juce::Graphics& g, float left, float right, float bottom, bool edgeAligned);

/** One of the labels paintFrequencyLabels draws: its text in a box (with ellipsis), in
    frequencyLabelFont() and frequencyLabelColour. */
struct FrequencyLabel
{
    const char* text = "";
    juce::Rectangle<float> box;
    juce::Justification justification { juce::Justification::centred };
};
std::array<FrequencyLabel, 10> frequencyLabels (float left, float right, float bottom, bool edgeAligned);
juce::Font frequencyLabelFont();
inline const juce::Colour frequencyLabelColour { 0xd9b0a3ad };

/** First line of a hover readout: "440 HZ  A4", "2.50 KHZ  D#7", "18.00 KHZ". */
juce::String frequencyReadoutText (float hz);
