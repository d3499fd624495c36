// True peak on the 4x oversampled input: EBU Tech 3341 true-peak cases synthesised from their
// definitions, and the hold and reset rules.
#include "MeasureSupport.h"

namespace
{
using namespace measure;

float truePeakOf (
    double rate, const Signal& s, const juce::AudioChannelSet& layout = juce::AudioChannelSet::stereo())
{
    Analyser a (rate, 512, layout);
    a.feed (s);
    return a.processor.truePeakDbtp;
}

/** Raised-cosine fades of 50 ms at both ends: an abrupt start would make any band-limited
    interpolator ring above the sine's own peak. */
Signal faded (Signal s, double rate)
{
    const int ramp = (int) (0.05 * rate);
    for (int i = 0; i < ramp; ++i)
    {
        const auto g = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / ramp));
        for (int ch = 0; ch < s.getNumChannels(); ++ch)
        {
            s.setSample (ch, i, s.getSample (ch, i) * g);
            s.setSample (ch, s.getNumSamples() - 1 - i, s.getSample (ch, s.getNumSamples() - 1 - i) * g);
        }
    }
    return s;
}

// Tech 3341 cases 15 to 19: sines whose sample peaks lie below their true peaks. Tolerance
// +0.2 / -0.4 dB, as the document allows.
TEST (TruePeak, EbuTech3341Cases)
{
    constexpr double rate = 48000.0;
    constexpr double pi = juce::MathConstants<double>::pi;
    struct Case
    {
        const char* name;
        double frequency, peakDb, phase, expected;
    };
    const Case cases[] = {
        { "15: fs/4 at -6 dBFS, 0 deg", rate / 4, -6.0, 0.0, -6.0 },
        { "16: fs/4 at -6 dBFS, 45 deg", rate / 4, -6.0, pi / 4, -6.0 },
        { "17: fs/6 at -6 dBFS, 60 deg", rate / 6, -6.0, pi / 3, -6.0 },
        { "18: fs/8 at -6 dBFS, 67.5 deg", rate / 8, -6.0, 3 * pi / 8, -6.0 },
        { "19: fs/4 at +3 dBTP, 45 deg", rate / 4, 3.0, pi / 4, 3.0 },
        { "fs/4 at 0 dBTP, 45 deg (sample peak -3 dBFS)", rate / 4, 0.0, pi / 4, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto tp
            = truePeakOf (rate, faded (sine (rate, 1.0, c.frequency, dbToGain (c.peakDb), 2, c.phase), rate));
        EXPECT_LE (tp, c.expected + 0.2);
        EXPECT_GE (tp, c.expected - 0.4);
    }
}

TEST (TruePeak, SilenceAndMono)
{
    EXPECT_EQ (truePeakOf (48000.0, silence (48000.0, 1.0)), -120.0f);

    // A mono input is its one channel, copied to both oversampler channels.
    const auto tone
        = faded (sine (44100.0, 1.0, 44100.0 / 4, 1.0, 1, juce::MathConstants<double>::pi / 4), 44100.0);
    EXPECT_NEAR (truePeakOf (44100.0, tone, juce::AudioChannelSet::mono()), 0.0f, 0.2f);
}

TEST (TruePeak, HoldsTheHighestPeakUntilReset)
{
    constexpr double rate = 48000.0;
    Analyser a (rate);
    Signal click (2, 4800);
    click.clear();
    click.setSample (0, 1000, 1.0f);
    a.feed (click);
    const float clickPeak = a.processor.truePeakDbtp;
    EXPECT_GT (clickPeak, -0.5f);

    a.feed (sine (rate, 2.0, 1000.0, 0.1));
    EXPECT_EQ (a.processor.truePeakDbtp.load(), clickPeak);
    a.feed (silence (rate, 0.1)); // lets the filters' tail of the sine pass

    a.processor.requestLoudnessReset();
    EXPECT_EQ (a.processor.truePeakDbtp.load(), -120.0f);
    a.feed (silence (rate, 0.1));
    EXPECT_EQ (a.processor.truePeakDbtp.load(), -120.0f);
    a.feed (sine (rate, 1.0, 1000.0, 0.1));
    EXPECT_NEAR (a.processor.truePeakDbtp.load(), -20.0f, 0.05f);
}
// The up-sampler must give the framework's oversampler's output exactly: noise, sines and clicks,
// fed in chunks of changing length so every chunk boundary and the SIMD remainder are crossed.
TEST (TruePeakOversampler, EqualsTheFrameworkOversampler)
{
    constexpr int maxChunk = 1024;
    juce::dsp::Oversampling<float> reference (
        2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    reference.initProcessing (maxChunk);
    TruePeakOversampler ours (maxChunk);

    Signal clicks (2, 20000);
    clicks.clear();
    for (int i = 50; i < 20000; i += 997)
    {
        clicks.setSample (0, i, 1.0f);
        clicks.setSample (1, i + 3, -0.7f);
    }
    const auto signal = concat ({ noise (48000.0, 0.5, 0.3, 2, 21), sine (48000.0, 0.3, 11025.0, 0.9, 2, 0.3),
        sine (48000.0, 0.3, 997.0, 1.0, 2), clicks, noise (48000.0, 0.2, 1.0e3, 2, 22) });

    std::vector<float> out (4 * maxChunk);
    const int lengths[] = { 1, 7, 8, 9, 256, 1024, 3, 513, 100, 15, 16, 17, 1000 };
    int start = 0, which = 0, compared = 0;
    while (start < signal.getNumSamples())
    {
        const int n = std::min (lengths[which++ % std::size (lengths)], signal.getNumSamples() - start);
        const juce::dsp::AudioBlock<const float> chunk (
            signal.getArrayOfReadPointers(), 2, (size_t) start, (size_t) n);
        const auto expected = reference.processSamplesUp (chunk);
        for (int ch = 0; ch < 2; ++ch)
        {
            float expectedPeak = 0.0f;
            const float peak = ours.process (ch, signal.getReadPointer (ch, start), n, out.data());
            for (int i = 0; i < 4 * n; ++i)
            {
                ASSERT_EQ (out[(size_t) i], expected.getSample (ch, i))
                    << "sample " << start << " + " << i / 4.0;
                expectedPeak = std::max (expectedPeak, std::abs (expected.getSample (ch, i)));
            }
            ASSERT_EQ (peak, expectedPeak);
            compared += 4 * n;
        }
        start += n;
    }
    EXPECT_EQ (compared, 8 * signal.getNumSamples());
}
} // namespace
