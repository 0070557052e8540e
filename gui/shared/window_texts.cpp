/*
 * Makes the words the window shows: status line, grid cells, tooltips, notices, error boxes, help
 * and copied rows, and reads the command line. For the status, StatusWithFolder composes the
 * sentence in UTF-8, StatusText makes hidden characters visible, and FittedStatusText repeats both
 * with ever shorter folders until the text fits. For the grid, MakeDisplayRow fills a row of cells
 * that WholeCell, CellToolTip and CopyText later work from. The functions keep no state, so the
 * result depends on what is passed in.
 */
#include "gui/shared/window_texts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "results/display_text.h"
#include "results/field_text.h"
#include "results/list_file.h"
#include "results/tsv.h"

namespace korvane::gui {

namespace {

std::u16string FromUtf8(const std::string& text) { return DisplayText(text); }

// Only exactly 1 takes the singular: "0 packages", "1 package", "2 packages".
std::string Count(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The folder without the separator the scan keeps at its end, unless it is a root
// ("/", "C:\\").
std::string FolderShown(std::string folder) {
    if (folder.empty()) {
        return "the current folder";
    }
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    // The size test comes first so that size() - 2 cannot wrap around, and it also keeps "/"
    // whole. The colon test keeps "C:\" whole, while "/tu/" becomes "/tu".
    if (folder.size() > 1 && separator(folder.back()) && folder[folder.size() - 2] != ':') {
        folder.pop_back();
    }
    return DisplayTextUtf8(folder);
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

// Parts are the texts between separators; the first (a root, a drive, or nothing before
// a leading "/") is always kept, as is the last.
std::u16string FolderWithoutParts(const std::u16string& folder, std::size_t dropped) {
    std::vector<std::size_t> separators;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        if (IsSeparator(folder[i])) {
            separators.push_back(i);
        }
    }
    // Parts between the first separator and the last one can go.
    if (separators.size() < 2 || dropped > separators.size() - 1) {
        // The empty result tells the caller that nothing more can be dropped. A folder with fewer
        // than two separators has no middle part to give up.
        return {};
    }
    // Parts go from the one before the last back towards the root. In "/a/b/c/d" the separators
    // are at 0, 2, 4 and 6: dropping 1 keeps up to 4 and gives "/a/b/.../d", dropping 3 gives
    // "/.../d". Callers start at 1, since 0 drops nothing but still puts in "...".
    const std::size_t keepUntil = separators[separators.size() - 1 - dropped];
    const std::size_t lastSeparator = separators.back();
    std::u16string shortened = folder.substr(0, keepUntil + 1);
    shortened += u"...";
    shortened += folder.substr(lastSeparator);
    return shortened;
}

std::u16string FolderAsShown(const std::string& folder) { return FromUtf8(FolderShown(folder)); }

namespace {

// The status with the folder shown as `folder`, which may be the shortened form of it.
std::string StatusWithFolder(const StatusFacts& facts, const std::string& folder) {
    std::string text;
    // The order of the cases decides which state is told when several hold: a running scan comes
    // before a cancelled one, that before a folder error, and an error before the invitation to
    // scan. The hint needs all the scan states to be unset, so a scan with an empty Folder still
    // reads as one of "the current folder".
    if (facts.Folder.empty() && !facts.Scanning && !facts.Scanned && !facts.Cancelled) {
        text = kNoFolderHint;
    } else if (facts.Scanning) {
        text = "Scanning " + folder + ": " + Count(facts.Packages, "package", "packages") + " so far";
    } else if (facts.Cancelled) {
        text = "Scan of " + folder + " cancelled: " + Count(facts.Packages, "package", "packages") + " found before it stopped";
    } else if (facts.FolderError != 0) {
        text = "Cannot list " + folder + ": " + platform::SystemErrorText(facts.FolderError);
    } else if (!facts.Scanned) {
        text = "Press \"Scan\" to list the title update packages in " + folder;
    } else {
        text = "Scanned " + folder + ": " + Count(facts.Packages, "package", "packages");
        if (facts.Damaged > 0) {
            text += " (" + std::to_string(facts.Damaged) + " damaged)";
        }
        if (facts.Skipped > 0) {
            text += ", " + Count(facts.Skipped, "file", "files") + " skipped";
        }
        if (!facts.SavedTo.empty()) {
            // The list file lies in the folder: shown in the folder's shown form.
            const std::string& saved = facts.SavedTo;
            // Tests whether the saved path begins with the folder, byte for byte. An empty folder
            // would match any path, so it is ruled out and the whole path is shown.
            const std::string inFolder = saved.compare(0, facts.Folder.size(), facts.Folder) == 0 && !facts.Folder.empty()
                                             ? saved.substr(facts.Folder.size())
                                             : std::string();
            std::string where = folder;
            // The shown folder has usually lost its final separator, so it is put back from
            // facts.Folder, which must therefore end in one. "/tu/" and "/tu/list.txt" give "/tu"
            // + "/" + "list.txt". A root such as "C:\" still has its own and gets no second.
            if (!inFolder.empty() && (where.empty() || (where.back() != '/' && where.back() != '\\'))) {
                where += facts.Folder.back();
            }
            text += ". Saved to " + (inFolder.empty() ? DisplayTextUtf8(saved) : where + DisplayTextUtf8(inFolder));
        }
    }
    // The game and the notice follow whichever case was chosen above, the hint included.
    if (facts.Game) {
        text += ". " + GameStatus(*facts.Game);
    }
    if (!facts.Notice.empty()) {
        text += ". " + facts.Notice;
    }
    return text;
}


}  // namespace

// The media IDs cell may hold a shortened text; WholeCell gives the full one. The version cell is
// left empty for a damaged package whose two versions are both 0, and CellToolTip takes an empty
// version cell as a sign to leave out the base version.
DisplayRow MakeDisplayRow(std::int32_t number, const ResultRow& row, Fit fit) {
    const Package& package = row.Package;
    DisplayRow shown;
    // Cell by cell, so the media IDs' cell is never made whole here.
    shown[kColNumber] = FromUtf8(std::to_string(number));
    shown[kColFileName] = DisplayText(row.Name);
    shown[kColPatchName] = DisplayName(package);
    shown[kColMediaId] = FromUtf8(HexBytes(package.MediaId));
    shown[kColXexMediaIds] = ShownExecutableIds(package);
    shown[kColRegions] = DisplayText(RegionsCell(package));
    shown[kColGame] = DisplayUtf16(package.TitleName);
    // A package cut short before its metadata tells no version: 0.0.0.0 would be a guess.
    if (!(package.Damaged() && package.Version == 0 && package.BaseVersion == 0)) {
        shown[kColVersion] = FromUtf8(VersionText(package.Version));
    }
    shown[kColFits] = FitText(fit);
    return shown;
}

namespace {

constexpr std::size_t kIdCellWidth = 9;  // eight digits and a blank

}  // namespace

std::u16string ShownExecutableIds(const Package& package) {
    const std::size_t count = package.Executables.size();
    const bool whole = count * kIdCellWidth <= kLongestCellShown;
    // The 32 characters held back are for the closing "... (N media IDs)", which takes 16 besides
    // the digits of N. With a limit of 1000, for example, (1000 - 32) / 9 = 107 IDs would be shown
    // before it.
    const std::size_t shown = whole ? count : (kLongestCellShown - 32) / kIdCellWidth;
    std::string text;
    text.reserve(shown * kIdCellWidth + 32);
    for (std::size_t i = 0; i < shown; ++i) {
        text += HexBytes(package.Executables[i].MediaId);
        text += ' ';
    }
    if (!whole) {
        text += "... (" + std::to_string(count) + " media IDs)";
    }
    return FromUtf8(text);
}

std::u16string WholeCell(const DisplayRow& shown, const Package& package, int column) {
    // Must stay the exact opposite of the test for `whole` in ShownExecutableIds; if the two drift
    // apart, a shortened cell is returned as the whole one.
    if (column == kColXexMediaIds && package.Executables.size() * kIdCellWidth > kLongestCellShown) {
        return FromUtf8(ExecutableIdsCell(package));
    }
    return shown[static_cast<std::size_t>(column)];
}

std::string ExportTitle(int column) {
    // Only the number column has another title in an export than in the grid. `column` indexes the
    // array unchecked, so it must be a valid window column.
    return column == kColNumber ? "#" : kForm2Design.ColumnTitles[static_cast<std::size_t>(column)];
}

std::u16string FitText(Fit fit) {
    switch (fit) {
        case Fit::Fits:
            return u"fits";
        case Fit::OtherDiscOrEdition:
            return u"other disc or edition";
        case Fit::None:
            // Leads to the empty text at the end, so a package that does not fit has a blank cell.
            break;
    }
    return {};
}

const std::vector<std::uint8_t>& RowIcon(const Package& package) {
    // Returns a reference into `package`, which must outlive its use. The result is empty when the
    // package has neither icon.
    return package.GameIcon.empty() ? package.PackageIcon : package.GameIcon;
}

std::optional<WindowArguments> ParseWindowArguments(const std::vector<std::string>& arguments) {
    WindowArguments parsed;
    // Help and version count only as the sole argument. Next to others they reach the loop below,
    // where the leading '-' has them refused.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        parsed.Help = true;
        return parsed;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        parsed.Version = true;
        return parsed;
    }
    bool haveFolder = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--game") {
            // The value after --game is taken as it stands, even if it starts with '-'; only a
            // missing or empty one is refused.
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                return std::nullopt;
            }
            parsed.Games.push_back(arguments[++i]);
        } else if (argument.empty() || argument[0] == '-' || haveFolder) {
            // One wrong argument refuses the whole command line: an unknown option, an empty text
            // or a second folder. Nothing read so far is returned.
            return std::nullopt;
        } else {
            parsed.Folder = argument;
            haveFolder = true;
        }
    }
    return parsed;
}

std::string WindowHelpText() {
    // The last paragraph tells users the folder order that ChooseStart applies, so the two need to
    // change together.
    return std::string(kUsageText) +
           "\n"
           "Lists the Xbox 360 title update packages in FOLDER in a window and saves the list\n"
           "to Title_Update_List.txt there.\n"
           "\n"
           "  --game PATH   match the packages against the game at PATH, or the games in the\n"
           "                folder PATH (may be given more than once)\n"
           "  -h, --help    print this help and exit\n"
           "  --version     print the version and exit\n"
           "\n"
           "Without FOLDER the window opens the folder it was last closed on (a copy of the\n"
           "program outside the system's folders opens its own folder).\n";
}

std::string GameStatus(const GameFacts& game) {
    std::string text;
    if (game.Only) {
        const Game& value = *game.Only;
        text = "Game: ";
        if (!game.OnlyTitle.empty()) {
            text += Utf16ToUtf8(game.OnlyTitle) + ", ";
        }
        text += "title ID " + HexBytes(value.TitleId) + ", media ID " + HexBytes(value.MediaId);
        // A count of 0 leaves the disc out, so "disc 0 of 0" is never shown.
        if (value.DiscCount > 0) {
            text += ", disc " + std::to_string(value.DiscNumber) + " of " + std::to_string(value.DiscCount);
        }
    } else {
        text = Count(game.Games, "game", "games");
    }
    // The fit clause waits until the packages have been counted, so "no package fits" is not said
    // too early. Three games with one fitting package and two wrong paths read "3 games; 1 package
    // fits, 2 paths not a game (see Games...)".
    if (game.Counted && game.Games > 0) {
        text += game.Fitting == 0 ? "; no package fits" : "; " + Count(game.Fitting, "package fits", "packages fit");
    }
    if (game.NotGames > 0) {
        text += ", " + std::to_string(game.NotGames) + (game.NotGames == 1 ? " path" : " paths") +
                " not a game (see Games...)";
    }
    if (game.Unsearched > 0) {
        text += ", " + Count(game.Unsearched, "folder", "folders") + " not searched (see Games...)";
    }
    return text;
}

std::string UnsearchedFolderNotice(const std::string& folder, platform::ErrorCode error) {
    std::string text = "Cannot search \"";
    text += DisplayTextUtf8(folder);
    text += "\" for games: ";
    text += platform::SystemErrorText(error);
    return text;
}

std::string DroppedAsGamesNotice(const std::string& path, std::size_t games) {
    std::string text = "\"";
    text += DisplayTextUtf8(path);
    text += "\" taken as a folder of games: " + Count(games, "game", "games") + " read";
    return text;
}

std::string ExportedNotice(const std::string& path, std::size_t rows) {
    std::string text = "Exported " + Count(rows, "row", "rows") + " to ";
    text += DisplayTextUtf8(path);
    return text;
}

std::string ErrorBoxText(const std::string& message) {
    // Adds a full stop when the last byte sorts after '.', as letters and digits do; a message
    // ending in '.', '!' or ')' stays as it is. The casts make the bytes of non-ASCII UTF-8 text
    // count as high values where char is signed. The empty test must come first, since back()
    // needs a character.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) {
        return message + ".";
    }
    return message;
}

std::string ErrorBoxTextFor(std::exception_ptr error) {
    // An exception_ptr can only be looked into by throwing it again, and it must not be null.
    // Exception is caught first so that its own Message is shown without the "Unexpected error"
    // prefix.
    try {
        std::rethrow_exception(error);
    } catch (const Exception& exception) {
        return ErrorBoxText(exception.Message);
    } catch (const std::exception& exception) {
        return ErrorBoxText(std::string("Unexpected error: ") + exception.what());
    } catch (...) {
        return std::string("Unexpected error of an unknown kind.");
    }
}

std::u16string WithVisibleControls(std::u16string_view text) {
    // Looks at single UTF-16 units, which is enough because the listed ranges all lie in the basic
    // plane; surrogate pairs pass through untouched. Line breaks and tabs count as hidden too, so
    // the result stays on one line.
    const auto hidden = [](char16_t c) {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
               (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) ||
               c == 0xFEFF;
    };
    std::u16string shown;
    shown.reserve(text.size());
    for (const char16_t c : text) {
        if (!hidden(c)) {
            shown += c;
            continue;
        }
        char escape[16];
        // A unit has at most four hexadecimal digits, so the longest escape is 8 characters and
        // the end mark, well within the buffer. The right-to-left override, for example, becomes
        // "[U+202E]".
        std::snprintf(escape, sizeof escape, "[U+%04X]", static_cast<unsigned>(c));
        shown += FromUtf8(escape);
    }
    return shown;
}

std::u16string StatusText(const StatusFacts& facts) {
    // The escapes are made after the sentence is put together, so a game title or notice within it
    // is covered as well as the folder.
    return WithVisibleControls(FromUtf8(StatusWithFolder(facts, FolderShown(facts.Folder))));
}

std::u16string FittedStatusText(const StatusFacts& facts, const std::function<int(std::u16string_view)>& width,
                                int available) {
    std::u16string text = StatusText(facts);
    if (width(text) <= available || facts.Folder.empty()) {
        return text;
    }
    // Uses the form without the final separator; otherwise the last part would be empty and the
    // folder's own name would be dropped first.
    const std::u16string folder = FromUtf8(FolderShown(facts.Folder));
    // Ends at the latest when FolderWithoutParts runs out of parts. For "/a/b/c" it tries
    // "/a/.../c", then "/.../c", then gets an empty text and returns the shortest made so far.
    for (std::size_t dropped = 1;; ++dropped) {
        const std::u16string shortened = FolderWithoutParts(folder, dropped);
        if (shortened.empty()) {
            return text;  // as short as it gets; the toolkit clips the rest
        }
        // The whole sentence is made again instead of replacing the folder in it, because the
        // folder can appear twice, the second time in "Saved to".
        text = WithVisibleControls(FromUtf8(StatusWithFolder(facts, Utf16ToUtf8(shortened))));
        if (width(text) <= available) {
            return text;
        }
    }
}

std::string NotAGameNotice(const std::string& path, const std::string& why) {
    // Appended piece by piece: "literal" + temporary trips a false -Wrestrict in GCC 12 at -O3.
    std::string text = "\"";
    text += DisplayTextUtf8(path);
    text += "\" is not a game: ";
    text += why;
    return text;
}

std::u16string DamageNote(const Package& package) {
    return FromUtf8("Damaged package: " + package.Problem);
}

std::u16string CellToolTip(const std::u16string& text, bool clipped, const Package& package, int column) {
    std::u16string tip;
    // The tip is built in a fixed order, each piece on a line of its own: the cell's text if it is
    // cut off, the base version, the damage. It stays empty when none applies.
    if (clipped) {
        tip = text;
    }
    // The base version is told even when the cell is not cut off, since the grid shows it nowhere
    // else.
    if (column == kColVersion && !text.empty()) {
        if (!tip.empty()) {
            tip += u'\n';
        }
        tip += FromUtf8("Base version: " + VersionText(package.BaseVersion));
    }
    if (package.Damaged()) {
        if (!tip.empty()) {
            tip += u'\n';
        }
        tip += DamageNote(package);
    }
    return tip;
}

std::u16string ProgressText(std::size_t done, std::size_t total) {
    if (total == 0) {
        return std::u16string();
    }
    // Capped so that it never tells of more files than there are: 12 done of 10 reads "10 of 10
    // files".
    return FromUtf8(std::to_string(std::min(done, total)) + " of " + std::to_string(total) + " files");
}

std::u16string CopyText(const std::vector<const DisplayRow*>& rows) {
    std::u16string text;
    for (const DisplayRow* row : rows) {
        // The cells are views into the row's own strings, so the rows must stay alive and
        // unchanged during the call, and none of the pointers may be null.
        std::array<std::u16string_view, kColumnCount> cells;
        // Stops at kColumnCount, so only the table's own columns are copied; game, version and
        // fits, which the window adds after them, are left out.
        for (int column = 0; column < kColumnCount; ++column) {
            cells[static_cast<std::size_t>(column)] = (*row)[static_cast<std::size_t>(column)];
        }
        // ShownExecutableIds puts a blank after each ID, so this cell alone is trimmed before it
        // goes into the line.
        cells[kColXexMediaIds] = TrimExecutableIds(cells[kColXexMediaIds]);
        AppendTsvLine(text, cells);
    }
    return text;
}

}  // namespace korvane::gui
