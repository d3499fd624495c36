#pragma once

// Fixtures of the multi-track overlay's tests: spectra with known shapes, a fed overlay at the size
// the analyser's window gives it, pictures of it and real mouse events on it.

#include "views/MultiTrackOverlay.h"
#include "views/SpectrumDisplayMaths.h"

#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace overlaytest
{
constexpr double rate = 48000.0;
constexpr int bins = 2048;

// The window's MULTI-TRACK page gives the overlay 984 x 500: a 484-px plot over the labels.
constexpr int pageWidth = 984;
constexpr int pageHeight = 500;
constexpr int pagePlot = pageHeight - 16;

inline std::vector<float> flat (float magnitude, int count = bins)
{
    return std::vector<float> ((size_t) count, magnitude);
}

/** Magnitude `m` at every bin whose frequency lies within [loHz, hiHz], 0 elsewhere. */
inline std::vector<float> plateau (float loHz, float hiHz, float m, double sampleRate = rate)
{
    std::vector<float> mags ((size_t) bins, 0.0f);
    const double binHz = sampleRate / (2.0 * bins);
    for (int k = 1; k < bins; ++k)
        if (k * binHz >= loHz && k * binHz <= hiHz)
            mags[(size_t) k] = m;
    return mags;
}

/** A smooth, music-like spectrum: a falling slope with a bump at bumpHz. */
inline std::vector<float> musical (float bumpHz, float level)
{
    std::vector<float> mags ((size_t) bins, 0.0f);
    for (int k = 1; k < bins; ++k)
    {
        const double hz = k * rate / (2.0 * bins);
        const double slope = std::pow (hz / 100.0, -0.5);
        const double octaves = std::log2 (hz / bumpHz);
        mags[(size_t) k] = (float) (level * (0.002 * slope + 0.03 * std::exp (-octaves * octaves * 2.0)));
    }
    return mags;
}

inline void addRelay (MultiTrackOverlay& overlay, const juce::String& name, const std::vector<float>& mags,
    juce::uint32 colour, double sampleRate = rate)
{
    overlay.addTrack (name, mags.data(), (int) mags.size(), sampleRate, colour, "relay:" + name, true);
}

inline void addMain (
    MultiTrackOverlay& overlay, const std::vector<float>& mags, juce::uint32 colour = 0xffef45a0)
{
    overlay.addTrack ("Main", mags.data(), (int) mags.size(), rate, colour, "main", false);
}

/** Settings that keep expected positions simple: no tilt, no calibration, floor -60. */
inline void plainSettings (MultiTrackOverlay& overlay)
{
    overlay.setTilt (0.0f);
    overlay.setCalibration (0.0f);
    overlay.setFloor (-60.0f);
    overlay.setClashThreshold (-24.0f);
}

inline juce::Image paint (MultiTrackOverlay& overlay)
{
    return testimages::render (overlay.getWidth(), overlay.getHeight(),
        [&] (juce::Graphics& g) { overlay.paintEntireComponent (g, false); });
}

inline juce::MouseEvent mouseAt (MultiTrackOverlay& overlay, juce::Point<int> p)
{
    const auto now = juce::Time::getCurrentTime();
    const auto pos = p.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys(),
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &overlay, &overlay, now, pos, now, 1, false);
}

inline void click (MultiTrackOverlay& overlay, juce::Point<int> p)
{
    overlay.mouseDown (mouseAt (overlay, p));
}
inline void hover (MultiTrackOverlay& overlay, juce::Point<int> p)
{
    overlay.mouseMove (mouseAt (overlay, p));
}

/** Largest difference of any channel between two images of one size. */
inline int maxChannelDifference (const juce::Image& a, const juce::Image& b)
{
    return testimages::difference (a, b).largest;
}

/** Bounding box of the pixels that differ between two images of one size (empty when none). */
inline juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> area;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
    return area;
}

/** Pixels in `area` at least as bright as light text: red and green both above 0x80. */
inline int countLight (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += (image.getPixelAt (x, y).getRed() > 0x80 && image.getPixelAt (x, y).getGreen() > 0x80) ? 1
                                                                                                        : 0;
    return n;
}

/** Pixels in `area` whose colour is within `tolerance` of `colour` on every channel. */
inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance
                && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++n;
        }
    return n;
}
} // namespace overlaytest
