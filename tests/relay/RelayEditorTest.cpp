// The Relay's window, rendered into images on a real hub block: each link status reached through
// real Relay processors and, for an open analyser, a real analyser in a process of its own; the
// layout, the loudness row's rules, the subtitle rule, what the widgets write back, and typing
// against a name restored by the host.
#include "relay/RelayEditor.h"
#include "relay/RelayProcessor.h"

#include "PeerProcess.h"
#include "lookandfeel/Fonts.h"
#include "lookandfeel/HouseColours.h"
#include "platform/Platform.h"
#include "tests/support/TestImages.h"
#include "tests/support/TextFuzz.h"
#include "tests/support/WindowFocus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
using testimages::pixelNear;

constexpr double rate = 48000.0;

// Where the window puts things at 360 x 250 (the numbers of the layout rule).
const juce::Rectangle<int> statusLineArea { 48, 187, 282, 18 };
// The loudness row is laid out at y = 209, 20 px high; its glyphs fill rows 211 to 225 (below them
// the row runs into the panel's outline). The hint starts inside the value's box, at x = 198.
const juce::Rectangle<int> valueBox { 144, 209, 72, 20 };
const juce::Rectangle<int> hintBox { 198, 209, 132, 20 };
const juce::Rectangle<int> valueGlyphs { 144, 211, 54, 15 };
const juce::Rectangle<int> hintGlyphs { 198, 211, 132, 15 };
const juce::Point<int> dotCentrePixel { 32, 195 }; // the dot is centred on (33, 196)
const juce::Point<int> ringPixel { 37, 195 };
const juce::Point<int> haloPixel { 26, 195 };

juce::Image renderWindow (DravenelRelayEditor& editor)
{
    return testimages::render (editor.getWidth(), editor.getHeight(),
        [&] (juce::Graphics& g) { editor.paintEntireComponent (g, false); });
}

/** The pixels of `compared` are exactly those of a text drawn alone by `drawText` over a flat
    `background` filling `area`: the window's text, font, colour and placement. */
::testing::AssertionResult showsText (const juce::Image& image, juce::Rectangle<int> area,
    juce::Rectangle<int> compared, const std::function<void (juce::Graphics&)>& drawText,
    juce::Colour background = HouseColours::panel)
{
    const auto expected = testimages::render (image.getWidth(), image.getHeight(),
        [&] (juce::Graphics& g)
        {
            g.setColour (background);
            g.fillRect (area);
            drawText (g);
        });

    int differing = 0;
    juce::Point<int> first;
    for (int y = compared.getY(); y < compared.getBottom(); ++y)
        for (int x = compared.getX(); x < compared.getRight(); ++x)
            if (!pixelNear (image, x, y, expected.getPixelAt (x, y), 1) && differing++ == 0)
                first = { x, y };

    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << differing << " pixels differ from the expected text, the first "
        << pixelNear (image, first.x, first.y, expected.getPixelAt (first.x, first.y), 1).message();
}

::testing::AssertionResult showsText (const juce::Image& image, juce::Rectangle<int> area,
    const std::function<void (juce::Graphics&)>& drawText, juce::Colour background = HouseColours::panel)
{
    return showsText (image, area, area, drawText, background);
}

::testing::AssertionResult showsStatusLine (const juce::Image& image, const juce::String& text)
{
    return showsText (image, statusLineArea,
        [&] (juce::Graphics& g)
        {
            g.setColour (HouseColours::cream);
            g.setFont (monoFont (10.5f, 0.12f, true));
            g.drawFittedText (text, statusLineArea, juce::Justification::centredLeft, 1, 0.8f);
        });
}

::testing::AssertionResult showsInRow (const juce::Image& image, juce::Rectangle<int> area,
    juce::Rectangle<int> compared, const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    return showsText (image, area, compared,
        [&] (juce::Graphics& g)
        {
            g.setColour (colour);
            g.setFont (font);
            g.drawText (text, area, juce::Justification::centredLeft, false);
        });
}

// What the loudness row should read: the value in its colour and, for an absent value, the hint.
struct LoudnessRow
{
    juce::String value;
    juce::Colour colour;
    juce::String hint;
};

const LoudnessRow warmingUp { "--", HouseColours::mute, "warming up" };
const LoudnessRow noSignal { "--", HouseColours::mute, "no signal" };

void expectLoudnessRow (const juce::Image& image, const LoudnessRow& row)
{
    EXPECT_TRUE (
        showsInRow (image, valueBox, valueGlyphs, row.value, monoFont (15.0f, 0.0f, true), row.colour))
        << row.value;
    EXPECT_TRUE (showsInRow (image, hintBox, hintGlyphs, row.hint, italicFont (13.0f), HouseColours::mute))
        << row.hint;
}

class RelayEditorTest : public ::testing::Test
{
protected:
    RelayHubLink probe;
    RelayHubBlock* block = nullptr;
    std::unique_ptr<PeerProcess> analyser;
    juce::MidiBuffer midi;
    double sinePhase = 0.0;

    void SetUp() override
    {
        ASSERT_TRUE (probe.open());
        block = probe.getView();
        ASSERT_TRUE (RelayHubLink::isValid (block));
    }

    /** Starts a real analyser in another process and waits until its heartbeat is in the hub. */
    void startAnalyser()
    {
        analyser = std::make_unique<PeerProcess> (
            HALVERNIX_ANALYSER_PEER, std::vector<std::string> { "0", "60000" });
        ASSERT_NE (analyser->waitForLine ("id ", 10s), "") << "the analyser peer did not start";
        for (int i = 0; i < 1000 && !analyserAlive(); ++i)
            std::this_thread::sleep_for (10ms);
        ASSERT_TRUE (analyserAlive());
    }

    bool analyserAlive() const
    {
        const auto stamp = block->header.analyserHeartbeatMs.load();
        return stamp != 0 && relayentry::isAlive (platform::tickCountMs(), stamp);
    }

    std::unique_ptr<DravenelRelayProcessor> makeRelay (int slot = 1, const juce::String& name = "Track")
    {
        auto relay = std::make_unique<DravenelRelayProcessor>();
        relay->setSlot (slot);
        relay->setTrackName (name);
        relay->prepareToPlay (rate, 512);
        return relay;
    }

    // A 997 Hz sine of the given amplitude on both channels, in host-sized blocks.
    void play (DravenelRelayProcessor& relay, double seconds, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int done = 0; done < (int) (seconds * rate); done += 512)
        {
            for (int i = 0; i < 512; ++i)
            {
                const float x = amplitude * (float) std::sin (sinePhase);
                sinePhase += juce::MathConstants<double>::twoPi * 997.0 / rate;
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            relay.processBlock (buffer, midi);
        }
    }

    /** Opens a window on `relay`, refreshes it once and checks what every status shows: the
        background, the dot, the status line and the loudness row; a second window on the same
        state renders the same pixels. The picture is kept as `imageName`. */
    void checkWindow (DravenelRelayProcessor& relay, RelayLinkStatus expected, const juce::String& statusLine,
        const LoudnessRow& row, const juce::String& imageName)
    {
        juce::Image first;
        {
            DravenelRelayEditor editor (relay);
            editor.timerCallback();
            ASSERT_EQ (editor.status, (int) expected);
            first = renderWindow (editor);
        }
        testimages::save (first, imageName);

        EXPECT_TRUE (pixelNear (first, 1, 1, HouseColours::window, 0));
        EXPECT_TRUE (pixelNear (first, 352, 150, HouseColours::window, 0));
        EXPECT_TRUE (pixelNear (first, 250, 128, HouseColours::panel, 0)) << "inside the SEND panel";

        if (expected == RelayLinkStatus::linked)
        {
            EXPECT_TRUE (pixelNear (first, dotCentrePixel.x, dotCentrePixel.y, HouseColours::pink, 0));
            EXPECT_TRUE (pixelNear (first, haloPixel.x, haloPixel.y,
                HouseColours::panel.interpolatedWith (HouseColours::pink, 0x4c / 255.0f), 2));
        }
        else
        {
            EXPECT_TRUE (pixelNear (first, dotCentrePixel.x, dotCentrePixel.y, HouseColours::panel, 0));
            EXPECT_TRUE (pixelNear (first, ringPixel.x, ringPixel.y, HouseColours::mute, 12));
            EXPECT_TRUE (pixelNear (first, haloPixel.x, haloPixel.y, HouseColours::panel, 0));
        }

        EXPECT_TRUE (showsStatusLine (first, statusLine)) << statusLine;
        expectLoudnessRow (first, row);

        DravenelRelayEditor again (relay);
        again.timerCallback();
        EXPECT_TRUE (testimages::identical (first, renderWindow (again)))
            << "two renders of one state differ";
    }
};

/** The Relay's own bytes for a saved state holding `name`. */
juce::MemoryBlock stateWithName (const juce::String& name)
{
    juce::ValueTree state ("RelayState");
    state.setProperty ("slot", 3, nullptr);
    state.setProperty ("trackName", name, nullptr);
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}

// Cases that need a real window (keyboard focus). Without a display they skip; CTest runs them
// once more under xvfb-run.
class RelayEditorOnDisplay : public RelayEditorTest
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        RelayEditorTest::SetUp();
    }
};

TEST (RelayStatusText, EveryStatusAndAnyOtherValue)
{
    struct Case
    {
        int status;
        int relayNumber;
        const char* text;
    };
    const Case cases[] = {
        { 0, 1, "CANNOT REACH HALVERNIX" },
        { 1, 1, "NO HALVERNIX OPEN" },
        { 2, 4, "TRACK NOT PLAYING" },
        { 3, 7, "RELAY 7 IS FULL, PICK ANOTHER NUMBER" },
        { 4, 1, "LINKED TO HALVERNIX, RELAY 1" },
        { 4, 8, "LINKED TO HALVERNIX, RELAY 8" },
        { 5, 2, "CANNOT REACH HALVERNIX" },
        { -1, 2, "CANNOT REACH HALVERNIX" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (relayStatusText (c.status, c.relayNumber), c.text) << c.status << " " << c.relayNumber;
}

TEST_F (RelayEditorTest, IsTheRelaysFixedSizeWindowLaidOutAsSpecified)
{
    auto relay = makeRelay (6, "Snare");
    std::unique_ptr<juce::AudioProcessorEditor> created (relay->createEditor());
    auto* editor = dynamic_cast<DravenelRelayEditor*> (created.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 360, 250));
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->lookAndFeel);
    EXPECT_EQ (&editor->relayBox.getLookAndFeel(), &editor->lookAndFeel);

    EXPECT_EQ (editor->sendPanel, juce::Rectangle<int> (14, 58, 328, 86));
    EXPECT_EQ (editor->statusPanel, juce::Rectangle<int> (14, 160, 328, 68));
    EXPECT_EQ (editor->nameLabel.getBounds(), juce::Rectangle<int> (26, 86, 58, 24));
    EXPECT_EQ (editor->nameEditor.getBounds(), juce::Rectangle<int> (84, 86, 246, 24));
    EXPECT_EQ (editor->relayLabel.getBounds(), juce::Rectangle<int> (26, 116, 58, 24));
    EXPECT_EQ (editor->relayBox.getBounds(), juce::Rectangle<int> (84, 116, 72, 24));

    // It opens on what the processor holds.
    EXPECT_EQ (editor->nameEditor.getText(), "Snare");
    EXPECT_EQ (editor->relayBox.getSelectedId(), 6);
    EXPECT_EQ (editor->relayBox.getNumItems(), 8);
    EXPECT_EQ (editor->relayBox.getItemText (0), "1");
    EXPECT_EQ (editor->relayBox.getItemText (7), "8");
    EXPECT_EQ (editor->nameLabel.getText(), "NAME");
    EXPECT_EQ (editor->relayLabel.getText(), "RELAY");
    EXPECT_EQ (editor->status, (int) RelayLinkStatus::noAnalyser) << "before the first refresh";
}

TEST_F (RelayEditorTest, WithoutTheHubItCannotReachHalvernix)
{
    auto relay = makeRelay();
    relay->hubLink.close();
    checkWindow (*relay, RelayLinkStatus::noHub, "CANNOT REACH HALVERNIX", warmingUp, "status-0-no-hub");
}

TEST_F (RelayEditorTest, WithNoAnalyserItSaysSoAndStillShowsTheLoudness)
{
    auto relay = makeRelay();
    play (*relay, 3.5);
    checkWindow (*relay, RelayLinkStatus::noAnalyser, "NO HALVERNIX OPEN", { "-6.0", HouseColours::gold, {} },
        "status-1-no-analyser");
}

TEST_F (RelayEditorTest, ATrackThatDoesNotPlayShowsNoSignalEvenBeforeItsLoudnessIsReady)
{
    ASSERT_NO_FATAL_FAILURE (startAnalyser());
    auto relay = makeRelay (4);
    ASSERT_FALSE (relay->shortTermReady.load());
    checkWindow (*relay, RelayLinkStatus::notPlaying, "TRACK NOT PLAYING", noSignal, "status-2-not-playing");
}

TEST_F (RelayEditorTest, TheNinthTrackOfARelayIsAskedToPickAnotherNumber)
{
    ASSERT_NO_FATAL_FAILURE (startAnalyser());
    std::vector<std::unique_ptr<DravenelRelayProcessor>> others;
    for (int i = 0; i < relayhub::entriesPerGroup; ++i)
    {
        others.push_back (makeRelay (3, "Track " + juce::String (i)));
        play (*others.back(), 0.05);
    }
    auto relay = makeRelay (3, "Ninth");
    play (*relay, 3.5, 0.0f); // silence, measured for the whole short-term window
    ASSERT_TRUE (relay->shortTermReady.load());
    checkWindow (*relay, RelayLinkStatus::groupFull, "RELAY 3 IS FULL, PICK ANOTHER NUMBER", noSignal,
        "status-3-group-full");
}

TEST_F (RelayEditorTest, LinksAtTheFirstTickAfterAnAnalyserStartsAndShowsTheLitDotAndTheLoudness)
{
    auto relay = makeRelay (1);
    play (*relay, 3.5);
    DravenelRelayEditor editor (*relay);
    editor.timerCallback();
    EXPECT_EQ (editor.status, (int) RelayLinkStatus::noAnalyser);

    // The window adds no delay of its own to the hub's 2000 ms liveness rule: the first refresh
    // after the analyser's first heartbeat shows the link.
    ASSERT_NO_FATAL_FAILURE (startAnalyser());
    play (*relay, 0.05);
    editor.timerCallback();
    ASSERT_EQ (editor.status, (int) RelayLinkStatus::linked);

    checkWindow (*relay, RelayLinkStatus::linked, "LINKED TO HALVERNIX, RELAY 1",
        { "-6.0", HouseColours::gold, {} }, "status-4-linked");

    // The frame around the status: title, rule, drip and footer.
    const auto image = renderWindow (editor);
    EXPECT_TRUE (showsText (
        image, { 14, 236, 326, 10 },
        [] (juce::Graphics& g)
        {
            g.setColour (HouseColours::mute.withAlpha ((juce::uint8) 0xd9));
            g.setFont (monoFont (8.5f, 0.14f, false));
            g.drawText (juce::String (juce::CharPointer_UTF8 ("KESTROVA \xc2\xb7 RELAY 1.2.1")), 14, 232, 180,
                18, juce::Justification::centredLeft, true);
            g.drawText ("[ RELAY ]", 180, 232, 160, 18, juce::Justification::centredRight, true);
        },
        HouseColours::window));
    const auto title = editor.title.bounds.getSmallestIntegerContainer();
    EXPECT_GT (testimages::inkIn (image, title), 0.0);
    int pinkInTitle = 0, goldInTitle = 0;
    for (int y = title.getY(); y < title.getBottom(); ++y)
        for (int x = title.getX(); x < title.getRight(); ++x)
        {
            pinkInTitle += pixelNear (image, x, y, HouseColours::pink, 0) ? 1 : 0;
            goldInTitle += pixelNear (image, x, y, HouseColours::gold, 0) ? 1 : 0;
        }
    EXPECT_GT (pinkInTitle, 200);
    EXPECT_GT (goldInTitle, 20) << "the title's shadow";

    const int dripX = (int) (editor.title.bounds.getX() + 0.22f * editor.title.bounds.getWidth());
    EXPECT_TRUE (pixelNear (image, dripX, 46, HouseColours::pink, 40)) << "the drip below the title rule";
}

TEST_F (RelayEditorTest, LoudnessRowHidesValuesAtOrBelowMinus70AndTellsSilenceFromWarmingUp)
{
    struct Case
    {
        float lufs;
        bool ready;
        LoudnessRow row;
    };
    const Case cases[] = {
        { -14.24f, true, { "-14.2", HouseColours::gold, {} } },
        { -69.96f, true, { "-70.0", HouseColours::gold, {} } }, // the test is on the unrounded value
        { -70.0f, true, noSignal },
        { -70.0f, false, warmingUp },
        { -120.0f, true, noSignal },
        { -120.0f, false, warmingUp },
    };

    auto relay = makeRelay(); // no analyser: the value is shown unless it is too low
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lufs);
        relay->shortTermLufs = c.lufs;
        relay->shortTermReady = c.ready;
        DravenelRelayEditor editor (*relay);
        editor.timerCallback();
        EXPECT_EQ (editor.shownLufs, c.lufs);
        EXPECT_EQ (editor.shownLufsReady, c.ready);
        expectLoudnessRow (renderWindow (editor), c.row);
    }
}

TEST_F (RelayEditorTest, SubtitleIsDrawnWholeOrNotAtAll)
{
    auto relay = makeRelay();
    DravenelRelayEditor editor (*relay);
    const juce::String subtitle ("sends this track to the hub");
    const float width = juce::GlyphArrangement::getStringWidth (italicFont (13.5f), subtitle);
    const int tx = (int) std::ceil (editor.title.bounds.getRight()) + 15;

    // The room right of the title is W - tx - 16: just enough, then one pixel short.
    const int fits = tx + 16 + (int) std::ceil (width);
    for (const int w : { fits, fits - 1, 360 })
    {
        SCOPED_TRACE (w);
        editor.setSize (w, 250);
        const auto image = renderWindow (editor);
        const bool expected = width <= (float) (w - tx - 16);
        const juce::Rectangle<int> area (tx, 12, w - tx - 16, 26);
        int inked = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                inked += image.getPixelAt (x, y).getARGB() == HouseColours::window.getARGB() ? 0 : 1;
        if (expected)
            EXPECT_TRUE (showsText (
                image, area,
                [&] (juce::Graphics& g)
                {
                    g.setColour (HouseColours::mute);
                    g.setFont (italicFont (13.5f));
                    g.drawText (subtitle, area, juce::Justification::centredRight, false);
                },
                HouseColours::window));
        else
            EXPECT_EQ (inked, 0) << "a subtitle without room is left out, never cut";
    }
}

TEST_F (RelayEditorTest, TheWidgetsWriteTheNameAtEveryKeystrokeAndTheRelayNumber)
{
    ASSERT_NO_FATAL_FAILURE (startAnalyser());
    auto relay = makeRelay (2);
    play (*relay, 0.05);
    RelayEntry* old = nullptr;
    for (auto& entry : block->groups[1].entries)
        if (entry.instanceId == relay->instanceId && entry.state.load() == relayhub::entryLive)
            old = &entry;
    ASSERT_NE (old, nullptr);

    DravenelRelayEditor editor (*relay);
    editor.timerCallback();
    EXPECT_TRUE (showsStatusLine (renderWindow (editor), "LINKED TO HALVERNIX, RELAY 2"));

    // Selecting relay 5 frees the entry of relay 2 at once; the line follows at the next tick.
    editor.relayBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (relay->slot.load(), 5);
    EXPECT_EQ (old->state.load(), relayhub::entryFree);
    play (*relay, 0.05);
    editor.timerCallback();
    EXPECT_EQ (editor.status, (int) RelayLinkStatus::linked);
    EXPECT_TRUE (showsStatusLine (renderWindow (editor), "LINKED TO HALVERNIX, RELAY 5"));

    // Each change of the text reaches the processor, not just the finished name.
    editor.nameEditor.setText ("K", true);
    EXPECT_TRUE (testwait::waitUntil ([&] { return relay->getTrackName() == "K"; }));
    editor.nameEditor.setText ("Ki", true);
    EXPECT_TRUE (testwait::waitUntil ([&] { return relay->getTrackName() == "Ki"; }));

    // What the host restores shows at the next tick while the user is not editing.
    relay->setTrackName ("Lead Vox");
    relay->setSlot (7);
    editor.timerCallback();
    EXPECT_EQ (editor.nameEditor.getText(), "Lead Vox");
    EXPECT_EQ (editor.relayBox.getSelectedId(), 7);
    EXPECT_EQ (relay->slot.load(), 7) << "showing the restored number writes nothing back";
}

TEST_F (RelayEditorTest, NamesOfAnyCodePointsFromAProjectOrTheKeyboardAreShownAndDrawn)
{
    // The names that once took text layout outside its buffers, then many random ones; the
    // sanitizer build catches any read outside a buffer.
    std::vector<juce::String> names;
    for (const auto& [what, name] : textfuzz::namesThatBrokeTextLayout())
        names.push_back (name);
    juce::Random random (0x19f024);
    for (int i = 0; i < 60; ++i)
        names.push_back (textfuzz::randomName (random, 24));

    auto relay = makeRelay();
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toUTF8().getAddress());

        // Loaded with a project, then drawn by a window opened on it.
        const auto state = stateWithName (name);
        relay->setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_EQ (relay->getTrackName(), name);
        DravenelRelayEditor editor (*relay);
        renderWindow (editor);

        // Typed over the whole field: what the field then holds reaches the processor.
        editor.nameEditor.selectAll();
        editor.nameEditor.insertTextAtCaret (name + " " + name);
        EXPECT_TRUE (
            testwait::waitUntil ([&] { return relay->getTrackName() == editor.nameEditor.getText(); }));
        renderWindow (editor);

        // Restored by the host while the window is open: the next tick puts it in the field.
        relay->setTrackName (name);
        editor.timerCallback();
        renderWindow (editor);
    }
}

TEST_F (RelayEditorTest, TheNameFieldTakesTheLongestNameALoadedNameIsCutTo)
{
    const auto longest = DravenelRelayProcessor::maxTrackNameLength;
    const auto words = juce::String::repeatedString ("Lead Vox ", 200);

    // A long name from a corrupt project opens as its first characters.
    auto relay = makeRelay();
    const auto state = stateWithName (juce::String::repeatedString (words, 12));
    relay->setStateInformation (state.getData(), (int) state.getSize());
    DravenelRelayEditor editor (*relay);
    EXPECT_EQ (editor.nameEditor.getText(), words.substring (0, longest));

    // Typing or pasting more stops at the same length, and that is what reaches the processor.
    editor.nameEditor.selectAll();
    editor.nameEditor.insertTextAtCaret (juce::String::repeatedString ("x", 3 * longest));
    EXPECT_EQ (editor.nameEditor.getText(), juce::String::repeatedString ("x", longest));
    EXPECT_TRUE (testwait::waitUntil ([&] { return relay->getTrackName() == editor.nameEditor.getText(); }));
}

TEST_F (RelayEditorOnDisplay, TypingIsNotOverwrittenByARestoredNameUntilReturnEndsIt)
{
    auto relay = makeRelay (1, "Track");
    DravenelRelayEditor editor (*relay);
    editor.addToDesktop (0);
    editor.setVisible (true);

    // Typing and Return come after the window server's focus event: arriving after Return, it
    // would hand the focus back to the field.
    ASSERT_TRUE (testwait::waitForWindowFocus (editor)) << "the window never got the focus";
    editor.nameEditor.grabKeyboardFocus();
    ASSERT_TRUE (editor.nameEditor.hasKeyboardFocus (true));

    editor.nameEditor.selectAll();
    editor.nameEditor.insertTextAtCaret ("Kick");
    EXPECT_TRUE (testwait::waitUntil ([&] { return relay->getTrackName() == "Kick"; }))
        << relay->getTrackName();

    relay->setTrackName ("Restored by the host");
    editor.timerCallback();
    EXPECT_EQ (editor.nameEditor.getText(), "Kick") << "the field is never overwritten while the user types";

    editor.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (testwait::waitUntil ([&] { return !editor.nameEditor.hasKeyboardFocus (true); }))
        << "Return gives the focus away";

    editor.timerCallback();
    EXPECT_EQ (editor.nameEditor.getText(), "Restored by the host");

    testimages::save (renderWindow (editor), "name-restored");
    editor.removeFromDesktop();
}
} // namespace
