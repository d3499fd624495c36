// libebur128 as an independent peer meter: on programme-like signals made here, the analyser's
// integrated loudness, loudness range, highest momentary and short-term loudness and true peak
// agree with it within the bounds stated below.
#include "MeasureSupport.h"

#include <ebur128.h>

#include <algorithm>

namespace
{
using namespace measure;

struct Measured
{
    double integrated, range, maxMomentary, maxShortTerm, truePeakDb;
    double rangeEvery100ms = 0.0; // the peer only: EBU Tech 3342 over its 100 ms short-term values
};

/** Loudness range after EBU Tech 3342 from a list of short-term values: absolute gate -70 LUFS,
    relative gate 20 LU below their energy mean, then the 95th minus the 10th percentile. */
double tech3342Range (std::vector<double> values)
{
    std::vector<double> gated;
    double energy = 0.0;
    for (double v : values)
        if (v >= -70.0)
        {
            gated.push_back (v);
            energy += std::pow (10.0, v / 10.0);
        }
    if (gated.empty())
        return 0.0;
    const double gate = 10.0 * std::log10 (energy / (double) gated.size()) - 20.0;
    std::vector<double> kept;
    for (double v : gated)
        if (v >= gate)
            kept.push_back (v);
    if (kept.size() < 2)
        return 0.0;
    std::sort (kept.begin(), kept.end());
    const auto at = [&kept] (double p) { return kept[(size_t) ((double) (kept.size() - 1) * p + 0.5)]; };
    return at (0.95) - at (0.10);
}

/** Both meters fed the same 100 ms blocks; the highest momentary and short-term values are read
    after every block once each window is full. */
std::pair<Measured, Measured> measureBoth (double rate, const Signal& signal)
{
    const int channels = signal.getNumChannels();
    const int block = (int) std::lround (rate * 0.1);
    Analyser ours (
        rate, block, channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());

    auto* peer = ebur128_init ((unsigned) channels, (unsigned long) rate,
        EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    Measured a { -120, 0, -120, -120, -120 }, b { -120, 0, -120, -120, -120 };
    std::vector<float> interleaved ((size_t) (block * channels));
    int blocks = 0;
    std::vector<double> peerShortTerm;
    for (int start = 0; start + block <= signal.getNumSamples(); start += block)
    {
        Signal piece (channels, block);
        for (int ch = 0; ch < channels; ++ch)
        {
            piece.copyFrom (ch, 0, signal, ch, start, block);
            for (int i = 0; i < block; ++i)
                interleaved[(size_t) (i * channels + ch)] = signal.getSample (ch, start + i);
        }
        ours.feed (piece);
        ebur128_add_frames_float (peer, interleaved.data(), (size_t) block);
        ++blocks;

        double m = 0, s = 0;
        if (blocks >= 4 && ebur128_loudness_momentary (peer, &m) == EBUR128_SUCCESS)
        {
            a.maxMomentary = std::max (a.maxMomentary, (double) ours.processor.momentaryLufs.load());
            b.maxMomentary = std::max (b.maxMomentary, m);
        }
        if (blocks >= 30 && ebur128_loudness_shortterm (peer, &s) == EBUR128_SUCCESS)
        {
            a.maxShortTerm = std::max (a.maxShortTerm, (double) ours.processor.shortTermLufs.load());
            b.maxShortTerm = std::max (b.maxShortTerm, s);
            peerShortTerm.push_back (s);
        }
    }
    a.integrated = ours.processor.integratedLufs;
    a.range = ours.processor.loudnessRangeLu;
    a.truePeakDb = ours.processor.truePeakDbtp;
    ebur128_loudness_global (peer, &b.integrated);
    ebur128_loudness_range (peer, &b.range);
    b.rangeEvery100ms = tech3342Range (peerShortTerm);
    double peak = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        double p = 0.0;
        ebur128_true_peak (peer, (unsigned) ch, &p);
        peak = std::max (peak, p);
    }
    b.truePeakDb = 20.0 * std::log10 (peak);
    ebur128_destroy (&peer);
    return { a, b };
}

/** Noise shaped towards pink (one-pole low-pass over white), partly common to both channels. */
Signal programmeNoise (double rate, double seconds, double rmsDb, int channels, unsigned seed)
{
    auto s = noise (rate, seconds, 1.0, channels + 1, seed);
    Signal out (channels, s.getNumSamples());
    const float gain = dbToGain (rmsDb) * 4.0f;
    for (int ch = 0; ch < channels; ++ch)
    {
        float low = 0.0f;
        for (int i = 0; i < s.getNumSamples(); ++i)
        {
            low = 0.92f * low + 0.08f * (0.7f * s.getSample (channels, i) + 0.5f * s.getSample (ch, i));
            out.setSample (ch, i, gain * low);
        }
    }
    return out;
}

Signal bursts (double rate, int channels, unsigned seed)
{
    const double levels[] = { -30, -18, -25, -12, -40, -22, -16, -28 };
    Signal s (channels, 0);
    for (size_t i = 0; i < std::size (levels); ++i)
        s = concat ({ s, programmeNoise (rate, 2.5, levels[i], channels, seed + (unsigned) i),
            silence (rate, 0.5, channels) });
    return s;
}

// Bounds, and why they are not zero:
// - integrated: 0.05 LU. The relative gate is compared with 0.1 LU histogram bin centres, so
//   a block within 0.05 LU of the gate may fall on the other side of it.
// - loudness range: 0.15 LU against Tech 3342 applied to the peer's short-term values read every
//   100 ms, as this meter takes them: short-term values stand for their 0.1 LU bin centres here,
//   and the percentiles are picked slightly differently. libebur128's own range takes one
//   short-term value per second, so on signals with level changes it samples the transitions
//   differently: 1.5 LU against it (equal to 0.15 LU on steady levels).
// - highest momentary and short-term: 0.01 LU (the same filter and windows on the same grid).
// - true peak: 0.25 dB. Both oversample 4x, with different interpolation filters (this meter's
//   half-band FIRs with -90 / -80 dB stop bands, libebur128's shorter polyphase FIR).
TEST (Ebur128Peer, ProgrammeLikeSignalsAgree)
{
    struct Case
    {
        const char* name;
        std::function<Signal (double)> make;
    };
    const Case cases[] = {
        { "stereo noise bursts at changing levels", [] (double r) { return bursts (r, 2, 10); } },
        { "mono noise bursts", [] (double r) { return bursts (r, 1, 20); } },
        { "stepped sine",
            [] (double r)
            {
                return steppedSine (
                    r, { { 5, -30 }, { 5, -20 }, { 5, -26 }, { 5, -14 }, { 5, -35 }, { 5, -9 } }, 2, 1234.5);
            } },
        { "programme with a long silence",
            [] (double r)
            {
                return concat ({ programmeNoise (r, 12, -20, 2, 30), silence (r, 10),
                    programmeNoise (r, 8, -26, 2, 31), steppedSine (r, { { 4, -18 } }) });
            } },
    };

    for (double rate : { 48000.0, 44100.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string ((int) rate));
            const auto [ours, peer] = measureBoth (rate, c.make (rate));
            EXPECT_NEAR (ours.integrated, peer.integrated, 0.05);
            EXPECT_NEAR (ours.range, peer.rangeEvery100ms, 0.15);
            EXPECT_NEAR (ours.range, peer.range, 1.5);
            EXPECT_NEAR (ours.maxMomentary, peer.maxMomentary, 0.01);
            EXPECT_NEAR (ours.maxShortTerm, peer.maxShortTerm, 0.01);
            EXPECT_NEAR (ours.truePeakDb, peer.truePeakDb, 0.25);
        }
    }
}
} // namespace
