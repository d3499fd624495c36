#pragma once

/** The analyser window's pages, in tab order. */
enum class EditorPage : int
{
    singleChannel = 0,
    multiTrack = 1,
    autoMixer = 2,
    settings = 3
};

inline constexpr int numEditorPages = 4;

/** The tab text of a page, "" outside 0..3. */
constexpr const char* editorPageText (int page) noexcept
{
    switch (page)
    {
        case (int) EditorPage::singleChannel:
            return "SINGLE CHANNEL";
        case (int) EditorPage::multiTrack:
            return "MULTI-TRACK";
        case (int) EditorPage::autoMixer:
            return "AUTO-MIXER";
        case (int) EditorPage::settings:
            return "SETTINGS";
        default:
            return "";
    }
}
