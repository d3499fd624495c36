// The Relay's window opened the way a host opens it: the editor comes from the VST3 module's own
// view, embedded in a real X window, and what the X server shows of that window is read back.
#include "tests/support/PluginHost.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) would clash with its names.
#include "tests/support/WindowCapture.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

namespace
{
// The house window colour the Relay paints its background in.
const juce::Colour windowColour { 0xff180d17 };
const juce::Colour titlePink { 0xffef45a0 };

using windowcapture::near;

int pinkTitlePixels (const juce::Image& shot)
{
    int pink = 0;
    for (int y = 0; y < std::min (42, shot.getHeight()); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            pink += near (shot.getPixelAt (x, y), titlePink, 2) ? 1 : 0;
    return pink;
}

TEST (RelayWindow, OpensThroughTheVst3ViewInARealWindow)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    if (testhost::relayBundle() == juce::File())
        GTEST_SKIP() << "the Relay is not part of this build";

    auto instance = testhost::load (testhost::relayBundle());
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    {
        // The host's editor wraps the module's IPlugView, created by its edit controller.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 360);
        EXPECT_EQ (editor->getHeight(), 250);

        // Away from the corner where other tests running at the same time open their windows: a
        // window covering this one would show in its pixels.
        juce::Component window;
        window.setOpaque (true);
        window.setBounds (600, 460, editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);

        // The plug-in paints through the host's run loop, in its own refreshes: wait until the X
        // server shows its background and title.
        juce::Image shot;
        testwait::waitUntil (
            [&]
            {
                shot = windowcapture::grab (window);
                return shot.isValid() && near (shot.getPixelAt (1, 1), windowColour, 2)
                    && pinkTitlePixels (shot) > 200;
            });
        ASSERT_TRUE (shot.isValid()) << "no pixels from the X server";

        const auto file = juce::File (HALVERNIX_TEST_IMAGE_DIR).getChildFile ("relay-window.png");
        file.deleteFile();
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
        }

        // The background in the house window colour, and a picture on it: many colours, the pink
        // title among them.
        EXPECT_TRUE (near (shot.getPixelAt (1, 1), windowColour, 2))
            << shot.getPixelAt (1, 1).toDisplayString (false);
        EXPECT_TRUE (near (shot.getPixelAt (352, 150), windowColour, 2));
        std::set<juce::uint32> colours;
        int pink = 0;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                colours.insert (c.getARGB());
                pink += (y < 42 && near (c, titlePink, 2)) ? 1 : 0;
            }
        EXPECT_GT (colours.size(), 50u) << "the window looks blank";
        EXPECT_GT (pink, 200) << "no pink title";

        window.removeFromDesktop();
    }
}
} // namespace
