// korvane-scan: lists the title update packages of a folder on the terminal, the same
// way the window's "Scan" button lists those of the program's folder.
#include <cstdio>
#include <string>

#include "platform/errors.h"
#include "platform/platform.h"
#include "results/list_file.h"
#include "results/scan_results.h"

namespace {

// The default number of jobs is filled in for %u.
constexpr const char* kUsage =
    "usage: korvane-scan [--save] [--tsv] [-r] [-j N] [FOLDER]\n"
    "\n"
    "Lists the title update packages in FOLDER (default: the current folder).\n"
    "  --tsv             print the result table as tab-separated rows instead of the list\n"
    "  --save            also write the list to \"Title_Update_List.txt\" in FOLDER\n"
    "  -r, --recursive   also the packages in FOLDER's subfolders, named by their path\n"
    "  -j, --jobs N      read N files at once (1 to 64; default %u)\n"
    "  --help            show this help\n";

constexpr unsigned kMostJobs = 64;

void PrintUsage(std::FILE* out) { std::fprintf(out, kUsage, korvane::kDefaultJobs); }

// A job count from 1 to kMostJobs written in decimal digits; 0 otherwise.
unsigned ParseJobs(const std::string& text) {
    unsigned jobs = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || jobs > kMostJobs) {
            return 0;
        }
        jobs = jobs * 10 + static_cast<unsigned>(c - '0');
    }
    return jobs <= kMostJobs ? jobs : 0;
}

class StderrListener final : public korvane::ScanListener {
public:
    void FileSkipped(const std::string& entryName, korvane::platform::ErrorCode error) override {
        std::fprintf(stderr, "korvane-scan: skipped \"%s\": %s\n", entryName.c_str(),
                     korvane::platform::SystemErrorText(error).c_str());
    }
    void FolderSkipped(const std::string& entryName, korvane::platform::ErrorCode error) override {
        std::fprintf(stderr, "korvane-scan: skipped folder \"%s\": %s\n", entryName.c_str(),
                     korvane::platform::SystemErrorText(error).c_str());
    }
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

}  // namespace

int main(int argc, char** argv) {
    bool tsv = false;
    bool save = false;
    bool haveFolder = false;
    std::string folder;
    korvane::ScanOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--tsv") {
            tsv = true;
        } else if (arg == "--save") {
            save = true;
        } else if (arg == "-r" || arg == "--recursive") {
            options.Recursive = true;
        } else if (arg == "-j" || arg == "--jobs" || arg.rfind("--jobs=", 0) == 0) {
            const bool attached = arg.rfind("--jobs=", 0) == 0;
            if (!attached && i + 1 == argc) {
                std::fprintf(stderr, "korvane-scan: %s needs a number of jobs\n", arg.c_str());
                PrintUsage(stderr);
                return 2;
            }
            const std::string value = attached ? arg.substr(7) : argv[++i];
            options.Jobs = ParseJobs(value);
            if (options.Jobs == 0) {
                std::fprintf(stderr, "korvane-scan: the number of jobs must be from 1 to %u, not \"%s\"\n",
                             kMostJobs, value.c_str());
                PrintUsage(stderr);
                return 2;
            }
        } else if ((arg.size() > 1 && arg[0] == '-') || haveFolder) {
            PrintUsage(stderr);
            return 2;
        } else {
            folder = arg;
            haveFolder = true;
        }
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
    StderrListener listener;
    if (const auto error = korvane::ScanFolder(scanFolder, results, &listener, options); error != 0) {
        std::fprintf(stderr, "korvane-scan: cannot list folder \"%s\": %s\n", haveFolder ? folder.c_str() : ".",
                     korvane::platform::SystemErrorText(error).c_str());
        return 1;
    }

    if (tsv) {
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
