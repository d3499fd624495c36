// What the Relay measures: the 3 s short-term loudness after BS.1770 and the smoothed spectrum of
// the mono mix, checked against the standard's values and closed-form maths.
#include "dsp/SpectrumFrame.h"
#include "relay/RelayProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int loudnessWindow = 144000; // 3 s at 48 kHz

struct Measuring : testing::Test
{
    DravenelRelayProcessor relay;
    juce::MidiBuffer midi;
    double phase = 0.0;

    void SetUp() override { relay.prepareToPlay (rate, 512); }

    // Feeds `numSamples` of a sine (the same on every channel) in blocks of `blockSize`.
    void feedSine (DravenelRelayProcessor& target, int channels, double frequencyHz, float amplitude,
        int numSamples, int blockSize = 480)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);
            buffer.setSize (channels, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                const float x = amplitude * (float) std::sin (phase);
                phase += juce::MathConstants<double>::twoPi * frequencyHz / rate;
                for (int ch = 0; ch < channels; ++ch)
                    buffer.setSample (ch, i, x);
            }
            target.processBlock (buffer, midi);
        }
    }

    void feedConstant (DravenelRelayProcessor& target, float value, int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);
        target.processBlock (buffer, midi);
    }
};

TEST_F (Measuring, KWeightingMatchesTheBs1770TableAt48k)
{
    // ITU-R BS.1770-4, table 1 (stage 1) and table 2 (stage 2): b0, b1, b2, a1, a2.
    const double shelf[]
        = { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
    const double highPass[] = { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

    const auto coefficientsOf = [] (const KWeightingBiquad& f) {
        return std::array { f.b0, f.b1, f.b2, f.a1, f.a2 };
    };
    for (auto* filter : { &relay.kStage1Left, &relay.kStage1Right })
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (coefficientsOf (*filter)[(size_t) i], shelf[i], 1e-5) << i;
    for (auto* filter : { &relay.kStage2Left, &relay.kStage2Right })
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (coefficientsOf (*filter)[(size_t) i], highPass[i], 1e-5) << i;
}

TEST_F (Measuring, ShortTermLoudnessOfSinesMatchesBs1770)
{
    // BS.1770: a 997 Hz sine at 0 dBFS in one channel reads -3.01 LKFS; channels add in energy.
    struct Case
    {
        const char* name;
        int channels;
        float amplitude;
        double expectedLufs;
    };
    const Case cases[] = {
        { "full-scale stereo", 2, 1.0f, -3.01 + 3.01 },
        { "-20 dBFS stereo", 2, 0.1f, -20.0 },
        { "-20 dBFS mono counts one channel", 1, 0.1f, -23.01 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DravenelRelayProcessor meter;
        meter.prepareToPlay (rate, 480);
        feedSine (meter, c.channels, 997.0, c.amplitude, loudnessWindow + 4800);
        EXPECT_TRUE (meter.shortTermReady.load());
        EXPECT_NEAR (meter.shortTermLufs.load(), c.expectedLufs, 0.05);
    }
}

TEST_F (Measuring, ShortTermLoudnessWaitsForThreeSeconds)
{
    feedSine (relay, 2, 997.0, 0.5f, loudnessWindow - 1);
    EXPECT_FALSE (relay.shortTermReady.load());
    EXPECT_EQ (relay.shortTermLufs.load(), -120.0f);

    feedSine (relay, 2, 997.0, 0.5f, 1);
    EXPECT_TRUE (relay.shortTermReady.load());
    EXPECT_NEAR (relay.shortTermLufs.load(), 20.0 * std::log10 (0.5), 0.05);

    // prepareToPlay starts over.
    relay.prepareToPlay (44100.0, 512);
    EXPECT_FALSE (relay.shortTermReady.load());
    EXPECT_EQ (relay.shortTermLufs.load(), -120.0f);
    EXPECT_EQ (relay.loudnessBlockSize, 4410);
}

TEST_F (Measuring, SilenceReadsMinus120NotMinusInfinity)
{
    feedConstant (relay, 0.0f, loudnessWindow);
    EXPECT_TRUE (relay.shortTermReady.load());
    EXPECT_EQ (relay.shortTermLufs.load(), -120.0f);
}

TEST_F (Measuring, SineCentredOnABinReadsItsAmplitude)
{
    // Bin k is centred on k * rate / 4096 Hz; the normalised Hann window spreads a centred sine
    // over three bins as A/2, A, A/2. Without an analyser the smoothing is 0.7.
    EXPECT_FLOAT_EQ (relay.hubSmoothing(), 0.7f);
    feedSine (relay, 2, 1000.0 * rate / 4096.0, 0.5f, 4096 * 40);

    EXPECT_NEAR (relay.smoothedSpectrum[1000], 0.5, 1e-3);
    EXPECT_NEAR (relay.smoothedSpectrum[999], 0.25, 1e-3);
    EXPECT_NEAR (relay.smoothedSpectrum[1001], 0.25, 1e-3);
    EXPECT_LT (relay.smoothedSpectrum[990], 1e-3);
    EXPECT_LT (relay.smoothedSpectrum[1010], 1e-3);
}

TEST_F (Measuring, EachHopMovesEveryBinThirtyPercentTowardsTheNewMagnitude)
{
    // A constant c reads 2c in bin 0 once the ring is full.
    feedConstant (relay, 0.25f, 4096);
    const float before = relay.smoothedSpectrum[0];
    feedConstant (relay, 0.25f, 1024);
    EXPECT_NEAR (relay.smoothedSpectrum[0], 0.3 * 0.5 + 0.7 * before, 1e-5);
    EXPECT_GT (relay.smoothedSpectrum[0], before);
}

TEST_F (Measuring, OppositeChannelsMixToNothing)
{
    juce::AudioBuffer<float> buffer (2, 4096 * 3);
    juce::Random random (3);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float x = random.nextFloat() - 0.5f;
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, -x);
    }
    relay.processBlock (buffer, midi);
    for (float bin : relay.smoothedSpectrum)
        ASSERT_EQ (bin, 0.0f);
}

TEST_F (Measuring, MonoTrackGivesTheStereoSpectrumAndHalfTheLoudnessEnergy)
{
    DravenelRelayProcessor mono, stereo;
    mono.prepareToPlay (rate, 480);
    stereo.prepareToPlay (rate, 480);
    const double frequency = 1234.5;
    feedSine (mono, 1, frequency, 0.3f, loudnessWindow);
    phase = 0.0;
    feedSine (stereo, 2, frequency, 0.3f, loudnessWindow);

    EXPECT_EQ (mono.smoothedSpectrum, stereo.smoothedSpectrum);
    EXPECT_NEAR (stereo.shortTermLufs.load() - mono.shortTermLufs.load(), 10.0 * std::log10 (2.0), 1e-3);
}

TEST_F (Measuring, HopsFallEvery1024SamplesWhateverTheBlockSize)
{
    DravenelRelayProcessor whole, pieces;
    whole.prepareToPlay (rate, 4096);
    pieces.prepareToPlay (rate, 4096);

    feedSine (whole, 2, 440.0, 0.4f, 4096 * 3, 4096);
    phase = 0.0;
    feedSine (pieces, 2, 440.0, 0.4f, 4096 * 3, 100);

    EXPECT_EQ (whole.smoothedSpectrum, pieces.smoothedSpectrum);
    EXPECT_EQ (whole.spectrumRing.writePos, pieces.spectrumRing.writePos);
    EXPECT_EQ (whole.spectrumRing.samplesSinceHop, 0);
    EXPECT_EQ (pieces.spectrumRing.samplesSinceHop, 0);
}

// The Relay runs its filters two channels at a time: exactly the bits of the plain recursion. It
// windows the frame while it copies the ring out: the framework's window and transform of the
// same frame.
TEST_F (Measuring, FastPathsGiveTheBitsOfThePlainComputation)
{
    constexpr int blockSize = 100;
    constexpr int numSamples = 25600; // ends on a hop, so the ring still holds the latest frame
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (11);

    auto shelfL = relay.kStage1Left, highPassL = relay.kStage2Left;
    auto shelfR = relay.kStage1Right, highPassR = relay.kStage2Right;
    std::vector<float> energies;
    float energy = 0.0f;
    int inBlock = 0;

    for (int done = 0; done < numSamples; done += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float l = random.nextFloat() - 0.5f, r = 0.3f * (random.nextFloat() - 0.5f);
            buffer.setSample (0, i, l);
            buffer.setSample (1, i, r);
            const float yL = highPassL.processSample (shelfL.processSample (l));
            const float yR = highPassR.processSample (shelfR.processSample (r));
            energy += yL * yL + yR * yR;
            if (++inBlock == 4800)
            {
                energies.push_back (energy);
                energy = 0.0f;
                inBlock = 0;
            }
        }
        relay.processBlock (buffer, midi);
    }

    ASSERT_EQ (energies.size(), 5u);
    for (size_t b = 0; b < energies.size(); ++b)
        EXPECT_EQ (relay.loudnessBlocks.energies[b], energies[b]) << "block " << b;
    EXPECT_EQ (relay.currentBlockEnergy, energy);
    EXPECT_EQ (relay.kStage2Right.s1, highPassR.s1);

    // The latest frame again, through the windowing function itself and the framework's
    // frequency-only transform: the same magnitudes to float rounding (the transforms differ).
    std::vector<float> frame (2 * spectrumframe::fftSize, 0.0f);
    for (int m = 0; m < spectrumframe::fftSize; ++m)
        frame[(size_t) m]
            = relay.spectrumRing
                  .samples[(size_t) ((relay.spectrumRing.writePos + m) % spectrumframe::fftSize)];
    relay.window.multiplyWithWindowingTable (frame.data(), (size_t) spectrumframe::fftSize);
    juce::dsp::FFT (spectrumframe::fftOrder).performFrequencyOnlyForwardTransform (frame.data(), false);
    for (int k = 0; k < spectrumframe::bins; ++k)
        ASSERT_NEAR (relay.fftBuffer[(size_t) k], frame[(size_t) k], 4.0e-3f) << "bin " << k;
}
} // namespace
