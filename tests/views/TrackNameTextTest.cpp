// Track names from other processes through the labels' real painting: chips, callouts and the
// pills of hidden tracks, for the names that once took text layout outside its buffers and for
// many random ones. The sanitizer build is what catches a read outside a buffer here.
#include "OverlayTestSupport.h"

#include "tests/support/TextFuzz.h"

namespace
{
using namespace overlaytest;

constexpr juce::uint32 colours[] = { 0xff3c8ce6, 0xff30d158, 0xffe9b94d, 0xfff5793a };

struct NamedLabels : ::testing::Test
{
    MultiTrackOverlay overlay;

    void SetUp() override
    {
        overlay.setSize (pageWidth, pageHeight);
        plainSettings (overlay);
    }

    /** Feeds one loud relay track per name, paints chips, hides every other track with a click on
        its chip, paints chips again and then callouts; each paint labels every track. */
    void paintEveryLabel (const std::vector<juce::String>& names)
    {
        overlay.showAllTracks();
        overlay.clearTracks();
        for (size_t i = 0; i < names.size(); ++i)
            overlay.addTrack (names[i], musical (60.0f * (float) (i + 1), 1.0f).data(), bins, rate,
                colours[i % std::size (colours)], "relay:" + juce::String ((int) i), true);

        overlay.setLabelStyle (0);
        paint (overlay);
        const auto chips = overlay.getHitAreas();
        ASSERT_EQ (chips.size(), names.size());
        for (size_t i = 1; i < chips.size(); i += 2)
            click (overlay, chips[i].bounds.getCentre());
        ASSERT_EQ (overlay.getHiddenKeys().size(), names.size() / 2);

        paint (overlay);
        EXPECT_EQ (overlay.getHitAreas().size(), names.size());

        overlay.setLabelStyle (1);
        paint (overlay);
        EXPECT_EQ (overlay.getHitAreas().size(), names.size())
            << "a tag per shown track, a pill per hidden one";
    }
};

TEST_F (NamedLabels, NamesThatBrokeTextLayoutAreDrawnAsChipsCalloutsAndPills)
{
    for (const auto& [what, name] : textfuzz::namesThatBrokeTextLayout())
    {
        SCOPED_TRACE (what);
        paintEveryLabel ({ "Kick", name, name + " 2", "Bass" });
    }
}

TEST_F (NamedLabels, RandomNamesOfAnyCodePointsAreDrawnAsChipsCalloutsAndPills)
{
    juce::Random random (0x19f022);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);
        std::vector<juce::String> names;
        for (size_t i = 0; i < tracklabels::maxLabelledTracks; ++i)
            names.push_back (textfuzz::randomName (random));
        paintEveryLabel (names);
    }
}
} // namespace
