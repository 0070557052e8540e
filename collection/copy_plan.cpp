#include "collection/copy_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "text/text.h"

namespace korvane {

namespace {

// `text` with its ASCII letters made upper case, so names that differ only in their
// case meet as one key.
std::string FoldedAscii(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
    }
    return folded;
}

// The name `wanted` has among `existing`: itself when there, else the first in another
// letter case, else `wanted` (to be made).
std::string NameInFolder(const std::vector<std::string>& existing, const std::string& wanted) {
    if (std::find(existing.begin(), existing.end(), wanted) != existing.end()) {
        return wanted;
    }
    for (const std::string& name : existing) {
        if (EqualIgnoringAsciiCase(name, wanted)) {
            return name;
        }
    }
    return wanted;
}

// The last part of an entry name ("sub/x.bin" under -r gives "x.bin").
std::string FileNameOf(const std::string& entryName) {
    const std::size_t slash = entryName.rfind('/');
    return slash == std::string::npos ? entryName : entryName.substr(slash + 1);
}

// Characters in UTF-8 (bytes that do not continue a character); bytes that are no
// UTF-8 count one each.
std::size_t CharacterCount(std::string_view name) {
    return static_cast<std::size_t>(std::count_if(name.begin(), name.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

}  // namespace

std::string NameProblem(std::string_view name, const TargetNameRules& rules) {
    if (rules.MostBytes > 0 && name.size() > rules.MostBytes) {
        return "the name is too long for the target's file system (" + std::to_string(name.size()) +
               " bytes, at most " + std::to_string(rules.MostBytes) + ")";
    }
    if (rules.Fat && CharacterCount(name) > kConsoleMostNameCharacters) {
        return "the name is too long for the console's drives (" + std::to_string(CharacterCount(name)) +
               " characters, at most " + std::to_string(kConsoleMostNameCharacters) + ")";
    }
    if (rules.ReservedCharacters) {
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) {
                return byte < 0x20 ? "the target's file system refuses control characters in names"
                                   : std::string("the target's file system refuses the character '") + c +
                                         "' in names";
            }
        }
    }
    return {};
}

const char* ActionText(CopyAction action) {
    switch (action) {
        case CopyAction::Copy: return "copy";
        case CopyAction::AlreadyThere: return "already there";
        case CopyAction::Conflict: return "conflict";
        case CopyAction::Refused: return "refused";
    }
    return "";
}

CopyPlan PlanCopies(const Results& results, std::span<const std::size_t> rows, const std::string& sourceFolder,
                    const std::string& root, CopyTargetView& view) {
    CopyPlan plan;
    plan.Root = root;
    const TargetNameRules rules = view.NameRules();
    std::map<std::string, std::vector<std::string>> foldersIn;  // each folder asked once
    const auto folderPath = [&](const std::vector<std::string>& parts) {
        std::string path = root;
        for (const std::string& part : parts) {
            auto known = foldersIn.find(path);
            if (known == foldersIn.end()) {
                known = foldersIn.emplace(path, view.FoldersIn(path)).first;
            }
            path += NameInFolder(known->second, part) + "/";
        }
        return path;
    };
    std::set<std::size_t> planned;
    std::map<std::string, std::string> targets;  // each target (letters folded) and the file going there
    for (const std::size_t row : rows) {
        if (!planned.insert(row).second) {
            continue;
        }
        const ResultRow& result = results.Rows[row];
        CopyStep step;
        step.Row = row;
        step.Source = sourceFolder + result.Name;
        step.FileName = FileNameOf(result.Name);
        step.Folder = folderPath({"Content", "0000000000000000", HexBytes(result.Package.TitleId), "000B0000"});
        std::string problem = NameProblem(step.FileName, rules);
        const std::optional<std::uint64_t> size = view.SizeOf(step.Source);
        if (!problem.empty()) {
            step.Action = CopyAction::Refused;
            step.Problem = std::move(problem);
        } else if (!size) {
            step.Action = CopyAction::Refused;
            step.Problem = "the package cannot be read";
        } else if (const auto earlier = targets.emplace(FoldedAscii(step.Target()), result.Name); !earlier.second) {
            step.Action = CopyAction::Conflict;
            step.Problem = "\"" + earlier.first->second + "\" goes to the same place";
        } else {
            step.Size = *size;
            switch (view.Compare(step.Target(), step.Source)) {
                case CopyTargetView::Found::Nothing:
                    step.Action = CopyAction::Copy;
                    plan.BytesToCopy += step.Size;
                    break;
                case CopyTargetView::Found::SameBytes: step.Action = CopyAction::AlreadyThere; break;
                case CopyTargetView::Found::OtherBytes:
                    step.Action = CopyAction::Conflict;
                    step.Problem = "another file is there";
                    break;
                case CopyTargetView::Found::Unreadable:
                    step.Action = CopyAction::Conflict;
                    step.Problem = "something is there that cannot be compared";
                    break;
            }
        }
        plan.Steps.push_back(std::move(step));
    }
    return plan;
}

}  // namespace korvane
