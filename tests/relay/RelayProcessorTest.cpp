// The Relay processor's frame: buses and layouts, the fixed answers a host asks for, the
// published name cut, relay numbers, the saved state, the guard against bad samples and the
// untouched audio without an analyser.
#include "relay/RelayProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
using juce::AudioChannelSet;

// Returns the name up to its first zero byte and, on the way, expects the rest of the array to be
// zero, so each test that calls it also checks the padding. strnlen stops at the end of the array,
// so a name without a terminator is not read past it.
std::string publishedName (const DravenelRelayProcessor& relay)
{
    const auto& bytes = relay.trackNameUtf8;
    const auto length = strnlen (bytes.data(), bytes.size());
    for (auto i = length; i < bytes.size(); ++i)
        EXPECT_EQ (bytes[i], '\0') << "byte " << i << " after the name";
    return std::string (bytes.data(), length);
}

// Builds a saved state by hand, so a test can leave properties out or give them values and types
// that getStateInformation would not write. The default type name is the one the processor saves
// under.
juce::MemoryBlock stateWith (
    std::initializer_list<std::pair<const char*, juce::var>> properties, const char* type = "RelayState")
{
    juce::ValueTree tree (type);
    for (const auto& [key, value] : properties)
        tree.setProperty (key, value, nullptr);
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    return block;
}

void load (DravenelRelayProcessor& relay, const juce::MemoryBlock& state)
{
    relay.setStateInformation (state.getData(), (int) state.getSize());
}

TEST (RelayProcessor, DeclaresStereoInputAndOutput)
{
    DravenelRelayProcessor relay;
    // The counts are asserted, not just expected: getBus gives a null pointer for a bus that does
    // not exist, and the lines below dereference it.
    ASSERT_EQ (relay.getBusCount (true), 1);
    ASSERT_EQ (relay.getBusCount (false), 1);
    EXPECT_EQ (relay.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (relay.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (relay.getBus (true, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (relay.getBus (false, 0)->getCurrentLayout(), AudioChannelSet::stereo());
}

TEST (RelayProcessor, LayoutRule)
{
    struct Case
    {
        const char* name;
        AudioChannelSet in, out;
        bool accepted;
    };
    // Input and output must be the same set, and that set must be enabled. Two disabled buses are
    // equal to each other, so a plain equality test would accept them; that case pins the second
    // condition.
    const Case cases[] = {
        { "mono / mono", AudioChannelSet::mono(), AudioChannelSet::mono(), true },
        { "stereo / stereo", AudioChannelSet::stereo(), AudioChannelSet::stereo(), true },
        { "5.1 / 5.1", AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), true },
        { "mono in, stereo out", AudioChannelSet::mono(), AudioChannelSet::stereo(), false },
        { "stereo in, mono out", AudioChannelSet::stereo(), AudioChannelSet::mono(), false },
        { "disabled main buses", AudioChannelSet::disabled(), AudioChannelSet::disabled(), false },
        { "disabled input", AudioChannelSet::disabled(), AudioChannelSet::stereo(), false },
    };

    DravenelRelayProcessor relay;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (relay.isBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (RelayProcessor, FixedAnswers)
{
    // Not prepared on purpose: the slot, name and sample rate below are the values a new processor
    // starts with. Other tests pick values different from these so that a reset shows.
    DravenelRelayProcessor relay;
    EXPECT_EQ (relay.getName(), "Halvernix Relay");
    EXPECT_EQ (relay.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (relay.acceptsMidi());
    EXPECT_FALSE (relay.producesMidi());
    EXPECT_FALSE (relay.isMidiEffect());
    EXPECT_TRUE (relay.hasEditor());
    EXPECT_EQ (relay.getNumPrograms(), 1);
    EXPECT_EQ (relay.getCurrentProgram(), 0);
    EXPECT_EQ (relay.getProgramName (0), "");
    // Slot and track name travel in the saved state, not as host parameters.
    EXPECT_EQ (relay.getParameters().size(), 0);
    // Zero has to stay unused as an id: the process tests record 0 for a Relay that did not start.
    EXPECT_NE (relay.instanceId, 0u);
    EXPECT_EQ (relay.slot.load(), 1);
    EXPECT_EQ (relay.getTrackName(), "Track");
    EXPECT_EQ (publishedName (relay), "Track");
    EXPECT_EQ (relay.sampleRate, 44100.0);
}

TEST (RelayProcessor, PrepareSetsTheRampLength)
{
    struct Case
    {
        double rate;
        int rampSamples;
    };
    // The ramp lasts 40 ms: 44100 * 0.04 = 1764 and 48000 * 0.04 = 1920 samples. At 10 Hz that
    // would be 0.4 of a sample, and the length must still come out as 1, not 0.
    for (const auto& c : { Case { 44100.0, 1764 }, Case { 48000.0, 1920 }, Case { 96000.0, 3840 },
             Case { 22050.0, 882 }, Case { 10.0, 1 } })
    {
        SCOPED_TRACE (c.rate);
        DravenelRelayProcessor relay;
        relay.prepareToPlay (c.rate, 512);
        EXPECT_EQ (relay.gainRamp.rampSamples, c.rampSamples);
        // Preparing leaves the ramp at rest at unity gain, so playback starts without a fade.
        EXPECT_EQ (relay.gainRamp.remaining, 0);
        EXPECT_EQ (relay.gainRamp.current, 1.0f);
        EXPECT_EQ (relay.gainRamp.target, 1.0f);
        EXPECT_EQ (relay.sampleRate, c.rate);
    }
}

TEST (RelayProcessor, PublishedNameKeepsWholeCharactersWithinSixtyThreeBytes)
{
    const juce::String twoByte = juce::String::fromUTF8 ("\xc3\xa9");          // e-acute, 2 bytes
    const juce::String threeByte = juce::String::fromUTF8 ("\xe2\x82\xac");    // euro sign, 3 bytes
    const juce::String fourByte = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8"); // guitar, 4 bytes

    struct Case
    {
        const char* name;
        juce::String text;
        size_t publishedBytes;
    };
    // The limit is 63 bytes, and a character that does not fit whole is dropped whole. 62 letters
    // and a 2-byte character make 64 bytes, so only the 62 letters stay; with 61 letters the same
    // character ends on byte 63 and stays, and the "x" after it goes. Forty 2-byte characters are
    // 80 bytes, and as 63 is odd the cut falls at 62.
    const Case cases[] = {
        { "empty", "", 0 },
        { "short", "Kick", 4 },
        { "63 ASCII", juce::String::repeatedString ("a", 63), 63 },
        { "70 ASCII", juce::String::repeatedString ("b", 70), 63 },
        { "2-byte character on bytes 63 and 64", juce::String::repeatedString ("c", 62) + twoByte, 62 },
        { "2-byte character ending on byte 63", juce::String::repeatedString ("c", 61) + twoByte + "x", 63 },
        { "3-byte character across the cut", juce::String::repeatedString ("d", 61) + threeByte, 61 },
        { "4-byte character across the cut", juce::String::repeatedString ("e", 60) + fourByte + "z", 60 },
        { "all 2-byte characters", juce::String::repeatedString (twoByte, 40), 62 },
    };

    // One processor takes all the names in turn, so bytes left over from the previous case would
    // show up in publishedName's padding check.
    DravenelRelayProcessor relay;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        relay.setTrackName (c.text);
        EXPECT_EQ (relay.getTrackName(), c.text) << "the full name stays";
        const auto published = publishedName (relay);
        EXPECT_EQ (published.size(), c.publishedBytes);
        EXPECT_EQ (published, std::string (c.text.toRawUTF8(), c.publishedBytes));
    }

    // A shorter name after a longer one leaves no bytes of the old one behind.
    relay.setTrackName (juce::String::repeatedString ("x", 63));
    // Bytes 2 to 62 held "x" a moment ago and must now be zero, which publishedName checks.
    relay.setTrackName ("Hi");
    EXPECT_EQ (publishedName (relay), "Hi");
}

TEST (RelayProcessor, SlotIsLimitedToOneToEight)
{
    DravenelRelayProcessor relay;
    // Numbers outside the range go to its nearer end. The extremes of int are there because
    // arithmetic done before limiting, such as subtracting 1 from the minimum, would overflow.
    // Users of the slot rely on the range: RelayPeer indexes the hub's groups with slot - 1, which
    // slot 0 would turn into -1.
    const std::pair<int, int> cases[] = { { 3, 3 }, { 0, 1 }, { -5, 1 }, { 8, 8 }, { 9, 8 },
        { std::numeric_limits<int>::max(), 8 }, { std::numeric_limits<int>::min(), 1 } };
    for (const auto& [given, expected] : cases)
    {
        SCOPED_TRACE (given);
        relay.setSlot (given);
        EXPECT_EQ (relay.slot.load(), expected);
    }
}

TEST (RelayProcessor, StateRoundTrip)
{
    DravenelRelayProcessor saved;
    saved.setSlot (5);
    // 90 characters in 91 bytes, well over the 63 that are published, so restoring from the
    // published cut instead of the full name would be noticed.
    saved.setTrackName (
        juce::String::fromUTF8 ("Lead vox \xc3\xa9") + juce::String::repeatedString ("!", 80));

    juce::MemoryBlock state;
    saved.getStateInformation (state);

    // Read without a processor to pin the stored format itself. If a property were renamed in both
    // saving and loading, the round trip below would still pass, but states saved earlier would
    // lose their values.
    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "RelayState");
    EXPECT_EQ (tree.getNumProperties(), 2);
    EXPECT_TRUE (tree.getProperty ("slot").isInt());
    EXPECT_EQ ((int) tree.getProperty ("slot"), 5);
    EXPECT_EQ (tree.getProperty ("trackName").toString(), saved.getTrackName());

    DravenelRelayProcessor restored;
    load (restored, state);
    EXPECT_EQ (restored.slot.load(), 5);
    EXPECT_EQ (restored.getTrackName(), saved.getTrackName()) << "the full name, not the published cut";
    // Compares the whole arrays, padding included.
    EXPECT_EQ (restored.trackNameUtf8, saved.trackNameUtf8);

    // getStateInformation replaces what the block held.
    juce::MemoryBlock reused (1000, true);
    // MemoryBlock's equality covers size as well as content, so both appending to the 1000 bytes
    // and leaving a tail of them would fail.
    saved.getStateInformation (reused);
    EXPECT_EQ (reused, state);
}

TEST (RelayProcessor, StateLoadLimitsTheSlotAndKeepsWhatIsMissing)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
        int slot;
        juce::String trackName;
    };
    // The slot has to be limited before it is narrowed to int. Casting 2^32 + 3 first would give
    // 3, a valid but wrong slot, and casting 1e300 is undefined. NaN has no nearer end, so it
    // counts as missing and the slot stays at 4. The type name of the tree is not checked:
    // "Whatever" loads like "RelayState".
    const Case cases[] = {
        { "slot 0", stateWith ({ { "slot", 0 } }), 1, "Kept" },
        { "slot 12", stateWith ({ { "slot", 12 } }), 8, "Kept" },
        { "slot 1e300", stateWith ({ { "slot", 1.0e300 } }), 8, "Kept" },
        { "slot -1e300", stateWith ({ { "slot", -1.0e300 } }), 1, "Kept" },
        { "slot not a number", stateWith ({ { "slot", std::numeric_limits<double>::quiet_NaN() } }), 4,
            "Kept" },
        { "slot 2^32 + 3 as a 64-bit int", stateWith ({ { "slot", (juce::int64) 0x100000003 } }), 8, "Kept" },
        { "name only", stateWith ({ { "trackName", "Bass" } }), 4, "Bass" },
        { "other type name", stateWith ({ { "slot", 2 }, { "trackName", "Hats" } }, "Whatever"), 2, "Hats" },
        { "empty tree", stateWith ({}), 4, "Kept" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DravenelRelayProcessor relay;
        // 4 and "Kept" differ from the initial 1 and "Track", so keeping a missing value can be
        // told from resetting it.
        relay.setSlot (4);
        relay.setTrackName ("Kept");
        load (relay, c.state);
        EXPECT_EQ (relay.slot.load(), c.slot);
        EXPECT_EQ (relay.getTrackName(), c.trackName);
    }
}

TEST (RelayProcessor, ALoadedNameIsCutToWhatTheNameFieldTakes)
{
    const auto longest = DravenelRelayProcessor::maxTrackNameLength;
    // Each of these characters takes two bytes in UTF-8, while substring counts characters. A
    // limit applied to bytes would therefore cut the longest name about in half and fail the first
    // case.
    const auto umlauts = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xbc"), longest + 40);
    const struct
    {
        const char* what;
        juce::String saved, loaded;
    } cases[] = {
        { "the longest name", umlauts.substring (0, longest), umlauts.substring (0, longest) },
        { "one character more", umlauts.substring (0, longest + 1), umlauts.substring (0, longest) },
        { "eight megabytes", juce::String::repeatedString ("Kick ", 1 << 21) + "!",
            juce::String::repeatedString ("Kick ", 1 << 21).substring (0, longest) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DravenelRelayProcessor relay;
        load (relay, stateWith ({ { "trackName", c.saved } }));
        EXPECT_EQ (relay.getTrackName(), c.loaded);
    }
}

TEST (RelayProcessor, UnreadableStateChangesNothing)
{
    DravenelRelayProcessor relay;
    relay.setSlot (6);
    relay.setTrackName ("Pad");

    const char garbage[] = "not a value tree at all";
    // Three inputs without usable properties: bytes that are no saved state, a null pointer with
    // no length, and a real pointer with no length. Slot 6 and "Pad" are not the defaults, so
    // falling back to those would fail as well.
    relay.setStateInformation (garbage, (int) sizeof garbage);
    relay.setStateInformation (nullptr, 0);
    relay.setStateInformation (garbage, 0);

    EXPECT_EQ (relay.slot.load(), 6);
    EXPECT_EQ (relay.getTrackName(), "Pad");
}

struct PreparedRelay : testing::Test
{
    DravenelRelayProcessor relay;
    juce::MidiBuffer midi;

    void SetUp() override { relay.prepareToPlay (48000.0, 512); }

    // Repeatable noise from -1 up to but not including 1. All channels draw from one sequence, so
    // they differ from each other and swapped channels would be noticed.
    static juce::AudioBuffer<float> noise (int channels, int numSamples, int seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (channels, numSamples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        return buffer;
    }
};

TEST_F (PreparedRelay, WithoutAnAnalyserTheOutputEqualsTheInputBitForBit)
{
    // 20 blocks of 512 are 10240 samples, or ten hops of 1024, so the spectrum is computed several
    // times while the audio has to stay untouched.
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = noise (2, 512, block);
        // processBlock works in place, so the input must be copied before the call.
        const juce::AudioBuffer<float> original (buffer);
        relay.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (
                std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), 512 * sizeof (float)),
                0)
                << "block " << block << ", channel " << ch;
    }
    EXPECT_EQ (relay.gainRamp.current, 1.0f);
    EXPECT_EQ (relay.gainRamp.remaining, 0);
}

TEST_F (PreparedRelay, BadBlockPassesThroughButIsNotAnalysed)
{
    struct Case
    {
        const char* name;
        int channel;
        float value;
        bool analysed;
        int position = 100;
    };
    constexpr int blockSize = 500; // not a whole number of chunks
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The range is inclusive: exactly 1e6 is analysed, the next float above it is not. Only the
    // first two channels decide, so a NaN in the third changes nothing.
    const Case cases[] = {
        { "NaN in channel 0", 0, nan, false },
        { "+inf in channel 1", 1, inf, false },
        { "above 1e6", 0, 1.5e6f, false },
        { "below -1e6", 1, -1.5e6f, false },
        { "exactly 1e6", 0, 1.0e6f, true },
        { "exactly -1e6", 1, -1.0e6f, true },
        { "NaN in channel 2 is not looked at", 2, nan, true },
        // The last samples of a block are looked at on their own, past the last whole chunk.
        { "the next float above 1e6, last sample", 0, std::nextafter (1.0e6f, inf), false, 499 },
        { "-inf, last sample", 1, -inf, false, 499 },
        { "negative NaN, last sample", 1, -nan, false, 499 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case, because the counters below are expected to start from 0.
        DravenelRelayProcessor fresh;
        fresh.prepareToPlay (48000.0, 512);

        auto buffer = noise (3, blockSize, 7);
        buffer.setSample (c.channel, c.position, c.value);
        const juce::AudioBuffer<float> original (buffer);
        fresh.processBlock (buffer, midi);

        // Bytes are compared, not values: NaN is unequal to itself, so a float comparison would
        // fail even on untouched audio.
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch),
                           blockSize * sizeof (float)),
                0);
        // One bad sample drops the whole block from both measurements: with it at position 499 the
        // counts are 0, not 499. A good block leaves 500, still short of the 1024-sample hop that
        // restarts this counter.
        EXPECT_EQ (fresh.spectrumRing.samplesSinceHop, c.analysed ? blockSize : 0);
        EXPECT_EQ (fresh.currentBlockSamples, c.analysed ? blockSize : 0);

        // The next clean block is analysed as usual.
        auto clean = noise (3, 512, 8);
        fresh.processBlock (clean, midi);
        // 500 + 512 = 1012 is below the 4800 samples of a loudness block at 48 kHz, so the count
        // has not restarted and shows exactly which blocks were taken in.
        EXPECT_EQ (fresh.currentBlockSamples, c.analysed ? blockSize + 512 : 512);
        EXPECT_TRUE (std::isfinite (fresh.smoothedSpectrum[10]));
    }
}
} // namespace
