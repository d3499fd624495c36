// The Auto-Mixer's suggestions: gains towards the genre targets, pans, masking cuts.
#include "automixer/AutoMixSuggestions.h"

#include "common/SpectrumMagnitude.h"
#include "hub/RelayHubProtocol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace
{
using namespace automix;
using BandLevels = std::array<float, numAnalysisBands>;

// Capacity of the on-stack Scratch buffers in computeAutoMix; a longer list still works but goes
// to the heap.
constexpr std::size_t maxTracks = (std::size_t) (relayhub::numGroups * relayhub::entriesPerGroup);
constexpr float maskingWindowDb = 6.0f;
constexpr float maskingStepDb = 1.5f;

// NaN and infinities fail, and so does -119 itself, so noLevelLufs (-120) is rejected too.
bool isUsableLevel (float levelDb) noexcept
{
    return std::isfinite (levelDb) && levelDb > silenceLimitLufs;
}

// The argument order matters: with NaN, std::min returns its first argument, so the result is
// +maxSuggestionDb and stays finite.
float limitSuggestion (float db) noexcept
{
    return std::max (-maxSuggestionDb, std::min (maxSuggestionDb, db));
}

// `out` needs at least as many elements as `levels`. Example in House: a kick at -10 with gain 0
// and a bass at -16 with gain +2 have own levels -10 and -18, mean -14. Their targets -3 and -4
// average -3.5, so the offset is -10.5, the shifted targets are -13.5 and -14.5, and the
// suggestions are -3.5 and +1.5 dB.
void suggestGainsInto (std::span<const TrackLevel> levels, int genre, std::span<GainSuggestion> out) noexcept
{
    std::fill (out.begin(), out.end(), GainSuggestion {});

    const int column = genre >= 0 && genre < numGenres ? genre : (int) Genre::house;
    const auto targetOf = [column] (int role)
    { return genreTargetsDb[role >= 0 && role < numTrackRoles ? role : (int) TrackRole::other][column]; };

    int counted = 0;
    double ownLevelSum = 0.0, targetSum = 0.0;
    for (const auto& level : levels)
    {
        if (!isUsableLevel (level.levelDb))
            continue;
        ++counted;
        // The measured level includes the gain. Taking it out keeps the reference level
        // independent of where the gains stand now, so applying a suggestion does not move the
        // next targets.
        ownLevelSum += (double) (level.levelDb - relayhub::gainInForce (level.gainDb));
        targetSum += (double) targetOf (level.role);
    }
    if (counted == 0)
        return;

    // The mean own level of the counted tracks minus the mean of their targets.
    const double offset = (ownLevelSum - targetSum) / counted;

    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        const auto& level = levels[i];
        if (!isUsableLevel (level.levelDb))
            continue;
        auto& suggestion = out[i];
        suggestion.valid = true;
        suggestion.targetDb = (float) offset + targetOf (level.role);
        // Compared with the level after the gain, so the result is a change to add to the current
        // gain, not a new gain.
        suggestion.suggestDb = limitSuggestion (suggestion.targetDb - level.levelDb);
    }
}

// One counter runs across all spread roles, and centred tracks do not use up a turn: hats, kick,
// pad, lead give -0.4, 0, +0.6, -0.35.
void suggestPansInto (std::span<const int> roles, std::span<float> out) noexcept
{
    int panned = 0;
    for (std::size_t i = 0; i < roles.size(); ++i)
    {
        float spread = 0.0f;
        switch (roles[i])
        {
            case (int) TrackRole::hatsPerc:
                spread = 0.4f;
                break;
            case (int) TrackRole::lead:
                spread = 0.35f;
                break;
            case (int) TrackRole::padChords:
                spread = 0.6f;
                break;
            case (int) TrackRole::vocalFx:
            case (int) TrackRole::fxRiser:
                spread = 0.5f;
                break;
            default:
                break;
        }

        out[i] = 0.0f;
        if (spread > 0.0f)
            out[i] = panned++ % 2 == 0 ? -spread : spread;
    }
}

// trunc (f × 4096 / rate), kept within bins 1..2047 before it becomes an int.
int binOf (float frequencyHz, double sampleRate) noexcept
{
    double bin = std::trunc ((double) frequencyHz * 4096.0 / sampleRate);
    // Written as a negation so that NaN also lands on bin 1; converting NaN to int would be
    // undefined.
    if (!(bin >= 1.0))
        bin = 1.0;
    if (bin > 2047.0)
        bin = 2047.0;
    return (int) bin;
}

BandLevels bandLevels (const float* magnitudes, double sampleRate) noexcept
{
    BandLevels levels;
    levels.fill (bandFloorDb);
    if (magnitudes == nullptr || !(sampleRate > 0.0))
        return levels;

    for (int b = 0; b < numAnalysisBands; ++b)
    {
        // Each band is half-open and its upper edge is the next band's lower one, so no bin counts
        // twice. At 48 kHz the bands cover bins 1-9, 10-41, 42-212 and 213-1364.
        const int lo = binOf (bandEdgesHz[b], sampleRate);
        const int hi = binOf (bandEdgesHz[b + 1], sampleRate);
        // Clamping can make both edges equal: at a rate of 4096 Hz, 2500 and 16000 Hz both become
        // 2047, and the band keeps the floor.
        if (lo >= hi)
            continue;

        double sum = 0.0;
        for (int k = lo; k < hi; ++k)
        {
            const double m = harmlessMagnitude (magnitudes[k]);
            sum += m * m;
        }
        // Keeps log10 away from zero. A sum just above the limit gives about -120 dB, below
        // bandFloorDb, so users of these levels must compare against the floor rather than test
        // for equality.
        if (sum > 1e-12)
            levels[(std::size_t) b] = (float) (10.0 * std::log10 (sum));
    }
    return levels;
}

// `valueOf (track, band)` gives a track's level in a band; `numBands` bands are scanned.
template <typename ValueOf>
void maskingCutsInto (
    std::size_t numTracks, std::size_t numBands, ValueOf valueOf, std::span<float> out) noexcept
{
    std::fill (out.begin(), out.end(), 0.0f);
    if (numTracks < 2)
        return;

    for (std::size_t band = 0; band < numBands; ++band)
    {
        float loudest = bandFloorDb;
        std::size_t loudestTrack = 0;
        for (std::size_t t = 0; t < numTracks; ++t)
        {
            // The strict comparison keeps the first of equal tracks as the loudest.
            if (valueOf (t, band) > loudest)
            {
                loudest = valueOf (t, band);
                loudestTrack = t;
            }
        }
        if (loudest <= bandFloorDb)
            continue;

        for (std::size_t t = 0; t < numTracks; ++t)
        {
            const float value = valueOf (t, band);
            // The window includes its edge: with the loudest at -20 dB, a track at -26 is cut and
            // one at -26.1 is not.
            if (t != loudestTrack && value > bandFloorDb && value >= loudest - maskingWindowDb)
                out[t] -= maskingStepDb;
        }
    }

    // Cuts add up over the bands, so three crowded bands give -4.5 dB, which is held at -4.
    for (auto& cut : out)
        cut = std::max (maxMaskingCutDb, cut);
}

// Working space for up to N values on the stack; a larger count goes to the heap.
template <typename T, std::size_t N> class Scratch
{
public:
    explicit Scratch (std::size_t count)
    {
        // The heap must have its final size before the span is taken, since a later resize could
        // move the storage.
        if (count > N)
            heap.resize (count);
        values = count > N ? std::span<T> (heap) : std::span<T> (local).first (count);
    }

    // Points into this object's own storage, so a copy of a Scratch would still view the
    // original's values.
    std::span<T> values;

private:
    std::array<T, N> local {};
    std::vector<T> heap;
};

void makeHarmless (RelayTrackSnapshot& track) noexcept
{
    // The replacement lies below silenceLimitLufs, so isUsableLevel then skips the track.
    if (!std::isfinite (track.loudnessLufs))
        track.loudnessLufs = noLevelLufs;
    track.gainDb = relayhub::gainInForce (track.gainDb);
    for (auto& m : track.spectrum)
        m = harmlessMagnitude (m);
}
} // namespace

std::vector<GainSuggestion> suggestGains (const std::vector<TrackLevel>& levels, int genre)
{
    std::vector<GainSuggestion> suggestions (levels.size());
    suggestGainsInto (levels, genre, suggestions);
    return suggestions;
}

std::vector<float> suggestPans (const std::vector<int>& roles)
{
    std::vector<float> pans (roles.size());
    suggestPansInto (roles, pans);
    return pans;
}

std::vector<float> bandLevelsDb (const float* magnitudes, double sampleRate)
{
    const auto levels = bandLevels (magnitudes, sampleRate);
    return { levels.begin(), levels.end() };
}

std::vector<float> maskingCuts (const std::vector<std::vector<float>>& bands)
{
    std::vector<float> cuts (bands.size());
    const std::size_t numBands = bands.empty() ? 0 : bands.front().size();
    maskingCutsInto (
        bands.size(), numBands,
        [&bands] (std::size_t t, std::size_t b) { return b < bands[t].size() ? bands[t][b] : bandFloorDb; },
        cuts);
    return cuts;
}

// The first loop gathers role, level and bands for every track; gains and masking compare tracks
// with each other, so they can only run after it.
AutoMixPlan computeAutoMix (std::vector<RelayTrackSnapshot> tracks, int genre, const MeasuredLevels* measured)
{
    AutoMixPlan plan;
    plan.tracks = std::move (tracks);
    // Counted from the plan, because `tracks` has been moved from.
    const std::size_t n = plan.tracks.size();
    plan.roles.resize (n);
    plan.gains.resize (n);
    plan.pans.resize (n);

    Scratch<TrackLevel, maxTracks> levels (n);
    Scratch<BandLevels, maxTracks> bands (n);
    Scratch<float, maxTracks> cuts (n);

    for (std::size_t i = 0; i < n; ++i)
    {
        auto& track = plan.tracks[i];
        // Must precede the reads of loudness, gain and spectrum below.
        makeHarmless (track);

        const auto& name = track.name;
        plan.roles[i] = classifyTrackRole ({ name.toRawUTF8(), name.getNumBytesAsUTF8() });

        // A value from `measured` replaces the cleaned loudness unchecked here; isUsableLevel
        // rejects it later if it is not finite.
        float level = track.loudnessLufs;
        if (measured != nullptr)
            if (const auto found = measured->find ((std::uint32_t) track.instanceId);
                found != measured->end())
                level = found->second;
        levels.values[i] = { plan.roles[i], level, track.gainDb };

        // The band levels of the track itself, before its gain.
        bands.values[i]
            = bandLevels (track.spectrum.data(), track.sampleRate > 0.0 ? track.sampleRate : 48000.0);
        // Bands at the floor stay put: with a gain of -6 dB, an empty band would otherwise rise
        // from -90 to -84 and count as audible.
        for (auto& value : bands.values[i])
            if (value > bandFloorDb)
                value -= track.gainDb;
    }

    suggestGainsInto (levels.values, genre, plan.gains);
    suggestPansInto (plan.roles, plan.pans);
    maskingCutsInto (
        n, (std::size_t) numAnalysisBands,
        [&bands] (std::size_t t, std::size_t b) { return bands.values[t][b]; }, cuts.values);

    // Limited again because the sum can leave the range: -11 with a cut of -4 gives -15, held at
    // -12. Tracks without a usable level keep a suggestion of 0, whatever their cut.
    for (std::size_t i = 0; i < n; ++i)
        if (plan.gains[i].valid)
            plan.gains[i].suggestDb = limitSuggestion (plan.gains[i].suggestDb + cuts.values[i]);

    return plan;
}
