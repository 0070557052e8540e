#include "collection/copy_run.h"

#include <algorithm>
#include <vector>

#include "platform/platform.h"
#include "text/text.h"

namespace korvane {

namespace {

bool IsFolder(const std::string& path, platform::EntryKind kind) {
    if (kind == platform::EntryKind::Unknown) {
        kind = platform::StatusOf(path);
    }
    return kind == platform::EntryKind::Folder;
}

// Whether the two open files hold the same bytes; none when one could not be read.
std::optional<bool> SameBytes(platform::ReadOnlyFile& a, platform::ReadOnlyFile& b) {
    const std::int64_t size = a.Size();
    if (size < 0 || b.Size() < 0) {
        return std::nullopt;
    }
    if (size != b.Size()) {
        return false;
    }
    constexpr std::size_t kPiece = 1u << 20;
    std::vector<char> left(kPiece);
    std::vector<char> right(kPiece);
    for (std::uint64_t offset = 0; offset < static_cast<std::uint64_t>(size);) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - offset));
        // A short read is continued by the next round, never taken for the end.
        const std::int64_t got = a.ReadAt(offset, left.data(), want);
        if (got <= 0) {
            return std::nullopt;
        }
        const auto count = static_cast<std::size_t>(got);
        for (std::size_t done = 0; done < count;) {
            const std::int64_t more = b.ReadAt(offset + done, right.data() + done, count - done);
            if (more <= 0) {
                return std::nullopt;
            }
            done += static_cast<std::size_t>(more);
        }
        if (!std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(count), right.begin())) {
            return false;
        }
        offset += count;
    }
    return true;
}

// The folders from the plan's root down to the step's folder, outermost first.
std::vector<std::string> FoldersBelowRoot(const std::string& root, const std::string& folder) {
    std::vector<std::string> folders;
    for (std::size_t slash = folder.find('/', root.size()); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        folders.push_back(folder.substr(0, slash));
    }
    return folders;
}

}  // namespace

TargetNameRules NameRulesOf(const platform::FileSystemFacts& facts) {
    TargetNameRules rules;
    rules.MostBytes = facts.MostNameBytes;
    rules.Fat = facts.Fat;
    rules.ReservedCharacters = facts.ReservedCharacters;
    return rules;
}

std::vector<std::string> DiskTargetView::FoldersIn(const std::string& folder) {
    platform::FolderNames names;
    std::vector<std::string> folders;
    // A folder that cannot be listed is taken as not there: making it then fails and
    // that step says why.
    platform::ListFolder(folder, names);
    for (std::size_t i = 0; i < names.Size(); ++i) {
        const std::string name(names.Name(i));
        if (IsFolder(folder + name, names.Kind(i))) {
            folders.push_back(name);
        }
    }
    return folders;
}

CopyTargetView::Found DiskTargetView::Compare(const std::string& target, const std::string& source) {
    const std::string folder = platform::FolderOfPath(target);
    const std::string wanted = target.substr(folder.size());
    platform::FolderNames names;
    if (platform::ListFolder(folder, names) != 0 && names.Size() == 0) {
        // Not there yet (the usual case for a first copy), or not to be listed: then
        // the copy's own creation fails and says why.
        return Found::Nothing;
    }
    for (std::size_t i = 0; i < names.Size(); ++i) {
        if (!EqualIgnoringAsciiCase(names.Name(i), wanted)) {
            continue;
        }
        const std::string path = folder + std::string(names.Name(i));
        platform::EntryKind kind = names.Kind(i);
        if (kind == platform::EntryKind::Unknown) {
            kind = platform::StatusOf(path);
        }
        if (kind != platform::EntryKind::File) {
            return Found::OtherBytes;
        }
        platform::ReadOnlyFile there;
        platform::ReadOnlyFile original;
        if (there.Open(path) != 0 || original.Open(source) != 0) {
            return Found::Unreadable;
        }
        const std::optional<bool> same = SameBytes(there, original);
        return !same ? Found::Unreadable : *same ? Found::SameBytes : Found::OtherBytes;
    }
    return Found::Nothing;
}

std::optional<std::uint64_t> DiskTargetView::SizeOf(const std::string& source) {
    platform::ReadOnlyFile file;
    if (file.Open(source) != 0) {
        return std::nullopt;
    }
    const std::int64_t size = file.Size();
    return size < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(size));
}

std::string SpaceProblem(const CopyPlan& plan, std::uint64_t freeBytes) {
    if (plan.BytesToCopy <= freeBytes) {
        return {};
    }
    return "needs " + std::to_string(plan.BytesToCopy) + " bytes, " + std::to_string(freeBytes) + " free";
}

CopyCounts CarryOutCopyPlan(const CopyPlan& plan, CopyTargetView& view, CopyRunListener& listener) {
    CopyCounts counts;
    std::uint64_t copiedBefore = 0;  // the bytes of the copies done
    for (const CopyStep& step : plan.Steps) {
        if (listener.StopRequested()) {
            break;
        }
        CopyOutcome outcome = CopyOutcome::Failed;
        std::string problem = step.Problem;
        switch (step.Action) {
            case CopyAction::AlreadyThere: outcome = CopyOutcome::AlreadyThere; break;
            case CopyAction::Conflict: outcome = CopyOutcome::Conflict; break;
            case CopyAction::Refused: outcome = CopyOutcome::Failed; break;
            case CopyAction::Copy: {
                platform::ErrorCode error = 0;
                for (const std::string& folder : FoldersBelowRoot(plan.Root, step.Folder)) {
                    if ((error = platform::MakeFolder(folder)) != 0) {
                        problem = "cannot make folder \"" + folder + "\": " + platform::SystemErrorText(error);
                        break;
                    }
                }
                if (error != 0) {
                    break;
                }
                error = platform::CopyNewFile(step.Source, step.Folder, step.FileName, [&](std::uint64_t copied) {
                    listener.Progress(copiedBefore + copied, plan.BytesToCopy);
                });
                copiedBefore += step.Size;
                if (error == 0) {
                    outcome = CopyOutcome::Copied;
                } else if (error == platform::kNameTaken) {
                    // Something came meanwhile under that name: it is kept either way.
                    const CopyTargetView::Found found = view.Compare(step.Target(), step.Source);
                    outcome = found == CopyTargetView::Found::SameBytes ? CopyOutcome::AlreadyThere
                                                                        : CopyOutcome::Conflict;
                    problem = "another file is there";
                } else {
                    problem = platform::SystemErrorText(error);
                }
                break;
            }
        }
        switch (outcome) {
            case CopyOutcome::Copied: ++counts.Copied; break;
            case CopyOutcome::AlreadyThere: ++counts.AlreadyThere; break;
            case CopyOutcome::Conflict: ++counts.Conflicts; break;
            case CopyOutcome::Failed: ++counts.Failed; break;
        }
        listener.StepDone(step, outcome, problem);
    }
    return counts;
}

}  // namespace korvane
