// Where the collection meets the disk: the view a copy plan is made against, read
// through platform/, and the carrying out of a plan, one step after the other through
// the platform's copy service (platform/file_copy.h).
#pragma once

#include <cstdint>
#include <string>

#include "collection/copy_plan.h"
#include "platform/file_copy.h"

namespace korvane {

// The names of the target's file system: FAT's 42-character limit for the console,
// the characters it refuses, the longest name the system takes.
TargetNameRules NameRulesOf(const platform::FileSystemFacts& facts);

// The disk as the plan sees it.
class DiskTargetView final : public CopyTargetView {
public:
    explicit DiskTargetView(TargetNameRules rules) : rules_(rules) {}
    std::vector<std::string> FoldersIn(const std::string& folder) override;
    // An entry whose name differs from the target's only in the case of its letters is
    // taken for it: the console's file systems do not tell them apart.
    Found Compare(const std::string& target, const std::string& source) override;
    std::optional<std::uint64_t> SizeOf(const std::string& source) override;
    TargetNameRules NameRules() override { return rules_; }

private:
    TargetNameRules rules_;
};

enum class CopyOutcome { Copied, AlreadyThere, Conflict, Failed };

struct CopyCounts {
    std::size_t Copied = 0;
    std::size_t AlreadyThere = 0;
    std::size_t Conflicts = 0;
    std::size_t Failed = 0;
};

// Hears each step's outcome and how far the copying is.
class CopyRunListener {
public:
    virtual ~CopyRunListener() = default;
    // `problem` says why for a conflict or a failure.
    virtual void StepDone(const CopyStep& step, CopyOutcome outcome, const std::string& problem) = 0;
    // Bytes copied so far of all the plan's copies, and their total.
    virtual void Progress(std::uint64_t /*copied*/, std::uint64_t /*total*/) {}
    // Asked before each step: true ends the run there (the window's "Stop"); the steps
    // not begun are neither done nor told.
    virtual bool StopRequested() { return false; }
};

// "needs N bytes, M free" when the plan's copies do not fit into `freeBytes`; empty
// when they do.
std::string SpaceProblem(const CopyPlan& plan, std::uint64_t freeBytes);

// Carries the plan out: each step's folders are made, a copy is made through
// platform::CopyNewFile, a name taken meanwhile is compared once more (already there
// or a conflict, never written over); a step that fails does not stop the others.
// Nothing is written at all when SpaceProblem(plan, freeBytes) is not empty: the
// caller checks it first.
CopyCounts CarryOutCopyPlan(const CopyPlan& plan, CopyTargetView& view, CopyRunListener& listener);

}  // namespace korvane
