#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

// Reading back what the X server shows of a real window, for the window tests. Include it after
// gtest: Xlib defines None and Bool as macros.
namespace windowcapture
{
/** Whether the two colours' channels differ by at most tolerance each. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** One colour channel of an X pixel, scaled to 0..255. */
inline int channelOf (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    return (int) (((pixel & mask) >> shift) * 255 / (mask >> shift));
}

/** What the X server shows of `window` (embedded child windows included), read through a
    display connection of the test's own. */
inline juce::Image grab (::Window window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    XSync (display, False);
    XWindowAttributes attributes {};
    juce::Image image;
    if (XGetWindowAttributes (display, window, &attributes) != 0)
    {
        if (auto* pixels = XGetImage (display, window, 0, 0, (unsigned) attributes.width,
                (unsigned) attributes.height, AllPlanes, ZPixmap))
        {
            image = juce::Image (
                juce::Image::RGB, pixels->width, pixels->height, false, juce::SoftwareImageType());
            for (int y = 0; y < pixels->height; ++y)
                for (int x = 0; x < pixels->width; ++x)
                {
                    const auto p = XGetPixel (pixels, x, y);
                    image.setPixelAt (x, y,
                        juce::Colour ((juce::uint8) channelOf (p, pixels->red_mask),
                            (juce::uint8) channelOf (p, pixels->green_mask),
                            (juce::uint8) channelOf (p, pixels->blue_mask)));
                }
            XDestroyImage (pixels);
        }
    }
    XCloseDisplay (display);
    return image;
}

inline juce::Image grab (juce::Component& window)
{
    return grab ((::Window) (juce::pointer_sized_uint) window.getWindowHandle());
}
} // namespace windowcapture
