#include "cli/copy_to.h"

#include <vector>

#include "cli/progress_line.h"
#include "collection/copy_run.h"
#include "collection/newest.h"
#include "platform/file_copy.h"

namespace korvane::cli {

namespace {

// "SOURCE -> TARGET", one line whatever the names hold.
std::string Route(const CopyStep& step) { return TerminalText(step.Source + " -> " + step.Target()); }

// Tells each step as it is done and how far the copying is.
class CopyReport final : public CopyRunListener {
public:
    CopyReport(Output& out, ProgressLine& progress) : out_(out), progress_(progress) {}

    void StepDone(const CopyStep& step, CopyOutcome outcome, const std::string& problem) override {
        progress_.Erase();
        switch (outcome) {
            case CopyOutcome::Copied: out_.Write("copied: " + Route(step) + "\n", Encoding::Utf8); break;
            case CopyOutcome::AlreadyThere: out_.Write("already there: " + Route(step) + "\n", Encoding::Utf8); break;
            case CopyOutcome::Conflict:
                Complain("conflict: \"" + step.Target() + "\" is kept and \"" + step.Source + "\" not copied: " + problem);
                break;
            case CopyOutcome::Failed:
                Complain("cannot copy \"" + step.Source + "\" to \"" + step.Target() + "\": " + problem);
                break;
        }
        out_.Flush();
    }

    void Progress(std::uint64_t copied, std::uint64_t total) override { progress_.Update(copied, total); }

private:
    Output& out_;
    ProgressLine& progress_;
};

// --dry-run: the plan, step by step, and what it comes to.
int PrintPlan(const CopyPlan& plan, const std::string& space, const std::string& target, Output& out) {
    std::size_t counts[4] = {};
    for (const CopyStep& step : plan.Steps) {
        ++counts[static_cast<int>(step.Action)];
        out.Write(std::string(ActionText(step.Action)) + ": " + Route(step) +
                      (step.Problem.empty() ? std::string() : " (" + TerminalText(step.Problem) + ")") + "\n",
                  Encoding::Utf8);
    }
    out.Write("to copy " + std::to_string(counts[static_cast<int>(CopyAction::Copy)]) + " (" +
                  std::to_string(plan.BytesToCopy) + " bytes), already there " +
                  std::to_string(counts[static_cast<int>(CopyAction::AlreadyThere)]) + ", conflicts " +
                  std::to_string(counts[static_cast<int>(CopyAction::Conflict)]) + ", refused " +
                  std::to_string(counts[static_cast<int>(CopyAction::Refused)]) + "\n",
              Encoding::Utf8);
    out.Flush();
    if (!space.empty()) {
        Complain("not enough space in \"" + target + "\": " + space);
        return 1;
    }
    return counts[static_cast<int>(CopyAction::Conflict)] + counts[static_cast<int>(CopyAction::Refused)] > 0 ? 1 : 0;
}

}  // namespace

int CopyNewest(const Options& options, const GameMatch& match, const std::string& folder, const Results& rows,
               Output& out) {
    const std::string& target = *options.copyTo;
    const std::string root = platform::FolderWithSeparator(target);
    platform::FileSystemFacts facts;
    if (const platform::ErrorCode error = platform::DescribeFileSystem(root, facts); error != 0) {
        Complain("cannot copy to \"" + target + "\": " + platform::SystemErrorText(error));
        return 1;
    }
    DiskTargetView view(NameRulesOf(facts));
    const std::vector<std::size_t> newest = NewestRows(rows, match.games);
    const CopyPlan plan = PlanCopies(rows, newest, folder, root, view);
    const std::string space = SpaceProblem(plan, facts.FreeBytes);
    if (options.dryRun) {
        return PrintPlan(plan, space, target, out);
    }
    if (!space.empty()) {
        Complain("not enough space in \"" + target + "\": " + space);
        return 1;
    }
    ProgressLine progress(IsTerminal(Stream::Err), "bytes");
    CopyReport report(out, progress);
    const CopyCounts counts = CarryOutCopyPlan(plan, view, report);
    progress.Erase();
    out.Write("copied " + std::to_string(counts.Copied) + ", already there " + std::to_string(counts.AlreadyThere) +
                  ", conflicts " + std::to_string(counts.Conflicts) + ", failed " + std::to_string(counts.Failed) +
                  "\n",
              Encoding::Utf8);
    return counts.Conflicts + counts.Failed > 0 ? 1 : 0;
}

}  // namespace korvane::cli
