#include "cli/scan_run.h"

#include <atomic>
#include <new>
#include <utility>
#include <vector>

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

    // A subfolder that could not be listed whole fails the run as the folder's own
    // listing does: named once the output is finished.
    void FolderFailed(const std::string& entryName, platform::ErrorCode error) override {
        folderFailures_.push_back({entryName, error});
    }

    // Why the scan was ended before its end, or empty.
    const std::string& Failure() const { return failure_; }
    // The subfolders that could not be listed whole, in listing order.
    const std::vector<std::pair<std::string, platform::ErrorCode>>& FolderFailures() const { return folderFailures_; }

private:
    RowSink& sink_;
    Output& out_;
    ProgressLine& progress_;
    bool reportDamage_;
    SummaryList* lines_;
    std::atomic<bool>& cancel_;
    std::int32_t number_ = 0;
    std::string failure_;
    std::vector<std::pair<std::string, platform::ErrorCode>> folderFailures_;
};

// A subfolder's path as the user would name it: the folder given, "/" and its path
// below it; only its path below the current folder when none was given.
std::string SubfolderPath(const Options& options, const std::string& below) {
    if (!options.folder || options.folder->empty()) {
        return below;
    }
    const std::string& folder = *options.folder;
    return folder + (folder.back() == '/' || platform::FolderOfPath(folder) == folder ? "" : "/") + below;
}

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
    // Each folder that could not be listed whole is named as the folder given is; the
    // last message is the run's failure.
    std::vector<std::string> failures;
    for (const auto& [name, error] : stream.FolderFailures()) {
        failures.push_back("cannot list folder \"" + SubfolderPath(options, name) +
                           "\": " + platform::SystemErrorText(error));
    }
    if (!stream.Failure().empty()) {
        failures.push_back(stream.Failure());
    } else if (listError != 0) {
        failures.push_back("cannot list folder \"" + (options.folder ? *options.folder : std::string(".")) +
                           "\": " + platform::SystemErrorText(listError));
    }
    if (!failures.empty()) {
        run.failure = failures.back();
        failures.pop_back();
        for (const std::string& failure : failures) {
            Complain(failure);
        }
    }
    return run;
}

}  // namespace korvane::cli
