#pragma once

#include "tests/support/TestImages.h"
#include "views/PaintCaches.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Helpers of the stereo field and dynamics tests: paint a view at a size into a software image,
// click it with a real mouse event, and find the colours a paint left.
namespace meterviews
{
inline constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
inline constexpr auto infinity = std::numeric_limits<float>::infinity();

/** The colours the meters paint, written out here so that a changed colour fails the tests. */
namespace expected
{
inline const juce::Colour plotBackground { 0xff120e14 };
inline const juce::Colour windowBackground { 0xff180d17 };
inline const juce::Colour gold { 0xffe9b94d };
inline const juce::Colour orange { 0xfff5793a };
inline const juce::Colour cream { 0xfff7f3eb };
inline const juce::Colour mute { 0xffb0a3ad };
inline const juce::Colour deepPink { 0xffca2986 };
} // namespace expected

/** Sizes the window gives the two single-channel panels at its default 1040 x 680. */
inline constexpr int windowPanelWidth = 500, windowPanelHeight = 242;
inline constexpr int hudStereoWidth = 520, hudDynamicsWidth = 519, hudPanelHeight = 260;

inline juce::Image paintView (juce::Component& view, int width, int height)
{
    view.setBounds (0, 0, width, height);
    return testimages::render (
        width, height, [&view] (juce::Graphics& g) { view.paintEntireComponent (g, false); });
}

/** The view painted `scale` device pixels to the unit, as a scaled display or a host's content
    scale paints it, into an image of the scaled size. With `stamps` false its texts are drawn
    directly instead of through their cached stamps. */
inline juce::Image paintViewScaled (juce::Component& view, int width, int height, float scale, bool stamps)
{
    view.setBounds (0, 0, width, height);
    const bool wereEnabled = TextStampCache::stampsEnabled;
    TextStampCache::stampsEnabled = stamps;
    auto image = testimages::render (juce::roundToInt ((float) width * scale),
        juce::roundToInt ((float) height * scale),
        [&view, scale] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale (scale));
            view.paintEntireComponent (g, false);
        });
    TextStampCache::stampsEnabled = wereEnabled;
    return image;
}

/** image over the window's background colour, as the window shows a HUD-mode view: for the
    pictures, whose own background is transparent. */
inline juce::Image onWindow (const juce::Image& image)
{
    return testimages::render (image.getWidth(), image.getHeight(),
        [&image] (juce::Graphics& g)
        {
            g.fillAll (juce::Colour (0xff180d17));
            g.drawImageAt (image, 0, 0);
        });
}

/** A left-button press at (x, y) in the view's own coordinates, as the framework delivers it. */
inline juce::MouseEvent pressAt (juce::Component& view, float x, float y)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position (x, y);
    return { source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &view, &view, now, position, now, 1, false };
}

/** Pixels in area whose colour is within tolerance of rgb (alpha ignored; the image is opaque
    where the view paints its panels). */
inline int countColour (
    const juce::Image& image, juce::Rectangle<int> area, juce::Colour rgb, int tolerance = 24)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getAlpha() > 0 && std::abs (p.getRed() - rgb.getRed()) <= tolerance
                && std::abs (p.getGreen() - rgb.getGreen()) <= tolerance
                && std::abs (p.getBlue() - rgb.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}

} // namespace meterviews
