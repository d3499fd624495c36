#pragma once

#include "automixer/TrackRoles.h"
#include "common/RelayTrackSnapshot.h"
#include "hub/RelayHub.h"

#include <cstdint>
#include <map>
#include <vector>

/** The Auto-Mixer's suggestion engine: for the live Relay tracks of one group, a gain change per
    track towards its genre target relative to the others, a pan, and a small extra cut where the
    track crowds a louder one in a frequency band. Stateless; everything runs on the message
    thread.

    Hub values come from other processes and are made harmless before use: a loudness that is not
    finite counts as silent, a gain that is not finite as 0 dB and one beyond ±12 dB as the limit
    it exceeds (what the Relay applies), a spectrum magnitude that is not finite or negative as 0
    and a finite one above 1e6 as 1e6.
    Every suggestion, pan and cut that leaves the engine is finite and within its range. */

/** One track as `suggestGains` sees it. */
struct TrackLevel
{
    int role = (int) TrackRole::other; // a TrackRole value
    float levelDb = -120.0f;           // loudness in LUFS as the Relay measured it, after its gain
    float gainDb = 0.0f;               // the gain in dB written in the track's hub entry
};

/** The suggestion for one track. */
struct GainSuggestion
{
    bool valid = false;       // the track had a usable level
    float targetDb = -120.0f; // the loudness (LUFS) the track should measure with the suggestion applied
    float suggestDb = 0.0f;   // change of the track's gain in dB, -12..+12; write suggestDb + gainDb
};

/** The result of `computeAutoMix`: four lists of equal length, index i describing one track. */
struct AutoMixPlan
{
    std::vector<RelayTrackSnapshot> tracks; // the group's live Relays in entry order, values made harmless
    std::vector<int> roles;                 // TrackRole values
    std::vector<GainSuggestion> gains;      // masking cuts included
    std::vector<float> pans;                // -1 (left) .. +1 (right)
};

/** Mean loudness (LUFS) per relay instance id, as a measurement gathered it. */
using MeasuredLevels = std::map<std::uint32_t, float>;

constexpr int numAnalysisBands = 4;

/** Edges of the four analysis bands: 20-120, 120-500, 500-2500 and 2500-16000 Hz. */
inline constexpr float bandEdgesHz[numAnalysisBands + 1] = { 20.0f, 120.0f, 500.0f, 2500.0f, 16000.0f };

namespace automix
{
// Suggestions never go beyond what a Relay can apply.
constexpr float maxSuggestionDb = relayhub::maxGainDb;
constexpr float silenceLimitLufs = -119.0f; // a level at or below this is no level
constexpr float noLevelLufs = -120.0f;
constexpr float bandFloorDb = -90.0f; // a band at or below this is inaudible
constexpr float maxMaskingCutDb = -4.0f;
} // namespace automix

/** Suggests a gain change, a pan and any masking cut for each of `tracks` (the live Relays of one
    group in entry order, as the analyser lists them from the hub), for `genre` (a Genre value;
    others count as House). Each track's level is its value in `measured` when that is given and
    holds its id, else the Relay's own loudness. The plan keeps the tracks, their values made
    harmless. Allocates only the plan. [message thread] */
AutoMixPlan computeAutoMix (
    std::vector<RelayTrackSnapshot> tracks, int genre, const MeasuredLevels* measured);

/** One suggestion per input: targets keep the genre table's differences between the tracks,
    shifted so that their mean equals the mean level of the tracks without their gains. Tracks
    without a usable level stay {false, -120, 0} and do not shift the others. */
std::vector<GainSuggestion> suggestGains (const std::vector<TrackLevel>& levels, int genre);

/** One pan per role: hats, leads, pads, vocal effects and effects spread alternately left and
    right (the first one left); every other role stays centred. */
std::vector<float> suggestPans (const std::vector<int>& roles);

/** Level in dB (-90 for none) of each analysis band of a 2048-bin magnitude spectrum taken at
    `sampleRate` Hz; four values of -90 when the rate is not positive. */
std::vector<float> bandLevelsDb (const float* magnitudes, double sampleRate);

/** One cut per track, -4..0 dB: 1.5 dB for each band in which the track sits within 6 dB of the
    band's loudest track (the first of equals), none for the loudest and with fewer than two
    tracks. The bands are those of the first track's list; a shorter list counts as inaudible in
    the bands it lacks. */
std::vector<float> maskingCuts (const std::vector<std::vector<float>>& bands);
