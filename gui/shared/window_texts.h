// The texts the window shows besides the design's captions: the cells as displayed, the
// status line, the error box's text, tooltips and the copied rows. All are UTF-16, as
// both toolkits take them.
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/shared/window_design.h"
#include "platform/platform.h"
#include "results/result_table.h"
#include "scan/game.h"
#include "scan/game_fit.h"
#include "scan/package.h"

namespace korvane::gui {

// One row as the grid shows it: the cells of the row numbered `number`, the byte texts
// decoded for display, the patch name from the package's whole display name; then the
// package's title name, the version it brings (none for a damaged package that did not
// tell it) and how it fits the game chosen.
using DisplayRow = std::array<std::u16string, kWindowColumnCount>;
DisplayRow MakeDisplayRow(std::int32_t number, const ResultRow& row, Fit fit = Fit::None);
// The Fits column's text: "fits", "other disc or edition", or nothing.
std::u16string FitText(Fit fit);
// The icon the Game column shows: the game's, else the package's; PNG bytes as stored,
// empty when the package has neither.
const std::vector<std::uint8_t>& RowIcon(const Package& package);
// The largest icon decoded, either side in pixels: an image that says it is larger is no
// icon, so a small file that claims a huge picture never makes the window decode one.
inline constexpr int kLargestIconSide = 1024;

// The error box's text for a message: a period is added when the message's last byte
// sorts after the period (so "error" gets one, "Done." and "Stop!" do not).
std::string ErrorBoxText(const std::string& message);
// The error box's text for what an operation raised. Anything that is no Exception
// reads "Unexpected error: ...".
std::string ErrorBoxTextFor(std::exception_ptr error);

// What the window says when it is started with wrong arguments (in the error box, which
// adds the period), on every platform.
inline constexpr const char* kUsageText = "Usage: korvane [--game PATH]... [FOLDER]";
// `korvane --help`: the usage and what each argument does, each line ending with LF.
std::string WindowHelpText();
// `korvane --version`.
inline constexpr const char* kWindowVersionText = "korvane 0.4";

// What the window is started with: the folder to list (empty: none given) and the
// paths of games to match against, in the order given; or a request for the help or
// the version, which the program answers and ends with.
struct WindowArguments {
    std::string Folder;
    std::vector<std::string> Games;
    bool Help = false;
    bool Version = false;
    friend bool operator==(const WindowArguments&, const WindowArguments&) = default;
};
// The arguments after the program's name, as the system gives them: `--game PATH` any
// number of times and at most one folder, in any order; or `--help` (`-h`) or
// `--version` alone. Nothing when they are wrong: an empty argument, another option (a
// folder whose name begins with "-" is named "./-name"), `--game` without its PATH, or
// more than one folder.
std::optional<WindowArguments> ParseWindowArguments(const std::vector<std::string>& arguments);

// The game library as the status tells it.
struct GameFacts {
    std::size_t Games = 0;     // games read
    std::size_t NotGames = 0;  // paths added that held none
    std::size_t Fitting = 0;   // the packages listed that fit one
    bool Counted = false;      // packages have been listed, so Fitting tells something
    // The one game, when the library holds exactly one, with its title when it or a
    // package with its title ID tells one.
    std::optional<Game> Only;
    std::u16string OnlyTitle;
    std::size_t Unsearched = 0;  // folders below the paths added that could not be read
};

// What the status line tells.
struct StatusFacts {
    std::string Folder;  // as the scan gets it: with its final separator, or empty
    bool Scanning = false;
    bool Scanned = false;  // a scan of Folder has ended (not cancelled)
    bool Cancelled = false;  // the last scan was cancelled before its end
    platform::ErrorCode FolderError = 0;  // why the last scan could not list Folder
    std::size_t Packages = 0;
    std::size_t Damaged = 0;
    std::size_t Skipped = 0;
    std::string SavedTo;  // the list file written since the last scan, if any
    // The game library the rows are matched against, unless it is empty.
    std::optional<GameFacts> Game;
    // Said after the rest until the next scan starts: a dropped file that is no game.
    std::string Notice;
};
// `text` with every character that could reorder or hide the text around it shown as a
// visible escape "[U+XXXX]": the controls (C0, DEL, C1) and the Unicode format
// controls of direction and width (U+061C, U+200B-U+200F, U+202A-U+202E,
// U+2060-U+2064, U+2066-U+2069, U+FEFF). The status applies it, so a folder or game
// name can never turn the program's own words around.
std::u16string WithVisibleControls(std::u16string_view text);
// The status text. With no folder (StatusFacts::Folder empty) and no scan, the hint
// kNoFolderHint.
std::u16string StatusText(const StatusFacts& facts);
inline constexpr const char* kNoFolderHint = "Open a folder of title updates, or drop one here";
// The status text as it fits in `available` pixels, `width` measuring a text: when the
// whole text is too wide, the folder is shortened in the middle ("/home/me/.../packages"),
// down to its last part, so the counts and "Saved to" stay readable. The whole text goes
// into the status's tooltip.
std::u16string FittedStatusText(const StatusFacts& facts, const std::function<int(std::u16string_view)>& width,
                                int available);
// The folder as the status shows it: decoded, without the separator the scan keeps at
// its end (a root keeps it); "the current folder" for an empty one.
std::u16string FolderAsShown(const std::string& folder);
// `folder` (as shown) with `dropped` of its parts before the last replaced by "...":
// "/home/me/a/packages" with 1 dropped is "/home/me/.../packages"; empty when there are
// not that many parts to drop.
std::u16string FolderWithoutParts(const std::u16string& folder, std::size_t dropped);
// A path dropped or named as a game that is none, for StatusFacts::Notice.
std::string NotAGameNotice(const std::string& path, const std::string& why);
// What the status says of the game library. One game: "Game: NAME, title ID T, media
// ID M, disc n of m; N packages fit" (the disc only when it tells how many there are);
// several: "N games; M packages fit". "; ..." only once packages have been listed;
// then ", K not games (see Games...)" when paths held none, and ", K folders not
// searched (see Games...)" when folders below them could not be read.
std::string GameStatus(const GameFacts& game);
// A folder below a path added as games that could not be read (none of it was
// searched): "Cannot search "FOLDER" for games: REASON". Listed with the library and
// said as a notice when it is added.
std::string UnsearchedFolderNotice(const std::string& folder, platform::ErrorCode error);
// A dropped folder taken as games, for StatusFacts::Notice (one taken as updates is
// told by the status of its scan).
std::string DroppedAsGamesNotice(const std::string& path, std::size_t games);
// Where an export went: "Exported N rows to PATH".
std::string ExportedNotice(const std::string& path, std::size_t rows);

// The note shown for a damaged package's row.
std::u16string DamageNote(const Package& package);
// A cell's tooltip: its whole text when the cell clips it, the version the update
// applies to for the Version column, then the damage note of a damaged package; empty
// when there is nothing to tell.
std::u16string CellToolTip(const std::u16string& text, bool clipped, const Package& package, int column = -1);

// A cell longer than this many characters is shown shortened in the grid (only the
// patch executables' media IDs grow that long, with the package's file table); copy
// and export take the whole text (WholeCell). A grid cell of megabytes would cost the
// toolkit far more memory and time to lay out than the package itself.
inline constexpr std::size_t kLongestCellShown = 4096;
// The patch executables' media IDs as the grid shows them: the whole cell when it has
// at most kLongestCellShown characters, else the whole IDs that fit in that many
// followed by "... (N media IDs)", made without building the whole text.
std::u16string ShownExecutableIds(const Package& package);
// The whole text of `column` of a row (as the grid shows it, `shown`): the shown
// text, but for a shortened media ID cell the whole list, made again from the package.
std::u16string WholeCell(const DisplayRow& shown, const Package& package, int column);

// The title copy and export give a column: the grid's title, "#" for the number column.
std::string ExportTitle(int column);

// The progress bar's text while a scan runs: "N of M files", the files dealt with of
// those listed so far; empty while the listing has not told how many there are.
std::u16string ProgressText(std::size_t done, std::size_t total);

// The rows' six table cells as tab-separated text, one line per row ending with LF, in
// the order given.
// The media IDs of the patch executables lose their trailing blank; backslash, TAB, LF
// and CR inside a cell are written \\, \t, \n and \r.
std::u16string CopyText(const std::vector<const DisplayRow*>& rows);

}  // namespace korvane::gui
