#include "gui/shared/window_texts.h"

#include "platform/errors.h"
#include "results/display_text.h"
#include "results/list_file.h"
#include "results/tsv.h"

namespace korvane::gui {

namespace {

std::u16string FromUtf8(const std::string& text) { return DisplayText(text); }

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
    if (folder.size() > 1 && separator(folder.back()) && folder[folder.size() - 2] != ':') {
        folder.pop_back();
    }
    return DisplayTextUtf8(folder);
}

}  // namespace

DisplayRow MakeDisplayRow(std::int32_t number, const ResultRow& row) {
    const RowCells cells = MakeCells(number, row);
    DisplayRow shown;
    for (int column = 0; column < kColumnCount; ++column) {
        shown[static_cast<std::size_t>(column)] =
            column == kColPatchName ? DisplayName(row.Package) : DisplayText(cells[static_cast<std::size_t>(column)]);
    }
    return shown;
}

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) {
        return message + ".";
    }
    return message;
}

std::string ErrorBoxTextFor(std::exception_ptr error) {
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

std::u16string StatusText(const StatusFacts& facts) {
    const std::string folder = FolderShown(facts.Folder);
    std::string text;
    if (facts.Scanning) {
        text = "Scanning " + folder + ": " + Count(facts.Packages, "package", "packages") + " so far";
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
            text += ". Saved to " + DisplayTextUtf8(facts.SavedTo);
        }
    }
    return FromUtf8(text);
}

std::u16string DamageNote(const Package& package) {
    return FromUtf8("Damaged package: " + package.Problem);
}

std::u16string CellToolTip(const std::u16string& text, bool clipped, const Package& package) {
    std::u16string tip;
    if (clipped) {
        tip = text;
    }
    if (package.Damaged()) {
        if (!tip.empty()) {
            tip += u'\n';
        }
        tip += DamageNote(package);
    }
    return tip;
}

std::u16string CopyText(const std::vector<const DisplayRow*>& rows) {
    std::u16string text;
    for (const DisplayRow* row : rows) {
        for (int column = 0; column < kColumnCount; ++column) {
            std::u16string_view cell = (*row)[static_cast<std::size_t>(column)];
            if (column == kColXexMediaIds) {
                while (!cell.empty() && cell.back() == u' ') {
                    cell.remove_suffix(1);
                }
            }
            if (column > 0) {
                text += u'\t';
            }
            AppendTsvCell(text, cell);
        }
        text += u'\n';
    }
    return text;
}

}  // namespace korvane::gui
