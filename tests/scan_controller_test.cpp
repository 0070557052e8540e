// The buttons' logic without a window: the background scan delivering rows in listing
// order, which button is enabled when, saving before and after a scan, and cancelling.
// Runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gui/shared/scan_controller.h"
#include "results/display_text.h"
#include "results/list_file.h"
#include "tests/scan_results.h"
#include "tests/test_fixtures.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace korvane::gui {
namespace {

using testing::TempFolder;

// The toolkit's part: the scan's thread wakes the window's thread, which drains. While
// held, the scan's thread waits inside its first wake-up until released.
class Waker {
public:
    std::function<void()> Function() {
        return [this] {
            std::unique_lock lock(mutex_);
            signalled_ = true;
            ++wakes_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !hold_; });
        };
    }

    void Hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }
    // Waits until the scan's thread has woken the window's thread.
    void WaitForWake() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return signalled_; });
        signalled_ = false;
    }
    int Wakes() {
        std::lock_guard lock(mutex_);
        return wakes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
    bool hold_ = false;
    int wakes_ = 0;
};

// What the window would be told, with the state seen at each change.
class RecordingView : public ControllerView {
public:
    explicit RecordingView(const ScanController*& controller) : controller_(controller) {}
    void RowCountChanged(int oldCount, int newCount) override { counts.emplace_back(oldCount, newCount); }
    void StateChanged() override {
        states.push_back({controller_->ScanEnabled(), controller_->SaveEnabled(), Utf16ToUtf8(controller_->StatusText())});
    }

    struct State {
        bool scanEnabled;
        bool saveEnabled;
        std::string status;
    };
    std::vector<std::pair<int, int>> counts;
    std::vector<State> states;

private:
    const ScanController*& controller_;
};

class ScanControllerTest : public ::testing::Test {
protected:
    ScanControllerTest() : view_(viewed_), controller_(folder_.Folder(), waker_.Function(), &view_) {
        viewed_ = &controller_;
    }

    // Wakes and drains as the window's event loop does, until the scan has ended.
    void RunToEnd() {
        while (controller_.Running()) {
            waker_.WaitForWake();
            controller_.Drain();
        }
    }

    void WritePackages(int count) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "tu_%03d.bin", i);
            ASSERT_TRUE(tools::WritePackage(folder_.File(name),
                                            testing::SamplePackage(0x10000000u + static_cast<std::uint32_t>(i),
                                                                   "Update " + std::to_string(i))));
        }
    }

    std::string ListFile() const { return folder_.File(kListFileName); }

    TempFolder folder_;
    Waker waker_;
    const ScanController* viewed_ = nullptr;
    RecordingView view_;
    ScanController controller_;
};

TEST_F(ScanControllerTest, RowsArriveInListingOrderAsTheCoresScanMakesThem) {
    WritePackages(40);
    testing::WriteFileText(folder_.File("notes.txt"), "not a package");
    tools::PackagePlan damaged = testing::SamplePackage(0x0BADCAFE, "Cut Short");
    damaged.truncateAt = tools::DataOffset(1) + 2;  // the patch executable is cut short
    ASSERT_TRUE(tools::WritePackage(folder_.File("damaged.bin"), damaged));

    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();

    Results expected;
    ASSERT_EQ(ScanFolder(folder_.Folder(), expected), 0);
    ASSERT_EQ(expected.Rows.size(), 41u);
    const Results& results = controller_.CurrentResults();
    EXPECT_EQ(testing::SummaryLines(results), testing::SummaryLines(expected));
    EXPECT_EQ(CurrentRow(results), 42);
    ASSERT_EQ(controller_.RowCount(), 41);
    for (int row = 0; row < 41; ++row) {
        const RowCells cells = MakeCells(row + 1, expected.Rows[static_cast<std::size_t>(row)]);
        EXPECT_EQ(Utf16ToUtf8(controller_.Row(row)[kColFileName]), cells[kColFileName]);
        EXPECT_EQ(Utf16ToUtf8(controller_.Row(row)[kColNumber]), std::to_string(row + 1));
    }

    // The view was told of rows only ever growing at the end, from none to all.
    ASSERT_FALSE(view_.counts.empty());
    int shown = 0;
    for (const auto& [oldCount, newCount] : view_.counts) {
        EXPECT_EQ(oldCount, shown);
        EXPECT_GT(newCount, oldCount);
        shown = newCount;
    }
    EXPECT_EQ(shown, 41);

    const StatusFacts status = controller_.Status();
    EXPECT_TRUE(status.Scanned);
    EXPECT_EQ(status.Packages, 41u);
    EXPECT_EQ(status.Damaged, 1u);
    EXPECT_EQ(status.Skipped, 0u);
    EXPECT_EQ(view_.states.back().status, "Scanned " + folder_.Path() + ": 41 packages (1 damaged)");
}

// A row's texts are made when it is first asked for, as a grid asks for the rows it
// shows: whatever row is asked for first, each shows its own package and number, and a
// new scan of a changed folder shows its own rows, not the texts made for the last one.
TEST_F(ScanControllerTest, EachRowShowsItsOwnTextsWhicheverIsAskedForFirst) {
    WritePackages(3);
    const auto cellsOf = [this](int row) {
        const DisplayRow& shown = controller_.Row(row);
        return std::vector<std::string>{Utf16ToUtf8(shown[kColNumber]), Utf16ToUtf8(shown[kColFileName]),
                                        Utf16ToUtf8(shown[kColPatchName])};
    };
    using Cells = std::vector<std::string>;

    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();
    ASSERT_EQ(controller_.RowCount(), 3);
    EXPECT_EQ(cellsOf(2), (Cells{"3", "tu_002.bin", "Update 2"}));
    EXPECT_EQ(cellsOf(0), (Cells{"1", "tu_000.bin", "Update 0"}));
    EXPECT_EQ(cellsOf(1), (Cells{"2", "tu_001.bin", "Update 1"}));
    EXPECT_EQ(cellsOf(2), (Cells{"3", "tu_002.bin", "Update 2"}));

    std::filesystem::remove(folder_.File("tu_000.bin"));
    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();
    ASSERT_EQ(controller_.RowCount(), 2);
    EXPECT_EQ(cellsOf(1), (Cells{"2", "tu_002.bin", "Update 2"}));
    EXPECT_EQ(cellsOf(0), (Cells{"1", "tu_001.bin", "Update 1"}));
}

TEST_F(ScanControllerTest, SaveIsOffUntilAScanHasEndedAndNeverTouchesAnEarlierListBefore) {
    WritePackages(2);
    testing::WriteFileText(ListFile(), "a list the user kept\r\n");
    EXPECT_TRUE(controller_.ScanEnabled());
    EXPECT_FALSE(controller_.SaveEnabled());
    EXPECT_FALSE(controller_.Save());
    EXPECT_EQ(testing::ReadFileText(ListFile()), "a list the user kept\r\n");

    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();
    EXPECT_TRUE(controller_.ScanEnabled());
    EXPECT_TRUE(controller_.SaveEnabled());
    EXPECT_TRUE(controller_.Save());
    EXPECT_EQ(testing::ReadFileText(ListFile()), BuildSummaryList(controller_.CurrentResults()).Text());
    EXPECT_EQ(controller_.Status().SavedTo, ListFile());
    EXPECT_EQ(view_.states.back().status,
              "Scanned " + folder_.Path() + ": 2 packages. Saved to " + ListFile());
}

TEST_F(ScanControllerTest, AfterAScanThatFoundNothingSavingWritesTheEmptyList) {
    testing::WriteFileText(ListFile(), "an older list\r\n");
    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();
    EXPECT_EQ(controller_.RowCount(), 0);
    EXPECT_TRUE(controller_.Save());
    EXPECT_EQ(testing::ReadFileText(ListFile()), "");
}

TEST_F(ScanControllerTest, WhileAScanRunsBothButtonsAreOffAndNeitherOperationStarts) {
    WritePackages(3);
    testing::WriteFileText(ListFile(), "kept\r\n");
    waker_.Hold();
    ASSERT_TRUE(controller_.StartScan());
    // The scan's thread now waits inside its first wake-up: the scan runs.
    EXPECT_TRUE(controller_.Running());
    EXPECT_FALSE(controller_.ScanEnabled());
    EXPECT_FALSE(controller_.SaveEnabled());
    EXPECT_FALSE(view_.states.back().scanEnabled);
    EXPECT_FALSE(view_.states.back().saveEnabled);
    EXPECT_EQ(view_.states.back().status, "Scanning " + folder_.Path() + ": 0 packages so far");
    EXPECT_FALSE(controller_.StartScan());
    EXPECT_FALSE(controller_.StartScan(folder_.Folder() + "elsewhere/"));
    EXPECT_EQ(controller_.Folder(), folder_.Folder());
    EXPECT_FALSE(controller_.Save());
    EXPECT_EQ(testing::ReadFileText(ListFile()), "kept\r\n");

    waker_.Release();
    RunToEnd();
    EXPECT_EQ(controller_.RowCount(), 3);
    EXPECT_TRUE(view_.states.back().scanEnabled);
    EXPECT_TRUE(view_.states.back().saveEnabled);
}

TEST_F(ScanControllerTest, CancellingStopsTheScanKeepsWhatWasShownAndCountsAsNoScan) {
    WritePackages(60);
    waker_.Hold();
    ASSERT_TRUE(controller_.StartScan());
    waker_.WaitForWake();  // the first package is queued
    controller_.RequestCancel();
    waker_.Release();
    controller_.Cancel();

    EXPECT_FALSE(controller_.Running());
    EXPECT_TRUE(controller_.ScanEnabled());
    EXPECT_FALSE(controller_.SaveEnabled());
    EXPECT_EQ(controller_.RowCount(), 0);  // nothing was drained before the cancel
    controller_.Drain();                   // a wake-up still on its way finds nothing
    EXPECT_EQ(controller_.RowCount(), 0);

    // The next scan runs whole.
    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();
    EXPECT_EQ(controller_.RowCount(), 60);
}

TEST_F(ScanControllerTest, CancellingKeepsTheRowsAlreadyShown) {
    WritePackages(60);
    waker_.Hold();
    ASSERT_TRUE(controller_.StartScan());
    waker_.WaitForWake();
    controller_.Drain();  // the first package's row is shown
    EXPECT_EQ(controller_.RowCount(), 1);
    controller_.RequestCancel();
    waker_.Release();
    controller_.Cancel();
    EXPECT_GE(controller_.RowCount(), 1);
    EXPECT_LT(controller_.RowCount(), 60);
    EXPECT_EQ(Utf16ToUtf8(controller_.Row(0)[kColNumber]), "1");
    // The status says so, and no list of a cancelled scan can be saved.
    EXPECT_TRUE(controller_.Cancelled());
    EXPECT_FALSE(controller_.SaveEnabled());
    EXPECT_EQ(view_.states.back().status.rfind("Scan of " + folder_.Path() + " cancelled: ", 0), 0u)
        << view_.states.back().status;
    ASSERT_TRUE(controller_.StartScan());
    EXPECT_FALSE(controller_.Cancelled());
    RunToEnd();
}

// A window may hold its drains back (the Qt window finishes rows when it shows them):
// the scan's end wakes it although a wake-up is pending, and then every row queued is
// finished, in listing order, whether one Drain ends the scan or a cancel keeps what was
// queued (the scan then counting as cancelled, its end dropped).
TEST_F(ScanControllerTest, RowsHeldBackToTheEndOrACancelAreFinishedInListingOrder) {
    WritePackages(60);
    Results expected;
    ASSERT_EQ(ScanFolder(folder_.Folder(), expected), 0);
    const auto runWithoutDraining = [this] {
        const int wakes = waker_.Wakes();
        ASSERT_TRUE(controller_.StartScan());
        // The first package wakes the window; with no Drain, only the end wakes it again.
        while (!controller_.EndQueued() || waker_.Wakes() - wakes < 2) {
            waker_.WaitForWake();
        }
        EXPECT_EQ(waker_.Wakes() - wakes, 2);
        EXPECT_TRUE(controller_.Running());
        EXPECT_EQ(controller_.RowCount(), 0);
    };

    runWithoutDraining();
    controller_.Cancel(/*keepQueued=*/true);
    EXPECT_EQ(testing::SummaryLines(controller_.CurrentResults()), testing::SummaryLines(expected));
    EXPECT_EQ(Utf16ToUtf8(controller_.Row(59)[kColNumber]), "60");
    EXPECT_EQ(view_.counts.back(), std::make_pair(0, 60));
    EXPECT_FALSE(controller_.Running());
    EXPECT_TRUE(controller_.Cancelled());
    EXPECT_FALSE(controller_.SaveEnabled());
    EXPECT_EQ(view_.states.back().status.rfind("Scan of " + folder_.Path() + " cancelled: ", 0), 0u)
        << view_.states.back().status;
    controller_.Drain();  // the end's wake-up finds nothing
    EXPECT_TRUE(controller_.Cancelled());

    runWithoutDraining();
    controller_.Drain();
    EXPECT_EQ(testing::SummaryLines(controller_.CurrentResults()), testing::SummaryLines(expected));
    EXPECT_EQ(view_.counts.back(), std::make_pair(0, 60));
    EXPECT_FALSE(controller_.Running());
    EXPECT_TRUE(controller_.Scanned());
    EXPECT_TRUE(controller_.SaveEnabled());
}

TEST(ScanControllerLifetime, DestroyingTheControllerDuringAScanStopsAndJoinsIt) {
    TempFolder folder;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(tools::WritePackage(folder.File("p" + std::to_string(i)), testing::SamplePackage(1, "P")));
    }
    Waker waker;
    {
        ScanController controller(folder.Folder(), waker.Function());
        ASSERT_TRUE(controller.StartScan());
        waker.WaitForWake();
    }  // no Drain: the destructor cancels and waits for the thread
    EXPECT_GE(waker.Wakes(), 1);
}

TEST_F(ScanControllerTest, ADroppedFolderIsScannedAndTheListIsSavedThere) {
    WritePackages(1);
    TempFolder other;
    ASSERT_TRUE(tools::WritePackage(other.File("a.bin"), testing::SamplePackage(0xA, "A")));
    ASSERT_TRUE(tools::WritePackage(other.File("b.bin"), testing::SamplePackage(0xB, "B")));

    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();
    ASSERT_TRUE(controller_.StartScan(other.Folder()));
    EXPECT_EQ(controller_.RowCount(), 0);
    EXPECT_FALSE(controller_.SaveEnabled());
    RunToEnd();
    EXPECT_EQ(controller_.Folder(), other.Folder());
    EXPECT_EQ(controller_.RowCount(), 2);
    EXPECT_TRUE(controller_.Save());
    EXPECT_TRUE(std::filesystem::exists(other.File(kListFileName)));
    EXPECT_FALSE(std::filesystem::exists(ListFile()));
}

// Games added one by one (a file, an extracted disc) build up the library; a path that
// is none is listed and said; the Fits cells name the game each row fits and follow the
// library, also for rows that arrive afterwards; clearing empties them.
TEST_F(ScanControllerTest, GamesDroppedBuildTheLibraryAndTheFitsNameTheGame) {
    const auto package = [](std::uint32_t media, std::uint32_t xexMedia) {
        tools::PackagePlan plan = testing::SamplePackage(media, "p");
        plan.titleId = tools::IdFromValue(0x4D5307E6);
        plan.entries = {tools::PatchEntry(1, tools::IdFromValue(xexMedia), 0xFF)};
        return plan;
    };
    tools::PackagePlan a = package(0x11111111, 0x22222222);
    a.titleName = u"Lantern Coast";  // the game's own executable tells no title: the package's is taken
    ASSERT_TRUE(tools::WritePackage(folder_.File("a.bin"), a));
    ASSERT_TRUE(tools::WritePackage(folder_.File("b.bin"), package(0x33333333, 0x44444444)));
    tools::PackagePlan otherTitle = package(0x22222222, 0x22222222);
    otherTitle.titleId = tools::IdFromValue(0x41560817);
    ASSERT_TRUE(tools::WritePackage(folder_.File("c.bin"), otherTitle));
    const auto xex = [](std::uint32_t media, std::uint8_t disc) {
        tools::XexPlan plan;
        plan.mediaId = tools::IdFromValue(media);
        plan.titleId = tools::IdFromValue(0x4D5307E6);
        plan.discNumber = disc;
        plan.discCount = 2;
        return tools::BuildXex(plan);
    };
    TempFolder games;
    ASSERT_TRUE(tools::WriteBytes(games.File("disc1.xex"), xex(0x22222222, 1)));  // a's patch executable
    std::filesystem::create_directories(games.File("disc2"));
    ASSERT_TRUE(tools::WriteBytes(games.File("disc2/default.xex"), xex(0x33333333, 2)));  // b's own
    testing::WriteFileText(games.File("notes.txt"), "no game");

    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();
    const auto fits = [this] {
        std::vector<std::string> cells;
        for (int row = 0; row < controller_.RowCount(); ++row) {
            cells.push_back(Utf16ToUtf8(controller_.Row(row)[kColFits]));
        }
        return cells;
    };
    EXPECT_EQ(fits(), (std::vector<std::string>{"", "", ""}));

    EXPECT_TRUE(controller_.Drop(games.File("disc1.xex")));
    EXPECT_EQ(fits(), (std::vector<std::string>{"fits Lantern Coast, disc 1", "other disc or edition", ""}));
    EXPECT_EQ(controller_.FitOf(0), Fit::Fits);
    EXPECT_EQ(view_.states.back().status, "Scanned " + folder_.Path() +
                                              ": 3 packages. Game: Lantern Coast, title ID 4D5307E6, media ID "
                                              "22222222, disc 1 of 2; 1 package fits");

    // An extracted disc is a game, not a folder to scan: it joins the first. A package
    // that names no title is matched with the game named by its folder.
    EXPECT_TRUE(controller_.Drop(games.File("disc2")));
    EXPECT_FALSE(controller_.Running());
    ASSERT_EQ(controller_.Games().Games().size(), 2u);
    EXPECT_EQ(controller_.Games().Games()[1].Name, games.File("disc2"));
    EXPECT_EQ(fits(), (std::vector<std::string>{"fits Lantern Coast, disc 1", "fits disc2, disc 2", ""}));
    EXPECT_EQ(view_.states.back().status, "Scanned " + folder_.Path() + ": 3 packages. 2 games; 2 packages fit");

    // A file that is no game leaves the games as they are, is said now and stays listed.
    EXPECT_FALSE(controller_.Drop(games.File("notes.txt")));
    EXPECT_EQ(controller_.Games().Games().size(), 2u);
    EXPECT_EQ(fits(), (std::vector<std::string>{"fits Lantern Coast, disc 1", "fits disc2, disc 2", ""}));
    EXPECT_NE(view_.states.back().status.find("2 packages fit, 1 path not a game (see Games...). \"" +
                                              games.File("notes.txt") + "\" is not a game: neither a default.xex"),
              std::string::npos)
        << view_.states.back().status;

    // A new scan matches its rows as they come; the notice goes, the list of paths stays.
    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();
    EXPECT_EQ(fits(), (std::vector<std::string>{"fits Lantern Coast, disc 1", "fits disc2, disc 2", ""}));
    EXPECT_EQ(controller_.Status().Game->Fitting, 2u);
    EXPECT_EQ(controller_.Status().Notice, "");
    const std::string listed = Utf16ToUtf8(LibraryText(controller_.Games()));
    EXPECT_EQ(listed, games.File("disc1.xex") + ": 1 game\n" + games.File("disc2") + ": 1 game\n\"" +
                          games.File("notes.txt") + "\" is not a game: " +
                          controller_.Games().Problems()[0].substr(controller_.Games().Problems()[0].find(": ") + 2) +
                          "\n");

    controller_.ClearGames();
    EXPECT_EQ(fits(), (std::vector<std::string>{"", "", ""}));
    EXPECT_FALSE(controller_.Status().Game);
    EXPECT_TRUE(controller_.Games().Problems().empty());
}

// A dropped folder is games when it holds games and no title update package at its top
// level; a folder with both, or with neither, is scanned as updates. The status says
// which it was taken for.
TEST_F(ScanControllerTest, ADroppedFolderIsGamesOrUpdatesByWhatItHolds) {
    tools::XexPlan plan;
    plan.titleId = tools::IdFromValue(0x4D5307E6);
    plan.mediaId = tools::IdFromValue(0x4D53078A);
    TempFolder library;  // games two deep, and a file that is none
    std::filesystem::create_directories(library.File("racing/Lantern Coast"));
    ASSERT_TRUE(tools::WriteBytes(library.File("racing/Lantern Coast/default.xex"), tools::BuildXex(plan)));
    plan.mediaId = tools::IdFromValue(0x12345678);
    ASSERT_TRUE(tools::WriteBytes(library.File("other.xex"), tools::BuildXex(plan)));
    testing::WriteFileText(library.File("readme.txt"), "no game");
    TempFolder mixed;
    ASSERT_TRUE(tools::WritePackage(mixed.File("a.bin"), testing::SamplePackage(0xA, "A")));
    ASSERT_TRUE(tools::WriteBytes(mixed.File("game.xex"), tools::BuildXex(plan)));
    TempFolder empty;

    EXPECT_TRUE(controller_.TakesDrop(library.Path()));
    ASSERT_TRUE(controller_.Drop(library.Path()));
    EXPECT_FALSE(controller_.Running());
    EXPECT_EQ(controller_.Folder(), folder_.Folder());
    EXPECT_EQ(controller_.Games().Games().size(), 2u);
    EXPECT_EQ(controller_.Status().Notice, "\"" + library.Path() + "\" taken as a folder of games: 2 games read");

    struct Case {
        const TempFolder* folder;
        int rows;
    };
    for (const Case& c : {Case{&mixed, 1}, Case{&empty, 0}}) {
        SCOPED_TRACE(c.folder->Path());
        ASSERT_TRUE(controller_.Drop(c.folder->Path()));
        EXPECT_TRUE(controller_.Running());
        RunToEnd();
        EXPECT_EQ(Utf16ToUtf8(controller_.StatusText()).rfind("Scanned " + c.folder->Path() + ": ", 0), 0u);
        EXPECT_EQ(controller_.Folder(), FolderFromArgument(c.folder->Path()));
        EXPECT_EQ(controller_.RowCount(), c.rows);
        EXPECT_EQ(controller_.Games().Games().size(), 2u);
    }
}

TEST_F(ScanControllerTest, AFolderOfGamesDroppedIsScannedAsAnyFolder) {
    TempFolder other;
    ASSERT_TRUE(tools::WritePackage(other.File("a.bin"), testing::SamplePackage(0xA, "A")));
    std::filesystem::create_directories(other.File("game"));
    tools::XexPlan plan;
    ASSERT_TRUE(tools::WriteBytes(other.File("game/default.xex"), tools::BuildXex(plan)));
    EXPECT_TRUE(controller_.TakesDrop(other.Path()));
    waker_.Hold();
    ASSERT_TRUE(controller_.Drop(other.Path()));
    EXPECT_TRUE(controller_.Running());
    // While it runs, a game is still taken, a folder to scan is not.
    EXPECT_FALSE(controller_.TakesDrop(other.Path()));
    EXPECT_FALSE(controller_.Drop(other.Path()));
    EXPECT_TRUE(controller_.TakesDrop(other.File("game")));
    EXPECT_TRUE(controller_.TakesDrop(other.File("a.bin")));  // a file: told in the status if no game
    waker_.Release();
    RunToEnd();
    EXPECT_EQ(controller_.Folder(), FolderFromArgument(other.Path()));  // the system's separator
    EXPECT_EQ(controller_.RowCount(), 1);
    EXPECT_TRUE(controller_.Games().Empty());
}

TEST(ScanControllerStart, AFolderThatCannotBeListedIsToldBeforeAnyScan) {
    TempFolder folder;
    const ScanController missing(folder.Folder() + "missing/", [] {});
    EXPECT_EQ(Utf16ToUtf8(missing.StatusText()).rfind("Cannot list " + folder.Folder() + "missing: ", 0), 0u);
    const ScanController there(folder.Folder(), [] {});
    EXPECT_EQ(Utf16ToUtf8(there.StatusText()).rfind("Press \"Scan\"", 0), 0u);
}

// Copy and export take what is shown: the columns given, in their order, with their
// titles, and the rows in the order given; JSON Lines records as korvane-scan --json
// writes them, with the games each fits while there are games.
TEST_F(ScanControllerTest, CopyAndExportTakeTheColumnsAndRowsInTheOrderGiven) {
    WritePackages(3);
    EXPECT_EQ(controller_.ExportText(ExportFormat::JsonLines), "");
    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();
    struct Case {
        std::vector<int> rows;
        std::vector<int> columns;
        std::string copied;
        std::string csv;
    };
    const Case cases[] = {
        {{0, 1, 2},
         {kColNumber, kColFileName},
         "#\tFilename\n1\ttu_000.bin\n2\ttu_001.bin\n3\ttu_002.bin\n",
         "#,Filename\r\n1,tu_000.bin\r\n2,tu_001.bin\r\n3,tu_002.bin\r\n"},
        {{2, 0},
         {kColVersion, kColXexMediaIds, kColMediaId},
         "Version\tMediaID (XEXs)\tMediaID\n0.0.0.0\tEFFF0002\t10000002\n0.0.0.0\tEFFF0000\t10000000\n",
         "Version,MediaID (XEXs),MediaID\r\n0.0.0.0,EFFF0002,10000002\r\n0.0.0.0,EFFF0000,10000000\r\n"},
        {{}, {kColGame, kColRegions}, "Game\tRegion (XEXs)\n", "Game,Region (XEXs)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied);
        EXPECT_EQ(Utf16ToUtf8(controller_.CopyText(c.rows, c.columns)), c.copied);
        EXPECT_EQ(controller_.ExportText(ExportFormat::Csv, c.rows, c.columns), "\xEF\xBB\xBF" + c.csv);
    }
    // Every column of the grid by default (no Fits without games), in listing order.
    const std::string csv = controller_.ExportText(ExportFormat::Csv);
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF#,Filename,Patch Name,MediaID,MediaID (XEXs),Region (XEXs),Game,Version\r\n"
                        "1,tu_000.bin,Update 0,10000000,EFFF0000,000000FF - NTSC/U,,0.0.0.0\r\n",
                        0),
              0u)
        << csv;

    // JSON Lines: the record of each row in the order given, "fits" once there are games.
    const std::string json = controller_.ExportText(ExportFormat::JsonLines, {1, 0}, {kColFileName});
    EXPECT_EQ(json.rfind("{\"number\":2,\"file\":\"tu_001.bin\"", 0), 0u) << json;
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 2);
    EXPECT_EQ(json.find("\"fits\""), std::string::npos);
    TempFolder games;
    tools::XexPlan plan;
    plan.mediaId = tools::IdFromValue(0x10000001);
    ASSERT_TRUE(tools::WriteBytes(games.File("one.xex"), tools::BuildXex(plan)));
    ASSERT_TRUE(controller_.AddGames(games.Path()));
    const std::string fitted = controller_.ExportText(ExportFormat::JsonLines, {1, 0}, {});
    // (The game named as korvane-scan --game names it: the folder given, the system's
    // separator, the file.)
    const std::string separator = platform::PathSeparator()[0] == '/' ? "/" : "\\\\";
    EXPECT_NE(fitted.find(separator + "one.xex\"]}\n{\"number\":1"), std::string::npos) << fitted;
    EXPECT_NE(fitted.find("\"fits\":[]}\n"), std::string::npos) << fitted;

    // After an export the status says where it went.
    controller_.Export(folder_.File("rows.csv"), ExportFormat::Csv, {0}, {kColFileName});
    EXPECT_EQ(testing::ReadFileText(folder_.File("rows.csv")), "\xEF\xBB\xBF" "Filename\r\ntu_000.bin\r\n");
    EXPECT_EQ(controller_.Status().Notice, "Exported 1 row to " + folder_.File("rows.csv"));
}

// A package whose file table names thousands of patch executables: the grid's cell is
// shortened, so the window keeps one short display copy; copy and export take it whole.
TEST_F(ScanControllerTest, AHugeMediaIdCellIsShortenedInTheGridButCopiedAndExportedWhole) {
    tools::PackagePlan plan = testing::SamplePackage(0x10000000, "Many");
    plan.entries.clear();
    for (std::uint32_t i = 0; i < 2000; ++i) {
        plan.entries.push_back(tools::PatchEntry(20 + i, tools::IdFromValue(0xA0000000 + i), 0xFF));
    }
    ASSERT_TRUE(tools::WritePackage(folder_.File("many.bin"), plan));
    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();
    ASSERT_EQ(controller_.RowCount(), 1);
    const Package& package = controller_.PackageOf(0);
    ASSERT_GT(package.Executables.size() * 9, kLongestCellShown);
    std::string whole = ExecutableIdsCell(package);
    const std::string count = std::to_string(package.Executables.size());
    const std::string shown = Utf16ToUtf8(controller_.Row(0)[kColXexMediaIds]);
    EXPECT_LE(shown.size(), kLongestCellShown);
    const std::string more = "... (" + count + " media IDs)";
    ASSERT_GT(shown.size(), more.size());
    const std::string ids = shown.substr(0, shown.size() - more.size());
    EXPECT_EQ(shown.substr(ids.size()), more);
    EXPECT_EQ(ids.size() % 9, 0u) << "only whole IDs are shown";
    EXPECT_TRUE(whole.starts_with(ids));
    EXPECT_TRUE(Utf16ToUtf8(controller_.CellText(0, kColXexMediaIds)) == whole);
    whole.pop_back();  // copied and exported without the last blank
    EXPECT_TRUE(Utf16ToUtf8(controller_.CopyText({0}, {kColXexMediaIds})) == "MediaID (XEXs)\n" + whole + "\n");
    EXPECT_TRUE(controller_.ExportText(ExportFormat::Csv, {0}, {kColXexMediaIds}) ==
                "\xEF\xBB\xBFMediaID (XEXs)\r\n" + whole + "\r\n");
    EXPECT_NE(Utf16ToUtf8(controller_.CopyText({0})).find(whole + "\t"), std::string::npos);
}

TEST_F(ScanControllerTest, AFolderThatCannotBeListedLeavesSaveOff) {
    ASSERT_TRUE(controller_.StartScan(folder_.Folder() + "missing/"));
    RunToEnd();
    EXPECT_FALSE(controller_.Scanned());
    EXPECT_FALSE(controller_.SaveEnabled());
    EXPECT_NE(controller_.Status().FolderError, 0);
    EXPECT_EQ(view_.states.back().status.rfind("Cannot list " + folder_.Folder() + "missing: ", 0), 0u);
}

#ifndef _WIN32
TEST_F(ScanControllerTest, FilesThatCannotBeOpenedAreCounted) {
    WritePackages(2);
    ASSERT_EQ(symlink("nowhere", folder_.File("dangling").c_str()), 0);
    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();
    EXPECT_EQ(controller_.Status().Skipped, 1u);
    EXPECT_EQ(view_.states.back().status, "Scanned " + folder_.Path() + ": 2 packages, 1 file skipped");
    EXPECT_EQ(controller_.ProgressDone(), 3u);
    EXPECT_EQ(controller_.ProgressListed(), 3u);
}

// A listing that fails part-way (a failing disk, a dropped share) is never taken for
// its end: the rows read stay, the status tells the failure and "Save list" stays off,
// as a list missing packages must not replace the earlier one. Needs readdir to fail:
// CTest runs it with libkorvane-failing-io.so loaded (ScanControllerFailingIo).
TEST_F(ScanControllerTest, AListingThatFailsPartWayLeavesSaveOff) {
    if (std::getenv("KORVANE_TEST_LIST_FAILS") == nullptr) {
        GTEST_SKIP() << "runs with tests/failing_io_preload.cpp loaded";
    }
    const std::string failing = folder_.File("failing-listing");
    ASSERT_TRUE(std::filesystem::create_directory(failing));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(tools::WritePackage(failing + "/p" + std::to_string(i), testing::SamplePackage(0x500 + i, "P")));
    }
    testing::WriteFileText(failing + "/" + kListFileName, "earlier\r\n");
    ASSERT_TRUE(controller_.StartScan(failing + "/"));
    RunToEnd();
    EXPECT_GE(controller_.RowCount(), 1);
    EXPECT_LE(controller_.RowCount(), 2);
    EXPECT_FALSE(controller_.Scanned());
    EXPECT_FALSE(controller_.SaveEnabled());
    EXPECT_FALSE(controller_.Save());
    EXPECT_EQ(view_.states.back().status, "Cannot list " + failing + ": Input/output error");
    EXPECT_EQ(testing::ReadFileText(failing + "/" + kListFileName), "earlier\r\n");
}

// A folder below a path of games that cannot be read whole is named, and stays listed
// with the library, also when the path held games. Needs readdir to fail, as above.
TEST_F(ScanControllerTest, AGameFolderThatCannotBeSearchedIsNamed) {
    if (std::getenv("KORVANE_TEST_LIST_FAILS") == nullptr) {
        GTEST_SKIP() << "runs with tests/failing_io_preload.cpp loaded";
    }
    TempFolder games;
    tools::XexPlan plan;
    plan.titleId = tools::IdFromValue(0x4D5307E6);
    ASSERT_TRUE(tools::WriteBytes(games.File("disc.xex"), tools::BuildXex(plan)));
    ASSERT_TRUE(std::filesystem::create_directory(games.File("failing-listing")));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tools::WriteBytes(games.File("failing-listing/g" + std::to_string(i) + ".xex"), tools::BuildXex(plan)));
    }
    const std::string line = "Cannot search \"" + games.File("failing-listing") + "\" for games: Input/output error";
    ASSERT_TRUE(controller_.AddGames(games.Path()));
    EXPECT_EQ(controller_.Games().Games().size(), 1u);
    EXPECT_EQ(controller_.Games().Unsearched(), std::vector<std::string>{line});
    EXPECT_NE(view_.states.back().status.find(", 1 folder not searched (see Games...). " + line), std::string::npos)
        << view_.states.back().status;
    EXPECT_EQ(Utf16ToUtf8(LibraryText(controller_.Games())), games.Path() + ": 1 game\n" + line + "\n");

    // Dropped, the folder is taken as games and the notice says both.
    controller_.ClearGames();
    ASSERT_TRUE(controller_.Drop(games.Path()));
    EXPECT_NE(view_.states.back().status.find("taken as a folder of games: 1 game read. " + line), std::string::npos)
        << view_.states.back().status;
}
#endif

TEST_F(ScanControllerTest, CopyTextTakesTheRowsInTheOrderGiven) {
    WritePackages(3);
    ASSERT_TRUE(controller_.StartScan());
    RunToEnd();
    const std::string text = Utf16ToUtf8(controller_.CopyText({2, 0}));
    const std::string third = Utf16ToUtf8(CopyText({&controller_.Row(2)}));
    const std::string first = Utf16ToUtf8(CopyText({&controller_.Row(0)}));
    EXPECT_EQ(text, third + first);
    EXPECT_EQ(text.rfind("3\t", 0), 0u);
}

#ifndef _WIN32
TEST(ProgramFolder, IsTheExecutablesFolderWithItsFinalSeparator) {
    EXPECT_EQ(ProgramFolder(), std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
}
#endif

TEST(FolderFromArgument, AFolderGetsItsFinalSeparatorOnce) {
    const std::string separator = platform::PathSeparator();
    EXPECT_EQ(FolderFromArgument("tu"), "tu" + separator);
    EXPECT_EQ(FolderFromArgument("tu" + separator), "tu" + separator);
    EXPECT_EQ(FolderFromArgument("/data/tu"), "/data/tu" + separator);
    EXPECT_EQ(FolderFromArgument(""), "");  // the current folder
}

}  // namespace
}  // namespace korvane::gui
