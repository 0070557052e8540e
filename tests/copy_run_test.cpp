// The copy service and the carrying out of a plan, with real folders: a copy is made
// under a temporary name and only then takes its name, never over anything; a second
// run finds everything already there; a file in the way is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collection/copy_run.h"
#include "platform/file_copy.h"
#include "tests/test_support.h"

namespace korvane {
namespace {

using testing::ReadFileText;
using testing::TempFolder;
using testing::WriteFileText;

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CopyNewFile, CopiesUnderATemporaryNameThenNeverOverAnything) {
    TempFolder from;
    TempFolder to;
    const std::string bytes(3 * 1024 * 1024 + 17, 'k');
    WriteFileText(from.File("tu.bin"), bytes);

    std::uint64_t heard = 0;
    ASSERT_EQ(platform::CopyNewFile(from.File("tu.bin"), to.Folder(), "tu.bin", [&](std::uint64_t n) { heard = n; }), 0);
    EXPECT_EQ(ReadFileText(to.File("tu.bin")), bytes);
    EXPECT_EQ(heard, bytes.size());
    EXPECT_EQ(NamesIn(to.Path()), std::vector<std::string>{"tu.bin"});
    EXPECT_EQ(ReadFileText(from.File("tu.bin")), bytes);  // only read

    // The name taken: what is there stays as it was, and no temporary file is left.
    WriteFileText(to.File("taken.bin"), "mine");
    EXPECT_EQ(platform::CopyNewFile(from.File("tu.bin"), to.Folder(), "taken.bin", nullptr), platform::kNameTaken);
    EXPECT_EQ(ReadFileText(to.File("taken.bin")), "mine");
    // A source that cannot be opened, a target folder that is not there.
    EXPECT_NE(platform::CopyNewFile(from.File("none.bin"), to.Folder(), "none.bin", nullptr), 0);
    EXPECT_NE(platform::CopyNewFile(from.File("tu.bin"), to.File("no-folder") + "/", "tu.bin", nullptr), 0);
    EXPECT_EQ(NamesIn(to.Path()), (std::vector<std::string>{"taken.bin", "tu.bin"}));
}

TEST(CopyNewFile, FoldersAndTheFileSystemsFacts) {
    TempFolder to;
    EXPECT_EQ(platform::MakeFolder(to.File("Content")), 0);
    EXPECT_EQ(platform::MakeFolder(to.File("Content")), 0);  // already there
    WriteFileText(to.File("file"), "x");
    EXPECT_NE(platform::MakeFolder(to.File("file")), 0);
    EXPECT_NE(platform::MakeFolder(to.File("none/deeper")), 0);

    platform::FileSystemFacts facts;
    ASSERT_EQ(platform::DescribeFileSystem(to.Folder(), facts), 0);
    EXPECT_GT(facts.FreeBytes, 0u);
    EXPECT_NE(platform::DescribeFileSystem(to.File("none") + "/", facts), 0);
}

// Records what the run tells.
class Heard final : public CopyRunListener {
public:
    void StepDone(const CopyStep& step, CopyOutcome outcome, const std::string& problem) override {
        static const char* const kWords[] = {"copied", "already there", "conflict", "failed"};
        lines.push_back(step.FileName + ": " + kWords[static_cast<int>(outcome)] +
                        (problem.empty() ? std::string() : " (" + problem + ")"));
    }
    void Progress(std::uint64_t copied, std::uint64_t total) override {
        lastCopied = copied;
        lastTotal = total;
    }
    std::vector<std::string> lines;
    std::uint64_t lastCopied = 0;
    std::uint64_t lastTotal = 0;
};

Results TwoUpdates() {
    Results results;
    Package a;
    a.TitleId = {0x4D, 0x53, 0x07, 0xE6};
    Package b;
    b.TitleId = {0x41, 0x56, 0x08, 0x17};
    FinishRow(results, "a.bin", a);
    FinishRow(results, "sub/b.bin", b);
    return results;
}

TEST(CarryOutCopyPlan, AFreshTargetThenASecondRunThenAConflict) {
    TempFolder packages;
    TempFolder usb;
    WriteFileText(packages.File("a.bin"), "update a");
    std::filesystem::create_directories(packages.File("sub"));
    WriteFileText(packages.File("sub/b.bin"), "update b, longer");
    const Results results = TwoUpdates();
    const std::vector<std::size_t> rows = {0, 1};
    DiskTargetView view(TargetNameRules{});

    CopyPlan plan = PlanCopies(results, rows, packages.Folder(), usb.Folder(), view);
    EXPECT_EQ(plan.BytesToCopy, 8u + 16u);
    EXPECT_EQ(SpaceProblem(plan, 23), "needs 24 bytes, 23 free");
    EXPECT_EQ(SpaceProblem(plan, 24), "");
    Heard heard;
    CopyCounts counts = CarryOutCopyPlan(plan, view, heard);
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"a.bin: copied", "b.bin: copied"}));
    EXPECT_EQ(counts.Copied, 2u);
    EXPECT_EQ(heard.lastCopied, 24u);
    EXPECT_EQ(heard.lastTotal, 24u);
    const std::string a = usb.File("Content/0000000000000000/4D5307E6/000B0000/a.bin");
    EXPECT_EQ(ReadFileText(a), "update a");
    EXPECT_EQ(NamesIn(usb.File("Content/0000000000000000/41560817/000B0000")), std::vector<std::string>{"b.bin"});

    // Again: everything is there already and nothing is written.
    plan = PlanCopies(results, rows, packages.Folder(), usb.Folder(), view);
    EXPECT_EQ(plan.BytesToCopy, 0u);
    heard.lines.clear();
    counts = CarryOutCopyPlan(plan, view, heard);
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"a.bin: already there", "b.bin: already there"}));
    EXPECT_EQ(counts.AlreadyThere, 2u);

    // Another file where a.bin goes, and the plan made before it came: it is kept and
    // b.bin is still copied.
    std::filesystem::remove_all(usb.File("Content"));
    plan = PlanCopies(results, rows, packages.Folder(), usb.Folder(), view);
    std::filesystem::create_directories(usb.File("Content/0000000000000000/4D5307E6/000B0000"));
    WriteFileText(a, "someone else's");
    heard.lines.clear();
    counts = CarryOutCopyPlan(plan, view, heard);
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"a.bin: conflict (another file is there)", "b.bin: copied"}));
    EXPECT_EQ(counts.Conflicts, 1u);
    EXPECT_EQ(counts.Copied, 1u);
    EXPECT_EQ(ReadFileText(a), "someone else's");
    EXPECT_EQ(NamesIn(usb.File("Content/0000000000000000/4D5307E6/000B0000")), std::vector<std::string>{"a.bin"});
}

TEST(CarryOutCopyPlan, AFolderInTheWayFailsThatStepAlone) {
    TempFolder packages;
    TempFolder usb;
    WriteFileText(packages.File("a.bin"), "update a");
    std::filesystem::create_directories(packages.File("sub"));
    WriteFileText(packages.File("sub/b.bin"), "update b");
    // A file named like the first title's folder.
    std::filesystem::create_directories(usb.File("Content/0000000000000000"));
    WriteFileText(usb.File("Content/0000000000000000/4D5307E6"), "not a folder");
    const Results results = TwoUpdates();
    const std::vector<std::size_t> rows = {0, 1};
    DiskTargetView view(TargetNameRules{});
    const CopyPlan plan = PlanCopies(results, rows, packages.Folder(), usb.Folder(), view);
    Heard heard;
    const CopyCounts counts = CarryOutCopyPlan(plan, view, heard);
    EXPECT_EQ(counts.Failed, 1u);
    EXPECT_EQ(counts.Copied, 1u);
    ASSERT_EQ(heard.lines.size(), 2u);
    EXPECT_EQ(heard.lines[0].rfind("a.bin: failed (cannot make folder \"" + usb.Folder() + "Content/0000000000000000/4D5307E6\": ", 0),
              0u)
        << heard.lines[0];
    EXPECT_EQ(ReadFileText(usb.File("Content/0000000000000000/4D5307E6")), "not a folder");
}

}  // namespace
}  // namespace korvane
