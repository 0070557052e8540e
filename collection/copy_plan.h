// The plan for putting updates where the console looks: each update is copied to
//   DIR/Content/0000000000000000/<title ID>/000B0000/<file name>
// the layout a console's dashboard reads on a FAT32 USB drive or its own drive, and the
// one an emulator that loads packages kept whole reads below its content folder. A
// folder of that path that already exists in another letter case is used as it is.
//
// The plan is values: each step says where a package goes and what will happen there
// (copy, already there, conflict, refused). It never touches the disk: what lies at the
// target is asked of a CopyTargetView passed in, so the plan is tested without a disk
// and --dry-run shows it as it would be carried out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "results/result_table.h"

namespace korvane {

// What the target's file system takes as a file name.
struct TargetNameRules {
    // The longest name in bytes the system allows; 0 when it tells none.
    std::size_t MostBytes = 0;
    // A FAT file system (FAT32, exFAT): a drive meant for the console, whose own drives
    // take names of at most 42 characters.
    bool Fat = false;
    // The system refuses " * / : < > ? \ | and the control characters in names (FAT,
    // and every file system on Windows).
    bool ReservedCharacters = false;
};

// The longest file name the console's drives take.
// (http://www.wiki-scene.com/FATX: "limited to 42 characters in length")
inline constexpr std::size_t kConsoleMostNameCharacters = 42;

// What the plan asks of the disk. The real one (DiskTargetView, copy_run.h) reads it
// through platform/; the tests give one of their own.
class CopyTargetView {
public:
    enum class Found {
        Nothing,     // no entry by that name
        SameBytes,   // a file with exactly the source's bytes
        OtherBytes,  // anything else: a file with other bytes, a folder, a link
        Unreadable,  // something that could not be compared
    };

    virtual ~CopyTargetView() = default;
    // The names of the folders in `folder` (ending with "/"); none when it does not exist.
    virtual std::vector<std::string> FoldersIn(const std::string& folder) = 0;
    // What lies at `target` compared with the file at `source`.
    virtual Found Compare(const std::string& target, const std::string& source) = 0;
    // The size of the file at `source`; none when it cannot be had.
    virtual std::optional<std::uint64_t> SizeOf(const std::string& source) = 0;
    // What the target's file system takes as a name.
    virtual TargetNameRules NameRules() = 0;
};

enum class CopyAction {
    Copy,          // nothing is there yet: the package is copied
    AlreadyThere,  // a file with the same bytes is there: nothing is written
    Conflict,      // something else is there (or another step goes there): it is kept
    Refused,       // the target cannot take the name, or the source cannot be read
};

struct CopyStep {
    std::size_t Row = 0;     // the package's row (an index into the rows)
    std::string Source;      // the package's path
    std::string Folder;      // the target folder, ending with "/"
    std::string FileName;    // the package's file name, the last part of its entry name
    CopyAction Action = CopyAction::Copy;
    std::string Problem;     // for a conflict or a refusal: why, in words
    std::uint64_t Size = 0;  // the package's size in bytes

    std::string Target() const { return Folder + FileName; }
};

struct CopyPlan {
    std::string Root;               // DIR, ending with its separator
    std::vector<CopyStep> Steps;    // in the order of `rows` given, each row once
    std::uint64_t BytesToCopy = 0;  // the sizes of the steps to copy
};

// Plans the copies of `rows` (indexes into the results; a row given twice is planned
// once) from `sourceFolder` (the scanned folder, ending with its separator, as the
// rows' names are below it) into `root` (DIR, ending with its separator).
CopyPlan PlanCopies(const Results& results, std::span<const std::size_t> rows, const std::string& sourceFolder,
                    const std::string& root, CopyTargetView& view);

// Why the target cannot take `name`, in words; empty when it can.
std::string NameProblem(std::string_view name, const TargetNameRules& rules);

// The word of an action as --dry-run shows it: "copy", "already there", "conflict",
// "refused".
const char* ActionText(CopyAction action);

}  // namespace korvane
