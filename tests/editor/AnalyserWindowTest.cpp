// The analyser's window as users meet it. Through VST3: the built module loaded in JUCE's own
// host, its editor embedded in a real X window, resized by the host, each page reached by real
// pointer clicks at the window server and read back from it; opened and closed 50 times while
// another thread keeps the audio running. As a program: the built standalone started on the
// display, its window found and captured, then closed as a window manager closes it.
#include "PeerProcess.h"
#include "tests/support/PluginHost.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) would clash with its names.
#include "tests/support/WindowCapture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace
{
const juce::Colour windowColour { 0xff180d17 };
const juce::Colour titlePink { 0xffef45a0 };
const juce::Colour gold { 0xffe9b94d };

using windowcapture::grab;
using windowcapture::near;

void save (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (HALVERNIX_TEST_IMAGE_DIR).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

/** The analyser's picture as laid out at `width`: its window colour in the corner, its pink title
    in the header, the gold rule reaching across to 20 px from the right edge, and the spectrum
    panel's gold title (drawn from the editor's first tick) with its pink frame near the right
    edge (a window that has only grown or shrunk still shows the old layout's pixels). */
bool showsAnalyser (const juce::Image& shot, int width)
{
    if (!shot.isValid() || shot.getWidth() < width || shot.getHeight() < 300
        || !near (shot.getPixelAt (2, 2), windowColour, 2))
        return false;
    int pink = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            pink += near (shot.getPixelAt (x, y), titlePink, 2) ? 1 : 0;
    bool ruleAtRight = false;
    for (int y = 54; y < 63; ++y)
        ruleAtRight = ruleAtRight || shot.getPixelAt (width - 24, y).getRed() > 70;
    int spectrumTitle = 0;
    for (int y = 85; y < 125; ++y)
        for (int x = 20; x < 140; ++x)
        {
            const auto c = shot.getPixelAt (x, y);
            spectrumTitle += c.getRed() > 180 && c.getGreen() > 140 && c.getBlue() < 120 ? 1 : 0;
        }
    bool frameAtRight = false;
    for (int x = width - 24; x < width - 6; ++x)
    {
        const auto c = shot.getPixelAt (x, 200);
        frameAtRight = frameAtRight || (c.getRed() > 110 && c.getGreen() < 70 && c.getBlue() > 70);
    }
    return pink > 400 && ruleAtRight && spectrumTitle > 20 && frameAtRight;
}

/** The gold bar under the current tab: its span in row 45, or an empty range. */
juce::Range<int> currentTabBar (const juce::Image& shot)
{
    int start = -1, end = -1;
    for (int x = 150; x < shot.getWidth() - 200; ++x)
        if (near (shot.getPixelAt (x, 45), gold, 0) && near (shot.getPixelAt (x, 46), gold, 0))
        {
            if (start < 0)
                start = x;
            end = x + 1;
        }
    return start < 0 ? juce::Range<int>() : juce::Range<int> (start, end);
}

/** A real left click by the window server's pointer at (x, y) of the screen. */
void clickAt (juce::Point<int> screen)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
}

std::size_t residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (std::size_t) sysconf (_SC_PAGESIZE);
}

class AnalyserWindowOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
};

TEST_F (AnalyserWindowOnDisplay, OpensThroughTheVst3ViewResizesAndShowsEveryPage)
{
    auto instance = testhost::load (testhost::analyserBundle());
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1040);
    EXPECT_EQ (editor->getHeight(), 680);

    juce::Component window;
    window.setOpaque (true);
    window.setBounds (0, 0, editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);

    juce::Image shot;
    ASSERT_TRUE (testwait::waitUntil (
        [&]
        {
            shot = grab (window);
            return showsAnalyser (shot, 1040) && !currentTabBar (shot).isEmpty();
        }))
        << "the window server never showed the analyser";
    save (shot, "vst3-page0-1040x680");

    // The host resizes the view; the plug-in lays itself out afresh, within its limits.
    struct Size
    {
        int w, h;
        int expectedW, expectedH;
    };
    for (const auto& size : { Size { 1200, 760, 1200, 760 }, Size { 600, 400, 760, 460 } })
    {
        SCOPED_TRACE (size.w);
        editor->setSize (size.w, size.h);
        window.setSize (editor->getWidth(), editor->getHeight());
        EXPECT_TRUE (testwait::waitUntil (
            [&]
            {
                window.setSize (editor->getWidth(), editor->getHeight());
                return editor->getWidth() == size.expectedW && editor->getHeight() == size.expectedH;
            }))
            << editor->getWidth() << " x " << editor->getHeight();
        ASSERT_TRUE (testwait::waitUntil (
            [&]
            {
                shot = grab (window);
                return shot.getWidth() == size.expectedW && showsAnalyser (shot, size.expectedW);
            }))
            << "no picture at the new size";
        save (shot, "vst3-page0-" + juce::String (size.expectedW) + "x" + juce::String (size.expectedH));
    }

    editor->setSize (1040, 680);
    window.setSize (1040, 680);
    ASSERT_TRUE (testwait::waitUntil (
        [&]
        {
            shot = grab (window);
            return shot.getWidth() == 1040 && showsAnalyser (shot, 1040) && !currentTabBar (shot).isEmpty();
        }));

    // The tabs sit side by side: the one right of the current tab starts 8 px after the end of
    // its gold bar. Clicking there moves the bar and shows that page: MULTI-TRACK, then (the
    // Auto-Mixer's tab being hidden) SETTINGS.
    auto bar = currentTabBar (shot);
    const auto origin = window.getScreenPosition();
    for (const char* page : { "multi-track", "settings" })
    {
        SCOPED_TRACE (page);
        const int nextTabX = bar.getEnd() + 8;
        clickAt (origin + juce::Point<int> (nextTabX + 12, 30));
        ASSERT_TRUE (testwait::waitUntil (
            [&]
            {
                shot = grab (window);
                const auto now = currentTabBar (shot);
                return !now.isEmpty() && now.getStart() == nextTabX + 8;
            }))
            << "the click on the next tab did not switch the page";
        bar = currentTabBar (shot);
        save (shot, juce::String ("vst3-") + page);
    }

#if !HALVERNIX_AUTO_MIXER
    // The last page reached is SETTINGS: its panels leave the panel colour beside their edges.
    EXPECT_TRUE (near (shot.getPixelAt (20, 200), juce::Colour (0xff241a23), 2))
        << shot.getPixelAt (20, 200).toDisplayString (false);
#endif

    window.removeFromDesktop();
    editor.reset();
}

TEST_F (AnalyserWindowOnDisplay, OpensAndCloses50TimesWhileTheAudioRuns)
{
    auto instance = testhost::load (testhost::analyserBundle(), 48000.0, 256);
    ASSERT_NE (instance, nullptr);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (running.load())
            {
                for (int i = 0; i < 256; ++i)
                {
                    const auto s = 0.3f * (float) std::sin (phase);
                    phase += 0.0575;
                    buffer.setSample (0, i, s);
                    buffer.setSample (1, i, s);
                }
                instance->processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (1ms);
            }
        });

    juce::Component window;
    window.setOpaque (true);
    window.setBounds (0, 0, 1040, 680);
    window.addToDesktop (0);
    window.setVisible (true);

    std::size_t memoryAfterWarmUp = 0;
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        window.addAndMakeVisible (*editor);
        // Let the editor run a few of its own ticks while the audio goes on.
        const int blocksBefore = blocks.load();
        ASSERT_TRUE (
            testwait::waitUntil ([&] { return editor->isShowing() && blocks.load() > blocksBefore + 3; }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        window.removeChildComponent (editor.get());
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        if (round == 9)
            memoryAfterWarmUp = residentBytes();
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 50);
    // Each window holds images of several megabytes; 40 more windows must not hold on to any.
    const auto growth = (double) residentBytes() - (double) memoryAfterWarmUp;
    EXPECT_LT (growth, 24.0 * 1024 * 1024)
        << "memory grew by " << growth / 1048576.0 << " MB over 40 windows";
    window.removeFromDesktop();
}

//==============================================================================
/** The top-level windows of process `pid` (by the _NET_WM_PID the framework sets). */
std::vector<::Window> windowsOf (pid_t pid)
{
    std::vector<::Window> found;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return found;
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);
    ::Window root = DefaultRootWindow (display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (pidAtom != None && XQueryTree (display, root, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                    &items, &after, &data)
                    == Success
                && data != nullptr)
            {
                if (items == 1 && (pid_t) * reinterpret_cast<unsigned long*> (data) == pid)
                {
                    XWindowAttributes attributes {};
                    if (XGetWindowAttributes (display, children[i], &attributes) != 0
                        && attributes.map_state == IsViewable)
                        found.push_back (children[i]);
                }
                XFree (data);
            }
        }
        if (children != nullptr)
            XFree (children);
    }
    XCloseDisplay (display);
    return found;
}

juce::Point<int> screenPositionOf (::Window window)
{
    auto* display = XOpenDisplay (nullptr);
    int x = 0, y = 0;
    ::Window child = 0;
    if (display != nullptr)
    {
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        XCloseDisplay (display);
    }
    return { x, y };
}

TEST_F (AnalyserWindowOnDisplay, TheStandaloneProgramOpensItsWindowAndQuitsWhenItIsClosed)
{
    // The program keeps its settings file under the home folder: give it one of its own.
    const auto home = juce::File::createTempFile ("home");
    ASSERT_TRUE (home.createDirectory());
    const juce::String oldHome (std::getenv ("HOME"));
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    PeerProcess program (HALVERNIX_STANDALONE, {});
    setenv ("HOME", oldHome.toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    // The program's window holds the framework's title bar and border around the 1040 x 680
    // analyser; find the analyser's picture inside it.
    ::Window window = 0;
    juce::Image shot;
    juce::Rectangle<int> analyserArea;
    const auto findAnalyser = [&]
    {
        for (int y = 0; y + 680 <= shot.getHeight(); ++y)
            for (int x = 0; x + 1040 <= shot.getWidth() && x < 16; ++x)
                if (showsAnalyser (shot.getClippedImage ({ x, y, 1040, 680 }), 1040))
                    return juce::Rectangle<int> (x, y, 1040, 680);
        return juce::Rectangle<int>();
    };
    const bool found = testwait::waitUntil (
        [&]
        {
            const auto windows = windowsOf (program.pid());
            if (windows.empty())
                return false;
            window = windows.front();
            shot = grab (window);
            analyserArea = findAnalyser();
            return !analyserArea.isEmpty();
        },
        20s);
    if (shot.isValid())
        save (shot, "standalone-window");
    ASSERT_TRUE (found) << "no window of the program showed the 1040 x 680 analyser";
    save (shot.getClippedImage (analyserArea), "standalone-1040x680");

    // The window has the framework's own title bar: a user closes it with its close button.
    juce::Rectangle<int> closeButton;
    for (int y = 0; y < 30; ++y)
        for (int x = shot.getWidth() - 60; x < shot.getWidth(); ++x)
        {
            const auto c = shot.getPixelAt (x, y);
            if (c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90)
                closeButton = closeButton.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                    : closeButton.getUnion ({ x, y, 1, 1 });
        }
    ASSERT_FALSE (closeButton.isEmpty()) << "no close button in the title bar";
    std::atomic<int> status { -2 };
    std::thread waiter ([&] { status = program.wait(); });
    // A loaded machine can drop a click that reaches the program before its title bar takes
    // input: click again while it is still running.
    bool ended = false;
    for (int attempt = 0; attempt < 6 && !ended; ++attempt)
    {
        clickAt (screenPositionOf (window) + closeButton.getCentre());
        ended = testwait::waitUntil ([&] { return status.load() != -2; }, 10s);
    }
    if (!ended)
        program.kill();
    waiter.join();
    ASSERT_TRUE (ended) << "the program did not quit when its window was closed";
    EXPECT_TRUE (WIFEXITED (status.load()) && WEXITSTATUS (status.load()) == 0) << "status " << status.load();
    home.deleteRecursively();
}
} // namespace
