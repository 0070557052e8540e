// korvane-scan: lists the title update packages of a folder on the terminal, the same
// way the window's "Scan" button lists those of the program's folder.
#include <csignal>
#include <memory>
#include <cstdio>
#include <new>
#include <string>

#include "cli/copy_to.h"
#include "cli/games.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/row_sink.h"
#include "cli/save.h"
#include "cli/scan_run.h"
#include "cli/spreadsheet.h"
#include "cli/terminal.h"
#include "cli/whole_list.h"
#include "platform/platform.h"
#include "scan/folder_scan.h"

namespace {

static_assert(korvane::kDefaultJobs == 128, "the help of --jobs in cli/options.h names the default");

int Run(const korvane::cli::Options& options, korvane::cli::Output& out) {
    using namespace korvane::cli;
    if (options.help || options.version) {
        out.Write(options.help ? UsageText() : VersionText());
        return out.Finish();
    }
    // The games first: a PATH that is no game is told, and the scan runs all the same.
    bool gamesFound = true;
    const GameMatch match = FindGivenGames(options.games, gamesFound);
    int status = gamesFound ? 0 : 1;
    // --xlsx: a sheet that cannot even be started is told before the scan.
    std::unique_ptr<Spreadsheet> sheet;
    if (options.xlsx) {
        sheet = std::make_unique<Spreadsheet>(*options.xlsx, options.games.empty() ? nullptr : &match);
        if (sheet->Failed()) {
            sheet->TellFailure();
            return 1;
        }
    }

    // The scan joins the folder and each entry name directly, so the folder ends with
    // its separator; no folder means the current one.
    const std::string folder = korvane::platform::FolderWithSeparator(options.folder.value_or(""));
    // --newest, --by-game and --copy-to wait for the whole list; the other outputs stream.
    std::unique_ptr<WholeList> whole;
    std::unique_ptr<RowSink> streamed;
    if (NeedsWholeList(options)) {
        whole = std::make_unique<WholeList>(options, match, out, sheet.get());
    } else {
        streamed = MakeRowSink(options, match, out, sheet.get());
    }
    ScanRun scan = RunScan(folder, options, whole ? *whole : *streamed, out);
    // Only a whole list is copied from: one missing packages could pick an older one.
    if (scan.failure.empty() && options.copyTo && CopyNewest(options, match, folder, whole->Rows(), out) != 0) {
        status = 1;
    }
    if (out.Finish() != 0) {
        status = 1;
    }
    if (!scan.failure.empty()) {
        Complain(scan.failure);  // a list that is not whole replaces no list file or spreadsheet
        return 1;
    }
    if (options.save && !SaveSummaryList(folder, scan.lines)) {
        status = 1;
    }
    if (sheet && !sheet->Save()) {
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A reader that goes away must not end the program before it saves the list file;
    // the failed write tells instead (EPIPE).
    std::signal(SIGPIPE, SIG_IGN);
#endif
    try {
        const korvane::cli::ParseResult parsed =
            korvane::cli::ParseOptions(korvane::cli::ProgramArguments(argc, argv));
        if (parsed.exitCode != 0) {
            korvane::cli::WriteError(parsed.error);
            return parsed.exitCode;
        }
        korvane::cli::Output out;
        return Run(parsed.options, out);
    } catch (const std::bad_alloc&) {
        // Out of memory where no package was being written: said without building a text.
        std::fputs("korvane-scan: out of memory\n", stderr);
        return 1;
    }
}
