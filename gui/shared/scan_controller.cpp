#include "gui/shared/scan_controller.h"

#include <utility>

#include "results/list_file.h"
#include "scan/folder_scan.h"
#include "scan/package_reader.h"

namespace korvane::gui {

std::string ProgramFolder() { return platform::FolderOfPath(platform::ExecutablePath()); }

// Runs on the scan's thread: queues what the scan finds, in the order it is told.
class ScanController::QueueListener final : public ScanListener {
public:
    explicit QueueListener(ScanController& controller) : controller_(controller) {}

    void PackageFound(const std::string& entryName, Package package) override {
        controller_.Push({Event::Kind::Package, entryName, std::move(package), 0, nullptr});
    }
    void FileSkipped(const std::string& entryName, platform::ErrorCode error) override {
        controller_.Push({Event::Kind::Skipped, entryName, {}, error, nullptr});
    }
    // A file that could not be read into memory counts among the files skipped.
    void FileFailed(const std::string& entryName, platform::ErrorCode error) override {
        controller_.Push({Event::Kind::Skipped, entryName, {}, error, nullptr});
    }
    void Progress(std::size_t done, std::size_t listed) override {
        controller_.progressListed_.store(listed, std::memory_order_relaxed);
        controller_.progressDone_.store(done, std::memory_order_relaxed);
    }
    // A subfolder not listed whole leaves the result short as the folder's own listing
    // failing does: the scan ends with its error, told and kept from being saved alike.
    void FolderFailed(const std::string& /*entryName*/, platform::ErrorCode error) override {
        if (folderFailure_ == 0) {
            folderFailure_ = error;
        }
    }
    platform::ErrorCode FolderFailure() const { return folderFailure_; }

private:
    ScanController& controller_;
    platform::ErrorCode folderFailure_ = 0;
};

ScanController::ScanController(std::string folder, std::function<void()> wake, ControllerView* view)
    : folder_(std::move(folder)), wake_(std::move(wake)), view_(view) {
    // A folder that cannot be listed is told at once, not only after "Scan". With no
    // folder the status shows the hint to open one.
    if (!folder_.empty()) {
        platform::FolderListing listing;
        folderError_ = listing.Open(folder_);
    }
}

ScanController::~ScanController() { Cancel(); }

bool ScanController::StartScan() {
    if (running_ || folder_.empty()) {
        return false;
    }
    const int oldRowCount = RowCount();
    // The last scan's rows are let go once the new scan's thread runs (at the end of
    // this function), not before it starts: freeing a thousand packages takes about a
    // millisecond, which another core spends scanning meanwhile.
    Results lastRows = std::move(results_);
    std::vector<std::unique_ptr<DisplayRow>> lastShown = std::move(shown_);
    ResetResults(results_);
    shown_.clear();
    fitting_ = 0;
    running_ = true;
    scanned_ = false;
    cancelled_ = false;
    notice_.clear();
    folderError_ = 0;
    damaged_ = 0;
    skipped_ = 0;
    savedTo_.clear();
    cancel_.store(false);
    progressDone_.store(0);
    progressListed_.store(0);
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        wakePending_ = false;
    }
    try {
        thread_ = std::thread([this, folder = folder_] {
        QueueListener listener(*this);
        Event end{Event::Kind::Finished, {}, {}, 0, nullptr};
        try {
            end.error = ScanFolder(folder, listener, ScanOptions{.Jobs = 0, .Cancel = &cancel_});
            if (end.error == 0) {
                end.error = listener.FolderFailure();
            }
        } catch (...) {
            end.exception = std::current_exception();
        }
        Push(std::move(end));
        });
    } catch (...) {
        running_ = false;
        throw;
    }
    Notify(oldRowCount);
    return true;
}

bool ScanController::StartScan(std::string folder) {
    if (running_) {
        return false;
    }
    folder_ = std::move(folder);
    return StartScan();
}

bool ScanController::Save() {
    if (!SaveEnabled()) {
        return false;
    }
    SaveList(folder_, BuildSummaryList(results_));
    savedTo_ = folder_ + kListFileName;
    if (view_ != nullptr) {
        view_->StateChanged();
    }
    return true;
}

void ScanController::Push(Event event) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // One wake-up stands for everything queued until the next Drain; the end wakes
        // the window even then, as it may be holding its drains back.
        wake = !wakePending_ || event.kind == Event::Kind::Finished;
        wakePending_ = true;
        queue_.push_back(std::move(event));
    }
    if (wake && wake_) {
        wake_();
    }
}

void ScanController::Drain() {
    std::vector<Event> events;
    {
        std::lock_guard lock(mutex_);
        events.swap(queue_);
        wakePending_ = false;
    }
    if (events.empty()) {
        return;
    }
    const int oldRowCount = RowCount();
    // The end is the last event the scan's thread queues.
    const std::exception_ptr raised =
        events.back().kind == Event::Kind::Finished ? events.back().exception : nullptr;
    Finish(events, /*end=*/true);
    Notify(oldRowCount);
    if (raised) {
        std::rethrow_exception(raised);
    }
}

bool ScanController::EndQueued() {
    std::lock_guard lock(mutex_);
    return !queue_.empty() && queue_.back().kind == Event::Kind::Finished;
}

void ScanController::Finish(std::vector<Event>& events, bool end) {
    for (Event& event : events) {
        switch (event.kind) {
            case Event::Kind::Package:
                if (event.package.Damaged()) {
                    ++damaged_;
                }
                FinishRow(results_, std::move(event.name), std::move(event.package));
                shown_.emplace_back();
                MatchRow(shown_.size() - 1);
                break;
            case Event::Kind::Skipped:
                ++skipped_;
                break;
            case Event::Kind::Finished:
                if (!end) {
                    break;
                }
                // The thread's last act was to queue this: it ends now.
                Join();
                running_ = false;
                folderError_ = event.error;
                // A listing that failed part-way leaves rows, but no list to save: it
                // would miss packages.
                scanned_ = event.error == 0 && !event.exception;
                break;
        }
    }
}

void ScanController::RequestCancel() { cancel_.store(true); }

void ScanController::Cancel(bool keepQueued) {
    if (!running_) {
        return;
    }
    RequestCancel();
    Join();
    std::vector<Event> events;
    {
        std::lock_guard lock(mutex_);
        events.swap(queue_);
        wakePending_ = false;
    }
    const int oldRowCount = RowCount();
    if (keepQueued) {
        Finish(events, /*end=*/false);
    }
    running_ = false;
    scanned_ = false;
    cancelled_ = true;
    Notify(oldRowCount);
}

void ScanController::SetNotice(std::string notice) {
    notice_ = std::move(notice);
    if (view_ != nullptr) {
        view_->StateChanged();
    }
}

bool ScanController::AddGames(const std::string& path) {
    if (library_.Add(path) == 0) {
        MatchAllRows(/*gamesChanged=*/false);
        SetNotice(library_.Problems().back());
        return false;
    }
    MatchAllRows(/*gamesChanged=*/true);
    // Folders below it that could not be read are said now, and stay listed.
    if (const std::string unsearched = UnsearchedNotice(path); !unsearched.empty()) {
        SetNotice(unsearched);
    }
    return true;
}

std::string ScanController::UnsearchedNotice(const std::string& path) const {
    for (const GameLibrary::Source& source : library_.Sources()) {
        if (source.Path == path && !source.Unsearched.empty()) {
            return source.Unsearched.front();
        }
    }
    return std::string();
}

void ScanController::ClearGames() {
    library_.Clear();
    MatchAllRows(/*gamesChanged=*/true);
}

void ScanController::MatchAllRows(bool gamesChanged) {
    fitting_ = 0;
    for (std::size_t index = 0; index < shown_.size(); ++index) {
        MatchRow(index);
    }
    if (view_ != nullptr) {
        if (gamesChanged) {
            view_->GameChanged();
        }
        view_->StateChanged();
    }
}

namespace {

bool IsFolder(const std::string& path) {
    const platform::EntryKind kind = platform::StatusOf(path);
    return kind == platform::EntryKind::Folder || kind == platform::EntryKind::FolderLink;
}

// True when a file at the top level of `folder` (with its separator) is a title update
// package; stops at the first.
bool HoldsTitleUpdate(const std::string& folder) {
    platform::FolderNames names;
    platform::ListFolder(folder, names, true);
    for (std::size_t i = 0; i < names.Size(); ++i) {
        const std::string path = folder + std::string(names.Name(i));
        platform::EntryKind kind = names.Kind(i);
        if (kind == platform::EntryKind::Unknown) {
            kind = platform::StatusOf(path);
        }
        if (kind != platform::EntryKind::File) {
            continue;
        }
        platform::ReadOnlyFile file;
        if (file.Open(path) == 0 && ReadPackage(file, false, false)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ScanController::Drop(const std::string& path) {
    if (!IsFolder(path) || IsGameFolder(path)) {
        return AddGames(path);
    }
    const std::string folder = FolderFromArgument(path);
    if (!HoldsTitleUpdate(folder)) {
        GameSearch search = FindGames(path);
        if (!search.Games.empty()) {
            const std::size_t count = library_.Add(path, std::move(search));
            MatchAllRows(/*gamesChanged=*/true);
            const std::string unsearched = UnsearchedNotice(path);
            SetNotice(DroppedAsGamesNotice(path, count) + (unsearched.empty() ? "" : ". " + unsearched));
            return true;
        }
    }
    // Taken as updates: the status tells the scan of it ("Scanning FOLDER").
    return StartScan(folder);
}

bool ScanController::TakesDrop(const std::string& path) const {
    return !running_ || !IsFolder(path) || IsGameFolder(path) || !HoldsTitleUpdate(FolderFromArgument(path));
}

Fit ScanController::FitOf(int index) const {
    return library_.FitOf(results_.Rows[static_cast<std::size_t>(index)].Package);
}

void ScanController::MatchRow(std::size_t index) {
    const Package& package = results_.Rows[index].Package;
    if (shown_[index]) {
        (*shown_[index])[kColFits] = FitsText(package, library_);
    }
    if (library_.FitOf(package) == Fit::Fits) {
        ++fitting_;
    }
}

const DisplayRow& ScanController::Row(int index) const {
    std::unique_ptr<DisplayRow>& shown = shown_[static_cast<std::size_t>(index)];
    if (!shown) {
        const ResultRow& row = results_.Rows[static_cast<std::size_t>(index)];
        shown = std::make_unique<DisplayRow>(MakeDisplayRow(index + 1, row));
        (*shown)[kColFits] = FitsText(row.Package, library_);
    }
    return *shown;
}

void ScanController::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ScanController::Notify(int oldRowCount) {
    if (view_ == nullptr) {
        return;
    }
    if (RowCount() != oldRowCount) {
        view_->RowCountChanged(oldRowCount, RowCount());
    }
    view_->StateChanged();
}

StatusFacts ScanController::Status() const {
    StatusFacts facts;
    facts.Folder = folder_;
    facts.Scanning = running_;
    facts.Scanned = scanned_;
    facts.Cancelled = cancelled_;
    facts.Notice = notice_;
    facts.FolderError = folderError_;
    facts.Packages = results_.Rows.size();
    facts.Damaged = damaged_;
    facts.Skipped = skipped_;
    facts.SavedTo = savedTo_;
    if (!library_.Empty()) {
        GameFacts game;
        game.Games = library_.Games().size();
        game.NotGames = library_.Problems().size();
        game.Unsearched = library_.Unsearched().size();
        game.Fitting = fitting_;
        game.Counted = running_ || scanned_ || cancelled_ || !results_.Rows.empty();
        if (game.Games == 1) {
            // Named as the rows name it when the game itself tells no title.
            const FoundGame& only = library_.Games().front();
            const Package* named = nullptr;
            for (const ResultRow& row : results_.Rows) {
                if (row.Package.TitleId == only.Value.TitleId && !row.Package.TitleName.empty()) {
                    named = &row.Package;
                    break;
                }
            }
            game.Only = only.Value;
            if (!only.Value.TitleName.empty() || named != nullptr) {
                game.OnlyTitle = GameTitle(only, named);
            }
        }
        facts.Game = game;
    }
    return facts;
}

}  // namespace korvane::gui
