// "Copy newest to...": the plan for putting the newest updates into a folder the way the
// console looks for them (collection/copy_plan.h), shown before anything is written,
// then carried out on a thread of its own (collection/copy_run.h) that the window
// watches and can stop between two files. Toolkit-free, for both front ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collection/copy_plan.h"
#include "collection/copy_run.h"
#include "gui/shared/game_library.h"
#include "results/result_table.h"

namespace korvane::gui {

struct CopyPreparation {
    CopyPlan Plan;
    // Why nothing can be copied ("cannot copy to "DIR": why", "not enough space in
    // "DIR": needs N bytes, M free"); empty when the plan can be carried out.
    std::string Problem;
};

// Plans copying the newest updates (with games, the newest that fits each game;
// without, the newest of each title and media ID) from `sourceFolder` (the scanned
// folder, with its separator) into `target`, and checks the target's free space.
CopyPreparation PrepareCopy(const Results& results, const GameLibrary& library, const std::string& sourceFolder,
                            const std::string& target);

// The plan as the window shows it before copying: a line of counts ("2 to copy (N
// bytes), 1 already there, 0 conflicts, 0 refused"), then one line per step: "copy
// FILE to TARGET", "already there: TARGET", "conflict: TARGET (why)", "refused: FILE
// (why)", each ending with LF. Names shown decoded, controls as visible escapes.
std::u16string CopyPlanText(const CopyPlan& plan);

// What a run did.
struct CopyReport {
    CopyCounts Counts;
    std::size_t NotDone = 0;            // the steps a stop left out
    std::vector<std::string> Problems;  // "FILE: why", one per conflict or failure
};

// "Copied N, already there N, conflicts N, failed N" and, after a stop, ", not done N
// (stopped)".
std::u16string CopyReportText(const CopyReport& report);

// Carries a plan out on a thread of its own. The window polls Done and Progress (or is
// woken to look); Stop ends the run before the next file (a file being copied is
// finished: it never stays part-written).
class CopyJob {
public:
    CopyJob() = default;
    CopyJob(const CopyJob&) = delete;
    CopyJob& operator=(const CopyJob&) = delete;
    ~CopyJob();

    // Starts carrying out `plan`; false while a run has not been finished. `wake`
    // (optional) is called on the run's thread when the bytes copied change, after each
    // file and once Done holds: it must only arrange for the window to look (post it a
    // message), as the scan's wake does.
    bool Start(CopyPlan plan, std::function<void()> wake = {});
    void Stop() { stop_.store(true); }
    bool Running() const { return thread_.joinable(); }
    // The run has ended (Finish then returns at once).
    bool Done() const { return done_.load(); }
    // Bytes copied so far, of the plan's total to copy.
    std::uint64_t CopiedBytes() const { return copied_.load(); }
    std::uint64_t TotalBytes() const { return total_; }
    // Waits for the run's end and tells what it did.
    CopyReport Finish();

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::atomic<std::uint64_t> copied_{0};
    std::uint64_t total_ = 0;
    CopyReport report_;  // written by the run's thread until it ends
};

}  // namespace korvane::gui
