/*
 * Plans a copy of the newest updates into a folder and carries it out on a thread of its own.
 * PrepareCopy runs in the caller and gives a plan, a problem or both; CopyPlanText puts the plan
 * into words and CopyJob::Start takes it over. While the thread runs, it shares its progress
 * through the atomics copied_, done_ and stop_. The plain report_ belongs to the thread until
 * Finish has joined it.
 */
#include "gui/shared/copy_job.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "collection/newest.h"
#include "gui/shared/window_texts.h"
#include "platform/platform.h"
#include "results/display_text.h"

namespace korvane::gui {

namespace {

std::u16string Shown(const std::string& bytes) { return WithVisibleControls(DisplayText(bytes)); }

std::vector<Game> GameValues(const GameLibrary& library) {
    std::vector<Game> games;
    for (const FoundGame& found : library.Games()) {
        games.push_back(found.Value);
    }
    return games;
}

// Hears the run on its thread: the outcomes into the report, the bytes into an atomic.
class JobListener final : public CopyRunListener {
public:
    JobListener(CopyReport& report, std::atomic<std::uint64_t>& copied, std::atomic<bool>& stop,
                const std::function<void()>& wake)
        : report_(report), copied_(copied), stop_(stop), wake_(wake) {}
    void StepDone(const CopyStep& step, CopyOutcome outcome, const std::string& problem) override {
        ++done_;
        if (outcome == CopyOutcome::Conflict || outcome == CopyOutcome::Failed) {
            report_.Problems.push_back(step.FileName + ": " + problem);
        }
        Wake();
    }
    void Progress(std::uint64_t copied, std::uint64_t) override {
        copied_.store(copied);
        Wake();
    }
    void Wake() const {
        if (wake_) {
            // Runs on the copying thread, so the callback has to hand any window work over to the
            // window's thread.
            wake_();
        }
    }
    bool StopRequested() override { return stop_.load(); }
    std::size_t StepsDone() const { return done_; }

private:
    CopyReport& report_;
    std::atomic<std::uint64_t>& copied_;
    std::atomic<bool>& stop_;
    const std::function<void()>& wake_;
    std::size_t done_ = 0;
};

}  // namespace

CopyPreparation PrepareCopy(const Results& results, const GameLibrary& library, const std::string& sourceFolder,
                            const std::string& target) {
    CopyPreparation preparation;
    const std::string root = platform::FolderWithSeparator(target);
    platform::FileSystemFacts facts;
    if (const platform::ErrorCode error = platform::DescribeFileSystem(root, facts); error != 0) {
        preparation.Problem = "cannot copy to \"" + DisplayTextUtf8(target) + "\": " + platform::SystemErrorText(error);
        return preparation;
    }
    DiskTargetView view(NameRulesOf(facts));
    const std::vector<std::size_t> newest = NewestRows(results, GameValues(library));
    preparation.Plan = PlanCopies(results, newest, sourceFolder, root, view);
    // Too little space sets Problem but leaves the plan filled in, unlike a folder that cannot be
    // described, so a caller has to look at Problem and not for an empty plan.
    if (const std::string space = SpaceProblem(preparation.Plan, facts.FreeBytes); !space.empty()) {
        preparation.Problem = "not enough space in \"" + DisplayTextUtf8(target) + "\": " + space;
    }
    return preparation;
}

std::u16string CopyPlanText(const CopyPlan& plan) {
    std::size_t counts[4] = {};
    for (const CopyStep& step : plan.Steps) {
        // Uses the action's enum value as the index, so the summary below relies on the order
        // Copy, AlreadyThere, Conflict, Refused from 0; a fifth action would need a larger array.
        ++counts[static_cast<int>(step.Action)];
    }
    std::u16string text = DisplayText(std::to_string(counts[0]) + " to copy (" + std::to_string(plan.BytesToCopy) +
                                      " bytes), " + std::to_string(counts[1]) + " already there, " +
                                      std::to_string(counts[2]) + " conflicts, " + std::to_string(counts[3]) +
                                      " refused\n");
    for (const CopyStep& step : plan.Steps) {
        const std::u16string problem = step.Problem.empty() ? u"" : u" (" + Shown(step.Problem) + u")";
        switch (step.Action) {
            case CopyAction::Copy: text += u"copy " + Shown(step.FileName) + u" to " + Shown(step.Target()); break;
            case CopyAction::AlreadyThere: text += u"already there: " + Shown(step.Target()); break;
            case CopyAction::Conflict: text += u"conflict: " + Shown(step.Target()) + problem; break;
            case CopyAction::Refused: text += u"refused: " + Shown(step.FileName) + problem; break;
        }
        text += u'\n';
    }
    return text;
}

std::u16string CopyReportText(const CopyReport& report) {
    const CopyCounts& counts = report.Counts;
    std::string text = "Copied " + std::to_string(counts.Copied) + ", already there " +
                       std::to_string(counts.AlreadyThere) + ", conflicts " + std::to_string(counts.Conflicts) +
                       ", failed " + std::to_string(counts.Failed);
    if (report.NotDone > 0) {
        text += ", not done " + std::to_string(report.NotDone) + " (stopped)";
    }
    return DisplayText(text);
}

// A std::thread destroyed while joinable ends the program, and the thread uses this object's
// members, so the destructor waits for it.
CopyJob::~CopyJob() {
    Stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

// A finished run stays joinable until Finish, so a second Start before that returns false and
// leaves the first report alone.
bool CopyJob::Start(CopyPlan plan, std::function<void()> wake) {
    if (thread_.joinable()) {
        return false;
    }
    stop_.store(false);
    done_.store(false);
    copied_.store(0);
    total_ = plan.BytesToCopy;
    report_ = CopyReport();
    thread_ = std::thread([this, plan = std::move(plan), wake = std::move(wake)] {
        JobListener listener(report_, copied_, stop_, wake);
        try {
            DiskTargetView view(TargetNameRules{});  // only asked again of a name taken meanwhile
            report_.Counts = CarryOutCopyPlan(plan, view, listener);
        } catch (const std::exception& error) {
            // An exception leaving a thread's function would end the program, so it becomes a line
            // of the report; Counts then keeps its reset value.
            report_.Problems.push_back(std::string("copying stopped: ") + error.what());
        }
        // With 10 steps and 4 done, 6 are not done; min keeps the unsigned difference from
        // wrapping below 0.
        report_.NotDone = plan.Steps.size() - std::min(plan.Steps.size(), listener.StepsDone());
        // Set after the last write to report_ and before the wake, so a woken window finds done_
        // true and the report complete.
        done_.store(true);
        listener.Wake();
    });
    return true;
}

// Blocks until the run ends if it is still going, then leaves the job ready for another Start;
// called again, it returns the same report.
CopyReport CopyJob::Finish() {
    if (thread_.joinable()) {
        thread_.join();
    }
    return report_;
}

}  // namespace korvane::gui
