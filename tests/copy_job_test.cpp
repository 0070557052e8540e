// "Copy newest to..." as both windows run it: the plan shown before copying, the run on
// its own thread, its report, and a stop that never leaves a part-written file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/shared/copy_job.h"
#include "platform/platform.h"
#include "results/display_text.h"
#include "tests/test_support.h"
#include "tests/update_rows.h"

namespace korvane::gui {
namespace {

using testing::TempFolder;

using testing::Update;

// Files of `text` for the rows; the rows tell the IDs and versions the newest rule reads.
Results WriteUpdates(const TempFolder& folder, const std::vector<Update>& updates) {
    for (const Update& update : updates) {
        testing::WriteFileText(folder.File(update.name), "bytes of " + update.name);
    }
    return testing::ResultsOf(updates);
}

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

CopyReport RunToEnd(const CopyPlan& plan) {
    CopyJob job;
    EXPECT_TRUE(job.Start(plan));
    EXPECT_FALSE(job.Start(plan));  // one run at a time
    return job.Finish();
}

TEST(CopyJob, PlansShowsCopiesAndReportsTheNewestOfEachGroup) {
    TempFolder source;
    TempFolder target;
    const Results results = WriteUpdates(source, {{"old.tu", 0x4D5307E6, 0x11111111, 0x100},
                                                  {"new.tu", 0x4D5307E6, 0x11111111, 0x300},
                                                  {"other.tu", 0x41410001, 0x22222222, 0x100}});
    // The target as the user gave it, with the system's separator; below it the
    // console's layout.
    const std::string dir = platform::FolderWithSeparator(target.Path()) + "Content/0000000000000000/";
    CopyPreparation first = PrepareCopy(results, GameLibrary(), source.Folder(), target.Path());
    ASSERT_EQ(first.Problem, "");
    EXPECT_EQ(Utf8(CopyPlanText(first.Plan)),
              "2 to copy (32 bytes), 0 already there, 0 conflicts, 0 refused\n"
              "copy new.tu to " + dir + "4D5307E6/000B0000/new.tu\n"
              "copy other.tu to " + dir + "41410001/000B0000/other.tu\n");
    EXPECT_EQ(Utf8(CopyReportText(RunToEnd(first.Plan))), "Copied 2, already there 0, conflicts 0, failed 0");
    EXPECT_EQ(testing::ReadFileText(dir + "4D5307E6/000B0000/new.tu"), "bytes of new.tu");
    EXPECT_FALSE(std::filesystem::exists(dir + "4D5307E6/000B0000/old.tu"));

    // Again: all there. A file of another content is kept and named.
    testing::WriteFileText(dir + "41410001/000B0000/other.tu", "the user's own");
    const CopyPreparation second = PrepareCopy(results, GameLibrary(), source.Folder(), target.Path());
    EXPECT_EQ(Utf8(CopyPlanText(second.Plan)),
              "0 to copy (0 bytes), 1 already there, 1 conflicts, 0 refused\n"
              "already there: " + dir + "4D5307E6/000B0000/new.tu\n"
              "conflict: " + dir + "41410001/000B0000/other.tu (" + second.Plan.Steps[1].Problem + ")\n");
    const CopyReport report = RunToEnd(second.Plan);
    EXPECT_EQ(Utf8(CopyReportText(report)), "Copied 0, already there 1, conflicts 1, failed 0");
    ASSERT_EQ(report.Problems.size(), 1u);
    EXPECT_EQ(report.Problems[0].rfind("other.tu: ", 0), 0u) << report.Problems[0];
    EXPECT_EQ(testing::ReadFileText(dir + "41410001/000B0000/other.tu"), "the user's own");

    // A target that is not there copies nothing.
    const CopyPreparation missing = PrepareCopy(results, GameLibrary(), source.Folder(), target.File("none"));
    EXPECT_EQ(missing.Problem.rfind("cannot copy to \"" + target.File("none") + "\": ", 0), 0u) << missing.Problem;
}

TEST(CopyJob, AStopEndsTheRunBetweenFilesAndLeavesNoPartOfAFile) {
    TempFolder source;
    TempFolder target;
    std::vector<Update> updates;
    for (std::uint32_t i = 0; i < 40; ++i) {
        updates.push_back({"u" + std::to_string(i) + ".tu", 0x4D530000 + i, 0x11111111, 0x100});
    }
    const Results results = WriteUpdates(source, updates);
    const CopyPreparation preparation = PrepareCopy(results, GameLibrary(), source.Folder(), target.Path());
    CopyJob job;
    ASSERT_TRUE(job.Start(preparation.Plan));
    job.Stop();
    const CopyReport report = job.Finish();
    EXPECT_TRUE(job.Done());
    EXPECT_EQ(report.Counts.Copied + report.NotDone, 40u) << Utf8(CopyReportText(report));
    // Every file copied is whole; nothing else lies in the target's folders.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(target.Path())) {
        if (entry.is_regular_file()) {
            ++files;
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(testing::ReadFileText(entry.path().string()), "bytes of " + name);
        }
    }
    EXPECT_EQ(files, report.Counts.Copied);
}

TEST(CopyJob, WakesTheWindowAfterEachFileAndLastOnceTheRunHasEnded) {
    TempFolder source;
    TempFolder target;
    const Results results = WriteUpdates(source, {{"a.tu", 0x4D530001, 0x11111111, 0x100},
                                                  {"b.tu", 0x4D530002, 0x11111111, 0x100},
                                                  {"c.tu", 0x4D530003, 0x11111111, 0x100}});
    const CopyPreparation preparation = PrepareCopy(results, GameLibrary(), source.Folder(), target.Path());
    CopyJob job;
    int wakes = 0;  // the run's thread only, until Finish
    bool doneAtLastWake = false;
    ASSERT_TRUE(job.Start(preparation.Plan, [&] {
        ++wakes;
        doneAtLastWake = job.Done();
    }));
    const CopyReport report = job.Finish();
    EXPECT_EQ(report.Counts.Copied, 3u);
    EXPECT_GE(wakes, 4) << "a file each, and the end";
    EXPECT_TRUE(doneAtLastWake) << "the last wake finds the run ended";
}

}  // namespace
}  // namespace korvane::gui
