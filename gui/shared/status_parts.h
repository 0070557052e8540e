// The status in parts, each shown in a place of its own, so that no part can cut, hide
// or reorder another: the counts, which are always shown whole; the folder, shortened in
// the middle to the room left; the game library; and the messages the user should read
// (a scan cancelled, a folder that could not be listed, a path that is not a game,
// where the list or an export went), which stay until the user starts something new.
// Toolkit-free: each front end puts the parts into its own status widgets.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "gui/shared/window_texts.h"

namespace korvane::gui {

struct StatusParts {
    // Where the window is: "Scanning FOLDER", "Scanned FOLDER", "Press "Scan" to list the
    // title update packages in FOLDER", or the hint kNoFolderHint before any folder.
    std::u16string Folder;
    // "N packages, D damaged, S skipped, F fitting" (the damaged, skipped and fitting counts
    // only when they tell something; " so far" while a scan runs); empty before any scan.
    // The program's own words and digits only.
    std::u16string Counts;
    // The game library, as GameStatus tells it without its count of fitting packages
    // (that is in Counts); empty without games.
    std::u16string Games;
    // The messages, joined by ". "; empty when there is none.
    std::u16string Message;
};

// A text from a file or the file system (a name, a title, a path) as a part shows it:
// the characters that could reorder or hide text shown as escapes (WithVisibleControls),
// the rest isolated from the words around it (FSI ... PDI), so that a name written
// right to left stays within its place.
std::u16string IsolatedName(std::u16string_view text);

StatusParts MakeStatusParts(const StatusFacts& facts);

// The folder part as it fits in `available` pixels, `width` measuring a text: the
// folder's parts before its last replaced by "..." as in FittedStatusText, then, when
// even that is too wide, characters cut from the middle of what is left, down to "...".
// The words around the folder are kept.
std::u16string FittedFolderPart(const StatusFacts& facts, const std::function<int(std::u16string_view)>& width,
                                int available);

// Where ShortenedText cuts a text: at its end (the game library) or in its middle (a
// message, which names a path or a file at its end as often as at its start).
enum class Cut { End, Middle };

// `text` as it fits in `available` pixels, `width` measuring a text: whole when it fits,
// else with as many characters as fit replaced by "..." where `where` says, never
// splitting a character outside the basic plane; "..." as short as it gets. For a
// front end whose toolkit has no such shortening of its own (Win32's status bar).
std::u16string ShortenedText(const std::u16string& text, const std::function<int(std::u16string_view)>& width,
                             int available, Cut where);

}  // namespace korvane::gui
