// The Win32 window's folder, game library and memory, run under Wine on a display:
// start-up without a folder, "Open folder..." and "Games..." (their menus and tooltip,
// not the system's dialogs), the settings kept in the registry, and every column in sight
// without scrolling sideways at the screen's DPI.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "gui/shared/window_design.h"
#include "gui/shared/window_start.h"
#include "gui/shared/window_texts.h"
#include "gui/win32/form2.h"
#include "gui/win32/win32_settings.h"
#include "gui/win32/win32_texts.h"
#include "platform/errors.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tests/win32_window_fixture.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane::win32 {
namespace {

using namespace window_test;
using gui::kColFits;

// A registry key of the test's own, removed when it goes.
class TempSettings {
public:
    TempSettings() { Place.Key = L"Software\\Korvane-test-" + std::to_wstring(GetCurrentProcessId()); }
    ~TempSettings() { RegDeleteTreeW(Place.Root, Place.Key.c_str()); }
    TempSettings(const TempSettings&) = delete;
    TempSettings& operator=(const TempSettings&) = delete;
    SettingsPlace Place;
};

TEST(Win32Settings, RoundTripInTheRegistryReplacesWhatTheKeyHeldAndPassesOverForeignValues) {
    TempSettings store;
    EXPECT_EQ(ReadSettings(store.Place), gui::WindowSettings{}) << "no key: nothing remembered";

    const gui::WindowSettings first{"C:\\Xbox\\Title Updates\\", {"D:\\Games\\", "E:\\Racer.iso"}, {20, 300, 0}};
    WriteSettings(store.Place, first);
    EXPECT_EQ(ReadSettings(store.Place), first);

    // Names in any script come back as written; a second write leaves none of the first.
    const gui::WindowSettings second{"C:\\\u03A9\u03BC\u03AD\u03B3\u03B1 \u30B2\u30FC\u30E0\\", {}, {}};
    WriteSettings(store.Place, second);
    EXPECT_EQ(ReadSettings(store.Place), second);

    // What another program put in the key is passed over: a number, an unknown name.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(store.Place.Root, store.Place.Key.c_str(), 0, KEY_WRITE, &key), ERROR_SUCCESS);
    const DWORD number = 7;
    RegSetValueExW(key, L"Game1", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    const std::wstring other = L"x";
    RegSetValueExW(key, L"Other", 0, REG_SZ, reinterpret_cast<const BYTE*>(other.c_str()),
                   static_cast<DWORD>((other.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    EXPECT_EQ(ReadSettings(store.Place), second);
}

class Win32WindowLibrary : public Win32WindowGame {
protected:
    // Each test starts the window itself (Open), as the start-up rule left it.
    void SetUp() override {}
    // The menu's items: their texts, and whether each can be chosen.
    struct Item {
        std::wstring Text;
        bool Enabled;
    };
    static std::vector<Item> Items(HMENU menu) {
        std::vector<Item> items;
        for (int index = 0; index < GetMenuItemCount(menu); ++index) {
            wchar_t text[512] = {};
            GetMenuStringW(menu, static_cast<UINT>(index), text, static_cast<int>(std::size(text)), MF_BYPOSITION);
            items.push_back({text, (GetMenuState(menu, static_cast<UINT>(index), MF_BYPOSITION) & MF_GRAYED) == 0});
        }
        return items;
    }

};

TEST_F(Win32WindowLibrary, WithoutAFolderTheGridIsEmptyWithTheHintAndOpenFolderListsTheOneChosen) {
    WritePackages(3);
    Open("");
    EXPECT_EQ(WindowText(form_->Status), FromUtf8(gui::kNoFolderHint));
    EXPECT_FALSE(IsWindowEnabled(form_->Button1)) << "no folder to scan";
    EXPECT_FALSE(IsWindowEnabled(form_->Button2)) << "no list to save";
    EXPECT_TRUE(IsWindowEnabled(form_->OpenButton));
    EXPECT_EQ(WindowText(form_->OpenButton), L"&Open folder...");
    EXPECT_EQ(WindowText(form_->GamesButton), L"&Games...");

    // What the folder dialog hands over: the folder as the user names it.
    form_->OpenFolderAt(folder_.Path());
    EXPECT_FALSE(IsWindowEnabled(form_->OpenButton)) << "no other folder while the scan runs";
    ScanToTheEnd();
    EXPECT_EQ(form_->Controller().Folder(), gui::FolderFromArgument(folder_.Path()));
    EXPECT_EQ(ListView_GetItemCount(form_->ListView), 3);
    EXPECT_TRUE(IsWindowEnabled(form_->Button2));
    EXPECT_TRUE(IsWindowEnabled(form_->OpenButton));
    // Ctrl+O is the window's shortcut for it.
    ACCEL keys[4] = {};
    ASSERT_EQ(CopyAcceleratorTableW(form_->Accelerators(), keys, 4), 1);
    EXPECT_EQ(keys[0].key, 'O');
    EXPECT_EQ(keys[0].fVirt & (FCONTROL | FVIRTKEY), FCONTROL | FVIRTKEY);
}

TEST_F(Win32WindowLibrary, GamesMenuKeepsWhatEachPathHeldAndClearingTakesTheFitsColumnAway) {
    ASSERT_TRUE(tools::WritePackage(folder_.File("fits.bin"), testing::SamplePackage(0x11111111, "Update")));
    Open(folder_.Folder());
    const std::string game = WriteGame();
    const std::string missing = games_.File("missing & gone.iso");
    EXPECT_FALSE(form_->ChooseGame(missing));
    EXPECT_EQ(form_->ColumnCount(), kColFits) << "no game yet";
    EXPECT_TRUE(form_->ChooseGame(game));
    EXPECT_EQ(form_->ColumnCount(), gui::kWindowColumnCount);

    HMENU menu = form_->MakeGamesMenu();
    const std::vector<Item> items = Items(menu);
    DestroyMenu(menu);
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0].Text, L"Add a folder of games...");
    EXPECT_EQ(items[1].Text, L"Add a game file...");
    EXPECT_EQ(items[2].Text, L"Clear games");
    EXPECT_TRUE(items[2].Enabled);
    EXPECT_EQ(items[4].Text, L"Newest only");
    EXPECT_EQ(items[5].Text, L"Games view");
    EXPECT_TRUE(items[5].Enabled);
    EXPECT_EQ(items[6].Text, L"Copy newest to...");
    // The path that held no game stays readable with its reason ("&" shown as itself:
    // doubled in the menu's text).
    const std::wstring shown = FromUtf8(games_.Path()) + L"/missing && gone.iso";
    EXPECT_EQ(items[8].Text.rfind(L"\"" + shown + L"\" is not a game: ", 0), 0u) << items[8].Text;
    EXPECT_FALSE(items[8].Enabled);
    EXPECT_EQ(items[9].Text, FromUtf8(game) + L": 1 game");
    EXPECT_NE(ToolTipOf(form_->GamesButton).find(L"is not a game"), std::wstring::npos);

    // It stays after any number of scans.
    SendMessageW(form_->Button1, BM_CLICK, 0, 0);
    ScanToTheEnd();
    menu = form_->MakeGamesMenu();
    EXPECT_EQ(Items(menu).size(), 10u);
    DestroyMenu(menu);

    form_->ClearGames();
    EXPECT_EQ(form_->ColumnCount(), kColFits);
    menu = form_->MakeGamesMenu();
    const std::vector<Item> cleared = Items(menu);
    DestroyMenu(menu);
    ASSERT_EQ(cleared.size(), 7u);
    EXPECT_FALSE(cleared[2].Enabled) << "nothing to clear";
    EXPECT_FALSE(cleared[5].Enabled) << "no game to show";
}

TEST_F(Win32WindowLibrary, ClosingRemembersTheFolderTheGamesAndTheWidthsChosenAndTheyComeBack) {
    TempSettings store;
    Open("");
    form_->RememberIn(store.Place);
    const std::string game = WriteGame();
    form_->OpenFolderAt(folder_.Path());
    ScanToTheEnd();
    form_->ChooseGame(game);
    // The user drags the file name column's border to 300 pixels (at 96 DPI).
    const int dpi = form_->Dpi();
    const HWND header = ListView_GetHeader(form_->ListView);
    const int border = ListView_GetColumnWidth(form_->ListView, 0) + ListView_GetColumnWidth(form_->ListView, 1);
    const int to = ListView_GetColumnWidth(form_->ListView, 0) + gui::Scaled(300, dpi);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(border, 5));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 5));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(to, 5));
    Pump();
    SendMessageW(form_->Window, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(form_->Window));

    const gui::WindowSettings remembered = ReadSettings(store.Place);
    EXPECT_EQ(remembered.UpdatesFolder, gui::FolderFromArgument(folder_.Path()));
    EXPECT_EQ(remembered.GamePaths, std::vector<std::string>{game});
    ASSERT_EQ(remembered.ColumnWidths.size(), static_cast<std::size_t>(gui::kWindowColumnCount));
    EXPECT_EQ(remembered.ColumnWidths[kColFileName], 300) << "kept at 96 DPI";
    EXPECT_EQ(remembered.ColumnWidths[kColPatchName], gui::kForm2Design.ColumnWidths[kColPatchName]);

    // Next time: the start-up rule takes the folder and games remembered (an installed
    // copy), and the widths come back.
    const gui::StartChoice start =
        gui::ChooseStart({"", {}, "C:\\Program Files\\Korvane\\", remembered.UpdatesFolder, remembered.GamePaths});
    EXPECT_EQ(start, (gui::StartChoice{remembered.UpdatesFolder, {game}}));
    form_.reset();
    Open(start.Folder);
    form_->SetColumnWidths(remembered.ColumnWidths);
    EXPECT_EQ(form_->WantedWidth(kColFileName), gui::Scaled(300, dpi));
}

// Every column in sight without scrolling sideways, at the screen's DPI (run again at
// 144 by scripts/test-windows): maximised and at the design's size, with the Fits
// column; the widths wanted stay, and a wider window gives them back.
TEST_F(Win32WindowLibrary, EveryColumnIsInSightWithoutScrollingSidewaysAtTheWindowsDpi) {
    WritePackages(30);
    Open(folder_.Folder());
    form_->ChooseGame(WriteGame());
    SendMessageW(form_->Button1, BM_CLICK, 0, 0);
    ScanToTheEnd();
    const auto expectInSight = [&](const char* what) {
        RECT client{};
        GetClientRect(form_->ListView, &client);
        int total = 0;
        for (int column = 0; column < form_->ColumnCount(); ++column) {
            total += ListView_GetColumnWidth(form_->ListView, column);
            EXPECT_GE(ListView_GetColumnWidth(form_->ListView, column), form_->MinimumColumnWidth(column)) << what;
        }
        std::string widths;
        for (int column = 0; column < form_->ColumnCount(); ++column) {
            widths += std::to_string(ListView_GetColumnWidth(form_->ListView, column)) + "/" +
                      std::to_string(form_->WantedWidth(column)) + " ";
        }
        EXPECT_LE(total, client.right) << what << ": " << widths << " vscroll "
                                       << (GetWindowLongW(form_->ListView, GWL_STYLE) & WS_VSCROLL);
        EXPECT_EQ(GetWindowLongW(form_->ListView, GWL_STYLE) & WS_HSCROLL, 0) << what << ": a horizontal scroll bar";
    };
    ASSERT_EQ(form_->ColumnCount(), gui::kWindowColumnCount);
    expectInSight("maximised");
    ShowWindow(form_->Window, SW_RESTORE);
    Pump();
    expectInSight("at the design's size");
    const int wanted = form_->WantedWidth(kColRegions);
    EXPECT_LT(ListView_GetColumnWidth(form_->ListView, kColRegions), wanted) << "the regions gave room";
    // Widths wanted that fit are shown as they are.
    form_->SetColumnWidths(std::vector<int>(gui::kWindowColumnCount, 70));
    Pump();
    for (int column = 0; column < form_->ColumnCount(); ++column) {
        EXPECT_EQ(ListView_GetColumnWidth(form_->ListView, column), form_->WantedWidth(column)) << column;
    }
    expectInSight("narrow widths wanted");
}

}  // namespace
}  // namespace korvane::win32
