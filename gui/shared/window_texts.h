// The texts the window shows besides the design's captions: the cells as displayed, the
// status line, the error box's text, tooltips and the copied rows. All are UTF-16, as
// both toolkits take them.
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "results/result_table.h"
#include "scan/package.h"

namespace korvane::gui {

// One row as the grid shows it: the cells of the row numbered `number`, the byte texts
// decoded for display, the patch name from the package's whole display name.
using DisplayRow = std::array<std::u16string, kColumnCount>;
DisplayRow MakeDisplayRow(std::int32_t number, const ResultRow& row);

// The error box's text for a message: a period is added when the message's last byte
// sorts after the period (so "error" gets one, "Done." and "Stop!" do not).
std::string ErrorBoxText(const std::string& message);
// The error box's text for what an operation raised. Anything that is no Exception
// reads "Unexpected error: ...".
std::string ErrorBoxTextFor(std::exception_ptr error);

// What the window says when it is started with wrong arguments (in the error box, which
// adds the period), on every platform.
inline constexpr const char* kUsageText = "Usage: korvane [FOLDER]";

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
    // Said after the rest until the next scan starts: a dropped file that is no folder.
    std::string Notice;
};
std::u16string StatusText(const StatusFacts& facts);
// The status text as it fits in `available` pixels, `width` measuring a text: when the
// whole text is too wide, the folder is shortened in the middle ("/home/me/.../packages"),
// down to its last part, so the counts and "Saved to" stay readable. The whole text goes
// into the status's tooltip.
std::u16string FittedStatusText(const StatusFacts& facts, const std::function<int(std::u16string_view)>& width,
                                int available);
// A dropped path that is not a folder, for StatusFacts::Notice.
std::string NotAFolderNotice(const std::string& path);

// The note shown for a damaged package's row.
std::u16string DamageNote(const Package& package);
// A cell's tooltip: its whole text when the cell clips it, then the damage note of a
// damaged package; empty when there is nothing to tell.
std::u16string CellToolTip(const std::u16string& text, bool clipped, const Package& package);

// The rows as tab-separated text, one line per row ending with LF, in the order given.
// The media IDs of the patch executables lose their trailing blank; backslash, TAB, LF
// and CR inside a cell are written \\, \t, \n and \r.
std::u16string CopyText(const std::vector<const DisplayRow*>& rows);

}  // namespace korvane::gui
