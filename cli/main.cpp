// korvane-scan: lists the title update packages of a folder on the terminal, the same
// way the window's "Scan" button lists those of the program's folder.
#include <cstdio>
#include <string>

#include "platform/errors.h"
#include "platform/platform.h"
#include "results/json_record.h"
#include "results/list_file.h"
#include "results/scan_results.h"

namespace {

constexpr const char* kUsage =
    "usage: korvane-scan [--save] [--tsv | --json] [FOLDER]\n"
    "\n"
    "Lists the title update packages in FOLDER (default: the current folder).\n"
    "  --tsv    print the result table as tab-separated rows instead of the list\n"
    "  --json   print one JSON object per package instead of the list (JSON Lines)\n"
    "  --save   also write the list to \"Title_Update_List.txt\" in FOLDER\n"
    "  --help   show this help\n";

class StderrListener final : public korvane::ScanListener {
public:
    // The JSON records say which packages are damaged; the other outputs have it told here.
    explicit StderrListener(bool reportDamage) : reportDamage_(reportDamage) {}

    void PackageFound(const std::string& entryName, korvane::Package package) override {
        if (reportDamage_ && package.Damaged()) {
            std::fprintf(stderr, "korvane-scan: \"%s\" is damaged: %s\n", entryName.c_str(),
                         package.Problem.c_str());
        }
    }

    void FileSkipped(const std::string& entryName, korvane::platform::ErrorCode error) override {
        std::fprintf(stderr, "korvane-scan: skipped \"%s\": %s\n", entryName.c_str(),
                     korvane::platform::SystemErrorText(error).c_str());
    }

private:
    bool reportDamage_;
};

void WriteBytes(const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

// Backslash, TAB, LF and CR are escaped so every row stays one line of six cells.
void WriteCell(const std::string& cell) {
    std::string out;
    out.reserve(cell.size());
    for (const char c : cell) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c; break;
        }
    }
    WriteBytes(out);
}

void WriteTable(const korvane::Results& results) {
    for (int row = 0; row < results.CurrentRow; ++row) {
        for (int column = 0; column < korvane::kColumnCount; ++column) {
            if (column > 0) {
                std::fputc('\t', stdout);
            }
            WriteCell(results.Table.Cell(column, row));
        }
        std::fputc('\n', stdout);
    }
}

// One JSON record per package, in row order (JSON Lines).
void WriteJsonLines(const korvane::Results& results) {
    for (int row = 1; row < results.CurrentRow; ++row) {
        WriteBytes(korvane::JsonLine(row, results.Table.Cell(korvane::kColFileName, row),
                                     results.Packages[static_cast<std::size_t>(row - 1)]));
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool tsv = false;
    bool json = false;
    bool save = false;
    bool haveFolder = false;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--tsv") {
            tsv = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--save") {
            save = true;
        } else if ((arg.size() > 1 && arg[0] == '-') || haveFolder) {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            folder = arg;
            haveFolder = true;
        }
    }

    if (tsv && json) {
        std::fputs("korvane-scan: --tsv and --json cannot be used together\n", stderr);
        std::fputs(kUsage, stderr);
        return 2;
    }

    // The scan joins the folder and each entry name directly, so the folder ends with
    // its separator; no folder means the current one. A folder that already ends with
    // one of the platform's separators (on Windows also "/" or a drive's ":") is its
    // own folder part.
    std::string scanFolder = folder;
    if (!scanFolder.empty() && korvane::platform::FolderOfPath(scanFolder) != scanFolder) {
        scanFolder += korvane::platform::PathSeparator();
    }

    korvane::Results results;
    korvane::InitResults(results);
    StderrListener listener(!json);
    if (const auto error = korvane::ScanFolder(scanFolder, results, &listener); error != 0) {
        std::fprintf(stderr, "korvane-scan: cannot list folder \"%s\": %s\n", haveFolder ? folder.c_str() : ".",
                     korvane::platform::SystemErrorText(error).c_str());
        return 1;
    }

    if (json) {
        WriteJsonLines(results);
    } else if (tsv) {
        WriteTable(results);
    } else {
        for (const std::string& line : results.Summary.Lines()) {
            WriteBytes(line);
            std::fputc('\n', stdout);
        }
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "korvane-scan: cannot write the output\n");
        return 1;
    }

    if (save) {
        try {
            korvane::SaveList(scanFolder, results.Summary);
        } catch (const korvane::Exception& e) {
            std::fprintf(stderr, "%s\n", e.Message.c_str());
            return 1;
        }
    }
    return 0;
}
