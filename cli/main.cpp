// korvane-scan: lists the title update packages of a folder on the terminal, the same
// way the window's "Scan" button lists those of the program's folder.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/terminal.h"
#include "platform/platform.h"
#include "results/json_record.h"
#include "results/list_file.h"
#include "results/scan_results.h"
#include "results/tsv.h"

namespace {

using korvane::cli::Encoding;
using korvane::cli::kProgramName;
using korvane::cli::Stream;

static_assert(korvane::kDefaultJobs == 64, "the help of --jobs in cli/options.h names the default");

// Writes lines of a message (UTF-8, each ending in LF) to stderr: a console is given its
// characters; a file or a pipe its bytes, in text mode (each LF becomes CR LF on Windows).
void WriteError(const std::string& text) {
    if (korvane::cli::IsConsole(Stream::Err) && korvane::cli::WriteToConsole(Stream::Err, text, Encoding::Utf8)) {
        return;
    }
    std::fputs(korvane::cli::MessageBytes(text).c_str(), stderr);
}

// One message, one line: the names in it cannot break it up or command the terminal.
void Complain(const std::string& message) {
    WriteError(std::string(kProgramName) + ": " + korvane::cli::TerminalText(message) + "\n");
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
    Output() : console_(korvane::cli::IsConsole(Stream::Out)) {}

    // `bytes` are in `encoding`; a console is given their characters. Pieces of UTF-8
    // may end inside a character: its first bytes wait for the rest.
    void Write(std::string_view bytes, Encoding encoding = Encoding::CodePage) {
        if (error_ != 0) {
            return;
        }
        if (console_) {
            pending_.append(bytes);
            const std::size_t whole = encoding == Encoding::Utf8 ? WholeUtf8(pending_) : pending_.size();
            if (!korvane::cli::WriteToConsole(Stream::Out, std::string_view(pending_).substr(0, whole), encoding)) {
                error_ = EIO;
            }
            pending_.erase(0, whole);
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
            // An errno value: the C library's text (Windows' own texts are for its own codes).
            Complain(std::string("write error: ") + std::strerror(error_));
        }
        return 1;
    }

private:
    void Failed() { error_ = errno != 0 ? errno : EIO; }
    // The length of `text` without a character cut short at its end.
    static std::size_t WholeUtf8(const std::string& text) {
        for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
            const auto byte = static_cast<unsigned char>(text[text.size() - back]);
            if ((byte & 0xC0u) == 0x80u) {
                continue;  // a continuation byte: look further back for its lead
            }
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back ? text.size() - back : text.size();
        }
        return text.size();
    }
    bool console_;
    std::string pending_;  // the start of a character, for a console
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
    const korvane::JsonSink sink = [&out](std::string_view piece) { out.Write(piece, Encoding::Utf8); };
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
    const korvane::cli::ParseResult parsed =
        korvane::cli::ParseOptions(korvane::cli::ProgramArguments(argc, argv));
    if (parsed.exitCode != 0) {
        WriteError(parsed.error);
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
        for (const korvane::ResultRow& row : results.Rows) {
            out.Write(korvane::BuildSummaryLine(row) + '\n');
        }
    }
    int status = out.Finish();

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
