#pragma once

#include <string>
#include <string_view>
#include <vector>

/** What kind of track a relay track is, guessed from its name. The values are the rows of
    `genreTargetsDb`; functions take and return them as int. */
enum class TrackRole : int
{
    sub808 = 0,
    kick = 1,
    snareClap = 2,
    hatsPerc = 3,
    bass = 4,
    lead = 5,
    padChords = 6,
    vocal = 7,
    vocalFx = 8,
    fxRiser = 9,
    other = 10
};

constexpr int numTrackRoles = 11;

/** The genres the Auto-Mixer aims for; the values are the columns of `genreTargetsDb`. */
enum class Genre : int
{
    house = 0,
    hipHopRnb = 1,
    pop = 2
};

constexpr int numGenres = 3;

/** One record of the keyword table: it assigns `role` to a name matching any of `keywords`,
    unless the name matches one of `excludes`. Words are lower case. */
struct RoleKeywords
{
    int role = (int) TrackRole::other;
    std::vector<std::string> keywords;
    std::vector<std::string> excludes;
};

/** The keyword table, in the order that decides which role wins when a name matches several
    records. Built once, on first use, thread-safely; never changed afterwards. */
const std::vector<RoleKeywords>& trackRoleKeywords();

/** The role (a `TrackRole` value) of a track whose name is the UTF-8 bytes `name`. Any bytes are
    accepted: case folding touches only A-Z, every other byte is compared as it stands. Allocates
    nothing once the keyword table is built (on the first call). [any thread] */
int classifyTrackRole (std::string_view name);

/** `s` keeping, in order, only its ASCII letters and digits; every other byte is dropped. */
std::string alnumOnly (std::string_view s);

/** The role's display name ("Sub/808", "Kick", ...); values outside 0..9 give "Other". */
const char* trackRoleName (int role) noexcept;

/** "House" for 0, "Hip-Hop/R&B" for 1, "Pop" for 2; other values give "House". */
const char* genreName (int genre) noexcept;

/** The relative target level in dB of each role [role][genre]. Only the differences between
    rows matter: the suggestions shift a column so that its mean meets the tracks' mean level. */
inline constexpr float genreTargetsDb[numTrackRoles][numGenres] = {
    { -7.0f, -7.0f, -7.0f },    // Sub/808
    { -3.0f, -5.0f, -3.0f },    // Kick
    { -6.0f, -6.0f, -5.0f },    // Snare/Clap
    { -13.0f, -13.0f, -13.0f }, // Hats/Perc
    { -4.0f, -8.0f, -6.0f },    // Bass
    { -8.0f, -9.0f, -7.0f },    // Lead
    { -11.0f, -11.0f, -10.0f }, // Pad/Chords
    { -6.0f, -3.0f, -1.0f },    // Vocal
    { -13.0f, -11.0f, -9.0f },  // Vocal FX
    { -14.0f, -14.0f, -14.0f }, // FX/Riser
    { -10.0f, -10.0f, -10.0f }, // Other
};
