// The logic behind the window's two buttons, without a toolkit: which folder is scanned,
// the scan itself on a thread of its own, the rows it finished, and the list file.
//
// The scan's thread never touches the results: its listener queues what it finds and
// calls the toolkit's wake-up function, which arranges for Drain to run on the window's
// thread (Qt: a queued invocation; Win32: a posted message). Drain finishes the rows in
// listing order and tells the view. Everything but the wake-up runs on the window's
// thread. One wake-up stands for everything queued until the next Drain, so a window may
// hold its drains back (the Qt window drains at the pace it shows rows); the scan's end
// wakes it even then.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui/shared/game_library.h"
#include "gui/shared/window_texts.h"
#include "platform/platform.h"
#include "results/result_table.h"
#include "scan/folder_scan.h"
#include "scan/game_finder.h"
#include "scan/game_fit.h"

namespace korvane::gui {

// The folder that holds the executable, with its final separator: the folder scanned
// when the program is started without one.
std::string ProgramFolder();
// A folder as the user names it (argument, dropped folder) made into the form the scan
// and the list file want: with its final separator (platform::FolderWithSeparator).
inline std::string FolderFromArgument(const std::string& argument) {
    return platform::FolderWithSeparator(argument);
}

// Told on the window's thread what changed.
class ControllerView {
public:
    virtual ~ControllerView() = default;
    // The number of rows shown changed: a scan started (to 0) or rows were finished.
    // Rows only ever grow at the end, in listing order.
    virtual void RowCountChanged(int oldCount, int newCount) = 0;
    // Whether a scan runs, whether one has run, or the status text changed.
    virtual void StateChanged() = 0;
    // The game library's games changed (added or cleared): every row's Fits cell may
    // have changed.
    virtual void GameChanged() {}
};

// How far a running scan is: files dealt with of the files listed so far (Total 0 while
// the listing has not told its size).
struct ScanProgress {
    std::size_t Done = 0;
    std::size_t Total = 0;
};

// What "Export..." writes: CSV (results/csv_record.h) or JSON Lines (as korvane-scan
// --json prints them), or a spreadsheet (results/xlsx_file.h) where the build has it.
enum class ExportFormat { Csv, JsonLines, Xlsx };

class ScanController {
public:
    // `wake` may be called on any thread; it must only arrange for Drain to be called
    // on the window's thread. `view` (optional) is told what changed.
    // An empty `folder` is none: nothing is scanned until one is given (StartScan).
    ScanController(std::string folder, std::function<void()> wake, ControllerView* view = nullptr);
    // Cancels a running scan and waits for its thread.
    ~ScanController();
    ScanController(const ScanController&) = delete;
    ScanController& operator=(const ScanController&) = delete;

    void SetView(ControllerView* view) { view_ = view; }
    const std::string& Folder() const { return folder_; }

    // "Scan": starts a scan of Folder(), or of `folder`, which becomes Folder(). Returns
    // false (and changes nothing) while a scan runs or when there is no folder (an
    // empty one: the window was started without one to open).
    bool StartScan();
    bool StartScan(std::string folder);
    // "Save list": writes the summary list of the last scan to the list file in
    // Folder(). Before any scan has ended, or while one runs, does nothing and returns
    // false; an earlier list file is left as it is. Raises what SaveList raises
    // (SaveError).
    bool Save();
    // Finishes the rows the scan has found since the last call, and the scan itself
    // when it has ended. Raises, once, what the scan's thread raised.
    void Drain();
    // True once the scan's thread has queued its end: the next Drain ends the scan.
    bool EndQueued();
    // Asks a running scan to stop soon; returns at once.
    void RequestCancel();
    // Stops a running scan and waits for its thread; the rows finished so far stay.
    // What it queued since the last Drain is dropped, or with `keepQueued` finished
    // too, its end (if queued) aside. The scan counts as not run, and the status says
    // it was cancelled.
    void Cancel(bool keepQueued = false);
    // Something the status adds until the next scan starts (a dropped file that is no
    // game, what a drop was taken for).
    void SetNotice(std::string notice);

    // Adds the games at `path` to the library (a game file, an extracted disc, or a
    // folder of games at any depth) and matches the rows against the whole library.
    // When it holds no game, the library lists it with the reason and the status says
    // so; so too for a folder below it that could not be read (none of it searched).
    // Returns whether it held a game. May be called while a scan runs.
    bool AddGames(const std::string& path);
    // Empties the library: the Fits column is empty again.
    void ClearGames();
    const GameLibrary& Games() const { return library_; }
    // A path dropped on the window. A file is added to the library as a game. A folder
    // is taken as games when it is an extracted disc, or holds games and no title
    // update package at its top level; otherwise it is scanned as a folder of updates
    // (unless a scan runs: then false). The status says which it was taken for (the
    // games read, or the scan of the folder).
    // Raises what StartScan raises.
    bool Drop(const std::string& path);
    // Whether Drop takes `path` now (what a drag over the window is told): anything while
    // no scan runs; while one runs, anything but a folder holding title updates.
    bool TakesDrop(const std::string& path) const;
    // How the package of row `index` fits the library's games.
    Fit FitOf(int index) const;

    bool Running() const { return running_; }
    // A scan has ended (not cancelled) and could list its folder.
    bool Scanned() const { return scanned_; }
    bool Cancelled() const { return cancelled_; }
    bool ScanEnabled() const { return !running_ && !folder_.empty(); }
    bool SaveEnabled() const { return scanned_ && !running_; }

    // How far the running (or last) scan got: entries dealt with of those listed so
    // far. May be read at any time on the window's thread; it runs ahead of the rows
    // finished until the next Drain.
    std::size_t ProgressDone() const { return progressDone_.load(std::memory_order_relaxed); }
    std::size_t ProgressListed() const { return progressListed_.load(std::memory_order_relaxed); }
    ScanProgress Progress() const { return {ProgressDone(), ProgressListed()}; }

    StatusFacts Status() const;
    std::u16string StatusText() const { return gui::StatusText(Status()); }

    // The rows finished so far, from 0, in listing order: as values, and as the grid
    // shows them. The display texts are the one display cache, made for a row the first
    // time it is asked for (a grid asks for the rows it shows; a sort for them all), not
    // as it is finished: a scan's rows come faster than the window could make texts no
    // one looks at. A reference stays valid until the next scan starts.
    const Results& CurrentResults() const { return results_; }
    int RowCount() const { return static_cast<int>(results_.Rows.size()); }
    const DisplayRow& Row(int index) const;
    const Package& PackageOf(int index) const { return results_.Rows[static_cast<std::size_t>(index)].Package; }
    // The rows with these indexes as copied text, in the order given: their six table
    // cells, whole (window_texts.h CopyText).
    std::u16string CopyText(const std::vector<int>& indexes) const;
    // What you see, as Ctrl+C copies it: a line of the `columns`' titles (ExportTitle),
    // then the rows with these indexes, each a line of those columns' whole cells, in
    // the orders given (the order on screen), TAB between the cells, escaped as
    // korvane-scan --tsv escapes them, each line ending with LF.
    std::u16string CopyText(const std::vector<int>& indexes, const std::vector<int>& columns) const;
    // What you see, as "Export..." writes it: CSV (a byte order mark, the columns'
    // titles, then a record of those columns' whole cells per row, each ending with CR
    // LF, fields as results/csv_record.h makes them), or JSON Lines (the row's record
    // as korvane-scan --json writes it, with "fits": the names of the games it fits
    // while the library is not empty; `columns` do not change a record).
    std::string ExportText(ExportFormat format, const std::vector<int>& indexes, const std::vector<int>& columns) const;
    // Every row in listing order, with every column the grid has (Fits while the game
    // library is not empty).
    std::string ExportText(ExportFormat format) const;
    // "Export...": writes ExportText to `path` whole or not at all, as the list file is
    // written (and raises what SaveFile raises); the status then says where it went.
    // A spreadsheet holds the same titles and cells as the CSV, each a text cell.
    void Export(const std::string& path, ExportFormat format, const std::vector<int>& indexes,
                const std::vector<int>& columns);
    void Export(const std::string& path, ExportFormat format);
    // Every row, in listing order; every column the grid has (Fits while the game
    // library is not empty).
    std::vector<int> AllRows() const;
    std::vector<int> AllColumns() const;
    // The whole text of a cell (window_texts.h WholeCell).
    std::u16string CellText(int index, int column) const {
        return WholeCell(Row(index), PackageOf(index), column);
    }

private:
    // The first folder below the games added at `path` that could not be read, as a
    // notice; empty when every folder was searched.
    std::string UnsearchedNotice(const std::string& path) const;
    struct Event {
        enum class Kind { Package, Skipped, Finished } kind;
        std::string name;
        Package package;
        platform::ErrorCode error = 0;
        std::exception_ptr exception;
    };
    class QueueListener;

    void Push(Event event);
    // Finishes the queued events' rows and counts; the end, when `end` holds it, too.
    void Finish(std::vector<Event>& events, bool end);
    void Join();
    void Notify(int oldRowCount);
    // Counts row `index` among the fitting, and sets its Fits cell if its texts are made.
    void MatchRow(std::size_t index);
    // Matches every row again, after the library changed; tells the view GameChanged
    // when its games did.
    void MatchAllRows(bool gamesChanged);

    std::string folder_;
    std::function<void()> wake_;
    ControllerView* view_;

    // The window's thread only.
    Results results_;
    // One entry a row of results_: its texts, made by Row when first asked for.
    mutable std::vector<std::unique_ptr<DisplayRow>> shown_;
    GameLibrary library_;
    std::size_t fitting_ = 0;      // rows that fit a game of library_
    bool running_ = false;
    bool scanned_ = false;
    bool cancelled_ = false;
    std::string notice_;
    platform::ErrorCode folderError_ = 0;
    std::size_t damaged_ = 0;
    std::size_t skipped_ = 0;
    std::string savedTo_;
    std::thread thread_;

    // Shared with the scan's thread.
    std::atomic<bool> cancel_{false};
    std::atomic<std::size_t> progressDone_{0};
    std::atomic<std::size_t> progressListed_{0};
    std::mutex mutex_;
    std::vector<Event> queue_;   // guarded by mutex_
    bool wakePending_ = false;   // guarded by mutex_
};

}  // namespace korvane::gui
