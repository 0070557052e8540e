// korvane-scan: lists the title update packages of a folder on the terminal, the same
// way the window's "Scan" button lists those of the program's folder.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "cli/options.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "results/json_record.h"
#include "results/list_file.h"
#include "results/scan_results.h"

namespace {

using korvane::cli::kProgramName;

static_assert(korvane::kDefaultJobs == 64, "the help of --jobs in cli/options.h names the default");

// One message, one line: the names in it cannot break it up or command the terminal.
void Complain(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, korvane::cli::TerminalText(message).c_str());
}

class StderrListener final : public korvane::ScanListener {
public:
    // The JSON records say which packages are damaged; the other outputs have it told here.
    explicit StderrListener(bool reportDamage) : reportDamage_(reportDamage) {}

    void PackageFound(const std::string& entryName, korvane::Package package) override {
        if (reportDamage_ && package.Damaged()) {
            Complain("\"" + entryName + "\" is damaged: " + package.Problem);
        }
    }

    void FileSkipped(const std::string& entryName, korvane::platform::ErrorCode error) override {
        Complain("skipped \"" + entryName + "\": " + korvane::platform::SystemErrorText(error));
    }

    void FolderSkipped(const std::string& entryName, korvane::platform::ErrorCode error) override {
        Complain("skipped folder \"" + entryName + "\": " + korvane::platform::SystemErrorText(error));
    }

private:
    bool reportDamage_;
};

// Standard output that remembers its first failure. Once a write has failed nothing
// more is written, and the program ends with status 1 after its other work (the list
// file is saved all the same).
class Output {
public:
    void Write(const std::string& bytes) {
        if (error_ != 0) {
            return;
        }
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
            Failed();
        }
    }
    // Flushes what is buffered; the exit status the output allows: 0 or 1. A reader
    // that went away (a closed pipe) ends the program quietly; any other failure, a
    // full disk say, is reported.
    int Finish() {
        errno = 0;
        if (error_ == 0 && std::fflush(stdout) != 0) {
            Failed();
        }
        if (error_ == 0) {
            return 0;
        }
        if (error_ != EPIPE) {
            Complain("write error: " + korvane::platform::SystemErrorText(error_));
        }
        return 1;
    }

private:
    void Failed() { error_ = errno != 0 ? errno : EIO; }
    int error_ = 0;
};

// Backslash, TAB, LF and CR are escaped so every row stays one line of six cells.
std::string EscapedCell(const std::string& cell) {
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
    return out;
}

void WriteTable(Output& out, const korvane::Results& results) {
    for (int row = 0; row < results.CurrentRow; ++row) {
        std::string line;
        for (int column = 0; column < korvane::kColumnCount; ++column) {
            if (column > 0) {
                line += '\t';
            }
            line += EscapedCell(results.Table.Cell(column, row));
        }
        line += '\n';
        out.Write(line);
    }
}

// One JSON record per package, in row order (JSON Lines).
void WriteJsonLines(Output& out, const korvane::Results& results) {
    for (int row = 1; row < results.CurrentRow; ++row) {
        out.Write(korvane::JsonLine(row, results.Table.Cell(korvane::kColFileName, row),
                                    results.Packages[static_cast<std::size_t>(row - 1)]));
    }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A reader that goes away must not end the program before it saves the list file;
    // the failed write tells instead (EPIPE).
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const korvane::cli::ParseResult parsed = korvane::cli::ParseOptions(argc, argv);
    if (parsed.exitCode != 0) {
        std::fputs(parsed.error.c_str(), stderr);
        return parsed.exitCode;
    }
    const korvane::cli::Options& options = parsed.options;
    Output out;
    if (options.help || options.version) {
        out.Write(options.help ? korvane::cli::UsageText() : korvane::cli::VersionText());
        return out.Finish();
    }

    // The scan joins the folder and each entry name directly, so the folder ends with
    // its separator; no folder means the current one. A folder that already ends with
    // one of the platform's separators (on Windows also "/" or a drive's ":") is its
    // own folder part.
    const std::string folder = options.folder.value_or("");
    std::string scanFolder = folder;
    if (!scanFolder.empty() && korvane::platform::FolderOfPath(scanFolder) != scanFolder) {
        scanFolder += korvane::platform::PathSeparator();
    }

    korvane::Results results;
    korvane::InitResults(results);
    StderrListener listener(!options.json);
    korvane::ScanOptions scanOptions;
    scanOptions.Jobs = options.jobs;
    scanOptions.Recursive = options.recursive;
    if (const auto error = korvane::ScanFolder(scanFolder, results, &listener, scanOptions); error != 0) {
        Complain("cannot list folder \"" + (options.folder ? folder : std::string(".")) +
                 "\": " + korvane::platform::SystemErrorText(error));
        return 1;
    }

    if (options.json) {
        WriteJsonLines(out, results);
    } else if (options.tsv) {
        WriteTable(out, results);
    } else {
        for (const std::string& line : results.Summary.Lines()) {
            out.Write(line + '\n');
        }
    }
    int status = out.Finish();

    if (options.save) {
        try {
            korvane::SaveList(scanFolder, results.Summary);
        } catch (const korvane::EWriteError& e) {
            // The window's box shows the message alone; here the file and the reason follow.
            Complain(e.Message + ": \"" + e.Path + "\": " + e.Reason);
            status = 1;
        } catch (const korvane::Exception& e) {
            Complain(e.Message);
            status = 1;
        }
    }
    return status;
}
