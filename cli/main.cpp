// korvane-scan: lists the title update packages of a folder on the terminal, the same
// way the window's "Scan" button lists those of the program's folder.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "cli/terminal.h"
#include "platform/platform.h"
#include "results/csv_record.h"
#include "results/json_record.h"
#include "results/list_file.h"
#include "results/result_table.h"
#include "results/tsv.h"
#include "scan/folder_scan.h"
#include "scan/game_finder.h"
#include "scan/game_fit.h"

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

// How far the scan is, on one line of stderr that is written over: only on a terminal
// (never into a pipe or a file), only once the scan has run for a second, and erased
// before any other message and at the end.
class ProgressLine {
public:
    explicit ProgressLine(bool shown) : shown_(shown), start_(Clock::now()) {}
    ~ProgressLine() { Erase(); }

    void Update(std::size_t done, std::size_t total) {
        if (!shown_) {
            return;
        }
        const auto now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) || (width_ > 0 && now - last_ < std::chrono::milliseconds(100))) {
            return;
        }
        last_ = now;
        std::string line = std::string(kProgramName) + ": " + std::to_string(done) +
                           (total > 0 ? " of " + std::to_string(total) : std::string()) + " files";
        const std::size_t width = line.size();
        if (line.size() < width_) {
            line.append(width_ - line.size(), ' ');
        }
        std::fprintf(stderr, "\r%s", line.c_str());
        std::fflush(stderr);
        width_ = width;
    }

    void Erase() {
        if (width_ == 0) {
            return;
        }
        std::fprintf(stderr, "\r%s\r", std::string(width_, ' ').c_str());
        std::fflush(stderr);
        width_ = 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool shown_;
    Clock::time_point start_;
    Clock::time_point last_;
    std::size_t width_ = 0;  // the line's width on the terminal; 0 while none is shown
};

// Finishes a row for each package (the package moved into it, never copied) and tells
// on stderr what the scan could not read.
class StderrListener final : public korvane::ScanListener {
public:
    // The JSON records say which packages are damaged; the other outputs have it told here.
    StderrListener(korvane::Results& results, bool reportDamage, ProgressLine& progress)
        : results_(results), reportDamage_(reportDamage), progress_(progress) {
        korvane::ResetResults(results_);
    }

    void Progress(std::size_t done, std::size_t listed) override { progress_.Update(done, listed); }

    void PackageFound(const std::string& entryName, korvane::Package package) override {
        if (reportDamage_ && package.Damaged()) {
            progress_.Erase();
            Complain("\"" + entryName + "\" is damaged: " + package.Problem);
        }
        korvane::FinishRow(results_, entryName, std::move(package));
    }

    void FileSkipped(const std::string& entryName, korvane::platform::ErrorCode error) override {
        progress_.Erase();
        Complain("skipped \"" + entryName + "\": " + korvane::platform::SystemErrorText(error));
    }

    void FileFailed(const std::string& entryName, korvane::platform::ErrorCode error) override {
        progress_.Erase();
        Complain("\"" + entryName + "\": " + korvane::platform::SystemErrorText(error));
    }

    void FolderSkipped(const std::string& entryName, korvane::platform::ErrorCode error) override {
        progress_.Erase();
        Complain("skipped folder \"" + entryName + "\": " + korvane::platform::SystemErrorText(error));
    }

private:
    korvane::Results& results_;
    bool reportDamage_;
    ProgressLine& progress_;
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

// The games given with --game, and which of them each package fits.
struct GameMatch {
    std::vector<std::string> names;
    std::vector<korvane::Game> games;
    korvane::FitIndex index;

    // The names of the games the package fits.
    std::vector<std::string> Fitted(const korvane::Package& package) const {
        std::vector<std::string> fitted;
        for (const std::size_t i : index.GamesFitted(package)) {
            fitted.push_back(names[i]);
        }
        return fitted;
    }
};

// Whether a row is printed: every row, or with --fitting those that fit a game.
bool Printed(const korvane::cli::Options& options, const GameMatch& match, const korvane::ResultRow& row) {
    return !options.fitting || !match.index.GamesFitted(row.Package).empty();
}

// The title line, then one line per row (printed rows keep their numbers).
void WriteTable(Output& out, const korvane::Results& results, const korvane::cli::Options& options,
                const GameMatch& match) {
    out.Write(korvane::TsvTitleLine());
    std::int32_t number = 0;
    for (const korvane::ResultRow& row : results.Rows) {
        ++number;
        if (Printed(options, match, row)) {
            out.Write(korvane::TsvLine(number, row));
        }
    }
}

// The rows as CSV (UTF-8, as its byte order mark says): the byte order mark and the
// titles, then one record per package (printed rows keep their numbers).
void WriteCsv(Output& out, const korvane::Results& results, const korvane::cli::Options& options,
              const GameMatch& match) {
    out.Write(korvane::CsvHeader(), Encoding::Utf8);
    std::int32_t number = 0;
    for (const korvane::ResultRow& row : results.Rows) {
        ++number;
        if (Printed(options, match, row)) {
            out.Write(korvane::CsvLine(number, row), Encoding::Utf8);
        }
    }
}

// One JSON record per package, in row order (JSON Lines), each written as it is built;
// with --game each says which games it fits.
void WriteJsonLines(Output& out, const korvane::Results& results, const korvane::cli::Options& options,
                    const GameMatch& match) {
    const korvane::JsonSink sink = [&out](std::string_view piece) { out.Write(piece, Encoding::Utf8); };
    std::int32_t number = 0;
    for (const korvane::ResultRow& row : results.Rows) {
        ++number;
        if (!Printed(options, match, row)) {
            continue;
        }
        const std::vector<std::string> fits = match.Fitted(row.Package);
        korvane::WriteJsonLine(number, row, sink, options.games.empty() ? nullptr : &fits);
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

    // The games first: a PATH that is no game is told, and the scan runs all the same.
    int status = 0;
    GameMatch match;
    for (const std::string& path : options.games) {
        korvane::GameSearch search = korvane::FindGames(path);
        if (search.Games.empty()) {
            Complain("\"" + path + "\" is not a game: " + search.Problem);
            status = 1;
        }
        for (korvane::FoundGame& game : search.Games) {
            match.names.push_back(std::move(game.Name));
            match.games.push_back(game.Value);
        }
    }
    match.index = korvane::FitIndex(match.games);

    korvane::Results results;
    ProgressLine progress(korvane::cli::IsTerminal(Stream::Err));
    StderrListener listener(results, !options.json, progress);
    korvane::ScanOptions scanOptions;
    scanOptions.Jobs = options.jobs;
    scanOptions.Recursive = options.recursive;
    scanOptions.Icons = false;              // no output of ours shows them
    scanOptions.Metadata = options.json;  // only the JSON record shows the metadata
    // A listing that failed part-way still shows what it read; the list file is then
    // left as it was, as a list missing packages must not replace it.
    const korvane::platform::ErrorCode listError = korvane::ScanFolder(scanFolder, listener, scanOptions);
    progress.Erase();

    if (options.json) {
        WriteJsonLines(out, results, options, match);
    } else if (options.csv) {
        WriteCsv(out, results, options, match);
    } else if (options.tsv) {
        WriteTable(out, results, options, match);
    } else {
        for (const korvane::ResultRow& row : results.Rows) {
            if (Printed(options, match, row)) {
                out.Write(korvane::BuildSummaryLine(row) + '\n');
            }
        }
    }
    if (const int outputStatus = out.Finish(); outputStatus != 0) {
        status = outputStatus;
    }
    if (listError != 0) {
        Complain("cannot list folder \"" + (options.folder ? folder : std::string(".")) +
                 "\": " + korvane::platform::SystemErrorText(listError));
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
