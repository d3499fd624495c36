// Track roles from untrusted track names, role and genre names, and the genre target table.
#include "automixer/TrackRoles.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{
using R = TrackRole;

struct NameCase
{
    // An owning string rather than a char pointer, so that a row can carry a zero byte or an exact
    // length: the six bytes of "sn\0are" would end at "sn" if read as a C string.
    std::string name;
    TrackRole expected;
};

// Roles are compared as plain ints, because classifyTrackRole hands back a number. The checks are
// EXPECTs, so one wrong row does not hide the rows after it.
void expectRoles (const std::vector<NameCase>& cases)
{
    for (const auto& c : cases)
    {
        // The rows share one EXPECT line, so only this trace tells which name failed.
        SCOPED_TRACE ("name \"" + c.name + "\"");
        EXPECT_EQ (classifyTrackRole (c.name), (int) c.expected)
            << trackRoleName (classifyTrackRole (c.name));
    }
}

// Some rows hold words of two records. "Lead Vox" is a vocal although "Lead" stands first in the
// name, because the Vocal record comes before Lead in the table.
TEST (TrackRoles, EveryKeywordGivesItsRoleInAnyCase)
{
    expectRoles ({
        { "808", R::sub808 },
        { "SUB", R::sub808 },
        { "Kick", R::kick },
        { "bd", R::kick },
        { "Bass Drum", R::kick },
        { "Snare", R::snareClap },
        { "CLAP", R::snareClap },
        { "rim", R::snareClap },
        { "Hat", R::hatsPerc },
        { "HH", R::hatsPerc },
        { "Perc", R::hatsPerc },
        { "Ride", R::hatsPerc },
        { "Cym", R::hatsPerc },
        { "Shaker", R::hatsPerc },
        { "Tom", R::hatsPerc },
        { "Vocal FX", R::vocalFx },
        { "vox fx", R::vocalFx },
        { "AdLib", R::vocalFx },
        { "Harmony", R::vocalFx },
        { "Doubles", R::vocalFx },
        { "Vox", R::vocal },
        { "VOCAL", R::vocal },
        { "Lead Vox", R::vocal },
        { "Bass", R::bass },
        { "Bassline 2", R::bass },
        { "Reese Bass", R::bass },
        { "Lead", R::lead },
        { "Synth", R::lead },
        { "Pluck", R::lead },
        { "ARP", R::lead },
        { "Pad", R::padChords },
        { "Chords", R::padChords },
        { "Keys", R::padChords },
        { "Organ", R::padChords },
        { "Strings", R::padChords },
        { "Grand Piano", R::padChords },
        { "FX", R::fxRiser },
        { "Riser", R::fxRiser },
        { "Sweep", R::fxRiser },
        { "Impact", R::fxRiser },
        { "Foley", R::fxRiser },
        { "White Noise", R::fxRiser },
    });
}

// The earliest record that matches wins, not the most fitting word. "Snare Verb FX" fits both the
// third record (Snare/Clap) and the last (FX/Riser), and so is a snare. Moving a record in the
// table changes these results.
TEST (TrackRoles, TableOrderDecidesBetweenRecords)
{
    expectRoles ({
        { "Sub Kick", R::sub808 }, // record 1 before Kick
        { "808 Glide", R::sub808 },
        { "Sub Bass", R::sub808 },
        { "Synth Pad", R::lead }, // Lead before Pad/Chords
        { "Vox FX", R::vocalFx }, // Vocal FX before Vocal
        { "Snare Verb FX", R::snareClap },
        { "Kick Perc", R::kick },
    });
}

// An exclude rules out only its own record, and the search goes on to later ones. "Vox Verb FX"
// has "verb" between its words, so it is no "vox fx"; its "fx" then bars Vocal, and the last
// record takes it.
TEST (TrackRoles, ExcludesSkipARecord)
{
    expectRoles ({
        { "Vocal Chop FX", R::fxRiser }, // Vocal FX misses, Vocal is skipped for "fx"
        { "Vox Verb FX", R::fxRiser },
        { "Bass Drum", R::kick },
        { "bass_drum", R::kick },
        { "BassDrum", R::kick },
    });
}

// A keyword with a space is also tried without it against the name's letters and digits:
// "Vocal-FX" reduces to "VocalFX" and so matches "vocal fx". A tab counts as a separator like any
// other here.
TEST (TrackRoles, WordsWithSpacesAlsoMatchTheirLettersAndDigits)
{
    expectRoles ({
        { "VoxFX2", R::vocalFx },
        { "Vocal-FX", R::vocalFx },
        { "Bass.Drum", R::kick },
        { "BASS\tDRUM", R::kick },
        { "B D", R::other }, // "bd" has no space: only the name as it stands counts
        { "B_D 01", R::other },
        { "BD 01", R::kick },
        { "RimShot", R::snareClap },
    });
}

// The hits lie inside other words: "tom" in Custom, "arp" in Harp, "sub" in Subtle. Matching on
// whole words only would change all three.
TEST (TrackRoles, SubstringsMatchWithoutWordBoundaries)
{
    expectRoles ({ { "Custom Loop", R::hatsPerc }, { "Harp", R::lead }, { "Subtle", R::sub808 } });
}

// " " and "_-_" have no letters or digits, so their reduced form is empty, and an empty text must
// not match a keyword.
TEST (TrackRoles, NamesThatMatchNothingAreOther)
{
    expectRoles ({ { "", R::other }, { "Master", R::other }, { "Guitar", R::other }, { "Room", R::other },
        { " ", R::other }, { "_-_", R::other } });
}

TEST (TrackRoles, UntrustedBytesClassifyWithoutFault)
{
    // Some literals are split because a hex escape swallows every hex digit after it: "\x9C"
    // followed directly by "CK" would take the C too. The zero-byte rows differ by keyword: "bass
    // drum" has a space, so the reduced "bassdrum" counts, while "snare" has none, so "sn\0are"
    // must match as it stands and does not.
    expectRoles ({
        { "\xC3\xA9\xC3\xA8\xE2\x82\xAC", R::other },                     // only non-ASCII letters
        { "\xEF\xBC\xAB\xEF\xBD\x89\xEF\xBD\x83\xEF\xBD\x8B", R::other }, // full-width "Kick"
        { "K\xC3\x9C"
          "CK",
            R::other },               // a non-ASCII letter inside
        { "\xFF\xFE kick", R::kick }, // invalid UTF-8 around a keyword
        { "Bass\xC3\xA9"
          "Drum",
            R::kick },                            // non-ASCII bytes are dropped
        { "\xEF\xBF\xBD\xEF\xBF\xBD", R::other }, // what the hub client makes of bad bytes
        { std::string ("sn\0are", 6), R::other }, // a zero byte is a byte like any other
        { std::string ("bass\0drum", 9), R::kick },
        { std::string (60, 'x') + "808", R::sub808 }, // 63 bytes
        { std::string (63, '\x80'), R::other },
        { std::string (64, 'K'), R::other },
        { std::string (200, 'a') + "kick", R::kick },
    });

    // Every single byte value, alone and around a keyword.
    for (int b = 0; b < 256; ++b)
    {
        SCOPED_TRACE (b);
        // Built by count, so b = 0 gives a string of one zero byte, not an empty one. Where char
        // is signed, values from 128 up become negative here, which a character test or table
        // lookup has to cope with.
        const std::string byte (1, (char) b);
        EXPECT_GE (classifyTrackRole (byte), 0);
        EXPECT_LE (classifyTrackRole (byte), 10);
        // The bytes stand outside the word, so "snare" stays in one piece whatever they are.
        EXPECT_EQ (classifyTrackRole (byte + "snare" + byte), (int) R::snareClap);
    }
}

// Letter case is kept: the function only drops bytes and does not lower them.
TEST (TrackRoles, AlnumOnlyKeepsAsciiLettersAndDigits)
{
    const std::pair<std::string, std::string> cases[] = {
        { "", "" },
        { "Bass Drum", "BassDrum" },
        { "Vox_FX-2!", "VoxFX2" },
        { "09azAZ", "09azAZ" },
        { "/:@[`{", "" }, // the neighbours of the digit and letter ranges
        { "K\xC3\xBC"
          "ck\xFF\x80",
            "Kck" },
        { std::string ("a\0b", 3), "ab" },
    };
    for (const auto& [input, expected] : cases)
    {
        SCOPED_TRACE (input);
        EXPECT_EQ (alnumOnly (input), expected);
    }
}

TEST (TrackRoles, RoleAndGenreNames)
{
    // The fallbacks differ: a role outside 0..10 reads as Other, the last role, but a genre
    // outside 0..2 reads as House, the first. 11 and 3 are the first values past each end.
    const std::pair<int, std::string> roles[]
        = { { 0, "Sub/808" }, { 1, "Kick" }, { 2, "Snare/Clap" }, { 3, "Hats/Perc" }, { 4, "Bass" },
              { 5, "Lead" }, { 6, "Pad/Chords" }, { 7, "Vocal" }, { 8, "Vocal FX" }, { 9, "FX/Riser" },
              { 10, "Other" }, { -1, "Other" }, { 11, "Other" }, { INT_MIN, "Other" }, { INT_MAX, "Other" } };
    for (const auto& [role, name] : roles)
        EXPECT_EQ (trackRoleName (role), name) << role;

    const std::pair<int, std::string> genres[] = { { 0, "House" }, { 1, "Hip-Hop/R&B" }, { 2, "Pop" },
        { 3, "House" }, { 7, "House" }, { -1, "House" }, { INT_MIN, "House" } };
    for (const auto& [genre, name] : genres)
        EXPECT_EQ (genreName (genre), name) << genre;
}

TEST (TrackRoles, KeywordTableHasTenRecordsInMatchingOrder)
{
    const auto& table = trackRoleKeywords();
    // Role numbers in table order, which is not numeric. Vocal FX (8) precedes Vocal (7), and both
    // precede Bass (4) and Lead (5).
    const int roles[] = { 0, 1, 2, 3, 8, 7, 4, 5, 6, 9 };
    // Must be an ASSERT: the loop indexes roles by the table's size, and the checks below read
    // fixed positions.
    ASSERT_EQ (table.size(), std::size (roles));
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (table[i].role, roles[i]) << i;
        for (const auto& word : table[i].keywords)
            EXPECT_EQ (word.find_first_of ("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << word;
    }
    // These indexes are table positions, not role numbers: position 5 holds role 7 (Vocal) and
    // position 6 holds role 4 (Bass).
    EXPECT_EQ (table[5].excludes, std::vector<std::string> { "fx" });
    EXPECT_EQ (table[6].excludes, std::vector<std::string> { "bass drum" });
    EXPECT_EQ (&trackRoleKeywords(), &table) << "built once";
}
} // namespace
