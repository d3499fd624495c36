// BS.1770 / EBU R128 loudness: the EBU Tech 3341 and Tech 3342 cases synthesised from their
// definitions, and the block, gating and histogram rules.
#include "MeasureSupport.h"

namespace
{
using namespace measure;

// Results of one run over a signal. The two maxima are gathered while it plays, because momentary
// and short-term loudness move on with their windows; the other three already cover the whole
// signal and are read once at its end. -120 is also what the analyser reports for no value, so a
// maximum whose window never filled stays there.
struct Readings
{
    float maxMomentary = -120.0f, maxShortTerm = -120.0f;
    float integrated = -120.0f, range = 0.0f, truePeak = -120.0f;
};

Readings measureSignal (double rate, const Signal& signal, const juce::AudioChannelSet& layout)
{
    Analyser a (rate, 512, layout);
    Readings r;
    a.feed (signal,
        [&]
        {
            // Runs after each block of 512 samples. That is far shorter than the 100 ms step of
            // the loudness values (4410 samples at 44.1 kHz), so no value is replaced before it
            // has been seen.
            r.maxMomentary = std::max (r.maxMomentary, a.processor.momentaryLufs.load());
            r.maxShortTerm = std::max (r.maxShortTerm, a.processor.shortTermLufs.load());
        });
    r.integrated = a.processor.integratedLufs;
    r.range = a.processor.loudnessRangeLu;
    r.truePeak = a.processor.truePeakDbtp;
    return r;
}

// Marks a reading that a case does not check. It has to be tested with isnan, since NaN does not
// equal itself.
constexpr float none = std::numeric_limits<float>::quiet_NaN();

// EBU Tech 3341 (2016) test cases 1-5 and 9 and Tech 3342 (2016) cases 1-4, built from their
// definitions (1 kHz sines in phase on both channels). Tolerances are the documents' own:
// ±0.1 LU for loudness, ±1 LU for loudness range.
struct ConformanceCase
{
    const char* name;
    // Built on demand from the rate, so one table serves every rate of the suite.
    std::function<Signal (double rate)> make;
    float momentary, shortTerm, integrated, range;
};

// The parameter is the sample rate in Hz.
class EbuConformance : public testing::TestWithParam<double>
{
};

TEST_P (EbuConformance, LoudnessAndRange)
{
    const double rate = GetParam();
    const ConformanceCase cases[] = {
        { "3341-1: -23 dBFS for 20 s",
            [] (double r) {
                return steppedSine (r, { { 20, -23 } });
            },
            -23, -23, -23, none },
        { "3341-2: -33 dBFS for 20 s",
            [] (double r) {
                return steppedSine (r, { { 20, -33 } });
            },
            -33, -33, -33, none },
        { "3341-3: -36/-23/-36",
            [] (double r) {
                // The energy mean of all 80 s is about -24.2, which puts the relative gate 10 LU
                // lower at -34.2. The -36 parts fall under it and leave -23; without the gate the
                // result would be over 1 LU too low.
                return steppedSine (r, { { 10, -36 }, { 60, -23 }, { 10, -36 } });
            },
            none, none, -23, none },
        { "3341-4: -72/-36/-23/-36/-72",
            [] (double r) {
                // The -72 parts lie under the absolute gate of -70 and must not pull the relative
                // gate down.
                return steppedSine (r, { { 10, -72 }, { 10, -36 }, { 60, -23 }, { 10, -36 }, { 10, -72 } });
            },
            none, none, -23, none },
        { "3341-5: -26/-20/-26",
            [] (double r) {
                // All three parts pass the gate: (40 s at -26 plus 20.1 s at -20) averages by
                // energy to -23.0.
                return steppedSine (r, { { 20, -26 }, { 20.1, -20 }, { 20, -26 } });
            },
            none, none, -23, none },
        { "3342-1: -20/-30",
            [] (double r) {
                return steppedSine (r, { { 20, -20 }, { 20, -30 } });
            },
            none, none, none, 10 },
        { "3342-2: -20/-15",
            [] (double r) {
                return steppedSine (r, { { 20, -20 }, { 20, -15 } });
            },
            none, none, none, 5 },
        { "3342-3: -40/-20",
            [] (double r) {
                // The energy mean is about -23, so the range gate 20 LU below it lies near -43 and
                // keeps the -40 part.
                return steppedSine (r, { { 20, -40 }, { 20, -20 } });
            },
            none, none, none, 20 },
        { "3342-4: -50/-35/-20/-35/-50",
            [] (double r) {
                // The mean is about -26.7 and the range gate -46.7, so the -50 parts drop out and
                // the range runs from -35 to -20.
                return steppedSine (r, { { 20, -50 }, { 20, -35 }, { 20, -20 }, { 20, -35 }, { 20, -50 } });
            },
            none, none, none, 15 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = measureSignal (rate, c.make (rate), juce::AudioChannelSet::stereo());
        if (!std::isnan (c.momentary))
        {
            EXPECT_NEAR (r.maxMomentary, c.momentary, 0.1);
        }
        if (!std::isnan (c.shortTerm))
        {
            EXPECT_NEAR (r.maxShortTerm, c.shortTerm, 0.1);
        }
        if (!std::isnan (c.integrated))
        {
            EXPECT_NEAR (r.integrated, c.integrated, 0.1);
        }
        if (!std::isnan (c.range))
        {
            EXPECT_NEAR (r.range, c.range, 1.0);
        }
    }
}

// Tech 3341 case 9: 1.34 s at -20 dBFS and 1.66 s at -30 dBFS, repeated; every short-term value
// once the window is full reads -23 LUFS ±0.1.
TEST_P (EbuConformance, ShortTermOfARepeatingPattern)
{
    const double rate = GetParam();
    // One period lasts 3 s, exactly the short-term window, so a window starting anywhere holds the
    // same energy: (1.34 * 0.01 + 1.66 * 0.001) / 3 = 0.00502, or -23.0 dB.
    const auto signal = steppedSine (rate,
        { { 1.34, -20 }, { 1.66, -30 }, { 1.34, -20 }, { 1.66, -30 }, { 1.34, -20 }, { 1.66, -30 },
            { 1.34, -20 }, { 1.66, -30 }, { 1.34, -20 }, { 1.66, -30 } });
    Analyser a (rate, 480);
    int checked = 0;
    a.feed (signal,
        [&]
        {
            // -120 means that the window is not yet full; those readings are passed over.
            if (const float s = a.processor.shortTermLufs; s > -120.0f)
            {
                ++checked;
                ASSERT_NEAR (s, -23.0f, 0.1f);
            }
        });
    // Without this the test would also pass if no short-term value ever appeared.
    EXPECT_GT (checked, 100);
}

// Momentary: a 1 kHz burst of 0.5 s at -20 dBFS in silence holds at least one full 400 ms
// window on the 100 ms grid, so the highest momentary value is the burst's loudness.
TEST_P (EbuConformance, MomentaryOfABurst)
{
    const double rate = GetParam();
    const auto r = measureSignal (rate,
        concat ({ silence (rate, 1.0), steppedSine (rate, { { 0.5, -20 } }), silence (rate, 1.0) }),
        juce::AudioChannelSet::stereo());
    EXPECT_NEAR (r.maxMomentary, -20.0f, 0.1f);
}

// The cast gives names such as 48000; a decimal point is not allowed in a test name.
INSTANTIATE_TEST_SUITE_P (Rates, EbuConformance, testing::Values (48000.0, 44100.0),
    [] (const auto& rateInfo) { return std::to_string ((int) rateInfo.param); });

TEST (Loudness, BlockLengthFollowsTheRate)
{
    // A tenth of a second, rounded to whole samples: 11025 Hz gives 1102.5 and so 1103.
    for (auto [rate, samples] : { std::pair { 44100.0, 4410 }, std::pair { 48000.0, 4800 },
             std::pair { 96000.0, 9600 }, std::pair { 22050.0, 2205 }, std::pair { 11025.0, 1103 } })
    {
        DravenelAudioProcessor p;
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.loudnessBlockSize, samples) << rate;
    }
}

TEST (Loudness, FirstMomentaryValueAfterFourBlocks)
{
    // With blocks of one sample the callback runs once per sample and can count exactly.
    Analyser a (48000.0, 1);
    const auto tone = steppedSine (48000.0, { { 1.0, -20 } });
    int first = -1, samples = 0;
    a.feed (tone,
        [&]
        {
            ++samples;
            if (first < 0 && a.processor.momentaryLufs > -120.0f)
                first = samples;
        });
    // Four loudness blocks of 4800 samples, which is the 400 ms momentary window.
    EXPECT_EQ (first, 19200);
}

TEST (Loudness, MonoInputCountsItsChannelOnce)
{
    const double rate = 48000.0;
    const auto tone = steppedSine (rate, { { 5.0, -20 } }, 2, 997.0);
    const auto stereo = measureSignal (rate, tone, juce::AudioChannelSet::stereo());
    const auto mono = measureSignal (rate, tone, juce::AudioChannelSet::mono());
    EXPECT_NEAR (stereo.maxShortTerm, -20.0f, 0.05f);
    EXPECT_NEAR (stereo.integrated, -20.0f, 0.05f);
    // One channel instead of two equal ones halves the energy: 10·log10 (0.5) = -3.01 LU.
    EXPECT_NEAR (mono.integrated, -23.01f, 0.05f);
}

TEST (Loudness, SteadyInputHasNoRangeAndTwoLevelsAverageByEnergy)
{
    const double rate = 48000.0;
    // Exactly zero can be expected because steady short-term values share one histogram bin, which
    // makes both percentiles the same.
    EXPECT_EQ (
        measureSignal (rate, steppedSine (rate, { { 30, -20 } }), juce::AudioChannelSet::stereo()).range,
        0.0f);

    // Two minutes per level keep the few short-term windows that straddle the change from shifting
    // the percentiles.
    const auto twoLevels = measureSignal (
        rate, steppedSine (rate, { { 120, -20 }, { 120, -30 } }), juce::AudioChannelSet::stereo());
    // Both halves pass the relative gate: 10·log10 ((1 + 0.1) / 2) - 20.
    EXPECT_NEAR (twoLevels.integrated, -22.596f, 0.05f);
    EXPECT_NEAR (twoLevels.range, 10.0f, 0.15f);
}

TEST (Loudness, SilenceAfterMusicStopsTheLongTermResults)
{
    const double rate = 48000.0;
    Analyser a (rate);
    a.feed (noise (rate, 10, 0.1, 2, 4));
    const float integrated = a.processor.integratedLufs;
    // Longer than the 3 s short-term window, so both windows hold nothing but silence at the end.
    a.feed (silence (rate, 4));
    EXPECT_EQ (a.processor.momentaryLufs.load(), -120.0f);
    EXPECT_EQ (a.processor.shortTermLufs.load(), -120.0f);
    const float afterFade = a.processor.integratedLufs, rangeAfterFade = a.processor.loudnessRangeLu;
    a.feed (silence (rate, 10));
    // Silent blocks stay under the absolute gate and never reach the histograms, so the results
    // must be identical and not merely close.
    EXPECT_EQ (a.processor.integratedLufs.load(), afterFade);
    EXPECT_EQ (a.processor.loudnessRangeLu.load(), rangeAfterFade);
    EXPECT_NEAR (afterFade, integrated, 0.1f); // the fade's blocks fall under the relative gate
}

TEST (Loudness, ResetClearsOnlyTheLongTermResults)
{
    const double rate = 48000.0;
    // 4800 samples are exactly one loudness block, so the 0.1 s fed after the reset finishes just
    // one.
    Analyser a (rate, 4800);
    a.feed (steppedSine (rate, { { 4, -20 } }));
    const float momentary = a.processor.momentaryLufs;

    a.processor.requestLoudnessReset();
    // The cleared results are visible at once, before any further audio is processed.
    EXPECT_EQ (a.processor.integratedLufs.load(), -120.0f);
    EXPECT_EQ (a.processor.loudnessRangeLu.load(), 0.0f);
    EXPECT_EQ (a.processor.truePeakDbtp.load(), -120.0f);
    EXPECT_EQ (a.processor.momentaryLufs.load(), momentary);

    // The next finished block starts the integration afresh from its momentary value.
    a.feed (steppedSine (rate, { { 0.1, -30 } }));
    // The momentary window still holds three blocks at -20 beside the new one at -30, so both read
    // about -21.1 rather than -30.
    EXPECT_NEAR (a.processor.integratedLufs.load(), a.processor.momentaryLufs.load(), 1.0e-4f);
    EXPECT_EQ (a.processor.loudnessRangeLu.load(), 0.0f);
    EXPECT_GT (a.processor.shortTermLufs.load(), -120.0f); // short-term ran on without a gap
}

TEST (Loudness, HistogramBinsAndAbsoluteGate)
{
    struct Case
    {
        float lufs;
        int bin; // -1: not counted
    };
    // Bins are 0.1 LU wide and start at -70: (-23 + 70) / 0.1 = 470. Values above the top go into
    // the last bin, 750, while anything under -70 is dropped.
    for (const auto c : { Case { -70.0f, 0 }, Case { -70.01f, -1 }, Case { -69.95f, 0 }, Case { -23.0f, 470 },
             Case { 5.0f, 750 }, Case { 30.0f, 750 } })
    {
        SCOPED_TRACE (c.lufs);
        std::array<std::uint32_t, 751> counts {};
        std::array<double, 751> energies {};
        DravenelAudioProcessor::addToLoudnessHistogram (c.lufs, counts.data(), energies.data());
        for (int i = 0; i < 751; ++i)
            EXPECT_EQ (counts[(size_t) i], i == c.bin ? 1u : 0u) << i;
        if (c.bin >= 0)
        {
            // The energy comes from the value itself and not from the bin centre, even for 30 LUFS
            // in the top bin. Adding 0.691 undoes the constant offset of the BS.1770 loudness
            // formula.
            EXPECT_DOUBLE_EQ (energies[(size_t) c.bin], std::pow (10.0, ((double) c.lufs + 0.691) / 10.0));
        }
    }
}

TEST (Loudness, AFullBinStopsCounting)
{
    std::array<std::uint32_t, 751> counts {};
    std::array<double, 751> energies {};
    // One more count would wrap to zero and lose the whole bin.
    counts[470] = std::numeric_limits<std::uint32_t>::max();
    DravenelAudioProcessor::addToLoudnessHistogram (-23.0f, counts.data(), energies.data());
    EXPECT_EQ (counts[470], std::numeric_limits<std::uint32_t>::max());
    // The energy is refused along with the count; adding it alone would raise the bin's mean.
    EXPECT_EQ (energies[470], 0.0);
}

TEST (Loudness, EmptyHistogramsGiveNoValue)
{
    DravenelAudioProcessor p;
    // With nothing counted there is no mean to take, so the result is the no-value reading instead
    // of a division by zero.
    EXPECT_EQ (p.computeIntegratedLoudness(), -120.0f);
    EXPECT_EQ (p.computeLoudnessRange(), 0.0f);
    p.shortTermHistogram[400] = 1;
    EXPECT_EQ (p.computeLoudnessRange(), 0.0f); // a single value has no range
}
} // namespace
