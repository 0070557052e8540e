#include "cli/scan_run.h"

#include <atomic>
#include <new>
#include <utility>

#include "scan/folder_scan.h"

namespace korvane::cli {

namespace {

// Hands each package to the sink as its row, numbered in listing order, and tells on
// stderr what the scan could not read. Running out of memory for a row stops the scan.
class RowStream final : public ScanListener {
public:
    RowStream(RowSink& sink, Output& out, ProgressLine& progress, bool reportDamage, SummaryList* lines,
              std::atomic<bool>& cancel)
        : sink_(sink), out_(out), progress_(progress), reportDamage_(reportDamage), lines_(lines), cancel_(cancel) {}

    void Progress(std::size_t done, std::size_t listed) override { progress_.Update(done, listed); }

    void PackageFound(const std::string& entryName, Package package) override {
        try {
            const ResultRow row{entryName, std::move(package)};
            ++number_;
            // The JSON records say which packages are damaged; the other outputs have it told here.
            if (reportDamage_ && row.Package.Damaged()) {
                progress_.Erase();
                Complain("\"" + entryName + "\" is damaged: " + row.Package.Problem);
            }
            if (out_.IsTerminal()) {
                progress_.Erase();  // the row must not land on the progress line
            }
            sink_.Row(number_, row);
            out_.Flush();
            if (lines_ != nullptr) {
                lines_->Add(BuildSummaryLine(row));
            }
        } catch (const std::bad_alloc&) {
            failure_ = "out of memory writing \"" + entryName + "\"";
            cancel_.store(true);
        }
    }

    void FileSkipped(const std::string& entryName, platform::ErrorCode error) override {
        progress_.Erase();
        Complain("skipped \"" + entryName + "\": " + platform::SystemErrorText(error));
    }

    // The memory for what the package holds could not be had: a failure of ours, which
    // ends the scan, not a file to pass over.
    void FileFailed(const std::string& entryName, platform::ErrorCode /*error*/) override {
        failure_ = "out of memory reading \"" + entryName + "\"";
        cancel_.store(true);
    }

    void ScanFailed(const std::string& entryName, platform::ErrorCode error) override {
        progress_.Erase();
        failure_ = "cannot open \"" + entryName + "\": " + platform::SystemErrorText(error);
    }

    void FolderSkipped(const std::string& entryName, platform::ErrorCode error) override {
        progress_.Erase();
        Complain("skipped folder \"" + entryName + "\": " + platform::SystemErrorText(error));
    }

    // Why the scan was ended before its end, or empty.
    const std::string& Failure() const { return failure_; }

private:
    RowSink& sink_;
    Output& out_;
    ProgressLine& progress_;
    bool reportDamage_;
    SummaryList* lines_;
    std::atomic<bool>& cancel_;
    std::int32_t number_ = 0;
    std::string failure_;
};

}  // namespace

ScanRun RunScan(const std::string& folder, const Options& options, RowSink& sink, Output& out) {
    ScanRun run;
    ProgressLine progress(IsTerminal(Stream::Err));
    std::atomic<bool> cancel{false};
    // The JSON records say which packages are damaged; --by-game's do not.
    const bool reportDamage = !options.json || options.byGame;
    RowStream stream(sink, out, progress, reportDamage, options.save ? &run.lines : nullptr, cancel);
    ScanOptions scanOptions;
    scanOptions.Jobs = options.jobs;
    scanOptions.Recursive = options.recursive;
    scanOptions.Cancel = &cancel;
    scanOptions.Icons = false;            // no output of ours shows them
    // The JSON record shows the metadata; the newest rule needs the versions and
    // --by-game the title names, which are read with it.
    scanOptions.Metadata = options.json || options.newest || options.byGame || options.copyTo.has_value();
    platform::ErrorCode listError = 0;
    try {
        sink.Begin();
        // A listing that failed part-way still shows what it read; the list file is then
        // left as it was, as a list missing packages must not replace it.
        listError = ScanFolder(folder, stream, scanOptions);
        progress.Erase();
        if (stream.Failure().empty()) {
            sink.End();
        }
    } catch (const std::bad_alloc&) {
        run.failure = "out of memory";
        return run;
    }
    if (!stream.Failure().empty()) {
        run.failure = stream.Failure();
    } else if (listError != 0) {
        run.failure = "cannot list folder \"" + (options.folder ? *options.folder : std::string(".")) +
                      "\": " + platform::SystemErrorText(listError);
    }
    return run;
}

}  // namespace korvane::cli
