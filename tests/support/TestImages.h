#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

// Small helpers of the rendering tests: draw into a transparent image, keep it as a PNG beside
// the build, and compare pixels with a tolerance per channel.
namespace testimages
{
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    // A software image: the same pixels on every machine, no display needed.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    draw (g);
    return image;
}

inline void save (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (HALVERNIX_TEST_IMAGE_DIR).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

inline bool identical (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;

    return true;
}

/** Colour and alpha of a pixel within `tolerance` per channel of `expected`; RGB is only compared
    when the expected alpha is not 0. */
inline ::testing::AssertionResult pixelNear (
    const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 2)
{
    const auto actual = image.getPixelAt (x, y);
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    const bool ok = near (actual.getAlpha(), expected.getAlpha())
        && (expected.getAlpha() == 0
            || (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
                && near (actual.getBlue(), expected.getBlue())));

    if (ok)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure()
        << "pixel (" << x << ", " << y << ") is 0x" << actual.toDisplayString (true) << ", expected 0x"
        << expected.toDisplayString (true);
}

/** Highest alpha in the given area. */
inline int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int result = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            result = std::max (result, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
    return result;
}

/** Sum of alpha (0..1 each) in the given area: the ink a drawing left there. */
inline double inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt (x, y).getFloatAlpha();
    return sum;
}
/** How far two images of one size are apart: the largest difference of any channel (alpha
    included), the first pixel where it occurs and the number of pixels where it exceeds 16. */
struct Difference
{
    int largest = 0;
    juce::Point<int> at;
    int over16 = 0;
};

inline Difference difference (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    if (a.getBounds() != b.getBounds())
        return { 255, {}, a.getWidth() * a.getHeight() };
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int most
                = std::max ({ std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                    std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
            if (most > d.largest)
            {
                d.largest = most;
                d.at = { x, y };
            }
            d.over16 += most > 16 ? 1 : 0;
        }
    return d;
}

/** The same for `area` of two images. */
inline Difference difference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    auto d = difference (a.getClippedImage (area), b.getClippedImage (area));
    d.at += area.getPosition();
    return d;
}
} // namespace testimages
