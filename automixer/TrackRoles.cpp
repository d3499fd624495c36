// Track roles from track names, and the genre targets.
#include "automixer/TrackRoles.h"

namespace
{
// Guesses a track's role by looking for keywords in its name, and supplies display names for roles
// and genres. classifyTrackRole walks the keyword table in order and returns the first record
// whose keywords match and whose excludes do not. Each word is tried as a plain substring, then,
// if it holds a space or other separator, by its letters and digits alone. Names are folded to
// lower case byte by byte during the comparison, while table words are compared as they stand and
// so must be lower case already.
bool isAsciiAlnum (unsigned char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// tolower in the C locale: A-Z only, every other byte (UTF-8 multi-byte ones included) unchanged.
unsigned char lowerAscii (unsigned char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? (unsigned char) (c + ('a' - 'A')) : c;
}

// Plain char may be signed; the cast gives bytes above 127 the same positive value on every
// platform.
unsigned char byteAt (std::string_view s, std::size_t i) noexcept
{
    return (unsigned char) s[i];
}

// Whether `word` occurs in the lower-cased name. Compares on the fly, so nothing is copied.
bool occursInLowerName (std::string_view name, std::string_view word) noexcept
{
    // An empty word would otherwise match every name.
    if (word.empty() || word.size() > name.size())
        return false;

    for (std::size_t start = 0; start + word.size() <= name.size(); ++start)
    {
        std::size_t j = 0;
        while (j < word.size() && lowerAscii (byteAt (name, start + j)) == byteAt (word, j))
            ++j;
        if (j == word.size())
            return true;
    }
    return false;
}

// Whether the letters and digits of `word` occur in those of the lower-cased name, for words that
// hold something else too: "bass drum" then also finds "Bass_Drum" and "BassDrum".
bool alnumFormOccursInLowerName (std::string_view name, std::string_view word) noexcept
{
    std::size_t alnumInWord = 0;
    for (std::size_t j = 0; j < word.size(); ++j)
        alnumInWord += isAsciiAlnum (byteAt (word, j)) ? 1 : 0;
    // Words made only of letters and digits are left to occursInLowerName. A word with none would
    // have nothing to compare and match at the first letter or digit.
    if (alnumInWord == word.size() || alnumInWord == 0)
        return false;

    for (std::size_t start = 0; start < name.size(); ++start)
    {
        if (!isAsciiAlnum (byteAt (name, start)))
            continue;

        std::size_t at = start;
        bool matched = true;
        for (std::size_t j = 0; j < word.size() && matched; ++j)
        {
            const auto w = byteAt (word, j);
            if (!isAsciiAlnum (w))
                continue;
            // Separators in the name are skipped before each compared character, so "bass drum"
            // matches "Bass - Drum" too.
            while (at < name.size() && !isAsciiAlnum (byteAt (name, at)))
                ++at;
            // The length test comes first, so a name that ends before the word does is a mismatch
            // and not a read past its end.
            matched = at < name.size() && lowerAscii (byteAt (name, at)) == w;
            ++at;
        }
        if (matched)
            return true;
    }
    return false;
}

bool matchesWord (std::string_view name, std::string_view word) noexcept
{
    return occursInLowerName (name, word) || alnumFormOccursInLowerName (name, word);
}

bool matchesAny (std::string_view name, const std::vector<std::string>& words) noexcept
{
    for (const auto& word : words)
        if (matchesWord (name, word))
            return true;
    return false;
}
} // namespace

const std::vector<RoleKeywords>& trackRoleKeywords()
{
    using R = TrackRole;
    // Order matters: "808 Kick" is Sub/808 and "Lead Vox" is Vocal because those records come
    // first. Words match anywhere in a name, so a short new keyword can take names from the
    // records after it.
    static const std::vector<RoleKeywords> table {
        { (int) R::sub808, { "808", "sub" }, {} },
        { (int) R::kick, { "kick", "bd", "bass drum" }, {} },
        { (int) R::snareClap, { "snare", "clap", "rim" }, {} },
        { (int) R::hatsPerc, { "hat", "hh", "perc", "ride", "cym", "shaker", "tom" }, {} },
        { (int) R::vocalFx, { "vocal fx", "vox fx", "adlib", "harmony", "doubles" }, {} },
        { (int) R::vocal, { "vox", "vocal", "lead vox" }, { "fx" } },
        { (int) R::bass, { "bass", "bassline", "reese" }, { "bass drum" } },
        { (int) R::lead, { "lead", "synth", "pluck", "arp" }, {} },
        { (int) R::padChords, { "pad", "chord", "keys", "organ", "string", "piano" }, {} },
        { (int) R::fxRiser, { "fx", "riser", "sweep", "impact", "foley", "noise" }, {} },
    };
    return table;
}

int classifyTrackRole (std::string_view name)
{
    for (const auto& record : trackRoleKeywords())
    {
        // An excluded record is only passed over and the search goes on: "Vocal Chop FX" is barred
        // from Vocal by "fx" and ends at FX/Riser.
        if (matchesAny (name, record.excludes))
            continue;
        if (matchesAny (name, record.keywords))
            return record.role;
    }
    return (int) TrackRole::other;
}

std::string alnumOnly (std::string_view s)
{
    std::string kept;
    // The result is never longer than `s`, so the loop does not reallocate.
    kept.reserve (s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        if (isAsciiAlnum (byteAt (s, i)))
            kept.push_back (s[i]);
    return kept;
}

const char* trackRoleName (int role) noexcept
{
    // Indexed by role, so the order must follow the TrackRole values.
    static constexpr const char* names[] = { "Sub/808", "Kick", "Snare/Clap", "Hats/Perc", "Bass", "Lead",
        "Pad/Chords", "Vocal", "Vocal FX", "FX/Riser", "Other" };
    return role >= 0 && role < numTrackRoles ? names[role] : names[(int) TrackRole::other];
}

const char* genreName (int genre) noexcept
{
    switch (genre)
    {
        case (int) Genre::hipHopRnb:
            return "Hip-Hop/R&B";
        case (int) Genre::pop:
            return "Pop";
        default:
            return "House";
    }
}
