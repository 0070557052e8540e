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
inline constexpr const char* kUsageText = "Usage: korvane [--game PATH] [FOLDER]";

// What the window is started with: the folder to list (empty: the program's folder) and
// the game to match (empty: none).
struct WindowArguments {
    std::string Folder;
    std::string Game;
    friend bool operator==(const WindowArguments&, const WindowArguments&) = default;
};
// The arguments after the program's name, as the system gives them: `--game PATH`, then
// at most one folder. Nothing when they are wrong: an empty argument, another option
// (a folder whose name begins with "-" is named "./-name"), `--game` without its PATH,
// or more than one folder.
std::optional<WindowArguments> ParseWindowArguments(const std::vector<std::string>& arguments);

// The game chosen in the window, as the status tells it.
struct GameFacts {
    Game Value;
    std::size_t Fitting = 0;  // the packages listed that fit it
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
    // The game the rows are matched against, if one is chosen.
    std::optional<GameFacts> Game;
    // Said after the rest until the next scan starts: a dropped file that is no game.
    std::string Notice;
};
std::u16string StatusText(const StatusFacts& facts);
// The status text as it fits in `available` pixels, `width` measuring a text: when the
// whole text is too wide, the folder is shortened in the middle ("/home/me/.../packages"),
// down to its last part, so the counts and "Saved to" stay readable. The whole text goes
// into the status's tooltip.
std::u16string FittedStatusText(const StatusFacts& facts, const std::function<int(std::u16string_view)>& width,
                                int available);
// A path dropped or named as a game that is none, for StatusFacts::Notice.
std::string NotAGameNotice(const std::string& path, const std::string& why);
// What the status says of the game chosen: "Game: NAME, title ID T, media ID M, disc n
// of m; N packages fit" (the name only when the game tells it, the disc only when it
// tells how many there are).
std::string GameStatus(const GameFacts& game);

// The note shown for a damaged package's row.
std::u16string DamageNote(const Package& package);
// A cell's tooltip: its whole text when the cell clips it, the version the update
// applies to for the Version column, then the damage note of a damaged package; empty
// when there is nothing to tell.
std::u16string CellToolTip(const std::u16string& text, bool clipped, const Package& package, int column = -1);

// The progress bar's text while a scan runs: "N of M files", the files dealt with of
// those listed so far; empty while the listing has not told how many there are.
std::u16string ProgressText(std::size_t done, std::size_t total);

// The rows' six table cells as tab-separated text, one line per row ending with LF, in
// the order given.
// The media IDs of the patch executables lose their trailing blank; backslash, TAB, LF
// and CR inside a cell are written \\, \t, \n and \r.
std::u16string CopyText(const std::vector<const DisplayRow*>& rows);

}  // namespace korvane::gui
