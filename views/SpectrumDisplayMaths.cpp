#include "views/SpectrumDisplayMaths.h"

#include "lookandfeel/Fonts.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

using namespace spectrumdisplay;

namespace
{
/** The trapezoids of the squared magnitudes over the bin intervals from `from` to `to`, with
    `m2 (i)` the square of magnitude i in double (from the magnitudes or worked out before: a
    float's square is exact in double, so the sums are the same). Each square is taken once, for
    both trapezoids it ends. */
template <typename Square> double trapezoids (const Square& m2, int from, int to)
{
    if (from >= to)
        return 0.0;
    double sum = 0.0;
    double left = m2 (from);
    for (int k = from; k < to; ++k)
    {
        const double right = m2 (k + 1);
        sum += (left + right) / 2.0;
        left = right;
    }
    return sum;
}

} // namespace

BandEdges bandEdges (int numBins, double sampleRate, float centreHz, float widthOctaves)
{
    if (numBins < 2 || !(sampleRate > 0.0))
        return {};

    const float binHz = static_cast<float> (sampleRate / (2.0 * numBins));
    if (!(binHz > 0.0f))
        return {};

    const double r = std::exp2 (static_cast<double> (widthOctaves) / 2.0);
    double lo = (centreHz / r) / binHz;
    double hi = (centreHz * r) / binHz;

    // Near DC the band keeps its width in bins but starts at bin 1.
    if (lo < 1.0)
    {
        hi = hi - lo + 1.0;
        lo = 1.0;
    }

    const double top = std::min (hi, static_cast<double> (numBins - 1));
    if (!(lo < top)) // also refuses NaN edges
        return {};
    return { lo, top, true };
}

namespace
{

/** bandLevel over the given edges, with `m2 (i)` the square of magnitude i in double (a finite
    float magnitude never overflows there) and `inner (i0, i1)` the trapezoid sum of the squared
    magnitudes over the whole bin intervals from i0 to i1. */
template <typename Square, typename InnerSum>
float bandLevelWith (const Square& m2, int numBins, const BandEdges& edges, const InnerSum& inner)
{
    if (!edges.valid)
        return 0.0f;
    const double lo = edges.lo, top = edges.top;

    const auto sq = [&] (double x)
    {
        const int i = static_cast<int> (x);
        if (i < numBins - 1)
            return m2 (i) + (m2 (i + 1) - m2 (i)) * (x - i);
        return m2 (numBins - 1);
    };

    const int i0 = static_cast<int> (lo);
    const int i1 = static_cast<int> (top);
    double energy = 0.0;

    if (i0 == i1)
    {
        energy = (sq (lo) + sq (top)) / 2.0 * (top - lo);
    }
    else
    {
        energy = (sq (lo) + m2 (i0 + 1)) / 2.0 * (i0 + 1 - lo);
        energy += inner (i0 + 1, i1);
        energy += (m2 (i1) + sq (top)) / 2.0 * (top - i1);
    }

    // NaN energy (NaN or inf - inf in the magnitudes) fails the test and reads as silence.
    if (!(energy > 0.0))
        return 0.0f;

    return static_cast<float> (std::min (std::sqrt (energy), static_cast<double> (FLT_MAX)));
}
/** displayLevelDb with the frequency's octaves from the tilt's pivot already worked out. */
float displayLevelDbAt (float bandLevel, float octavesFromPivot, float tiltDbPerOct, float calibDb)
{
    const float level = bandLevel > levelFloor ? bandLevel : levelFloor; // NaN gives the floor
    return 20.0f * std::log10 (level) + tiltDbPerOct * octavesFromPivot + calibDb + displayOffsetDb;
}
} // namespace

float bandLevel (const float* mags, int numBins, double sampleRate, float centreHz, float widthOctaves)
{
    return bandLevel (mags, numBins, bandEdges (numBins, sampleRate, centreHz, widthOctaves));
}

float bandLevel (const float* mags, int numBins, const BandEdges& edges)
{
    if (mags == nullptr)
        return 0.0f;
    const auto m2 = [mags] (int i) { return static_cast<double> (mags[i]) * mags[i]; };
    const auto inner = [&m2] (int from, int to) { return trapezoids (m2, from, to); };
    return bandLevelWith (m2, numBins, edges, inner);
}

juce::String noteName (float hz)
{
    // 16 Hz is note 11.6, which rounds to 12 (C0), so the modulo and the octave below never see a
    // negative number.
    if (!(hz >= 16.0f))
        return {};

    const double note = std::log2 (static_cast<double> (hz) / 440.0) * 12.0 + 69.0;
    // lround gives 132 or more from 131.5 up (and infinity must not reach it).
    if (!(note < 131.5))
        return {};

    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const long n = std::lround (note);
    // 440 Hz is note 69: 69 % 12 = 9 picks A, and 69 / 12 - 1 = 4 is the octave.
    return juce::String (names[n % 12]) + juce::String (n / 12 - 1);
}

float frequencyToFraction (float hz)
{
    return std::log10 (hz / axisStartHz) / axisDecades;
}

float fractionToFrequency (float t)
{
    return axisStartHz * std::pow (10.0f, t * axisDecades);
}

float displayLevelDb (float bandLevel, float hz, float tiltDbPerOct, float calibDb)
{
    return displayLevelDbAt (bandLevel, std::log2 (hz / tiltPivotHz), tiltDbPerOct, calibDb);
}

float levelToY (float levelDb, float floorDb, float top, float height)
{
    // Written so that NaN lands on the floor.
    const float v = !(levelDb >= floorDb) ? floorDb : (levelDb < topDb ? levelDb : topDb);
    // Both differences are negative, so the fraction runs from 0 at the top to 1 at the floor:
    // with a floor of -60, -27 dB gives -33 / -66 = 0.5. The floor must lie below topDb.
    return top + ((v - topDb) / (floorDb - topDb)) * height;
}

int curveColumns (float width)
{
    return width >= static_cast<float> (maxCurvePoints)   ? maxCurvePoints
        : !(width >= static_cast<float> (minCurvePoints)) ? minCurvePoints
                                                          : static_cast<int> (width);
}

juce::Path buildSpectrumPath (const float* mags, int numBins, double sampleRate, float tiltDbPerOct,
    float calibDb, float floorDb, float left, float top, float right, float bottom)
{
    const int n = curveColumns (right - left);

    // Running sums of the trapezoids, so a wide band near the top costs two look-ups rather than a
    // walk over its bins; narrow bands sum directly, as bandLevel does.
    static thread_local std::vector<double> squares, sums;
    const auto m2 = [] (int i) { return squares[static_cast<size_t> (i)]; };
    if (mags != nullptr && numBins >= 2)
    {
        squares.resize (static_cast<size_t> (numBins));
        sums.resize (static_cast<size_t> (numBins));
        for (size_t k = 0; k < squares.size(); ++k)
            squares[k] = static_cast<double> (mags[k]) * mags[k];
        double running = 0.0;
        sums[0] = 0.0;
        for (int k = 0; k + 1 < numBins; ++k)
        {
            running += trapezoids (m2, k, k + 1);
            sums[static_cast<size_t> (k + 1)] = running;
        }
    }
    const auto inner = [&m2] (int from, int to)
    {
        // A difference far below the sums (a quiet band above loud ones) would lose its digits,
        // and a NaN or infinity anywhere below spoils every later sum: those sum directly.
        constexpr int directBins = 8;
        const double whole = sums[static_cast<size_t> (to)];
        const double difference = whole - sums[static_cast<size_t> (from)];
        if (to - from > directBins && std::isfinite (whole) && difference > 1.0e-6 * whole)
            return difference;
        return trapezoids (m2, from, to);
    };

    // Each point's frequency, tilt term and band edges depend only on the number of points, the
    // rate and the bins, which every curve of a plot shares: worked out once for them all.
    struct Points
    {
        int n = 0, numBins = 0;
        double sampleRate = 0.0;
        std::vector<float> tiltOctaves;
        std::vector<BandEdges> edges;
    };
    static thread_local Points points;
    if (points.n != n || points.numBins != numBins || !(points.sampleRate == sampleRate))
    {
        points.n = n;
        points.numBins = numBins;
        points.sampleRate = sampleRate;
        points.tiltOctaves.resize (static_cast<size_t> (n));
        points.edges.resize (static_cast<size_t> (n));
        for (int i = 0; i < n; ++i)
        {
            const float f = fractionToFrequency (static_cast<float> (i) / static_cast<float> (n - 1));
            points.tiltOctaves[static_cast<size_t> (i)] = std::log2 (f / tiltPivotHz);
            points.edges[static_cast<size_t> (i)] = bandEdges (numBins, sampleRate, f, curveBandOctaves);
        }
    }

    // Below each point's level for the floor (with a margin far above the float steps' rounding)
    // the dB need not be worked out: any level under the floor lands on it. Kept for the points,
    // the tilt, the calibration and the floor.
    struct Floors
    {
        int n = 0, numBins = 0;
        double sampleRate = 0.0;
        float tiltDbPerOct = 0.0f, calibDb = 0.0f, floorDb = 0.0f;
        std::vector<float> levels;
    };
    static thread_local Floors floors;
    if (floors.n != n || floors.numBins != numBins || !(floors.sampleRate == sampleRate)
        || !(floors.tiltDbPerOct == tiltDbPerOct) || !(floors.calibDb == calibDb)
        || !(floors.floorDb == floorDb))
    {
        floors = { n, numBins, sampleRate, tiltDbPerOct, calibDb, floorDb, std::move (floors.levels) };
        floors.levels.assign (static_cast<size_t> (n), 0.0f);
        constexpr double marginDb = 0.01, largestDb = 1000.0;
        for (size_t i = 0; i < floors.levels.size(); ++i)
        {
            const double offsetDb
                = static_cast<double> (tiltDbPerOct) * points.tiltOctaves[i] + calibDb + displayOffsetDb;
            if (std::abs (offsetDb) < largestDb && std::abs (floorDb) < largestDb)
                floors.levels[i]
                    = static_cast<float> (std::pow (10.0, (floorDb - offsetDb - marginDb) / 20.0));
        }
    }

    // A level is shown as at least levelFloor.
    static thread_local std::vector<float> levels;
    levels.resize (static_cast<size_t> (n));
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const float level = mags == nullptr ? 0.0f : bandLevelWith (m2, numBins, points.edges[i], inner);
        levels[i] = std::max (level, levelFloor) < floors.levels[i]
            ? -std::numeric_limits<float>::infinity()
            : displayLevelDbAt (level, points.tiltOctaves[i], tiltDbPerOct, calibDb);
    }
    return spectrumOutline (levels.data(), n, floorDb, left, top, right, bottom);
}

juce::Path spectrumOutline (
    const float* levels, int n, float floorDb, float left, float top, float right, float bottom)
{
    const float width = right - left;
    juce::Path path;
    path.preallocateSpace (3 * (n + 3));
    path.startNewSubPath (left, bottom);
    for (int i = 0; i < n; ++i)
    {
        const float t = static_cast<float> (i) / static_cast<float> (n - 1);
        path.lineTo (left + t * width, levelToY (levels[i], floorDb, top, bottom - top));
    }
    path.lineTo (right, bottom);
    path.closeSubPath();
    return path;
}

int gridStepDb (float floorDb, float plotHeight)
{
    return (topDb - floorDb) <= 72.0f && plotHeight >= 170.0f ? 6 : 12;
}

juce::String formatGridLabel (int dB)
{
    return (dB >= 1 ? "+" : "") + juce::String (dB);
}

void paintSpectrumGrid (
    juce::Graphics& g, float left, float top, float right, float bottom, float floorDb, bool dbLabels)
{
    g.setFont (monoFont (9.0f, 0.0f, false));
    const int step = gridStepDb (floorDb, bottom - top);

    // A view's floor lies in -96..-24, which gives at most 17 lines; the cap only keeps an absurd
    // floor from looping for ever.
    float u = std::floor (topDb / static_cast<float> (step)) * static_cast<float> (step);
    // With a floor of -60 and a step of 6, u starts at 6 and ends at -54; the 0.1 margin keeps a
    // line off the floor itself.
    for (int lines = 0; u > floorDb + 0.1f && lines < 64; ++lines, u -= static_cast<float> (step))
    {
        if (u > 5.9f) // the top edge gets no line
            continue;

        const float y = levelToY (u, floorDb, top, bottom - top);
        g.setColour (juce::Colour (0x338a7a86));
        if (right > left)
            g.fillRect (
                juce::Rectangle<float> (left, static_cast<float> (static_cast<int> (y)), right - left, 1.0f));

        if (dbLabels)
        {
            g.setColour (juce::Colour (0xccb0a3ad));
            g.drawText (formatGridLabel (static_cast<int> (u)),
                juce::Rectangle<float> (static_cast<float> (static_cast<int> (left) + 3),
                    static_cast<float> (static_cast<int> (y) - 6), 30.0f, 12.0f),
                juce::Justification::left, true);
        }
    }

    if (bottom > top)
    {
        g.setColour (juce::Colour (0x268a7a86));
        for (const float f : { 50.0f, 100.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f })
        {
            const float x = left + frequencyToFraction (f) * (right - left);
            g.fillRect (
                juce::Rectangle<float> (static_cast<float> (static_cast<int> (x)), top, 1.0f, bottom - top));
        }
    }
}

std::array<FrequencyLabel, 10> frequencyLabels (float left, float right, float bottom, bool edgeAligned)
{
    struct Label
    {
        float hz;
        const char* text;
    };
    static constexpr Label labels[] = { { 20.0f, "20" }, { 50.0f, "50" }, { 100.0f, "100" },
        { 250.0f, "250" }, { 500.0f, "500" }, { 1000.0f, "1K" }, { 2000.0f, "2K" }, { 5000.0f, "5K" },
        { 10000.0f, "10K" }, { 20000.0f, "20K" } };

    std::array<FrequencyLabel, 10> boxes {};
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const auto& label = labels[i];
        const int ix = static_cast<int> (left + frequencyToFraction (label.hz) * (right - left));
        int boxX = ix - 16;
        auto justification = juce::Justification::centred;

        if (edgeAligned && label.hz < 21.0f)
        {
            boxX = ix + 1;
            justification = juce::Justification::centredLeft;
        }
        else if (edgeAligned && label.hz > 19999.0f)
        {
            boxX = ix - 33;
            justification = juce::Justification::centredRight;
        }

        boxes[i] = { label.text,
            juce::Rectangle<float> (static_cast<float> (boxX), bottom + 2.0f, 32.0f, 13.0f), justification };
    }
    return boxes;
}

juce::Font frequencyLabelFont()
{
    return monoFont (9.0f, 0.0f, false);
}

void paintFrequencyLabels (juce::Graphics& g, float left, float right, float bottom, bool edgeAligned)
{
    g.setColour (frequencyLabelColour);
    g.setFont (frequencyLabelFont());
    for (const auto& label : frequencyLabels (left, right, bottom, edgeAligned))
        g.drawText (label.text, label.box, label.justification, true);
}

juce::String frequencyReadoutText (float hz)
{
    juce::String text = hz >= 1000.0f ? juce::String (hz / 1000.0f, 2) + " KHZ"
                                      : juce::String (static_cast<int> (hz + 0.5f)) + " HZ";

    if (const auto note = noteName (hz); note.isNotEmpty())
        text << "  " << note;

    return text;
}
