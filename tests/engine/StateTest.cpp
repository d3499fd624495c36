// The saved state "DravenelState": the exact bytes written, the load rules, and corrupt or
// truncated bytes, which must never crash or run away.
#include "common/BoundedTreeReader.h"
#include "engine/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
/** An encoder of the framework's binary value-tree form written from its documented layout,
    independent of the framework's writer. */
struct Encoder
{
    // Only ever appended to and not patched later, so a test must emit the parts in stream order:
    // type name, property count, each name with its value, then child count.
    std::vector<std::uint8_t> bytes;

    // Writes a size byte, then the magnitude with its lowest byte first. The size byte holds the
    // number of magnitude bytes, plus 0x80 for a negative value: 22 becomes 01 16, and 300 becomes
    // 02 2c 01.
    void compressedInt (int value)
    {
        auto magnitude = (unsigned) std::abs (value);
        std::vector<std::uint8_t> digits;
        while (magnitude > 0)
        {
            digits.push_back ((std::uint8_t) magnitude);
            magnitude >>= 8;
        }
        // Zero leaves no digits, so it is written as the single byte 00.
        bytes.push_back ((std::uint8_t) (digits.size() | (value < 0 ? 0x80 : 0)));
        bytes.insert (bytes.end(), digits.begin(), digits.end());
    }
    // Text has no length in front and ends at its zero byte, so a name containing a zero would be
    // cut short by a reader.
    void string (const std::string& s)
    {
        bytes.insert (bytes.end(), s.begin(), s.end());
        bytes.push_back (0);
    }
    // The length 5 counts the type marker and four payload bytes, so 3 is written as 01 05 01 03
    // 00 00 00.
    void intValue (std::int32_t v)
    {
        compressedInt (5);
        bytes.push_back (1);
        for (int b = 0; b < 4; ++b)
            bytes.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * b)));
    }
    // There is no payload: the marker itself carries the value, 2 for true and 3 for false, hence
    // a length of 1.
    void boolValue (bool v)
    {
        compressedInt (1);
        bytes.push_back (v ? 2 : 3);
    }
    void doubleValue (double v)
    {
        compressedInt (9);
        bytes.push_back (4);
        std::uint64_t raw;
        // Takes the bit pattern unchanged; the shifts below then emit it lowest byte first,
        // whatever the byte order of the machine running the test.
        std::memcpy (&raw, &v, 8);
        for (int b = 0; b < 8; ++b)
            bytes.push_back ((std::uint8_t) (raw >> (8 * b)));
    }
    void stringValue (const std::string& s)
    {
        // The extra 2 are the marker and the closing zero. The size is in UTF-8 bytes, not
        // characters: the name with the umlaut has 9 characters but 10 bytes, so its length is 12,
        // and an empty string has length 2.
        compressedInt ((int) s.size() + 2);
        bytes.push_back (5);
        string (s);
    }
};

juce::MemoryBlock saved (DravenelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Goes through the serialised form instead of handing over the tree, so each load rule is tested
// together with the byte reader.
void restore (DravenelAudioProcessor& p, const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    p.setStateInformation (out.getData(), (int) out.getDataSize());
}

// Leaves autoMix alone, which is why the exact bytes expect false for it. Smoothing 0.7 and
// cbAssist on are also what a fresh processor holds, so a test that must tell restored from
// untouched has to change them first.
void setKnownSettings (DravenelAudioProcessor& p)
{
    p.mainName = "Mix Bus";
    for (int i = 0; i < 8; ++i)
        p.relayNames[(size_t) i] = "Relay " + juce::String (i + 1);
    // Two names break the numbered pattern: one has a multi-byte character and quotes, the other
    // is empty and must still be saved as a property.
    p.relayNames[1] = juce::String::fromUTF8 ("Drüms \"A\"");
    p.relayNames[5] = "";
    p.selectedRelay = 3;
    p.selectedGenre = 2;
    p.spectrumTilt = 3.0f;
    p.spectrumCalib = -1.25f;
    p.clashThresh = -18.5f;
    p.singleHud = true;
    p.theme = 2;
    p.labelStyle = 1;
    p.cbAssist = true;
    p.smoothing = 0.7f;
    p.autoMixAck = true;
    p.mainCurve = true;
}

TEST (AnalyserState, ExactBytes)
{
    // The order of the properties and the type of each value are part of the comparison, so moving
    // a property or saving an int as a double fails here even if it would still load.
    DravenelAudioProcessor p;
    setKnownSettings (p);

    Encoder e;
    e.string ("DravenelState");
    // The property count: mainName, eight relay names and the thirteen settings below them. A new
    // saved property must raise it and be added at its place in the sequence.
    e.compressedInt (22);
    e.string ("mainName");
    e.stringValue ("Mix Bus");
    for (int i = 0; i < 8; ++i)
    {
        e.string ("relay" + std::to_string (i));
        e.stringValue (i == 1 ? "Dr\xc3\xbcms \"A\"" : i == 5 ? "" : "Relay " + std::to_string (i + 1));
    }
    e.string ("selectedRelay"), e.intValue (3);
    e.string ("selectedGenre"), e.intValue (2);
    e.string ("autoMix"), e.boolValue (false);
    e.string ("spectrumTilt"), e.doubleValue (3.0);
    e.string ("spectrumCalib"), e.doubleValue (-1.25);
    e.string ("clashThresh"), e.doubleValue (-18.5);
    e.string ("singleHud"), e.boolValue (true);
    e.string ("theme"), e.intValue (2);
    e.string ("labelStyle"), e.intValue (1);
    e.string ("cbAssist"), e.boolValue (true);
    // The setting is a float widened to double on saving. 0.7f widens to about 0.69999999, whose
    // bytes differ from those of the double 0.7.
    e.string ("smoothing"), e.doubleValue ((double) 0.7f);
    e.string ("autoMixAck"), e.boolValue (true);
    e.string ("mainCurve"), e.boolValue (true);
    // No children: this single zero byte ends the tree.
    e.compressedInt (0);

    const auto block = saved (p);
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    EXPECT_EQ (std::vector<std::uint8_t> (data, data + block.getSize()), e.bytes);

    // Written from the start of the block, never appended.
    juce::MemoryBlock reused (1000, true);
    p.getStateInformation (reused);
    // Equality includes the size, so the 1000 bytes the block held before may not remain behind
    // the state either.
    EXPECT_EQ (reused, block);
}

TEST (AnalyserState, RoundTripRestoresEverySettingButTheAutoMixer)
{
    DravenelAudioProcessor source;
    setKnownSettings (source);
    // Switched on in the source so that the target has something to refuse: it must end up at
    // autoMixerEnabled, whatever the source held.
    source.autoMix = true;
    // Covers a four-byte UTF-8 character, control characters and markup characters, which must all
    // come back unescaped and unchanged.
    source.relayNames[7] = juce::String::fromUTF8 ("\xf0\x9f\xa5\x81 kick\n\ttab <&>");
    const auto block = saved (source);

    DravenelAudioProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (target.mainName, "Mix Bus");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (target.relayNames[(size_t) i], source.relayNames[(size_t) i]) << i;
    EXPECT_EQ (target.selectedRelay.load(), 3);
    EXPECT_EQ (target.selectedGenre.load(), 2);
    EXPECT_EQ (target.autoMix.load(), autoMixerEnabled);
    EXPECT_EQ (target.spectrumTilt.load(), 3.0f);
    EXPECT_EQ (target.spectrumCalib.load(), -1.25f);
    EXPECT_EQ (target.clashThresh.load(), -18.5f);
    EXPECT_TRUE (target.singleHud.load());
    EXPECT_EQ (target.theme.load(), 2);
    EXPECT_EQ (target.labelStyle.load(), 1);
    EXPECT_TRUE (target.cbAssist.load());
    EXPECT_EQ (target.smoothing.load(), 0.7f);
    EXPECT_TRUE (target.autoMixAck.load());
    EXPECT_TRUE (target.mainCurve.load());
}

// Each case saves a tree holding just the listed properties and loads it into a new processor, so
// a check sees both what the given keys do and what happens to the absent ones.
TEST (AnalyserState, LoadRules)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, juce::var>> properties;
        std::function<void (const DravenelAudioProcessor&)> check;
    };
    // The extreme numbers show that the range is applied before narrowing to int. Cut to 32 bits,
    // 2^32 + 3 would be 3, a valid theme, yet 7 is expected; 1e300 fits no integer type and must
    // still give 7.
    const Case cases[] = {
        { "only theme 9: clamped, assist off, nothing else", { { "theme", 9 } },
            [] (const auto& p)
            {
                EXPECT_EQ (p.theme.load(), 7);
                // An absent cbAssist is the exception among the keys: it switches the assist off
                // although a new processor has it on. The other absent keys checked below leave
                // their fields as constructed.
                EXPECT_FALSE (p.cbAssist.load());
                EXPECT_EQ (p.smoothing.load(), 0.7f);
                EXPECT_EQ (p.selectedRelay.load(), 0);
                EXPECT_EQ (p.spectrumTilt.load(), 4.5f);
                EXPECT_EQ (p.mainName, "Main");
                EXPECT_EQ (p.relayNames[3], "Relay 4");
            } },
        { "smoothing 0.99", { { "smoothing", 0.99 }, { "cbAssist", true } },
            [] (const auto& p)
            {
                // The upper limit is 0.95, not 1, and the next case gives the lower limit of 0.
                EXPECT_EQ (p.smoothing.load(), 0.95f);
                EXPECT_TRUE (p.cbAssist.load());
            } },
        { "smoothing -1", { { "smoothing", -1.0 } },
            [] (const auto& p) { EXPECT_EQ (p.smoothing.load(), 0.0f); } },
        { "selectedRelay 12", { { "selectedRelay", 12 } },
            [] (const auto& p) { EXPECT_EQ (p.selectedRelay.load(), 7); } },
        { "selectedRelay -4.7", { { "selectedRelay", -4.7 } },
            [] (const auto& p) { EXPECT_EQ (p.selectedRelay.load(), 0); } },
        { "selectedRelay 1e300", { { "selectedRelay", 1.0e300 } },
            [] (const auto& p) { EXPECT_EQ (p.selectedRelay.load(), 7); } },
        { "labelStyle -3", { { "labelStyle", -3 } },
            [] (const auto& p) { EXPECT_EQ (p.labelStyle.load(), 0); } },
        { "theme 2^32 + 3 as a 64-bit int", { { "theme", (juce::int64) 0x100000003 } },
            [] (const auto& p) { EXPECT_EQ (p.theme.load(), 7); } },
        { "selectedGenre as the string \"2\"", { { "selectedGenre", "2" } },
            [] (const auto& p) { EXPECT_EQ (p.selectedGenre.load(), 2); } },
        { "selectedGenre 5", { { "selectedGenre", 5 } },
            [] (const auto& p) { EXPECT_EQ (p.selectedGenre.load(), 2); } },
        { "autoMix true", { { "autoMix", true } },
            [] (const auto& p) { EXPECT_EQ (p.autoMix.load(), autoMixerEnabled); } },
        { "floats not clamped",
            { { "spectrumTilt", -40.0 }, { "spectrumCalib", 99.5 }, { "clashThresh", "-30.25" } },
            [] (const auto& p)
            {
                EXPECT_EQ (p.spectrumTilt.load(), -40.0f);
                EXPECT_EQ (p.spectrumCalib.load(), 99.5f);
                // The value arrived as the string "-30.25", so numeric text is parsed for float
                // settings too.
                EXPECT_EQ (p.clashThresh.load(), -30.25f);
            } },
        { "non-finite numbers leave their fields",
            { { "smoothing", nan }, { "spectrumTilt", inf }, { "spectrumCalib", -inf },
                { "clashThresh", 1.0e300 } },
            [] (const auto& p)
            {
                // A clamp would not be enough here: NaN fails every comparison, so the value has
                // to be rejected and the field left at 0.7.
                EXPECT_EQ (p.smoothing.load(), 0.7f);
                EXPECT_EQ (p.spectrumTilt.load(), 4.5f);
                EXPECT_EQ (p.spectrumCalib.load(), 0.0f);
                // 1e300 is finite as a double but beyond the range of a float, so it counts as
                // non-finite and the threshold stays at -12.
                EXPECT_EQ (p.clashThresh.load(), -12.0f);
            } },
        { "booleans and names",
            { { "singleHud", 1 }, { "mainCurve", "true" }, { "autoMixAck", 0.0 }, { "relay4", 42 },
                { "mainName", "" } },
            [] (const auto& p)
            {
                EXPECT_TRUE (p.singleHud.load());
                EXPECT_TRUE (p.mainCurve.load());
                EXPECT_FALSE (p.autoMixAck.load());
                // A number stored under a name key is taken as its text.
                EXPECT_EQ (p.relayNames[4], "42");
                // An empty name that is present replaces the default "Main"; it is not treated as
                // missing.
                EXPECT_EQ (p.mainName, "");
            } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case, since absent keys keep their old values and would
        // otherwise show the previous case's settings.
        DravenelAudioProcessor p;
        juce::ValueTree tree ("DravenelState");
        for (const auto& [key, value] : c.properties)
            tree.setProperty (key, value, nullptr);
        restore (p, tree);
        c.check (p);
    }
}

TEST (AnalyserState, ForeignTypeNameIsAppliedInFull)
{
    DravenelAudioProcessor p;
    // The root's type name is not a condition for loading: the properties are applied by key
    // alone.
    juce::ValueTree tree ("SomethingElse");
    tree.setProperty ("theme", 3, nullptr)
        .setProperty ("cbAssist", true, nullptr)
        .setProperty ("relay0", "Vox", nullptr);
    restore (p, tree);
    EXPECT_EQ (p.theme.load(), 3);
    EXPECT_EQ (p.relayNames[0], "Vox");
}

TEST (AnalyserState, BytesThatAreNoTreeChangeNothing)
{
    DravenelAudioProcessor p;
    // Moved off its initial value so that a reset to defaults would show up as well as a load.
    p.theme = 5;
    p.setStateInformation (nullptr, 10);
    const char zero = 0;
    p.setStateInformation (&zero, 0);
    p.setStateInformation (&zero, -3);
    p.setStateInformation (&zero, 1); // an empty type name
    EXPECT_EQ (p.theme.load(), 5);
    // Still on, so the rule that a missing cbAssist means off was not applied: input that yields
    // no tree must be dropped before any setting is touched.
    EXPECT_TRUE (p.cbAssist.load());
}

// A block cut at a property boundary holds exactly the properties before the cut.
TEST (AnalyserState, CutOffBlockAppliesWhatCameBeforeTheCut)
{
    DravenelAudioProcessor source;
    setKnownSettings (source);
    const auto block = saved (source);
    const auto* data = static_cast<const char*> (block.getData());

    struct Cut
    {
        const char* afterKey;
        // The state is written in the order theme, labelStyle, cbAssist, smoothing, so a flag can
        // be true only when those before it are.
        bool themeRestored, assistRestored, smoothingRestored;
    };
    for (const auto c : { Cut { "theme", true, false, false }, Cut { "cbAssist", true, true, false },
             Cut { "smoothing", true, true, true } })
    {
        SCOPED_TRACE (c.afterKey);
        // The end of the key's value: after its name come the value's size, marker and payload.
        const auto* key = std::search (
            data, data + block.getSize(), c.afterKey, c.afterKey + std::strlen (c.afterKey) + 1);
        ASSERT_NE (key, data + block.getSize());
        juce::MemoryInputStream in (
            key + std::strlen (c.afterKey) + 1, (size_t) (data + block.getSize() - key), false);
        // The value is discarded; reading it moves the stream to the value's end, which gives its
        // encoded length.
        juce::var::readFromStream (in);
        // Offset of the key, its name with the zero, then the value. For "theme" the cut lies 6 +
        // 7 = 13 bytes after the start of the key.
        const auto cut = (int) (key - data + (std::ptrdiff_t) std::strlen (c.afterKey) + 1
            + (std::ptrdiff_t) in.getPosition());

        DravenelAudioProcessor p;
        // Away from 0.7, which is both the saved value and the initial one, so a restored field
        // can be told from an untouched one.
        p.smoothing = 0.3f;
        // The block still announces 22 properties, so the reader must stop at the end of the data
        // and keep what it has read.
        p.setStateInformation (data, cut);
        EXPECT_EQ (p.theme.load(), c.themeRestored ? 2 : 0);
        EXPECT_EQ (p.cbAssist.load(), c.assistRestored); // off when its key was cut away
        EXPECT_EQ (p.smoothing.load(), c.smoothingRestored ? 0.7f : 0.3f);
        // mainCurve is the last property written and so lies behind each of the cuts, while the
        // relay names checked next lie before them.
        EXPECT_EQ (p.mainCurve.load(), false);
        EXPECT_EQ (p.relayNames[1], source.relayNames[1]);
    }
}

/** Every setting is in its range and every float finite, whatever was loaded. */
void expectSane (const DravenelAudioProcessor& p)
{
    // These two bounds also catch NaN, because a comparison with NaN is false; the float settings
    // without a range need isfinite instead.
    EXPECT_GE (p.smoothing.load(), 0.0f);
    EXPECT_LE (p.smoothing.load(), 0.95f);
    EXPECT_TRUE (std::isfinite (p.spectrumTilt.load()));
    EXPECT_TRUE (std::isfinite (p.spectrumCalib.load()));
    EXPECT_TRUE (std::isfinite (p.clashThresh.load()));
    EXPECT_TRUE (p.selectedRelay >= 0 && p.selectedRelay <= 7);
    EXPECT_TRUE (p.selectedGenre >= 0 && p.selectedGenre <= 2);
    EXPECT_TRUE (p.theme >= 0 && p.theme <= 7);
    EXPECT_TRUE (p.labelStyle >= 0 && p.labelStyle <= 1);
    // Fails only if the auto-mixer is on in a build where autoMixerEnabled is false.
    EXPECT_EQ (p.autoMix.load() && !autoMixerEnabled, false);
}

// Random bytes, every truncation and random corruptions of a real state: nothing crashes, the
// settings stay sane, and no input makes the reader allocate more than in proportion to its size.
TEST (AnalyserState, CorruptBytesNeverCrash)
{
    DravenelAudioProcessor source;
    setKnownSettings (source);
    const auto block = saved (source);
    const auto* original = static_cast<const std::uint8_t*> (block.getData());

    // The fixed seed and the use of raw generator output, without a library distribution, make a
    // failing round repeatable.
    std::mt19937 random (1234);
    // One processor takes all the loads in turn, so what one input leaves behind is the starting
    // point of the next, and the final check judges the outcome of the whole sequence.
    DravenelAudioProcessor p;
    const auto load = [&p] (const std::vector<std::uint8_t>& bytes)
    {
        const ScopedAllocationCounter counter;
        p.setStateInformation (bytes.data(), (int) bytes.size());
        // The limit grows with the input, plus a fixed 64 KiB for costs that do not depend on it:
        // 400 bytes may allocate less than 475,136 bytes.
        EXPECT_LT (counter.bytes(), 1024 * bytes.size() + 65536);
    };

    // Runs from the empty block up to and including the complete one.
    for (size_t cut = 0; cut <= block.getSize(); ++cut)
        load (std::vector<std::uint8_t> (original, original + cut));

    for (int round = 0; round < 3000; ++round)
    {
        std::vector<std::uint8_t> bytes (original, original + block.getSize());
        const int edits = 1 + (int) (random() % 6);
        for (int e = 0; e < edits; ++e)
        {
            // Drawn from the current size, since an earlier edit may have shortened the block. The
            // size never reaches zero, because a truncation keeps at least one byte.
            const auto at = random() % bytes.size();
            switch (random() % 4)
            {
                case 0:
                    bytes[at] = (std::uint8_t) random();
                    break;
                case 1:
                    // Small values are plausible size bytes: they make the bytes after them read
                    // as a count or a length, which purely random values seldom do.
                    bytes[at] = (std::uint8_t) (1 + random() % 4);
                    break; // a size byte
                case 2:
                    // Read as a size byte, this sets the sign bit and claims 127 magnitude bytes.
                    bytes[at] = 0xff;
                    break;
                default:
                    bytes.resize (at + 1);
                    break;
            }
        }
        load (bytes);
    }

    for (int round = 0; round < 3000; ++round)
    {
        std::vector<std::uint8_t> bytes (random() % 400);
        for (auto& b : bytes)
            b = (std::uint8_t) random();
        // A leading zero would be an empty type name and end the load at once; a letter gets the
        // reader into the counts and values behind it.
        if (!bytes.empty())
            bytes[0] = (std::uint8_t) ('A' + random() % 26);
        load (bytes);
    }
    expectSane (p);
}

// Starts a tree of type "T" and lets the body write the rest, beginning with the property count.
// Nothing is completed or checked, so the body can promise data that does not follow.
std::vector<std::uint8_t> runaway (const std::function<void (Encoder&)>& body)
{
    Encoder e;
    e.string ("T");
    body (e);
    return e.bytes;
}

// Counts that promise far more than the bytes hold: the framework's reader alone would spin for
// minutes, allocate gigabytes or overflow the stack on these.
TEST (BoundedTreeReader, CountsBeyondTheDataCostNothing)
{
    // Writes 04 ff ff ff 7f, the compressed form of 2147483647, the largest int. It serves as a
    // count or as a value length, depending on where it is put.
    const auto maxCount = [] (Encoder& e)
    {
        e.bytes.push_back (4);
        for (int b = 0; b < 3; ++b)
            e.bytes.push_back (0xff);
        e.bytes.push_back (0x7f);
    };
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // How many properties the root must still have: what was read before the data ran out is
        // kept, not thrown away.
        int properties;
    };
    std::vector<Case> cases;
    cases.push_back ({ "property count 2^31 - 1",
        runaway (
            [&] (Encoder& e)
            {
                // One complete property follows the huge count, so exactly one is expected.
                maxCount (e);
                e.string ("theme");
                e.intValue (4);
            }),
        1 });
    cases.push_back ({ "child count 2^31 - 1",
        runaway (
            [&] (Encoder& e)
            {
                e.compressedInt (0);
                maxCount (e);
            }),
        0 });
    cases.push_back ({ "binary of 2 GB",
        runaway (
            [&] (Encoder& e)
            {
                e.compressedInt (1);
                e.string ("blob");
                // Here the number is the value's length, with ten payload bytes behind the marker.
                // The property is kept all the same.
                maxCount (e);
                e.bytes.push_back (8);
                e.bytes.insert (e.bytes.end(), 10, 0x55);
            }),
        1 });
    cases.push_back ({ "array of 2^31 - 1 elements",
        runaway (
            [&] (Encoder& e)
            {
                e.compressedInt (1);
                e.string ("list");
                // The declared length of 20 is modest; the excess lies in the element count behind
                // the marker, with no element following.
                e.compressedInt (20);
                e.bytes.push_back (7);
                maxCount (e);
            }),
        1 });
    {
        // Each level takes five bytes: the name with its zero, no properties, and one child. That
        // makes 1,000,000 bytes, and the innermost level promises a child that is not there. A
        // reader that recursed once per level without a limit could exhaust the stack.
        Encoder deep;
        for (int level = 0; level < 200000; ++level)
        {
            deep.string ("n");
            deep.compressedInt (0);
            deep.compressedInt (1);
        }
        cases.push_back ({ "children nested 200,000 deep", deep.bytes, 0 });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Created after the case's bytes are built, so just the reading below is counted.
        const ScopedAllocationCounter counter;
        const auto tree = readBoundedValueTree (c.bytes.data(), c.bytes.size());
        EXPECT_TRUE (tree.isValid());
        EXPECT_EQ (tree.getNumProperties(), c.properties);
        EXPECT_LT (counter.bytes(), 1024 * c.bytes.size() + 65536);
    }
}

juce::MemoryBlock written (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// On well-formed data, and on every truncation of it, the bounded reader gives what the
// framework's reader gives (arrays aside: a truncated array is shorter here, not padded).
TEST (BoundedTreeReader, SameTreeAsTheFrameworkOnWellFormedData)
{
    // Mixes int, text, double, binary and 64-bit values with nested and sibling children, so the
    // cuts below fall inside each of these forms.
    juce::ValueTree tree ("Root");
    tree.setProperty ("int", 7, nullptr)
        .setProperty ("text", "hello", nullptr)
        .setProperty ("x", 1.5, nullptr);
    tree.setProperty ("bin", juce::var (juce::MemoryBlock ("abc", 3)), nullptr);
    juce::ValueTree child ("Child");
    child.setProperty ("big", (juce::int64) 1 << 40, nullptr);
    child.appendChild (juce::ValueTree ("Grandchild"), nullptr);
    tree.appendChild (child, nullptr);
    tree.appendChild (juce::ValueTree ("Second"), nullptr);

    const auto bytes = written (tree);
    for (size_t cut = 1; cut <= bytes.getSize(); ++cut)
    {
        SCOPED_TRACE (cut);
        // Compared as written bytes: the framework's own comparison hands a null pointer to
        // memcmp for an empty binary property, which a cut inside "bin" produces.
        const auto expected = juce::ValueTree::readFromData (bytes.getData(), cut);
        EXPECT_EQ (written (readBoundedValueTree (bytes.getData(), cut)), written (expected));
    }

    // Added after the truncation loop, because cut arrays are where the two readers are allowed to
    // differ; with an array, just the complete data is compared.
    tree.setProperty ("list", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    const auto withArray = written (tree);
    EXPECT_TRUE (readBoundedValueTree (withArray.getData(), withArray.getSize()).isEquivalentTo (tree));
}
} // namespace
