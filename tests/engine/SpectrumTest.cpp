// The analyser's spectrum: frame, hop, window, scaling and smoothing of the system's spectrum
// convention, checked against closed-form values and a direct DFT written here.
#include "MeasureSupport.h"

#include <complex>
#include <cstdlib>
#include <dlfcn.h>

namespace
{
using namespace measure;

constexpr double rate = 48000.0;
constexpr int bins = DravenelAudioProcessor::spectrumBins;

std::vector<float> published (const DravenelAudioProcessor& p)
{
    std::vector<float> s ((size_t) bins, -1.0f);
    p.copySpectrum (s.data(), bins);
    return s;
}

double binFrequency (int bin)
{
    return bin * rate / 4096.0;
}

TEST (Spectrum, NothingIsPublishedBeforeTheFirstHop)
{
    Analyser a (rate);
    a.feed (sine (rate, 1023.0 / rate, binFrequency (100), 0.5));
    for (float v : published (a.processor))
        ASSERT_EQ (v, 0.0f);

    a.feed (sine (rate, 1.0 / rate, binFrequency (100), 0.5));
    EXPECT_GT (published (a.processor)[100], 0.0f);
}

// A bin-centred sine of amplitude A reads A, its neighbours A/2 (the Hann window's main lobe);
// a constant c reads 2c in bin 0; L = -R has no mono mix.
TEST (Spectrum, AmplitudeConvention)
{
    struct Case
    {
        const char* name;
        std::function<Signal()> make;
        std::vector<std::pair<int, float>> expected; // bin, value
    };
    const Case cases[] = {
        { "sine 0.5 on bin 1000", [] { return sine (rate, 4096 / rate, binFrequency (1000), 0.5); },
            { { 1000, 0.5f }, { 999, 0.25f }, { 1001, 0.25f }, { 900, 0.0f } } },
        { "sine 0.1 on bin 37", [] { return sine (rate, 4096 / rate, binFrequency (37), 0.1); },
            { { 37, 0.1f }, { 36, 0.05f }, { 38, 0.05f } } },
        { "constant 0.25",
            []
            {
                Signal s (2, 4096);
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (s.getWritePointer (ch), 0.25f, 4096);
                return s;
            },
            { { 0, 0.5f }, { 1, 0.25f }, { 5, 0.0f } } },
        { "left = -right",
            []
            {
                auto s = sine (rate, 4096 / rate, binFrequency (500), 0.5);
                juce::FloatVectorOperations::negate (s.getWritePointer (1), s.getReadPointer (1), 4096);
                return s;
            },
            { { 500, 0.0f }, { 0, 0.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Analyser a (rate);
        a.processor.smoothing = 0.0f;
        a.feed (c.make());
        const auto s = published (a.processor);
        // The window's period is 4095, not 4096, so the lobe is off the ideal values by ~1e-4.
        for (const auto& [bin, value] : c.expected)
            EXPECT_NEAR (s[(size_t) bin], value, 1.0e-3f) << "bin " << bin;
    }
}

// Window (symmetric Hann of period 4095 normalised to sum 4096), transform and scale, compared
// with a direct DFT in double precision of the same frame.
TEST (Spectrum, MatchesADirectTransformOfTheWindowedMonoMix)
{
    Analyser a (rate);
    a.processor.smoothing = 0.0f;
    const auto signal = noise (rate, 4096 / rate, 0.3, 2, 11);
    a.feed (signal);
    const auto s = published (a.processor);

    std::vector<double> w (4096);
    double sum = 0.0;
    for (int i = 0; i < 4096; ++i)
        sum += w[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / 4095.0);
    std::vector<double> frame (4096);
    for (int i = 0; i < 4096; ++i)
        frame[(size_t) i] = (double) ((signal.getSample (0, i) + signal.getSample (1, i)) * 0.5f)
            * w[(size_t) i] * 4096.0 / sum;

    double worst = 0.0;
    for (int k = 0; k < bins; k += 7)
    {
        std::complex<double> x;
        for (int m = 0; m < 4096; ++m)
            x += frame[(size_t) m]
                * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * k * m / 4096.0);
        worst = std::max (worst, std::abs (std::abs (x) / 2048.0 - s[(size_t) k]));
    }
    // Single-precision transform of 4096 points of RMS 0.3.
    EXPECT_LT (worst, 2.0e-5);
}

/** Whether the framework's FFT found libfftw3f: its FFTW engine keeps the library open for as
    long as the transform lives, and no other engine loads it. */
bool fftwIsLoaded()
{
    void* handle = dlopen ("libfftw3f.so", RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose (handle);
    return handle != nullptr;
}

/** Whether libfftw3f can be opened under `name` and exports FFTW's planner. */
bool fftwIsInstalled (const char* name = "libfftw3f.so")
{
    void* handle = dlopen (name, RTLD_NOW | RTLD_LOCAL);
    const bool usable = handle != nullptr && dlsym (handle, "fftwf_plan_dft_1d") != nullptr;
    if (handle != nullptr)
        dlclose (handle);
    return usable;
}

// The framework's frequency-only transform of the same frame gives the same magnitudes: to the
// bit on the framework's own engine (whose real transform is the complex one the fallback runs),
// and to float rounding on FFTW, whose plans round differently.
TEST (Spectrum, EqualsTheFrameworkFrequencyOnlyTransform)
{
    Analyser a (rate);
    a.processor.smoothing = 0.0f;
    const auto signal = noise (rate, 8192 / rate, 0.5, 2, 5);
    a.feed (signal);

    juce::dsp::FFT fft (12);
    juce::dsp::WindowingFunction<float> window (4096, juce::dsp::WindowingFunction<float>::hann, true);
    std::vector<float> buffer (8192, 0.0f);
    for (int i = 0; i < 4096; ++i)
        buffer[(size_t) i] = (signal.getSample (0, 4096 + i) + signal.getSample (1, 4096 + i)) * 0.5f;
    window.multiplyWithWindowingTable (buffer.data(), 4096);
    fft.performFrequencyOnlyForwardTransform (buffer.data(), false);

    const auto s = published (a.processor);
    const bool onFftw = fftwIsLoaded();
    for (int k = 0; k < bins; ++k)
    {
        const float expected = buffer[(size_t) k] * (1.0f / 2048.0f);
        if (onFftw)
        {
            ASSERT_NEAR (s[(size_t) k], expected, 2.0e-6f) << "bin " << k;
        }
        else
        {
            ASSERT_EQ (s[(size_t) k], expected) << "bin " << k;
        }
    }
}

TEST (Spectrum, SmoothingMovesEachFrameThirtyPercentOfTheWay)
{
    const auto signal = sine (rate, 16 * 1024 / rate, binFrequency (300), 0.5);

    Analyser raw (rate, 1024), smoothed (rate, 1024);
    raw.processor.smoothing = 0.0f;
    std::vector<float> target, frames;
    raw.feed (signal, [&] { target.push_back (published (raw.processor)[300]); });
    smoothed.feed (signal, [&] { frames.push_back (published (smoothed.processor)[300]); });

    // Frame n: s = 0.7 s' + 0.3 m, from zero.
    float expected = 0.0f;
    for (size_t n = 0; n < frames.size(); ++n)
    {
        expected = 0.7f * expected + 0.3f * target[n];
        EXPECT_NEAR (frames[n], expected, 1.0e-6f) << "frame " << n;
    }
    EXPECT_NEAR (frames.back(), 0.5f, 0.01f);
}

TEST (Spectrum, MonoInputEqualsIdenticalStereoChannels)
{
    const auto monoSignal = noise (rate, 10000 / rate, 0.2, 1, 3);
    Analyser mono (rate, 512, juce::AudioChannelSet::mono());
    Analyser stereo (rate, 512);
    mono.feed (monoSignal);
    stereo.feed (monoSignal, {}, true);
    EXPECT_EQ (published (mono.processor), published (stereo.processor));
}

TEST (Spectrum, FramesFallEvery1024SamplesWhateverTheHostBlocks)
{
    const auto signal = noise (rate, 20000 / rate, 0.2, 2, 8);
    Analyser small (rate, 64), large (rate, 4096), odd (rate, 333);
    small.feed (signal);
    large.feed (signal);
    odd.feed (signal);
    EXPECT_EQ (published (small.processor), published (large.processor));
    EXPECT_EQ (published (odd.processor), published (large.processor));
}

TEST (Spectrum, ABusyLockSkipsPublishingButNotSmoothing)
{
    Analyser a (rate, 1024);
    a.processor.spectrumLock.enter();
    a.feed (sine (rate, 1024 / rate, binFrequency (50), 0.5));
    a.processor.spectrumLock.exit();

    EXPECT_GT (a.processor.smoothedSpectrum[50], 0.0f);
    EXPECT_EQ (published (a.processor)[50], 0.0f);

    a.feed (sine (rate, 1024 / rate, binFrequency (50), 0.5));
    EXPECT_EQ (published (a.processor)[50], a.processor.smoothedSpectrum[50]);
}

TEST (Spectrum, CopyRespectsTheDestinationSize)
{
    Analyser a (rate);
    a.processor.smoothing = 0.0f;
    a.feed (sine (rate, 4096 / rate, binFrequency (2), 0.5));
    std::vector<float> dest (8, -1.0f);
    a.processor.copySpectrum (dest.data(), 4);
    EXPECT_NEAR (dest[2], 0.5f, 1.0e-3f);
    EXPECT_EQ (dest[4], -1.0f);
    a.processor.copySpectrum (dest.data(), 0);
    a.processor.copySpectrum (dest.data(), -5);
    EXPECT_EQ (dest[4], -1.0f);
}

// The spectrum runs FFTW's real transform where libfftw3f is installed and the framework's own
// engine where it is not; the tests above hold for both (CTest runs them a second time with a
// stand-in libfftw3f that exports nothing, so both fall back).
TEST (Spectrum, TransformEngineIsFftwWhereInstalled)
{
    const DravenelAudioProcessor p;
    const char* expected = std::getenv ("HALVERNIX_EXPECT_FFT_ENGINE");
    if (expected != nullptr && std::string (expected) == "builtin")
    {
        EXPECT_FALSE (fftwIsLoaded());
        EXPECT_FALSE (p.spectrumTransform.runsFftwRealTransform());
    }
    else
    {
        EXPECT_EQ (fftwIsLoaded(), fftwIsInstalled());
        // The frame also opens the runtime package's name, which needs no development files.
        EXPECT_EQ (p.spectrumTransform.runsFftwRealTransform(),
            fftwIsInstalled ("libfftw3f.so.3") || fftwIsInstalled());
    }
}
} // namespace
