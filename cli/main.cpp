// korvane-scan: lists the title update packages of a folder on the terminal, the same
// way the window's "Scan" button lists those of the program's folder.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "platform/platform.h"
#include "results/json_record.h"
#include "results/list_file.h"
#include "results/scan_results.h"
#include "results/tsv.h"

namespace {

using korvane::cli::kProgramName;

static_assert(korvane::kDefaultJobs == 64, "the help of --jobs in cli/options.h names the default");

// One message, one line: the names in it cannot break it up or command the terminal.
void Complain(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, korvane::cli::TerminalText(message).c_str());
}

// The system's description of an error without the line break some systems end it with.
std::string Reason(korvane::platform::ErrorCode error) {
    std::string text = korvane::platform::SystemErrorText(error);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) {
        text.pop_back();
    }
    return text;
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
        Complain("skipped \"" + entryName + "\": " + Reason(error));
    }

    void FileFailed(const std::string& entryName, korvane::platform::ErrorCode error) override {
        Complain("\"" + entryName + "\": " + korvane::platform::SystemErrorText(error));
    }

    void FolderSkipped(const std::string& entryName, korvane::platform::ErrorCode error) override {
        Complain("skipped folder \"" + entryName + "\": " + Reason(error));
    }

private:
    bool reportDamage_;
};

// Standard output that remembers its first failure. Once a write has failed nothing
// more is written, and the program ends with status 1 after its other work (the list
// file is saved all the same).
class Output {
public:
    void Write(std::string_view bytes) {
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
            Complain("write error: " + Reason(error_));
        }
        return 1;
    }

private:
    void Failed() { error_ = errno != 0 ? errno : EIO; }
    int error_ = 0;
};

// The title line, then one line per row.
void WriteTable(Output& out, const korvane::Results& results) {
    out.Write(korvane::TsvTitleLine());
    std::int32_t number = 0;
    for (const korvane::ResultRow& row : results.Rows) {
        out.Write(korvane::TsvLine(++number, row));
    }
}

// One JSON record per package, in row order (JSON Lines), each written as it is built.
void WriteJsonLines(Output& out, const korvane::Results& results) {
    const korvane::JsonSink sink = [&out](std::string_view piece) { out.Write(piece); };
    std::int32_t number = 0;
    for (const korvane::ResultRow& row : results.Rows) {
        korvane::WriteJsonLine(++number, row, sink);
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
    // its separator; no folder means the current one.
    const std::string folder = options.folder.value_or("");
    const std::string scanFolder = korvane::platform::FolderWithSeparator(folder);

    korvane::Results results;
    StderrListener listener(!options.json);
    korvane::ScanOptions scanOptions;
    scanOptions.Jobs = options.jobs;
    scanOptions.Recursive = options.recursive;
    // A listing that failed part-way still shows what it read; the list file is then
    // left as it was, as a list missing packages must not replace it.
    const korvane::platform::ErrorCode listError = korvane::ScanFolder(scanFolder, results, &listener, scanOptions);

    if (options.json) {
        WriteJsonLines(out, results);
    } else if (options.tsv) {
        WriteTable(out, results);
    } else {
        for (const korvane::ResultRow& row : results.Rows) {
            out.Write(korvane::BuildSummaryLine(row) + '\n');
        }
    }
    int status = out.Finish();
    if (listError != 0) {
        Complain("cannot list folder \"" + (options.folder ? folder : std::string(".")) +
                 "\": " + Reason(listError));
        return 1;
    }

    if (options.save) {
        try {
            korvane::SaveList(scanFolder, korvane::BuildSummaryList(results));
        } catch (const korvane::SaveError& e) {
            if (e.FailedStep == korvane::SaveError::Step::Write) {
                // The window's box shows the message alone; here the file and the reason follow.
                Complain(e.Message + ": \"" + e.Path + "\": " + e.Reason);
            } else {
                Complain(e.Message);
            }
            status = 1;
        }
    }
    return status;
}
