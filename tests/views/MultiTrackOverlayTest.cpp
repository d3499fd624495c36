// The multi-track overlay fed, painted and clicked as the analyser's window does it: the feed's
// rules, the empty-state texts and the hint, hidden tracks across feeds, the hover readout, clicks
// on stale hit areas, garbage spectra from other processes, and repeatable pictures.
#include "OverlayTestSupport.h"
#include "tests/support/RepaintProbe.h"

#include "lookandfeel/Fonts.h"

#include <functional>
#include <limits>

namespace
{
using namespace overlaytest;

constexpr juce::uint32 green = 0xff30d158;
constexpr juce::uint32 blue = 0xff3c8ce6;
constexpr juce::uint32 gold = 0xffe9b94d;
constexpr juce::uint32 violet = 0xffa05cf0;

const juce::Colour muteText { 0xffb0a3ad };
const juce::Colour plotBackground { 0xff120e14 };

// Google Test builds a new fixture for each test, so hidden keys, hover position and callout state
// set in one test can't reach the next.
struct OverlayFixture : ::testing::Test
{
    MultiTrackOverlay overlay;

    void SetUp() override
    {
        overlay.setSize (pageWidth, pageHeight);
        plainSettings (overlay);
    }

    /** The colour a relay curve's stroke leaves on the plot: 0.9 of the colour over the background. */
    static juce::Colour strokeOf (juce::uint32 colour)
    {
        // 0xe6 is 230, and 230 / 255 is about 0.9. Green (48, 209, 88) over the background (18,
        // 14, 20) therefore gives roughly (45, 190, 81), the colour the pixel counts look for
        // instead of the pure track colour.
        return plotBackground.overlaidWith (juce::Colour (colour).withAlpha ((juce::uint8) 0xe6));
    }

    int curvePixels (const juce::Image& image, juce::uint32 colour) const
    {
        // The area runs from row 30 down to the bottom edge of the plot, so nothing in the top 30
        // rows counts as curve. The tolerance of 12 lets slightly blended stroke pixels count too.
        return countNear (image, { 0, 30, pageWidth, pagePlot - 30 }, strokeOf (colour), 12);
    }

    // Finds a label by its track's name. The hit areas date from the last paint, while the names
    // come from the current list, so the result is right only if the view was painted after the
    // last feed or the feed repeated the same tracks in the same order. The returned number
    // indexes the hit areas, not the tracks.
    std::size_t hitAreaOf (const juce::String& name) const
    {
        const auto& tracks = overlay.getTracks();
        for (std::size_t i = 0; i < overlay.getHitAreas().size(); ++i)
            if (tracks[(size_t) overlay.getHitAreas()[i].trackIndex].name == name)
                return i;
        // ADD_FAILURE marks the test as failed but doesn't leave the function, so the caller
        // carries on with area 0.
        ADD_FAILURE() << "no hit area for " << name;
        return 0;
    }

    void clickLabelOf (const juce::String& name)
    {
        click (overlay, overlay.getHitAreas()[hitAreaOf (name)].bounds.getCentre());
    }

    /** One editor tick: the list rebuilt from scratch with the same two relays. */
    void feedTwoRelays()
    {
        // Clearing first makes this a full rebuild: whatever still marks a track as hidden
        // afterwards must have been kept outside the track list.
        overlay.clearTracks();
        addRelay (overlay, "Kick", musical (80.0f, 1.0f), green);
        addRelay (overlay, "Keys", musical (1500.0f, 1.0f), blue);
    }
};

TEST_F (OverlayFixture, AddTrackCutsAtTheArraySizeAndFallsBackToTheNameAsKey)
{
    // 3000 values are 952 more than the 2048 a track holds; the surplus must be dropped rather
    // than written past the array.
    std::vector<float> many (3000, 0.5f);
    overlay.addTrack ("Bass", many.data(), 3000, rate, green, "", true);
    const float three[] = { 0.1f, 0.2f, 0.3f };
    // The last argument tells a relay (true) from the main curve (false). This track also brings
    // its own key, whereas the empty key above has to become the name, "Bass".
    overlay.addTrack ("Main", three, 3, 44100.0, blue, "main", false);

    const auto& tracks = overlay.getTracks();
    ASSERT_EQ (tracks.size(), 2u);
    EXPECT_EQ (tracks[0].key, "Bass");
    EXPECT_EQ (tracks[0].numBins, 2048);
    EXPECT_FALSE (tracks[0].isMain);
    EXPECT_EQ (tracks[1].numBins, 3);
    EXPECT_TRUE (tracks[1].isMain);
    EXPECT_EQ (tracks[1].magnitudes[2], 0.3f);
    // Index 3 is the first one past the three values fed, so the rest of the array must read as
    // silence.
    EXPECT_EQ (tracks[1].magnitudes[3], 0.0f);
    // Two tracks are in the list, but the main curve doesn't count as a relay.
    EXPECT_EQ (overlay.getRelayCount(), 1u);

    overlay.clearTracks();
    EXPECT_TRUE (overlay.getTracks().empty());
    EXPECT_EQ (overlay.getRelayCount(), 0u);
}

TEST_F (OverlayFixture, EmptyStateTextNamesTheViewedGroup)
{
    struct Case
    {
        int relayNumber;
        const char* text;
    };
    const Case cases[] = {
        { 0, "NO TRACKS YET. ADD HALVERNIX RELAY TO YOUR TRACKS" },
        { 3, "NO TRACKS IN RELAY 3 YET. ADD HALVERNIX RELAY TO A TRACK AND SET IT TO RELAY 3" },
    };

    for (const auto& c : cases)
    {
        // At width 260 the text box is 260 - 24 = 236 pixels wide, so the narrow case checks how
        // the text is fitted as well as what it says.
        for (const int width : { pageWidth, 260 })
        {
            SCOPED_TRACE (juce::String (c.relayNumber) + " at width " + juce::String (width));
            overlay.setSize (width, pageHeight);
            overlay.setRelayNumber (c.relayNumber);
            const auto image = paint (overlay);
            testimages::save (
                image, "overlay-empty-relay" + juce::String (c.relayNumber) + "-w" + juce::String (width));

            // The expected picture is drawn here with the same size, font, colour, 12 pixel
            // margins and limit of two lines. As the comparison is exact, a change to any of these
            // in the overlay has to be made here too.
            const auto expected = testimages::render (width, pageHeight,
                [&] (juce::Graphics& g)
                {
                    g.fillAll (plotBackground);
                    g.setColour (muteText);
                    g.setFont (monoFont (10.5f, 0.1f, false));
                    g.drawFittedText (
                        c.text, { 12, 0, width - 24, pagePlot }, juce::Justification::centred, 2);
                });
            EXPECT_TRUE (testimages::identical (image, expected));
        }
    }
}

TEST_F (OverlayFixture, HintShowsOverALoneMainCurveOnly)
{
    // A strip 24 pixels high, centred on the middle of the plot and 40 pixels in from either side.
    const juce::Rectangle<int> hintBand { 40, pagePlot / 2 - 12, pageWidth - 80, 24 };

    addMain (overlay, musical (300.0f, 1.0f));
    const auto alone = paint (overlay);
    testimages::save (alone, "overlay-main-only");
    EXPECT_GT (countLight (alone, hintBand), 10);

    addRelay (overlay, "Kick", musical (80.0f, 1.0f), blue);
    // The count must be exactly 0, so the two curves may not leave light pixels in the strip
    // either. Choose other spectra or colours here with that in mind.
    EXPECT_EQ (countLight (paint (overlay), hintBand), 0);
}

TEST_F (OverlayFixture, HiddenTrackStaysHiddenAcrossFeedsUntilShowAll)
{
    feedTwoRelays();
    const auto before = paint (overlay);
    // Both curves must be plainly there at first, or the count of 0 after hiding one would prove
    // nothing.
    ASSERT_GT (curvePixels (before, green), 100);
    ASSERT_GT (curvePixels (before, blue), 100);

    clickLabelOf ("Kick");
    // The hidden set holds keys, not names or indexes: the relay fed as "Kick" is remembered as
    // "relay:Kick".
    EXPECT_EQ (overlay.getHiddenKeys(), std::set<juce::String> { "relay:Kick" });

    // The new list is built from scratch, so Kick can come back hidden only by looking its key up
    // in the hidden set.
    feedTwoRelays();
    EXPECT_FALSE (overlay.getTracks()[0].visible);
    EXPECT_TRUE (overlay.getTracks()[1].visible);
    const auto hidden = paint (overlay);
    testimages::save (hidden, "overlay-kick-hidden");
    EXPECT_EQ (curvePixels (hidden, green), 0);
    EXPECT_GT (curvePixels (hidden, blue), 100);

    // Clicking its (now struck-through) chip shows it again; so does Show all.
    clickLabelOf ("Kick");
    EXPECT_TRUE (overlay.getTracks()[0].visible);
    // No paint happens between these two clicks, so both use the areas of the last picture; the
    // second one hides Kick again to give Show all something to undo.
    clickLabelOf ("Kick");
    overlay.showAllTracks();
    EXPECT_TRUE (overlay.getHiddenKeys().empty());
    // Exact equality with the first picture shows that hiding and showing leave no trace behind.
    EXPECT_TRUE (testimages::identical (paint (overlay), before));
}

// The readout box at (x0, y0): row r's 7 x 7 swatch sits at (x0 + 6, y0 + 23 + 13 r).
juce::Colour swatchAt (const juce::Image& image, int x0, int y0, int row)
{
    // Adding 3 to the swatch's corner in both directions gives the centre of its 7 x 7 square,
    // away from its edges. With the box at (410, 8), row 1 is read at (419, 47).
    return image.getPixelAt (x0 + 9, y0 + 26 + 13 * row);
}

TEST_F (OverlayFixture, ReadoutListsVisibleTracksLoudestFirst)
{
    // The levels are ten-fold, so 20 dB, apart and fed out of order: neither the feed order nor
    // its reverse gives the expected blue, gold, green.
    addRelay (overlay, "Quiet", flat (0.001f), green);
    addRelay (overlay, "Loud", flat (0.1f), blue);
    addRelay (overlay, "Mid", flat (0.01f), gold);
    // A null pointer with a count of 0 is a track without data. It must still get a row of its own
    // in the readout.
    overlay.addTrack ("Silent1", nullptr, 0, rate, violet, "s1", true);
    overlay.addTrack ("Silent2", nullptr, 0, rate, 0xffff0000, "s2", true);

    hover (overlay, { 400, 200 });
    auto image = paint (overlay);
    testimages::save (image, "overlay-readout-sorted");
    // The box starts 10 pixels right of the hovered column, 400 + 10 = 410, and 8 pixels below the
    // top.
    const int x0 = 410, y0 = 8;
    // Equal levels (two silent tracks at -199) keep feed order.
    const juce::uint32 expected[] = { blue, gold, green, violet, 0xffff0000 };
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ (swatchAt (image, x0, y0, r).getARGB(), expected[r]) << "row " << r;

    // A hidden track leaves the readout: the rows close up.
    click (overlay, overlay.getHitAreas()[1].bounds.getCentre());
    image = paint (overlay);
    EXPECT_EQ (swatchAt (image, x0, y0, 0).getARGB(), gold);

    // Leaving the component takes the readout away.
    overlay.mouseExit (mouseAt (overlay, { -5, -5 }));
    // The exit event lies at (-5, -5), yet the stored position must be (-1, -1): this pair means
    // that nothing is hovered, and isn't a copy of the event's position.
    EXPECT_EQ (overlay.getHoverPos(), juce::Point<int> (-1, -1));
    EXPECT_NE (paint (overlay).getPixelAt (x0 + 9, y0 + 26).getARGB(), gold);
}

TEST_F (OverlayFixture, ReadoutBoxFlipsBeforeTheRightEdgeAndStaysRightOfTwo)
{
    struct Case
    {
        int width, hoverX, expectedX0;
    };
    // On the right the box starts at hover + 10, on the left at hover - 182. At 802 it still fits
    // and starts at 812; one pixel further on it flips to 803 - 182 = 621. In the 300 pixel view
    // 150 - 182 would be -32, so the box is held at 2.
    const Case cases[] = { { pageWidth, 100, 110 }, { pageWidth, 802, 812 }, { pageWidth, 803, 621 },
        { pageWidth, 983, 801 }, { 300, 150, 2 } };

    addRelay (overlay, "Pad", flat (0.01f), blue);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " / " + juce::String (c.hoverX));
        overlay.setSize (c.width, pageHeight);
        hover (overlay, { c.hoverX, 300 });
        const auto image = paint (overlay);
        EXPECT_EQ (swatchAt (image, c.expectedX0, 8, 0).getARGB(), blue);
    }
}

TEST_F (OverlayFixture, ReadoutWithEveryTrackHiddenIsTheLineAlone)
{
    addRelay (overlay, "Pad", flat (0.01f), blue);
    hover (overlay, { 300, 200 });
    // This paint does two jobs: it records the picture with the readout, and it creates the hit
    // area that the click on the next line needs.
    const auto shown = paint (overlay);
    click (overlay, overlay.getHitAreas()[0].bounds.getCentre());
    hover (overlay, { 300, 200 });
    const auto image = paint (overlay);

    // No box: left of the line the plot is as it is without hovering.
    overlay.mouseExit (mouseAt (overlay, { -1, -1 }));
    const auto unhovered = paint (overlay);
    // The two pictures share the hidden track, so the hover line is all that may differ: one
    // column at x = 300, as high as the plot.
    EXPECT_EQ (differingArea (image, unhovered), juce::Rectangle<int> (300, 0, 1, pagePlot));
    EXPECT_NE (differingArea (shown, unhovered).getWidth(), 1);
}

TEST_F (OverlayFixture, ClicksUseTheLastPaintsHitAreas)
{
    for (const auto* name : { "Kick", "Snare", "Bass" })
        addRelay (overlay, name, musical (200.0f, 1.0f), blue);
    // The picture itself isn't needed; painting is what fills the hit areas with the indexes 0, 1
    // and 2.
    paint (overlay);
    const auto third = overlay.getHitAreas()[2].bounds.getCentre();
    const auto first = overlay.getHitAreas()[0].bounds.getCentre();

    // The next feed sends one track; the areas of the last paint still name three.
    overlay.clearTracks();
    addRelay (overlay, "Vox", musical (2000.0f, 1.0f), green);
    // This area says track index 2, but the list now holds one track. The click must check the
    // index against the current list and do nothing.
    click (overlay, third);
    EXPECT_TRUE (overlay.getHiddenKeys().empty());
    // The middle of the plot lies outside the labels, so the click must not hide anything.
    click (overlay, { pageWidth / 2, pagePlot / 2 });
    EXPECT_TRUE (overlay.getHiddenKeys().empty());

    click (overlay, first);
    // Index 0 exists in both lists, so the click on the area painted for Kick acts on the track
    // that holds that place now, Vox. Areas remember a position, not a key.
    EXPECT_EQ (overlay.getHiddenKeys(), std::set<juce::String> { "relay:Vox" });
    EXPECT_FALSE (overlay.getTracks()[0].visible);
}

TEST_F (OverlayFixture, OnlyTheFirstNineTracksAreLabelledAndClickable)
{
    // Ten tracks are one more than get a label, the smallest number that shows the limit.
    for (int i = 0; i < 10; ++i)
        addRelay (overlay, "T" + juce::String (i), musical (100.0f * (float) (i + 1), 1.0f), blue);

    for (const int style : { 0, 1 })
    {
        // 0 labels the tracks with chips, 1 with callouts. The paint after the change rebuilds the
        // hit areas for the new style, so both are held to the same limit.
        overlay.setLabelStyle (style);
        paint (overlay);
        ASSERT_EQ (overlay.getHitAreas().size(), 9u) << "style " << style;
        // Nine areas alone could belong to any nine tracks; the index check makes them the first
        // nine fed.
        for (const auto& area : overlay.getHitAreas())
            EXPECT_LT (area.trackIndex, 9u);
    }
}

// Values another process may write into its spectrum, each with the well-formed spectrum that must
// give the same picture.
struct GarbageCase
{
    const char* name;
    float value;
    float harmless;
};

// The rule behind the table: NaN, both infinities and negative values count as silence, while
// finite values that are too large are cut to the maximum. Plus infinity is therefore not treated
// as a very large number.
const GarbageCase garbageCases[] = {
    { "nan", std::numeric_limits<float>::quiet_NaN(), 0.0f },
    { "plus-inf", std::numeric_limits<float>::infinity(), 0.0f }, // no spike, no clash
    { "minus-inf", -std::numeric_limits<float>::infinity(), 0.0f },
    { "huge", 1.0e30f, MultiTrackOverlay::maxMagnitude },
    { "negative", -0.5f, 0.0f },
    { "max-float", std::numeric_limits<float>::max(), MultiTrackOverlay::maxMagnitude },
};

// The relay under test goes in last, so it is track index 2, which the tests below read directly.
// The rate applies to that relay alone; the main curve and Kick keep the default one.
void feedWithRelay (MultiTrackOverlay& overlay, const std::vector<float>& relay, double relayRate)
{
    overlay.clearTracks();
    addMain (overlay, musical (300.0f, 1.0f));
    addRelay (overlay, "Kick", musical (80.0f, 1.0f), green);
    addRelay (overlay, "Garbage", relay, blue, relayRate);
}

TEST_F (OverlayFixture, GarbageSpectraPaintAsTheirHarmlessForm)
{
    for (const auto& c : garbageCases)
    {
        // Garbage everywhere, and garbage in every other bin of a musical spectrum.
        auto mixed = musical (1000.0f, 1.0f);
        auto mixedHarmless = mixed;
        // The even bins 0, 2, 4 and so on are replaced and the odd ones keep the musical shape, so
        // bad values sit right beside good ones wherever neighbouring bins are used together.
        for (size_t k = 0; k < mixed.size(); k += 2)
            mixed[k] = c.value, mixedHarmless[k] = c.harmless;

        for (const auto& [garbage, harmless] :
            { std::pair (flat (c.value), flat (c.harmless)), std::pair (mixed, mixedHarmless) })
        {
            for (const int style : { 0, 1 })
            {
                SCOPED_TRACE (juce::String (c.name) + " style " + juce::String (style));
                // Both overlays go through the same steps in the same order and are painted once,
                // so the spectrum is the one thing that can make their pictures differ. Hovering
                // brings the readout into the comparison too.
                const auto paintFed = [style] (MultiTrackOverlay& o, const std::vector<float>& relayMags)
                {
                    o.setSize (pageWidth, pageHeight);
                    o.setColourBlindAssist (true);
                    o.setLabelStyle (style);
                    hover (o, { 500, 200 });
                    feedWithRelay (o, relayMags, rate);
                    return paint (o);
                };
                // A new overlay for each picture keeps callout positions or hidden tracks of an
                // earlier case out of it.
                MultiTrackOverlay fresh;
                const auto expected = paintFed (fresh, harmless);
                MultiTrackOverlay fed;
                const auto image = paintFed (fed, garbage);
                EXPECT_TRUE (testimages::identical (image, expected));
                // The stored values are checked as well as the picture. NaN fails both
                // comparisons, so this one condition rejects it along with values out of range.
                for (const float m : fed.getTracks()[2].magnitudes)
                    ASSERT_TRUE (m >= 0.0f && m <= MultiTrackOverlay::maxMagnitude);
                // The callout positions carry over from paint to paint, so a single NaN or
                // infinity in them could spoil later pictures even after the spectrum has
                // recovered.
                for (const auto& [name, state] : fed.getCallouts())
                    EXPECT_TRUE (std::isfinite (state.shownPos) && std::isfinite (state.smoothedPos)
                        && std::isfinite (state.labelY));
                // Labels may stick out of the view a little, but a position worked out from a bad
                // value would land far beyond the 200 pixel margin.
                for (const auto& area : fed.getHitAreas())
                    EXPECT_TRUE (fed.getLocalBounds().expanded (200).contains (area.bounds));
                if (style == 1)
                    testimages::save (image, juce::String ("overlay-garbage-") + c.name);
            }
        }
    }
}

TEST_F (OverlayFixture, GarbageSampleRatesAndBinCountsPaintSafely)
{
    // The last rate is positive and finite, so testing for those two properties isn't enough;
    // 1e300 has to be refused for its size.
    const double rates[] = { std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), -48000.0, 0.0, 1.0e300 };
    MultiTrackOverlay silent;
    silent.setSize (pageWidth, pageHeight);
    plainSettings (silent);
    silent.setLabelStyle (1);
    overlay.setLabelStyle (1);
    // The reference is a relay with no bins at a good rate: a relay whose rate or values can't be
    // used has to look just like one that sends nothing.
    feedWithRelay (silent, {}, rate);
    const auto expected = paint (silent);

    for (const double r : rates)
    {
        SCOPED_TRACE (r);
        feedWithRelay (overlay, musical (1000.0f, 1.0f), r);
        // An unusable rate is stored as 0, so code that reads the track later has one value to
        // test for instead of five.
        EXPECT_EQ (overlay.getTracks()[2].sampleRate, 0.0);
        // The same overlay is painted for each rate but compared with a single first paint, so its
        // picture must not drift from feed to feed.
        EXPECT_TRUE (testimages::identical (paint (overlay), expected));
    }

    // These are no bins, a single bin with no neighbour, and more than fit: 3000 is stored as
    // 2048.
    for (const int count : { 0, 1, 3000 })
    {
        SCOPED_TRACE (count);
        std::vector<float> mags ((size_t) count, std::numeric_limits<float>::quiet_NaN());
        feedWithRelay (overlay, mags, rate);
        EXPECT_EQ (overlay.getTracks()[2].numBins, std::min (count, 2048));
        const auto& t = overlay.getTracks()[2];
        // The path is also built directly from the stored track, because a point that isn't finite
        // could go unnoticed in a picture but shows up in the bounds.
        const auto path = buildSpectrumPath (t.magnitudes.data(), t.numBins, t.sampleRate, 4.5f, 0.0f, -60.0f,
            0.0f, 0.0f, (float) pageWidth, (float) pagePlot);
        EXPECT_TRUE (path.getBounds().isFinite());
        EXPECT_TRUE (testimages::identical (paint (overlay), expected));
    }
}

TEST_F (OverlayFixture, TwoPaintsOfOneStateAreIdentical)
{
    const float bumps[] = { 40.0f, 90.0f, 180.0f, 400.0f, 900.0f, 2000.0f, 4500.0f, 9000.0f };
    // Nine colours: the first is for the main curve, and relay i takes colour i + 1.
    const juce::uint32 palette[] = { 0xff30d158, 0xff3c8ce6, 0xffe9b94d, 0xffa05cf0, 0xfff5793a, 0xff4dd6c8,
        0xffef45a0, 0xfff7f3eb, 0xffb0e04d };

    for (const int style : { 0, 1 })
    {
        MultiTrackOverlay full;
        full.setSize (pageWidth, pageHeight);
        full.setLabelStyle (style);
        full.setColourBlindAssist (true);
        full.setClashThreshold (-12.0f);
        addMain (full, musical (300.0f, 1.0f), palette[0]);
        for (int i = 0; i < 8; ++i)
            addRelay (full, "Track " + juce::String (i + 1), musical (bumps[i], 1.0f), palette[i + 1]);
        hover (full, { 620, 240 });

        const auto first = paint (full);
        // Nothing is fed or set between the two paints, so painting by itself must not move
        // anything, the callouts included.
        const auto second = paint (full);
        EXPECT_TRUE (testimages::identical (first, second)) << "style " << style;
        testimages::save (first, style == 1 ? "overlay-full-callouts" : "overlay-full-chips");

        // At this size the picture is saved for viewing and not compared; all the test asks is
        // that nine tracks paint in so little room.
        full.setSize (320, 140);
        testimages::save (paint (full), style == 1 ? "overlay-small-callouts" : "overlay-small-chips");
    }
}

TEST (OverlayCompositing, TheCurvesInOnePassKeepThePlainStepsPicture)
{
    // The overlay as the 760 x 460, 1040 x 680 and 1600 x 1200 windows size it, full (the main
    // curve and eight relays, every band flagged, the colour-blind words, the readout showing),
    // painted with the curves blended in one pass and with every step drawn on the context, at
    // pixel scales 1 to 2 (hosts paint plug-in windows scaled). No channel may differ by more
    // than 4/255 (the fills' coverage comes from the curves rather than from edge tables);
    // scaled contexts take the plain steps.
    const float bumps[] = { 40.0f, 90.0f, 180.0f, 400.0f, 900.0f, 2000.0f, 4500.0f, 9000.0f };
    const juce::uint32 palette[] = { 0xff30d158, 0xff3c8ce6, 0xffe9b94d, 0xffa05cf0, 0xfff5793a, 0xff4dd6c8,
        0xffef45a0, 0xfff7f3eb, 0xffb0e04d };
    struct Size
    {
        int width, height;
    };
    const Size sizes[] = { { 704, 280 }, { pageWidth, pageHeight }, { 1544, 1020 } };

    // The flag is the one difference between the two overlays compared. The hover point scales
    // with the size: for 704 x 280 it is (440, 140).
    const auto makeOverlay = [&] (MultiTrackOverlay& overlay, Size size, int style, bool composite)
    {
        overlay.compositeCurves = composite;
        overlay.setSize (size.width, size.height);
        overlay.setLabelStyle (style);
        overlay.setColourBlindAssist (true);
        overlay.setClashThreshold (-40.0f);
        addMain (overlay, musical (300.0f, 1.0f), palette[0]);
        for (int i = 0; i < 8; ++i)
            addRelay (overlay, "Track " + juce::String (i + 1), musical (bumps[i], 1.0f), palette[i + 1]);
        hover (overlay, { size.width * 5 / 8, size.height / 2 });
    };
    const auto render = [] (MultiTrackOverlay& overlay, float scale, juce::Rectangle<int> clip)
    {
        // Rounding up keeps the last, partly covered row or column in the image when a scaled size
        // isn't whole.
        return testimages::render ((int) std::ceil ((float) overlay.getWidth() * scale),
            (int) std::ceil ((float) overlay.getHeight() * scale),
            [&] (juce::Graphics& g)
            {
                g.addTransform (juce::AffineTransform::scale (scale));
                // An empty clip stands for the whole view. The clip is set after the scale, so it
                // is given in the view's own pixels and not in those of the image.
                if (!clip.isEmpty())
                    g.reduceClipRegion (clip);
                overlay.paintEntireComponent (g, false);
            });
    };

    for (const auto size : sizes)
        for (const int style : { 0, 1 })
            for (const float scale : { 1.0f, 1.25f, 1.5f, 2.0f })
            {
                SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height) + ", style "
                    + juce::String (style) + ", scale " + juce::String (scale));
                MultiTrackOverlay composited, plain;
                makeOverlay (composited, size, style, true);
                makeOverlay (plain, size, style, false);
                const auto inputs = composited.makeClashInputs();
                const auto bands = findClashBands (inputs.data(), inputs.size(), -40.0f, 0.0f);
                // If a band weren't flagged, its marks would be missing from both pictures, and
                // the comparison would pass without having tested them.
                ASSERT_EQ (std::count (bands.begin(), bands.end(), true), clashBandCount);

                // Two paints, so the callouts' smoothing has moved as well.
                for (int paint = 0; paint < 2; ++paint)
                {
                    const auto fast = render (composited, scale, {});
                    const auto reference = render (plain, scale, {});
                    EXPECT_LE (maxChannelDifference (fast, reference), 4);
                    if (size.width == pageWidth && paint == 1 && (scale == 1.0f || scale == 2.0f))
                        testimages::save (fast,
                            "overlay-composited-" + juce::String (style == 1 ? "callouts" : "chips") + "-x"
                                + juce::String ((int) scale));
                }

                if (scale == 1.0f)
                {
                    // A repaint of part of the view (the editor's clip) draws only that part, the same.
                    const juce::Rectangle<int> part (size.width / 3, 7, size.width / 2, size.height / 2);
                    const auto partFast = render (composited, 1.0f, part);
                    const auto partPlain = render (plain, 1.0f, part);
                    EXPECT_LE (maxChannelDifference (partFast, partPlain), 4);
                    // Even a difference within the tolerance may not lie outside the clip, as it
                    // would mean that one of the two ways draws beyond it.
                    EXPECT_TRUE (part.contains (differingArea (partFast, partPlain)));

                    // Painted where the window puts the view when it repaints the whole window: the
                    // framework's own drawing moves by rounding with the device offset (glyph and
                    // edge positions), and so does the plot drawn into the view's image, within the
                    // same tolerance. The tick's repaint of the view alone paints it at the origin.
                    const auto inWindow = [] (MultiTrackOverlay& overlay)
                    {
                        // The image grows by the same 26 and 148 pixels as the origin moves, so
                        // the whole view still fits.
                        return testimages::render (overlay.getWidth() + 26, overlay.getHeight() + 148,
                            [&] (juce::Graphics& g)
                            {
                                g.setOrigin ({ 26, 148 });
                                g.reduceClipRegion (overlay.getLocalBounds());
                                overlay.paintEntireComponent (g, false);
                            });
                    };
                    EXPECT_LE (maxChannelDifference (inWindow (composited), inWindow (plain)), 4);
                }
            }
}

TEST (OverlayCompositing, ThePlotKeptUnderTheCurvesFollowsEveryChangeToIt)
{
    // The plot under the curves is kept between paints: after each change that moves the grid or
    // the clash marks (size, floor, flagged bands through the threshold or the calibration or a
    // hidden track, the colour-blind words) a paint matches the plain steps, which keep nothing.
    const auto feed = [] (MultiTrackOverlay& overlay)
    {
        overlay.setSize (pageWidth, pageHeight);
        addRelay (overlay, "Kick", musical (60.0f, 1.0f), 0xff3c8ce6);
        addRelay (overlay, "Bass", musical (120.0f, 1.0f), 0xffe9b94d);
        addRelay (overlay, "Vox", musical (1500.0f, 1.0f), 0xffef45a0);
        overlay.setClashThreshold (-20.0f);
    };
    struct Change
    {
        const char* name;
        std::function<void (MultiTrackOverlay&)> apply;
    };
    const Change changes[] = {
        { "a higher threshold", [] (MultiTrackOverlay& o) { o.setClashThreshold (-2.0f); } },
        { "a calibration", [] (MultiTrackOverlay& o) { o.setCalibration (9.0f); } },
        { "the floor", [] (MultiTrackOverlay& o) { o.setFloor (-96.0f); } },
        { "the colour-blind words", [] (MultiTrackOverlay& o) { o.setColourBlindAssist (true); } },
        { "a hidden track", [] (MultiTrackOverlay& o) { click (o, o.getHitAreas()[1].bounds.getCentre()); } },
        { "the size", [] (MultiTrackOverlay& o) { o.setSize (pageWidth - 37, pageHeight - 55); } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        // Only the plain overlay has the flag switched off; the other keeps the default and is the
        // one under test.
        MultiTrackOverlay kept, plain;
        plain.compositeCurves = false;
        feed (kept);
        feed (plain);
        // This first paint fills what is kept between paints, and without it the later one would
        // have nothing old to reuse. It also creates the hit areas that the hidden-track change
        // clicks on, which is why the plain view is painted before the change as well.
        const auto before = paint (kept);
        EXPECT_LE (maxChannelDifference (before, paint (plain)), 4);
        change.apply (kept);
        change.apply (plain);
        const auto after = paint (kept);
        EXPECT_LE (maxChannelDifference (after, paint (plain)), 4);
        // The change must show clearly. If the picture stayed the same, an outdated plot would
        // match the plain one too and the check above would prove nothing.
        EXPECT_GT (maxChannelDifference (after, before), 20);
    }
}

TEST (OverlayCompositing, FlippedBandsRedrawTheKeptPlotAsAFreshPaintWouldDrawIt)
{
    // When only the flagged bands change, only their columns (and the words of runs that start or
    // stop) are drawn again: every paint of a sequence of flips, words on and off, is the fresh
    // view's picture to the bit.
    const auto feed = [] (MultiTrackOverlay& overlay, float threshold, bool words, bool vocalLoud)
    {
        overlay.setSize (pageWidth, pageHeight);
        overlay.setColourBlindAssist (words);
        overlay.beginTracks();
        addRelay (overlay, "Kick", musical (60.0f, 1.0f), 0xff3c8ce6);
        addRelay (overlay, "Bass", musical (120.0f, 1.0f), 0xffe9b94d);
        // Four times the level is about 12 dB more, enough to change which bands clash without
        // moving the threshold.
        addRelay (overlay, "Vox", musical (1500.0f, vocalLoud ? 4.0f : 1.0f), 0xffef45a0);
        addRelay (overlay, "Keys", musical (700.0f, 2.0f), 0xffa05cf0);
        overlay.endTracks();
        overlay.setClashThreshold (threshold);
    };
    struct Step
    {
        float threshold;
        bool words, vocalLoud;
    };
    // The threshold goes up and down so that bands are switched both on and off, and the words and
    // the louder vocal change along with it or on their own.
    const Step steps[] = { { -20.0f, true, false }, { -14.0f, true, false }, { -26.0f, true, true },
        { -8.0f, true, true }, { -20.0f, true, false }, { -20.0f, false, true }, { -30.0f, false, false },
        { -30.0f, true, true } };
    // This overlay lives through all the steps, so each paint builds on what the one before it
    // left; the fresh one in the loop has no past.
    MultiTrackOverlay kept;
    ClashBands last {};
    int flips = 0;
    for (const auto& step : steps)
    {
        feed (kept, step.threshold, step.words, step.vocalLoud);
        const auto picture = paint (kept);
        MultiTrackOverlay fresh;
        feed (fresh, step.threshold, step.words, step.vocalLoud);
        EXPECT_TRUE (testimages::identical (picture, paint (fresh)))
            << "threshold " << step.threshold << (step.words ? ", words" : "");

        // The bands are worked out again here to find out what the step really changed, as the
        // pictures alone don't tell.
        const auto inputs = kept.makeClashInputs();
        const auto bands = findClashBands (inputs.data(), inputs.size(), step.threshold, 0.0f);
        // The counter b walks through the previous step's bands alongside the current ones, so
        // this counts the bands whose flag differs.
        const auto changed = (int) std::count_if (bands.begin(), bands.end(),
            [&, b = 0] (bool flagged) mutable { return flagged != last[(size_t) b++]; });
        // Only a step that changes some bands but not all of them counts, because that is the case
        // in which part of the plot is redrawn and the rest is kept.
        flips += changed > 0 && changed < clashBandCount ? 1 : 0;
        last = bands;
    }
    EXPECT_GE (flips, 4) << "too few steps flip some bands but not all";
}

TEST (OverlayCompositing, KeptCurvesFollowEveryChangeToWhatTheyAreDrawnFrom)
{
    // A curve whose track and settings are as they were keeps its coverage from the last paint,
    // and the plot with every curve on it is kept while none of them changed: after each change
    // (one that moves a curve, the readout over them, a paint of part of the view in between) a
    // paint is the same as a fresh view's of the same state.
    struct State
    {
        // The defaults are the starting point for each change. Bumps and colours belong together
        // by index and must stay equally long. The mouse at (-1, -1) means no hovering.
        float tilt = 0.0f, calibration = 0.0f, floor = -60.0f;
        int width = pageWidth;
        std::vector<float> bumps { 60.0f, 120.0f, 1500.0f };
        std::vector<juce::uint32> colours { 0xff3c8ce6, 0xffe9b94d, 0xffef45a0 };
        bool firstIsMain = false, hideSecond = false;
        juce::Point<int> mouse { -1, -1 };
    };
    // Brings an overlay to the given state whatever it showed before, so the same call serves the
    // kept overlay twice and the fresh one once.
    const auto show = [] (MultiTrackOverlay& overlay, const State& state)
    {
        overlay.setSize (state.width, pageHeight);
        overlay.setTilt (state.tilt);
        overlay.setCalibration (state.calibration);
        overlay.setFloor (state.floor);
        overlay.beginTracks();
        for (size_t i = 0; i < state.bumps.size(); ++i)
        {
            if (i == 0 && state.firstIsMain)
                addMain (overlay, musical (state.bumps[i], 1.0f), state.colours[i]);
            else
                addRelay (overlay, "Track " + juce::String (state.bumps[i]), musical (state.bumps[i], 1.0f),
                    state.colours[i]);
        }
        overlay.endTracks();
        // A negative x leaves the hover position alone rather than clearing it, which is enough
        // because no change goes from hovering to not hovering.
        if (state.mouse.x >= 0)
            hover (overlay, state.mouse);
        // A click toggles, so clicking a track that is already hidden would bring it back; hence
        // the test of visible first.
        if (state.hideSecond && overlay.getTracks()[1].visible)
        {
            paint (overlay); // the labels' hit areas
            click (overlay, overlay.getHitAreas()[1].bounds.getCentre());
        }
    };
    struct Change
    {
        const char* name;
        std::function<void (State&)> apply;
        bool partialPaintFirst = false;
    };
    const Change changes[] = {
        { "the tilt", [] (State& s) { s.tilt = 4.5f; } },
        { "the calibration", [] (State& s) { s.calibration = 6.0f; } },
        { "the floor", [] (State& s) { s.floor = -84.0f; } },
        { "the width", [] (State& s) { s.width = pageWidth - 41; } },
        { "one spectrum", [] (State& s) { s.bumps[1] = 400.0f; } },
        { "one colour", [] (State& s) { s.colours[2] = 0xff30d158; } },
        { "a relay become the main curve", [] (State& s) { s.firstIsMain = true; } },
        { "a track more in front",
            [] (State& s)
            {
                // Inserting at the front moves every other track up by one index, so a curve kept
                // by position alone would be drawn for the wrong track.
                s.bumps.insert (s.bumps.begin(), 5000.0f);
                s.colours.insert (s.colours.begin(), 0xffa05cf0);
            } },
        { "the last track gone",
            [] (State& s)
            {
                s.bumps.pop_back();
                s.colours.pop_back();
            } },
        { "the second track hidden", [] (State& s) { s.hideSecond = true; } },
        { "the mouse over the plot",
            [] (State& s) {
                s.mouse = { 300, 200 };
            } },
        { "nothing, after a paint of part of the view", [] (State&) {}, true },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        State state;
        MultiTrackOverlay kept;
        show (kept, state);
        paint (kept);
        // The second paint is the one compared, since by then there is something kept to draw
        // from.
        const auto before = paint (kept);

        change.apply (state);
        show (kept, state);
        if (change.partialPaintFirst)
            testimages::render (kept.getWidth(), kept.getHeight(),
                [&] (juce::Graphics& g)
                {
                    // The clip takes half the width and half the height. What this paint leaves
                    // behind must not pass for a complete picture in the full paint that follows.
                    g.reduceClipRegion (kept.getWidth() / 4, 10, kept.getWidth() / 2, kept.getHeight() / 2);
                    kept.paintEntireComponent (g, false);
                });
        const auto after = paint (kept);

        MultiTrackOverlay fresh;
        show (fresh, state);
        EXPECT_TRUE (testimages::identical (after, paint (fresh)));
        // This works both ways: a real change must alter the picture, or the match with the fresh
        // view would say little, while the entry that changes nothing must give the old picture
        // back exactly.
        EXPECT_EQ (testimages::identical (after, before), change.partialPaintFirst);
    }
}

TEST_F (OverlayFixture, AShortPlotDrawsTheBackgroundAlone)
{
    addRelay (overlay, "Kick", musical (80.0f, 1.0f), green);
    overlay.setSize (200, 25); // plot of 9 px
    const auto image = paint (overlay);
    // With a tolerance of 0, all 200 x 25 = 5000 pixels must be plain background, the 16 rows
    // below the plot included.
    EXPECT_EQ (countNear (image, image.getBounds(), plotBackground, 0), 200 * 25);
    EXPECT_TRUE (overlay.getHitAreas().empty());
}
} // namespace

namespace
{
/** One tick's tracks: names, spectra and colours, fed in order as the window's feed does. */
struct OverlayFeed
{
    // The two lists run in parallel: apply reads a spectrum for every name, so an entry has to be
    // removed from both at once.
    std::vector<juce::String> names;
    std::vector<std::vector<float>> spectra;
};

// The settings are sent again along with the tracks on every feed, so setting a value that is
// already in place must not ask for a repaint either.
void apply (MultiTrackOverlay& view, const OverlayFeed& f)
{
    plainSettings (view);
    view.setRelayNumber (1);
    view.beginTracks();
    const juce::uint32 colours[] = { green, blue, gold, violet };
    for (size_t i = 0; i < f.names.size(); ++i)
        addRelay (view, f.names[i], f.spectra[i], colours[i % 4]);
    view.endTracks();
}

// Each call builds new vectors with equal values, so an overlay can recognise the feed as
// unchanged by comparing contents but not by address.
OverlayFeed steadyFeed()
{
    return { { "Kick", "Keys", "Vox" },
        { musical (80.0f, 1.0f), musical (1500.0f, 1.0f), plateau (300.0f, 3000.0f, 0.002f) } };
}

OverlayFeed musicFeed (int i)
{
    // For i = 1 the wobble is about 0.78: the kick moves to 87.8 at level 1.23 and the keys to
    // 1343. The plateau's upper end grows by 100 with each step, so no two feeds are alike even
    // where the sine comes close to an earlier value.
    const auto wobble = (float) std::sin (0.9 * i);
    return { { "Kick", "Keys", "Vox" },
        { musical (80.0f + 10.0f * wobble, 1.0f + 0.3f * wobble), musical (1500.0f - 200.0f * wobble, 1.0f),
            plateau (300.0f, 3000.0f + 100.0f * (float) i, 0.002f) } };
}
} // namespace

// The window feeds the overlay its whole list on every tick; it must repaint exactly when its
// picture changes, keep the tracks that come again as they were, and paint what a fresh overlay
// fed the same list paints.
TEST (OverlayRepaints, OnlyAChangedPictureRepaintsAndItMatchesAFreshPaint)
{
    MultiTrackOverlay view;
    view.setSize (pageWidth, pageHeight);
    repaintprobe::FeedChecker checker (view, [&view] { return paint (view); });
    // The feed is captured by value, as the returned function runs after the argument is gone; the
    // view is captured by reference and must outlive it.
    const auto feedOf = [&view] (OverlayFeed f) { return [&view, f] { apply (view, f); }; };

    {
        SCOPED_TRACE ("an empty group");
        const auto first = checker.feed (feedOf ({}));
        EXPECT_TRUE (first.requested && first.changed) << "the text names relay 1";
        // The same empty list again must cost nothing, although apply sends all the settings along
        // with it.
        EXPECT_EQ (checker.feedUntilAtRest (feedOf ({}), 30), 0);
    }
    {
        SCOPED_TRACE ("steady tracks");
        const auto first = checker.feed (feedOf (steadyFeed()));
        EXPECT_TRUE (first.requested && first.changed);
        // The address of the track storage is remembered to see whether the tracks that come again
        // stay where they are.
        const auto* kept = view.getTracks().data();
        EXPECT_EQ (checker.feedUntilAtRest (feedOf (steadyFeed()), 30), 0);
        EXPECT_EQ (view.getTracks().data(), kept) << "the list was built again";
    }
    {
        SCOPED_TRACE ("one value");
        auto louder = steadyFeed();
        // The index is 1000 Hz as a share of half the sample rate, times the number of bins. It
        // lies inside the plateau from 300 to 3000, where 0.05 stands 25 times, or about 28 dB,
        // above its neighbours and must be visible.
        louder.spectra[2][(size_t) (1000.0 * 2 * bins / rate)] = 0.05f;
        const auto visible = checker.feed (feedOf (louder));
        EXPECT_TRUE (visible.requested && visible.changed);
    }
    {
        SCOPED_TRACE ("music");
        // Feed 0 has the same values as the steady tracks, but it follows the feed with the raised
        // bin, so it is a change as well.
        for (int i = 0; i < 12; ++i)
        {
            const auto outcome = checker.feed (feedOf (musicFeed (i)));
            EXPECT_TRUE (outcome.requested && outcome.changed) << "feed " << i;
        }
    }
    {
        SCOPED_TRACE ("a track leaves, a setting changes");
        auto two = musicFeed (11);
        two.names.pop_back();
        two.spectra.pop_back();
        const auto left = checker.feed (feedOf (two));
        EXPECT_TRUE (left.requested && left.changed);
        const auto floor = checker.feed (
            [&]
            {
                // The floor is set after apply, so that the plain settings sent by apply can't
                // replace it within the same feed.
                apply (view, two);
                view.setFloor (-72.0f);
            });
        EXPECT_TRUE (floor.requested && floor.changed);
        // These feeds don't set the -72 floor, and neither does the fresh overlay below. Feeding
        // until nothing changes lets the view settle before the two are compared.
        checker.feedUntilAtRest (feedOf (two), 30);
    }

    MultiTrackOverlay fresh;
    fresh.setSize (pageWidth, pageHeight);
    auto two = musicFeed (11);
    two.names.pop_back();
    two.spectra.pop_back();
    apply (fresh, two);
    // The view has been through every feed above and the fresh overlay through one, so anything
    // left over from earlier lists or settings would show up here.
    EXPECT_TRUE (testimages::identical (paint (fresh), checker.picture()));

    {
        SCOPED_TRACE ("callouts glide into place, then rest");
        const auto style = checker.feed (
            [&]
            {
                apply (view, two);
                view.setLabelStyle (1);
            });
        EXPECT_TRUE (style.requested && style.changed);
        // Any count from 0 up is accepted; the point is that the callouts have settled, so the
        // glide measured next comes from the moved track alone.
        EXPECT_GE (checker.feedUntilAtRest (feedOf (two), 30), 0);

        // The keys' loudest band moves: its callout glides there over many paints.
        auto moved = two;
        // Index 1 is the keys. In feed 11 their bump lies near 1592, so moving it to 4000 gives
        // the callout a long way to go.
        moved.spectra[1] = musical (4000.0f, 1.0f);
        // More than 10 shows that the callout really glides, since a jump would be over after the
        // first paint. The limit of 600 leaves ample room for it to come to rest.
        EXPECT_GT (checker.feedUntilAtRest (feedOf (moved), 600), 10);
    }
}

// The overlay says it is opaque, so the window draws nothing behind it: each of its pictures
// must cover every pixel.
TEST_F (OverlayFixture, EveryPictureCoversTheWholeViewAsItSaysItDoes)
{
    EXPECT_TRUE (overlay.isOpaque());
    // Looks at every pixel and stops at the first one that isn't fully opaque.
    const auto opaque = [] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() < 255)
                    return false;
        return true;
    };
    EXPECT_TRUE (opaque (paint (overlay))) << "no tracks";
    feedTwoRelays();
    EXPECT_TRUE (opaque (paint (overlay))) << "chips";
    overlay.setLabelStyle (1);
    EXPECT_TRUE (opaque (paint (overlay))) << "callouts";
    // At a height of 25 the plot is 9 pixels high, so at 20 it has 4 left. Even where the curves
    // and labels are skipped, the background must be filled.
    overlay.setSize (pageWidth, 20);
    EXPECT_TRUE (opaque (paint (overlay))) << "a plot too short to draw";
}
