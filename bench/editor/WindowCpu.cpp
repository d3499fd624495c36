// The CPU the analyser's window costs in real use: the editor in a real top-level window with the
// framework's own title bar (as the standalone program shows it) on the display in $DISPLAY (with
// "audio", the processor fed silence by an audio thread in real time, 480-sample blocks at 48 kHz),
// and for the MULTI-TRACK cases with Relays a `relay_feeder` process publishing eight moving
// spectra into the hub. Per case it shows a page at a size, lets it settle, then reads the
// process's user and system CPU time from /proc/self/stat over the measuring time and prints it as
// a share of one core, with the wake-ups, the frames the window painted (so a change that paints
// less shows) and the machine's load average.
//
//   window_cpu FEEDER [settle seconds (5)] [measure seconds (20)] [case filter] [audio]
//
// The filter keeps the cases whose name holds one of its '|'-separated parts. With
// WINDOW_CPU_ROUNDS=n in the environment the chosen cases run n times over in turn, so a page and
// the floor are measured in alternation and a change in the machine's load shows in both.
//
// As the standalone program runs on a machine without a sound card, no audio reaches the
// processor unless the last argument is "audio": then a thread plays silence through it as a
// muted input would.
//
// Run it through window-cpu.sh, which gives it a virtual display and a /dev/shm of its own.
#include "editor/DravenelAudioProcessorEditor.h"
#include "tests/support/TestProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** User plus system CPU time of this process so far, in seconds. */
double processCpuSeconds()
{
    std::ifstream stat ("/proc/self/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields (text.substr (text.rfind (')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            utime = std::stoull (field);
        if (i == 15)
            stime = std::stoull (field);
    }
    return (double) (utime + stime) / (double) sysconf (_SC_CLK_TCK);
}

/** Voluntary context switches of all this process's threads so far: each is a thread going to
    sleep until something wakes it, so their rate counts the wake-ups, whatever the machine's load
    makes each cost (the switches a loaded machine forces on a running thread are left out). */
double processContextSwitches()
{
    double total = 0.0;
    for (const auto& task :
        juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream status (task.getChildFile ("status").getFullPathName().toStdString());
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                total += std::atof (line.substr (line.find (':') + 1).c_str());
    }
    return total;
}

std::string loadAverage()
{
    std::ifstream load ("/proc/loadavg");
    std::string one;
    load >> one;
    return one;
}

struct Case
{
    const char* name;
    EditorPage page;
    int width, height;
    bool relays;
    bool bare = false; ///< the window with an empty component instead of the editor
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: window_cpu FEEDER [settle s] [measure s] [case filter] [audio]\n");
        return 2;
    }
    const std::string feeder = argv[1];
    const double settleSeconds = argc > 2 ? std::atof (argv[2]) : 5.0;
    const double measureSeconds = argc > 3 ? std::atof (argv[3]) : 20.0;
    const std::string filter = argc > 4 ? argv[4] : "";
    const bool withAudio = argc > 5 && std::string (argv[5]) == "audio";
    const char* roundsText = std::getenv ("WINDOW_CPU_ROUNDS");
    const int rounds = roundsText != nullptr ? std::max (1, std::atoi (roundsText)) : 1;
    const auto chosen = [&filter] (const std::string& name)
    {
        if (filter.empty())
            return true;
        for (size_t start = 0;;)
        {
            const auto end = filter.find ('|', start);
            const auto part
                = filter.substr (start, end == std::string::npos ? std::string::npos : end - start);
            if (!part.empty() && name.find (part) != std::string::npos)
                return true;
            if (end == std::string::npos)
                return false;
            start = end + 1;
        }
    };

    testprocess::prepareXForWindows();
    const juce::ScopedJuceInitialiser_GUI gui;

    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    auto analyser = std::make_unique<DravenelAudioProcessor> (createAnalyserEditor);
    analyser->setPlayConfigDetails (2, 2, rate, blockSize);
    analyser->prepareToPlay (rate, blockSize);

    // The audio device's thread, with the input muted as the standalone program starts.
    std::atomic<bool> audioRunning { withAudio };
    std::thread audio (
        [&]
        {
            if (!audioRunning.load())
                return;
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            auto next = std::chrono::steady_clock::now();
            while (audioRunning.load())
            {
                buffer.clear();
                analyser->processBlock (buffer, midi);
                next += std::chrono::microseconds (10000);
                std::this_thread::sleep_until (next);
            }
        });

    auto* editor = dynamic_cast<DravenelAudioProcessorEditor*> (analyser->createEditorIfNeeded());
    if (editor == nullptr)
        return 1;

    juce::DocumentWindow window ("Halvernix",
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton);
    window.setUsingNativeTitleBar (false);
    juce::Component blank;
    window.setContentNonOwned (editor, true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);

    const Case cases[] = {
        { "no editor: the framework's window alone, 1040 x 680", EditorPage::settings, 1040, 680, false,
            true },
        { "SINGLE CHANNEL, silence, 1040 x 680", EditorPage::singleChannel, 1040, 680, false },
        { "SINGLE CHANNEL, silence, 1600 x 1200", EditorPage::singleChannel, 1600, 1200, false },
        { "MULTI-TRACK, no Relays, 1040 x 680", EditorPage::multiTrack, 1040, 680, false },
        { "SETTINGS, 1040 x 680", EditorPage::settings, 1040, 680, false },
        { "MULTI-TRACK, 8 Relays, 1040 x 680", EditorPage::multiTrack, 1040, 680, true },
        { "MULTI-TRACK, 8 Relays, 1600 x 1200", EditorPage::multiTrack, 1600, 1200, true },
    };

    // The cases run from one-shot timers inside the framework's own blocking message loop, as
    // in a real application: a loop that polls would cost a share of its own.
    pid_t feederPid = -1;
    size_t next = 0;
    int round = 1;
    double cpu0 = 0.0, wall0 = 0.0, switches0 = 0.0;
    juce::uint64 frames0 = 0;
    const auto framesPainted = [&]
    {
        auto* peer = window.getPeer();
        return peer != nullptr ? (juce::uint64) peer->getNumFramesPainted() : juce::uint64 {};
    };
    std::function<void()> runNext;
    const auto when = [] (double seconds, std::function<void()> f)
    { juce::Timer::callAfterDelay ((int) (seconds * 1000.0), std::move (f)); };

    // Waits (up to 10 s) until the analyser lists the feeder's eight Relays, or none once the
    // feeder has ended, then goes on with the cases.
    std::function<void (bool, int)> waitForRelays = [&] (bool feeding, int triesLeft)
    {
        const auto listed = analyser->getRelayTracks (0).size();
        if ((feeding ? listed >= 8 : listed == 0) || triesLeft == 0)
        {
            if (triesLeft == 0)
                std::fprintf (
                    stderr, "window_cpu: the feeder's Relays did not all %s\n", feeding ? "appear" : "go");
            runNext();
            return;
        }
        when (0.05, [&, feeding, triesLeft] { waitForRelays (feeding, triesLeft - 1); });
    };

    runNext = [&]
    {
        while (next < std::size (cases) && !chosen (cases[next].name))
            ++next;
        if (next == std::size (cases) && round < rounds)
        {
            ++round;
            next = 0;
            while (next < std::size (cases) && !chosen (cases[next].name))
                ++next;
        }
        if (next == std::size (cases))
        {
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }
        const auto& c = cases[next];

        if (c.relays && feederPid < 0)
        {
            feederPid = fork();
            if (feederPid == 0)
            {
                execl (feeder.c_str(), feeder.c_str(), "8", (char*) nullptr);
                _exit (127);
            }
            waitForRelays (true, 200);
            return;
        }
        // A case without Relays after one with them (the next round) measures no feeder.
        if (!c.relays && feederPid > 0)
        {
            ::kill (feederPid, SIGTERM);
            ::waitpid (feederPid, nullptr, 0);
            feederPid = -1;
            waitForRelays (false, 200);
            return;
        }

        // The floor: what the framework's own window, timers and message loop cost without us.
        if (c.bare)
        {
            editor->stopTimer();
            blank.setSize (c.width, c.height);
            window.setContentNonOwned (&blank, true);
        }
        else if (window.getContentComponent() != editor)
        {
            window.setContentNonOwned (editor, true);
            editor->startTimer (DravenelAudioProcessorEditor::tickIntervalMs);
        }
        editor->setPage ((int) c.page);
        editor->setSize (c.width, c.height);
        when (settleSeconds,
            [&]
            {
                cpu0 = processCpuSeconds();
                switches0 = processContextSwitches();
                frames0 = framesPainted();
                wall0 = juce::Time::getMillisecondCounterHiRes();
                when (measureSeconds,
                    [&]
                    {
                        const double cpu = processCpuSeconds() - cpu0;
                        const double switches = processContextSwitches() - switches0;
                        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
                        const auto frames = (double) (framesPainted() - frames0);
                        std::printf ("| %s | %.1f %% | %.0f | %.1f | %s |\n", cases[next].name,
                            100.0 * cpu / wall, switches / wall, frames / wall, loadAverage().c_str());
                        std::fflush (stdout);
                        ++next;
                        runNext();
                    });
            });
    };

    std::printf ("| page, editor size | share of a core | wake-ups per second | paints per second "
                 "| load average |\n|---|---:|---:|---:|---:|\n");
    std::fflush (stdout);
    when (0.0, [&] { runNext(); });
    juce::MessageManager::getInstance()->runDispatchLoop();

    if (feederPid > 0)
    {
        ::kill (feederPid, SIGTERM);
        ::waitpid (feederPid, nullptr, 0);
    }

    window.clearContentComponent();
    analyser->editorBeingDeleted (editor);
    delete editor;
    audioRunning = false;
    audio.join();
    return 0;
}
