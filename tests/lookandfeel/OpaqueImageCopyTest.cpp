// The software renderer drawing an opaque (RGB) image onto an ARGB one at full opacity, as every
// cached layer reaches the window: each pixel arrives as it is, opaque, whatever the row's width
// and where it starts; pixels outside stay as they were.
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
juce::Image randomImage (juce::Image::PixelFormat format, int width, int height, juce::Random& random)
{
    juce::Image image (format, width, height, false, juce::SoftwareImageType());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (random.nextInt())); // translucent where ARGB
    return image;
}
} // namespace

TEST (OpaqueImageCopy, EveryPixelArrivesAsItIsAndNothingAroundItChanges)
{
    juce::Random random (1770);
    const auto source = randomImage (juce::Image::RGB, 41, 6, random);

    for (const int width : { 1, 2, 3, 4, 5, 7, 8, 9, 16, 33, 41 })
        for (const int left : { 0, 1, 3 })
            for (const bool clipToPath : { false, true })
            {
                SCOPED_TRACE (testing::Message()
                    << "width " << width << ", left " << left << (clipToPath ? ", clipped to a path" : ""));
                auto target = randomImage (juce::Image::ARGB, 48, 8, random);
                const auto before = target.createCopy();
                const auto part = source.getClippedImage ({ 0, 0, width, source.getHeight() });
                {
                    juce::Graphics g (target);
                    if (clipToPath) // an edge-table clip rather than a rectangle
                    {
                        juce::Path clip;
                        clip.addRectangle (0.0f, 0.0f, 48.0f, 8.0f);
                        g.reduceClipRegion (clip);
                    }
                    g.drawImageAt (part, left, 1);
                }

                int wrong = 0;
                for (int y = 0; y < target.getHeight(); ++y)
                    for (int x = 0; x < target.getWidth(); ++x)
                    {
                        const bool inside
                            = x >= left && x < left + width && y >= 1 && y < 1 + source.getHeight();
                        const auto expected
                            = inside ? source.getPixelAt (x - left, y - 1) : before.getPixelAt (x, y);
                        wrong += target.getPixelAt (x, y).getARGB() != expected.getARGB() ? 1 : 0;
                    }
                EXPECT_EQ (wrong, 0);
            }
}
