// The Win32 window's newest rule, run under Wine on a display: the Fits column's marks
// with the superseded rows dimmed and their tooltip, "Newest only", the "Games" view,
// and "Copy newest to...": its plan, the copy with its progress and "Stop", the report.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gui/shared/newest_view.h"
#include "gui/win32/form2.h"
#include "gui/win32/win32_texts.h"
#include "platform/platform.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tests/win32_window_fixture.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane::win32 {
namespace {

using namespace window_test;
using gui::kColFits;

// Two versions of an update for the game 4D5307E6 / 11111111, one for another edition
// of it, one for another title; the game as a default.xex.
class Win32WindowNewest : public Win32WindowGame {
protected:
    void SetUp() override {
        Win32WindowGame::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        testing::WriteLanternRunUpdates(folder_, 0x11111111);
        WriteGame(games_.File("default.xex"));
        ScanPressed();
    }

    void ChooseTheGame() { ASSERT_TRUE(form_->ChooseGame(games_.File("default.xex"))); }

    // Presses "Copy" in the copy window and waits for its report.
    void CopyPressed() {
        SendMessageW(form_->CopyButton, BM_CLICK, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return !form_->Copying() && WindowText(form_->CopyCancelButton) == L"Close"; }))
            << "the copy did not end";
    }

    // Every file below `folder`, by its path below it, with its bytes.
    static std::map<std::string, std::string> FilesBelow(const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::u8path(folder))) {
            if (entry.is_regular_file()) {
                files[std::filesystem::relative(entry.path(), std::filesystem::u8path(folder)).generic_string()] =
                    testing::ReadFileText(entry.path().string());
            }
        }
        return files;
    }

    static constexpr const char* kGameFolder = "Content/0000000000000000/4D5307E6/000B0000/";
};

TEST_F(Win32WindowNewest, TheFitsColumnMarksTheNewestAndDimsTheSupersededWhoseTooltipNamesIt) {
    ChooseTheGame();
    EXPECT_EQ(ColumnTexts(form_->ListView, kColFits),
              (std::vector<std::wstring>{L"fits Lantern Run (superseded)", L"fits Lantern Run (newest)",
                                         L"other disc or edition", L""}));
    // Every cell of the superseded row names the newest; the others have nothing to tell.
    EXPECT_EQ(form_->ToolTipText(0, kColFileName), L"superseded by b_new.tu, version 0.0.3.0");
    EXPECT_EQ(form_->ToolTipText(0, kColMediaId), L"superseded by b_new.tu, version 0.0.3.0");
    EXPECT_EQ(form_->ToolTipText(1, kColFileName), L"");
    // Its text is dimmed, also the number the window draws itself.
    const COLORREF dimmed = GetSysColor(COLOR_GRAYTEXT);
    {
        const Painted painted(form_->ListView);
        EXPECT_TRUE(painted.Shows(0, kColFileName, dimmed));
        EXPECT_TRUE(painted.Shows(0, kColNumber, dimmed));
        EXPECT_FALSE(painted.Shows(1, kColFileName, dimmed));
        EXPECT_TRUE(painted.Shows(1, kColFileName, GetSysColor(COLOR_WINDOWTEXT)));
    }
    // The marks follow their rows when sorted.
    ClickHeader(form_->ListView, kColFileName);
    ClickHeader(form_->ListView, kColFileName);  // descending: d, c, b, a
    EXPECT_EQ(CellText(form_->ListView, 3, kColFits), L"fits Lantern Run (superseded)");
    EXPECT_EQ(form_->ToolTipText(3, kColFileName), L"superseded by b_new.tu, version 0.0.3.0");

    // Without games nothing is marked.
    form_->ClearGames();
    EXPECT_EQ(form_->ToolTipText(3, kColFileName), L"");
    const Painted painted(form_->ListView);
    EXPECT_FALSE(painted.Shows(3, kColFileName, dimmed));
}

TEST_F(Win32WindowNewest, NewestOnlyShowsTheNewestOfEachGameOrGroupAndCopyAndExportTakeWhatIsShown) {
    form_->SetNewestOnly(true);
    // Without games: the newest of each title and media ID.
    EXPECT_EQ(ColumnTexts(form_->ListView, kColFileName),
              (std::vector<std::wstring>{L"b_new.tu", L"c_edition.tu", L"d_other.tu"}));
    // Sorted, the selection stays on its row.
    ListView_SetItemState(form_->ListView, 2, LVIS_SELECTED, LVIS_SELECTED);
    ClickHeader(form_->ListView, kColFileName);
    ClickHeader(form_->ListView, kColFileName);
    EXPECT_EQ(ColumnTexts(form_->ListView, kColFileName),
              (std::vector<std::wstring>{L"d_other.tu", L"c_edition.tu", L"b_new.tu"}));
    EXPECT_EQ(ListView_GetNextItem(form_->ListView, -1, LVNI_SELECTED), 0);
    EXPECT_EQ(ListView_GetNextItem(form_->ListView, 0, LVNI_SELECTED), -1);

    // With the game: its newest only.
    ChooseTheGame();
    EXPECT_EQ(ColumnTexts(form_->ListView, kColFileName), std::vector<std::wstring>{L"b_new.tu"});
    const std::string csv = folder_.File("newest.csv");
    form_->ExportTo(csv, gui::ExportFormat::Csv);
    const std::string written = testing::ReadFileText(csv);
    EXPECT_NE(written.find("b_new.tu"), std::string::npos);
    EXPECT_EQ(written.find("a_old.tu"), std::string::npos);
    form_->SelectAll();
    form_->CopySelection();
    EXPECT_EQ(ClipboardText().find(L"a_old.tu"), std::wstring::npos);
    EXPECT_NE(ClipboardText().find(L"b_new.tu"), std::wstring::npos);

    // A new scan keeps the switch; the menu shows it.
    ScanPressed();
    EXPECT_EQ(ColumnTexts(form_->ListView, kColFileName), std::vector<std::wstring>{L"b_new.tu"});
    HMENU menu = form_->MakeGamesMenu();
    EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED)) << "Newest only";
    DestroyMenu(menu);
    form_->SetNewestOnly(false);
    EXPECT_EQ(ListView_GetItemCount(form_->ListView), 4);
}

TEST_F(Win32WindowNewest, TheGamesViewHasARowPerGameInTheListsPlace) {
    tools::XexPlan xex;
    xex.titleId = tools::IdFromValue(0x4D5307E6);
    xex.mediaId = tools::IdFromValue(0x99999999);
    testing::TempFolder digital;
    ASSERT_TRUE(tools::WriteBytes(digital.File("digital.xex"), tools::BuildXex(xex)));
    ChooseTheGame();
    ASSERT_TRUE(form_->ChooseGame(digital.File("digital.xex")));
    form_->ShowGamesView(true);
    EXPECT_TRUE(form_->GamesViewShown());
    EXPECT_FALSE(IsWindowVisible(form_->ListView));
    const RECT list = ChildRect(form_->ListView);
    const RECT games = ChildRect(form_->GamesList);
    EXPECT_TRUE(EqualRect(&list, &games)) << "in the list's place";

    ASSERT_EQ(ListView_GetItemCount(form_->GamesList), 2);
    std::vector<std::vector<std::wstring>> rows;
    for (int row = 0; row < 2; ++row) {
        std::vector<std::wstring> cells;
        for (int column = 0; column < gui::kGameColumnCount; ++column) {
            cells.push_back(CellText(form_->GamesList, row, column));
        }
        rows.push_back(cells);
    }
    // A game's tooltip is where it was found.
    const int disc = rows[0][gui::kGameColMediaId] == L"11111111" ? 0 : 1;
    wchar_t tipText[512] = {};
    NMLVGETINFOTIPW tip{};
    tip.hdr.hwndFrom = form_->GamesList;
    tip.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(form_->GamesList));
    tip.hdr.code = LVN_GETINFOTIPW;
    tip.pszText = tipText;
    tip.cchTextMax = static_cast<int>(std::size(tipText));
    tip.iItem = disc;
    SendMessageW(form_->Window, WM_NOTIFY, tip.hdr.idFrom, reinterpret_cast<LPARAM>(&tip));
    EXPECT_EQ(std::wstring(tipText), FromUtf8(games_.File("default.xex")));
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[2] < b[2]; });
    EXPECT_EQ(rows[0], (std::vector<std::wstring>{L"Lantern Run", L"4D5307E6", L"11111111", L"1 of 1", L"b_new.tu",
                                                  L"0.0.3.0", L"1 other fitting update"}));
    EXPECT_EQ(rows[1], (std::vector<std::wstring>{L"Lantern Run", L"4D5307E6", L"99999999", L"1 of 1", L"no update",
                                                  L"", L"3 for other discs or editions"}));
    wchar_t title[64] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = static_cast<int>(std::size(title));
    ASSERT_TRUE(ListView_GetColumn(form_->GamesList, gui::kGameColNewest, &column));
    EXPECT_STREQ(title, L"Newest update");

    // With no game left the updates come back.
    form_->ClearGames();
    EXPECT_FALSE(form_->GamesViewShown());
    EXPECT_TRUE(IsWindowVisible(form_->ListView));
}

TEST_F(Win32WindowNewest, CopyNewestShowsThePlanCopiesAndReportsAndKeepsAConflictingFile) {
    ChooseTheGame();
    testing::TempFolder usb;
    const std::string source = testing::ReadFileText(folder_.File("b_new.tu"));

    // A folder that is not there: an error box names it, and nothing opens.
    gBox = BoxSeen{};
    gBox.caption = L"Korvane";
    gBox.owner = form_->Window;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, LookForErrorBox);
    form_->CopyNewestTo(usb.File("none"));
    KillTimer(nullptr, timer);
    EXPECT_EQ(gBox.boxes, 1);
    EXPECT_EQ(gBox.text.rfind(L"cannot copy to \"" + FromUtf8(usb.File("none")) + L"\": ", 0), 0u) << ToUtf8(gBox.text);
    EXPECT_TRUE(gBox.stopIcon);
    EXPECT_EQ(form_->CopyBox, nullptr);

    // The plan, before anything is written; "Cancel" writes nothing.
    form_->CopyNewestTo(usb.Path());
    ASSERT_NE(form_->CopyBox, nullptr);
    EXPECT_TRUE(IsWindowVisible(form_->CopyBox));
    EXPECT_FALSE(IsWindowEnabled(form_->Window)) << "the main window waits for the copy window";
    EXPECT_EQ(WindowText(form_->CopyHeading), L"Copy the newest updates to " + FromUtf8(usb.Path()) + L"?");
    const std::wstring target = FromUtf8(platform::FolderWithSeparator(usb.Path())) + FromUtf8(kGameFolder) + L"b_new.tu";
    EXPECT_EQ(WindowText(form_->CopyDetails),
              L"1 to copy (" + std::to_wstring(source.size()) + L" bytes), 0 already there, 0 conflicts, 0 refused\r\n"
              L"copy b_new.tu to " + target + L"\r\n");
    SendMessageW(form_->CopyCancelButton, BM_CLICK, 0, 0);
    EXPECT_EQ(form_->CopyBox, nullptr);
    EXPECT_TRUE(IsWindowEnabled(form_->Window));
    EXPECT_TRUE(FilesBelow(usb.Path()).empty());

    // "Copy": the newest that fits the game, and the report.
    form_->CopyNewestTo(usb.Path());
    CopyPressed();
    EXPECT_EQ(WindowText(form_->CopyHeading),
              L"Copied 1, already there 0, conflicts 0, failed 0\nIn " + FromUtf8(usb.Path()));
    EXPECT_EQ(FilesBelow(usb.Path()), (std::map<std::string, std::string>{{std::string(kGameFolder) + "b_new.tu", source}}));
    SendMessageW(form_->CopyCancelButton, BM_CLICK, 0, 0);
    EXPECT_EQ(form_->CopyBox, nullptr);
    EXPECT_TRUE(IsWindowEnabled(form_->Window));

    // Without games, the newest of each group: one already there, one copied, and a
    // file of another content where one would go is kept and named.
    form_->ClearGames();
    const std::string other = "Content/0000000000000000/41410001/000B0000/d_other.tu";
    ASSERT_TRUE(std::filesystem::create_directories(std::filesystem::u8path(usb.File(other)).parent_path()));
    testing::WriteFileText(usb.File(other), "the user's own");
    form_->CopyNewestTo(usb.Path());
    CopyPressed();
    EXPECT_EQ(WindowText(form_->CopyHeading),
              L"Copied 1, already there 1, conflicts 1, failed 0\nIn " + FromUtf8(usb.Path()));
    EXPECT_EQ(WindowText(form_->CopyDetails).rfind(L"d_other.tu: ", 0), 0u) << WindowText(form_->CopyDetails);
    EXPECT_EQ(testing::ReadFileText(usb.File(other)), "the user's own");
    SendMessageW(form_->CopyCancelButton, BM_CLICK, 0, 0);
}

TEST_F(Win32WindowNewest, StopEndsTheCopyBetweenFilesAndLeavesNoPartOfAFile) {
    // Many groups, so the copy has files left when "Stop" is pressed.
    for (std::uint32_t title = 0; title < 40; ++title) {
        testing::WriteLanternRunUpdate(folder_, "group_" + std::to_string(title) + ".tu", 0x4E000000 + title,
                                       0x55555555, 0x100);
    }
    ScanPressed();
    testing::TempFolder usb;
    form_->CopyNewestTo(usb.Path());
    ASSERT_NE(form_->CopyBox, nullptr);
    SendMessageW(form_->CopyButton, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowVisible(form_->CopyProgress));
    EXPECT_EQ(WindowText(form_->CopyCancelButton), L"Stop");
    SendMessageW(form_->CopyCancelButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !form_->Copying() && WindowText(form_->CopyCancelButton) == L"Close"; }));
    const std::wstring report = WindowText(form_->CopyHeading);
    // Every file there is a whole copy of its update; nothing else is left (no file
    // under a temporary name), and the report counts them.
    const std::map<std::string, std::string> files = FilesBelow(usb.Path());
    for (const auto& [path, bytes] : files) {
        const std::string name = std::filesystem::u8path(path).filename().string();
        EXPECT_EQ(bytes, testing::ReadFileText(folder_.File(name))) << path;
    }
    EXPECT_EQ(report.rfind(L"Copied " + std::to_wstring(files.size()) + L", ", 0), 0u) << ToUtf8(report);
    SendMessageW(form_->CopyCancelButton, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(form_->Window));
}

}  // namespace
}  // namespace korvane::win32
