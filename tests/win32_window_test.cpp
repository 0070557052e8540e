// The Win32 window, run under Wine on a display: what the native windows show
// (placement, client size, layout, font, columns, scroll bars), the buttons pressed
// with BM_CLICK, the header clicked and dragged with mouse messages, keys and dropped
// folders sent as the system sends them, the error box seen through its own message
// loop, and the list's rows, tooltips and colours as the list view asks for them.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/shared/row_order.h"
#include "gui/shared/window_design.h"
#include "gui/shared/window_texts.h"
#include "gui/win32/form2.h"
#include "gui/win32/win32_texts.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "results/list_file.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tests/win32_window_fixture.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane::win32 {
namespace {

using namespace window_test;
using gui::kColFits;
using gui::kColGame;
using gui::kColVersion;

// ---- Placement, layout, font, columns ------------------------------------------

TEST_F(Win32Window, OpensMaximisedAndRestoresToTheDesignSizeCentredOnTheDesktop) {
    const HWND window = form_->Window;
    EXPECT_EQ(WindowText(window), L"Korvane 0.4 Test");
    EXPECT_TRUE(IsZoomed(window));

    RestoreToTheDesignSize();
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 881);
    EXPECT_EQ(client.bottom, 522);
    RECT outer{};
    GetWindowRect(window, &outer);
    const int desktopLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int desktopTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
    EXPECT_EQ(outer.left,
              std::max<int>(0, desktopLeft + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - (outer.right - outer.left)) / 2));
    EXPECT_EQ(outer.top,
              std::max<int>(0, desktopTop + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - (outer.bottom - outer.top)) / 2));

    // The layout rule at the design size, as the native windows show it.
    ExpectBounds(form_->ListView, {5, 8, 866, 422}, "list");
    ExpectBounds(form_->Button1, {33, 472, 75, 25}, "Scan");
    ExpectBounds(form_->Button2, {761, 472, 75, 25}, "Save list");
    ExpectBounds(form_->OpenButton, {116, 472, 96, 25}, "Open folder");
    ExpectBounds(form_->GamesButton, {220, 472, 80, 25}, "Games");
    ExpectBounds(form_->Status, {308, 472, 445, 25}, "status");
}

TEST_F(Win32Window, ControlsFollowTheClientSizeAndNeverOverlapAtTheSmallestSize) {
    RestoreToTheDesignSize();
    MINMAXINFO limits{};
    SendMessageW(form_->Window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT smallest{0, 0, gui::kMinClientWidth, gui::kMinClientHeight};
    AdjustWindowRectEx(&smallest, GetWindowLongW(form_->Window, GWL_STYLE), FALSE,
                       GetWindowLongW(form_->Window, GWL_EXSTYLE));
    EXPECT_EQ(limits.ptMinTrackSize.x, smallest.right - smallest.left);
    EXPECT_EQ(limits.ptMinTrackSize.y, smallest.bottom - smallest.top);

    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1000, 700}, Size{gui::kMinClientWidth, gui::kMinClientHeight}, Size{881, 522}}) {
        SetClientSize(size.width, size.height);
        const gui::Layout layout = gui::LayoutFor(size.width, size.height);
        const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) + ": ";
        ExpectBounds(form_->ListView, layout.Grid, (what + "list").c_str());
        ExpectBounds(form_->Button1, layout.ScanButton, (what + "Scan").c_str());
        ExpectBounds(form_->Button2, layout.SaveButton, (what + "Save list").c_str());
        ExpectBounds(form_->Status, layout.StatusText, (what + "status").c_str());
        ExpectBounds(form_->OpenButton, layout.OpenButton, (what + "Open folder").c_str());
        ExpectBounds(form_->GamesButton, layout.GamesButton, (what + "Games").c_str());
        const HWND controls[] = {form_->Button1,    form_->ListView, form_->OpenButton,
                                 form_->GamesButton, form_->Status,   form_->Button2};
        for (const HWND a : controls) {
            for (const HWND b : controls) {
                RECT first = ChildRect(a);
                RECT second = ChildRect(b);
                RECT common{};
                EXPECT_TRUE(a == b || !IntersectRect(&common, &first, &second)) << what << "controls overlap";
                EXPECT_GT(first.right - first.left, 0) << what;
                EXPECT_GT(first.bottom - first.top, 0) << what;
            }
        }
    }
}

TEST_F(Win32Window, ARestoredWindowSetSmallerThanItsSmallestSizeStaysAtThatSize) {
    // Under Wine a window manager sizes the window without the system's sizing loop, as
    // SetWindowPos does: the smallest size holds there too.
    RestoreToTheDesignSize();
    SetWindowPos(form_->Window, nullptr, 0, 0, 181, 157, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    RECT client{};
    GetClientRect(form_->Window, &client);
    const gui::Size smallest = gui::MinClientSize(form_->Dpi());
    EXPECT_EQ(client.right, smallest.Width);
    EXPECT_EQ(client.bottom, smallest.Height);
    ExpectBounds(form_->Button2, gui::LayoutFor(smallest.Width, smallest.Height, form_->Dpi()).SaveButton,
                 "Save list");
}

// The widest of "00000000" to "FFFFFFFF" in the list's font.
int EightDigitsWidth(HWND listView) {
    int widest = 0;
    for (const wchar_t digit : std::wstring_view(L"0123456789ABCDEF")) {
        widest = std::max(widest, ListView_GetStringWidth(listView, std::wstring(8, digit).c_str()));
    }
    return widest;
}

// The width a column is made at `dpi` before any row: the design's, scaled, the media
// ID column's as its eight digits need it, and each as its title and sort arrow need.
int DesignedWidth(const TForm2& form, int column, int dpi) {
    int width = gui::Scaled(gui::kForm2Design.ColumnWidths[static_cast<std::size_t>(column)], dpi);
    if (column == kColMediaId) {
        width = std::max(width, gui::MediaIdColumnWidth(EightDigitsWidth(form.ListView), gui::Scaled(12, dpi)));
    }
    return std::max(width, form.MinimumColumnWidth(column));
}

// Every design size is scaled by the window's DPI: run at 96 and, by
// scripts/test-windows, once more on a screen of 144 pixels per inch (KORVANE_EXPECT_DPI
// says which, so the run cannot pass on an unscaled window).
void ExpectScaledTo(const TForm2& form, int dpi) {
    const auto s = [dpi](int pixels) { return gui::Scaled(pixels, dpi); };
    RECT client{};
    GetClientRect(form.Window, &client);
    const gui::Layout layout = gui::LayoutFor(client.right, client.bottom, dpi);
    ExpectBounds(form.ListView, layout.Grid, "list");
    ExpectBounds(form.Button1, layout.ScanButton, "Scan");
    ExpectBounds(form.Button2, layout.SaveButton, "Save list");
    ExpectBounds(form.Status, layout.StatusText, "status");
    ExpectBounds(form.Progress, layout.StatusText, "progress bar");
    ExpectBounds(form.OpenButton, layout.OpenButton, "Open folder");
    ExpectBounds(form.GamesButton, layout.GamesButton, "Games");
    // The rows' height: the design's room around the text of the scaled font.
    {
        HDC dc = GetDC(form.ListView);
        const HGDIOBJ previous =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(form.ListView, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, previous);
        ReleaseDC(form.ListView, dc);
        const int count = ListView_GetItemCount(form.ListView);
        if (count == 0) {
            ListView_SetItemCountEx(form.ListView, 1, 0);
        }
        RECT row{};
        ListView_GetItemRect(form.ListView, 0, &row, LVIR_BOUNDS);
        if (count == 0) {
            ListView_SetItemCountEx(form.ListView, 0, 0);
        }
        EXPECT_EQ(row.bottom - row.top, gui::RowHeightFor(metrics.tmHeight, dpi)) << "row height at " << dpi;
    }
    // Half as large again at 144: 75 x 25 buttons become 113 x 38 (112.5 x 37.5 rounded).
    const RECT scan = ChildRect(form.Button1);
    EXPECT_NEAR(scan.right - scan.left, 75.0 * dpi / 96, 0.5);
    EXPECT_NEAR(scan.bottom - scan.top, 25.0 * dpi / 96, 0.5);
    for (const HWND control : {form.Button1, form.Button2, form.OpenButton, form.GamesButton, form.ListView, form.Status,
                               form.ToolTip}) {
        LOGFONTW description{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof description, &description);
        EXPECT_EQ(description.lfHeight, s(-11));
        EXPECT_STREQ(description.lfFaceName, L"Tahoma");
    }
    ASSERT_EQ(form.ColumnCount(), gui::kColFits) << "no game is chosen: no Fits column";
    for (int column = 1; column < form.ColumnCount(); ++column) {
        // The design's width, scaled, unless the title (or the media IDs) need more; shown
        // narrower where the list needs it, never below the title.
        EXPECT_EQ(form.WantedWidth(column), DesignedWidth(form, column, dpi)) << "column " << column;
        EXPECT_LE(ListView_GetColumnWidth(form.ListView, column), form.WantedWidth(column)) << "column " << column;
        EXPECT_GE(ListView_GetColumnWidth(form.ListView, column), form.MinimumColumnWidth(column)) << "column " << column;
    }
    EXPECT_GE(ListView_GetColumnWidth(form.ListView, 0), s(20));
    MINMAXINFO limits{};
    SendMessageW(form.Window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT smallest{0, 0, gui::MinClientSize(dpi).Width, gui::MinClientSize(dpi).Height};
    AdjustWindowRectEx(&smallest, GetWindowLongW(form.Window, GWL_STYLE), FALSE, GetWindowLongW(form.Window, GWL_EXSTYLE));
    // The frame may be a few pixels wider at another DPI; the client area is what counts.
    EXPECT_NEAR(limits.ptMinTrackSize.x - (smallest.right - smallest.left), 0, s(8));
    EXPECT_NEAR(limits.ptMinTrackSize.y - (smallest.bottom - smallest.top), 0, s(8));
}

// The controls at the smallest client size of `dpi`: none overlaps another.
void ExpectNoOverlapAtTheSmallestSize(const TForm2& form, int dpi) {
    const gui::Size smallest = gui::MinClientSize(dpi);
    RECT outer{0, 0, smallest.Width, smallest.Height};
    AdjustWindowRectEx(&outer, GetWindowLongW(form.Window, GWL_STYLE), FALSE, GetWindowLongW(form.Window, GWL_EXSTYLE));
    SetWindowPos(form.Window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    RECT client{};
    GetClientRect(form.Window, &client);
    const HWND controls[] = {form.Button1, form.ListView, form.OpenButton, form.GamesButton, form.Status, form.Button2};
    for (const HWND a : controls) {
        RECT first = ChildRect(a);
        EXPECT_GT(first.right - first.left, 0);
        EXPECT_GT(first.bottom - first.top, 0);
        EXPECT_LE(first.right, client.right);
        EXPECT_LE(first.bottom, client.bottom);
        for (const HWND b : controls) {
            RECT second = ChildRect(b);
            RECT common{};
            EXPECT_TRUE(a == b || !IntersectRect(&common, &first, &second)) << "controls overlap at " << dpi;
        }
    }
}

TEST_F(Win32Window, ControlsFontsAndSizesAreScaledByTheWindowsDpi) {
    const int dpi = form_->Dpi();
    if (const char* expected = std::getenv("KORVANE_EXPECT_DPI")) {
        ASSERT_EQ(dpi, std::atoi(expected)) << "the window does not know the screen's DPI";
    }
    RestoreToTheDesignSize();
    RECT client{};
    GetClientRect(form_->Window, &client);
    EXPECT_EQ(client.right, gui::Scaled(881, dpi));
    EXPECT_EQ(client.bottom, gui::Scaled(522, dpi));
    ExpectScaledTo(*form_, dpi);

    // A row is as high as its text needs in the scaled font.
    testing::WriteTwoExecutablePackage(folder_, "a.bin", "A");
    ScanPressed();
    RECT row{};
    ASSERT_TRUE(ListView_GetItemRect(form_->ListView, 0, &row, LVIR_BOUNDS));
    EXPECT_GE(row.bottom - row.top, gui::Scaled(11, dpi));
    ExpectNoOverlapAtTheSmallestSize(*form_, dpi);
}

// Moved to a screen of another DPI, the window takes the system's suggested place and
// scales its font, columns, layout and minimum size; back again, it is as it was.
TEST_F(Win32Window, FollowsWmDpiChanged) {
    RestoreToTheDesignSize();
    const int before = form_->Dpi();
    const int after = before * 3 / 2;
    const auto change = [&](int dpi) {
        RECT suggested{};
        GetWindowRect(form_->Window, &suggested);
        // Just above the smallest size, within the screen at 2.25x.
        RECT outer{0, 0, gui::MinClientSize(dpi).Width + gui::Scaled(16, dpi), gui::Scaled(400, dpi)};
        AdjustWindowRectEx(&outer, GetWindowLongW(form_->Window, GWL_STYLE), FALSE,
                           GetWindowLongW(form_->Window, GWL_EXSTYLE));
        suggested.right = suggested.left + outer.right - outer.left;
        suggested.bottom = suggested.top + outer.bottom - outer.top;
        SendMessageW(form_->Window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        Pump();
        RECT window{};
        GetWindowRect(form_->Window, &window);
        EXPECT_EQ(window.left, suggested.left);
        EXPECT_EQ(window.right - window.left, suggested.right - suggested.left);
        EXPECT_EQ(form_->Dpi(), dpi);
    };
    change(after);
    ExpectScaledTo(*form_, after);
    change(before);
    ExpectScaledTo(*form_, before);
}

TEST_F(Win32Window, ControlsUseTahomaOfElevenPixelsAndTheDesignsTexts) {
    for (const HWND control : {form_->Button1, form_->Button2, form_->ListView, form_->Status}) {
        const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTW description{};
        ASSERT_NE(GetObjectW(font, sizeof description, &description), 0);
        EXPECT_EQ(description.lfHeight, -11);
        EXPECT_STREQ(description.lfFaceName, L"Tahoma");
    }
    // The captions are unchanged; "&" marks the access keys Alt+S and Alt+L.
    EXPECT_EQ(WindowText(form_->Button1), L"&Scan");
    EXPECT_EQ(WindowText(form_->Button2), L"Save &list");

    const wchar_t* const titles[] = {L"",     L"Filename", L"Patch Name", L"MediaID", L"MediaID (XEXs)",
                                     L"Region (XEXs)", L"Game", L"Version"};
    const int widths[] = {20, 243, 344, 64, 174, 512, 260, 90};
    // "Fits" comes only with a game.
    ASSERT_EQ(form_->ColumnCount(), 8);
    // Numbers stand at the right of their column, texts at the left.
    for (int column = 0; column < form_->ColumnCount(); ++column) {
        LVCOLUMNW format{};
        format.mask = LVCF_FMT;
        ASSERT_TRUE(ListView_GetColumn(form_->ListView, column, &format));
        EXPECT_EQ(format.fmt & LVCFMT_JUSTIFYMASK, column == kColNumber ? LVCFMT_RIGHT : LVCFMT_LEFT) << column;
    }
    // One row height from the font.
    HDC dc = GetDC(form_->ListView);
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(form_->ListView, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(form_->ListView, dc);
    ListView_SetItemCountEx(form_->ListView, 1, 0);
    RECT row{};
    ListView_GetItemRect(form_->ListView, 0, &row, LVIR_BOUNDS);
    ListView_SetItemCountEx(form_->ListView, 0, 0);
    EXPECT_EQ(row.bottom - row.top, gui::RowHeightFor(metrics.tmHeight, form_->Dpi()));
    EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(form_->ListView)), 8);
    for (int column = 0; column < form_->ColumnCount(); ++column) {
        wchar_t title[64] = {};
        LVCOLUMNW description{};
        description.mask = LVCF_TEXT;
        description.pszText = title;
        description.cchTextMax = static_cast<int>(std::size(title));
        ASSERT_TRUE(ListView_GetColumn(form_->ListView, column, &description));
        EXPECT_STREQ(title, titles[column]);
        // The design's width, unless the title and the sort arrow need more (or, for the
        // media ID column, its eight digits in the list's font).
        const int least = form_->MinimumColumnWidth(column);
        EXPECT_GT(least, ListView_GetStringWidth(form_->ListView, titles[column]));
        const int digits = column == kColMediaId ? EightDigitsWidth(form_->ListView) + 12 : 0;
        EXPECT_EQ(form_->WantedWidth(column), std::max({widths[column], least, digits})) << column;
    }
}

TEST_F(Win32Window, ColumnBorderDraggedInTheTitleRowChangesItsWidth) {
    const HWND header = ListView_GetHeader(form_->ListView);
    const int shown = ListView_GetColumnWidth(form_->ListView, 1);
    const int border = ListView_GetColumnWidth(form_->ListView, 0) + shown;
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(border, 5));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(border + 30, 5));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(border + 30, 5));
    EXPECT_EQ(ListView_GetColumnWidth(form_->ListView, 1), shown + 30);
    EXPECT_EQ(form_->WantedWidth(1), shown + 30) << "the width dragged is the one wanted";

    // Dragged narrower than its title and the sort arrow, it stops there.
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(border + 30, 5));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(border - 240, 5));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(border - 240, 5));
    EXPECT_EQ(ListView_GetColumnWidth(form_->ListView, 1), form_->MinimumColumnWidth(1));
    EXPECT_EQ(form_->WantedWidth(1), form_->MinimumColumnWidth(1));
}

// ---- Scan and Save list -----------------------------------------------------------

TEST_F(Win32Window, ScanRunsOffTheWindowsThreadAndSaveListWritesTheListFile) {
    testing::WriteTwoExecutablePackage(folder_, "b.bin", "Patch b");
    testing::WriteTwoExecutablePackage(folder_, "a.bin", "Patch a");

    SendMessageW(form_->Button1, BM_CLICK, 0, 0);
    // The click returns at once; "Scan" is "Stop" and "Save list" stays off until the
    // scan has ended, and the list shows each row as the window takes it.
    EXPECT_TRUE(form_->Controller().Running());
    EXPECT_TRUE(IsWindowEnabled(form_->Button1));
    EXPECT_EQ(WindowText(form_->Button1), L"S&top");
    EXPECT_FALSE(IsWindowEnabled(form_->Button2));
    bool listFollows = true;
    ASSERT_TRUE(PumpUntil([&] { return !form_->Controller().Running(); },
                          [&] {
                              listFollows = listFollows && ListView_GetItemCount(form_->ListView) ==
                                                               form_->Controller().RowCount();
                          }));
    EXPECT_TRUE(listFollows);
    EXPECT_TRUE(IsWindowEnabled(form_->Button1));
    EXPECT_TRUE(IsWindowEnabled(form_->Button2));

    ASSERT_EQ(ListView_GetItemCount(form_->ListView), 2);
    const Results& results = form_->Controller().CurrentResults();
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(CellText(form_->ListView, row, 0), std::to_wstring(row + 1));
        EXPECT_EQ(CellText(form_->ListView, row, kColFileName), FromUtf8(testing::TableCell(results, kColFileName, row + 1)));
        EXPECT_EQ(CellText(form_->ListView, row, kColXexMediaIds), L"1A2B3C4D 5E6F7081 ");
        EXPECT_EQ(CellText(form_->ListView, row, kColRegions), L"FFFFFFFF - Region Free");
    }
    EXPECT_EQ(StatusTipText(), L"Scanned " + FromUtf8(folder_.Path()) + L": 2 packages");

    SendMessageW(form_->Button2, BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(testing::ReadFileText(folder_.File(kListFileName)), BuildSummaryList(results).Text());
    EXPECT_EQ(StatusTipText(), L"Scanned " + FromUtf8(folder_.Path()) + L": 2 packages. Saved to " +
                                   FromUtf8(folder_.Folder() + kListFileName));
}

TEST_F(Win32Window, PatchNamesAreShownFromTheWholeDisplayName) {
    tools::PackagePlan plan = testing::SamplePackage(0x4D53078A, "");
    plan.displayName = u"\u30BF\u30A4\u30C8\u30EB\u66F4\u65B0 2";  // not Latin-1: 16-bit characters
    ASSERT_TRUE(tools::WritePackage(folder_.File("japanese.bin"), plan));
    ScanPressed();
    ASSERT_EQ(ListView_GetItemCount(form_->ListView), 1);
    EXPECT_EQ(CellText(form_->ListView, 0, kColPatchName), L"\u30BF\u30A4\u30C8\u30EB\u66F4\u65B0 2");
}

TEST_F(Win32Window, SaveListStaysOffUntilAScanHasRunAndThenSavesEvenAnEmptyList) {
    testing::WriteFileText(folder_.File(kListFileName), "kept\r\n");
    EXPECT_TRUE(IsWindowEnabled(form_->Button1));
    EXPECT_FALSE(IsWindowEnabled(form_->Button2));
    SendMessageW(form_->Button2, BM_CLICK, 0, 0);
    form_->Button2Click();
    Pump();
    EXPECT_EQ(testing::ReadFileText(folder_.File(kListFileName)), "kept\r\n");

    ScanPressed();
    EXPECT_EQ(ListView_GetItemCount(form_->ListView), 0);
    EXPECT_TRUE(IsWindowEnabled(form_->Button2));
    SendMessageW(form_->Button2, BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(testing::ReadFileText(folder_.File(kListFileName)), "");
}

TEST_F(Win32Window, StatusTellsOfSkippedAndDamagedPackages) {
    testing::WriteTwoExecutablePackage(folder_, "whole.bin", "Whole");
    tools::PackagePlan damaged = testing::SamplePackage(0x0BADCAFE, "Cut Short");
    damaged.truncateAt = tools::DataOffset(1) + 2;
    ASSERT_TRUE(tools::WritePackage(folder_.File("damaged.bin"), damaged));
    testing::WriteFileText(folder_.File("locked.bin"), "held by another opener");
    const HANDLE locked = CreateFileA(folder_.File("locked.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    ScanPressed();
    CloseHandle(locked);
    EXPECT_EQ(StatusTipText(),
              L"Scanned " + FromUtf8(folder_.Path()) + L": 2 packages (1 damaged), 1 file skipped");
}

TEST_F(Win32Window, FailedSaveShowsTheErrorBoxAndTheWindowGoesOn) {
    ScanPressed();
    // A folder where the list file should be: it cannot be created.
    ASSERT_TRUE(CreateDirectoryA(folder_.File(kListFileName).c_str(), nullptr));
    gBox = BoxSeen{};
    gBox.owner = form_->Window;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, LookForErrorBox);
    // What the handler raises never leaves the window procedure: BM_CLICK returns once
    // the box is closed.
    SendMessageW(form_->Button2, BM_CLICK, 0, 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(gBox.boxes, 1);
    const std::wstring start = L"Cannot create file \"" + FromUtf8(folder_.Folder()) + L"Title_Update_List.txt\". ";
    EXPECT_EQ(gBox.text.substr(0, start.size()), start);
    EXPECT_GT(gBox.text.size(), start.size()) << "the system's reason follows";
    EXPECT_EQ(gBox.text.back(), L'.');
    EXPECT_TRUE(gBox.stopIcon);
    EXPECT_TRUE(gBox.ownerDisabled) << "the box is modal to the window";
    EXPECT_TRUE(IsWindowEnabled(form_->Window));

    ASSERT_TRUE(RemoveDirectoryA(folder_.File(kListFileName).c_str()));
    SendMessageW(form_->Button2, BM_CLICK, 0, 0);
    Pump();
    EXPECT_NE(GetFileAttributesA(folder_.File(kListFileName).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32Window, TheProgressBarTellsTheFilesDoneOfThoseListed) {
    WritePackages(20);
    SendMessageW(form_->Button1, BM_CLICK, 0, 0);
    ASSERT_TRUE(form_->Controller().Running());
    // Only the bar's timer is taken: the scan counts as running until the window takes
    // its end, so the bar stays while its thread reads every file.
    const ULONGLONG giveUp = GetTickCount64() + 60000;
    while (WindowText(form_->Progress) != L"20 of 20 files" && GetTickCount64() < giveUp) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_TIMER);
        MSG message{};
        while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    EXPECT_EQ(WindowText(form_->Progress), L"20 of 20 files");
    EXPECT_TRUE(IsWindowVisible(form_->Progress));
    ASSERT_TRUE(PumpUntil([&] { return !form_->Controller().Running(); }));
    EXPECT_FALSE(IsWindowVisible(form_->Progress));
}

TEST_F(Win32Window, StopStopsARunningScanAndTurnsBackIntoScan) {
    WritePackages(20);
    SendMessageW(form_->Button1, BM_CLICK, 0, 0);
    ASSERT_TRUE(form_->Controller().Running());
    SendMessageW(form_->Button1, BM_CLICK, 0, 0);  // "Stop"
    EXPECT_FALSE(form_->Controller().Running());
    EXPECT_TRUE(form_->Controller().Cancelled());
    EXPECT_EQ(WindowText(form_->Button1), L"&Scan");
    EXPECT_FALSE(IsWindowEnabled(form_->Button2)) << "a stopped scan is no list to save";
    EXPECT_EQ(StatusTipText().rfind(L"Scan of " + FromUtf8(folder_.Path()) + L" cancelled: ", 0), 0u) << StatusTipText();
}

TEST_F(Win32Window, ClosingTheWindowDuringAScanStopsTheScan) {
    WritePackages(20);
    SendMessageW(form_->Button1, BM_CLICK, 0, 0);
    ASSERT_TRUE(form_->Controller().Running());
    SendMessageW(form_->Window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(form_->Window));
    EXPECT_FALSE(form_->Controller().Running());
    EXPECT_FALSE(form_->Controller().Scanned()) << "a cancelled scan counts as none";
    Pump();  // a wake-up posted before the window went finds no window
}

// ---- Many rows: the number column and the scroll bars --------------------------

TEST_F(Win32Window, TheNumberColumnGrowsToFitItsWidestNumberAndTheListScrolls) {
    RestoreToTheDesignSize();
    const auto style = [&] { return GetWindowLongW(form_->ListView, GWL_STYLE); };
    EXPECT_EQ(style() & WS_VSCROLL, 0) << "no rows";
    EXPECT_EQ(style() & WS_HSCROLL, 0) << "every column is in sight";
    WritePackages(40);
    ScanPressed();
    ASSERT_EQ(ListView_GetItemCount(form_->ListView), 40);
    EXPECT_NE(style() & WS_VSCROLL, 0) << "40 rows do not fit";

    // At least as wide as the list view itself makes a column to show "40" whole.
    const int width = ListView_GetColumnWidth(form_->ListView, 0);
    ListView_SetColumnWidth(form_->ListView, 0, LVSCW_AUTOSIZE);
    const int fits = ListView_GetColumnWidth(form_->ListView, 0);
    EXPECT_GT(width, 20);
    EXPECT_GE(width, fits);
}

// ---- Sorting, copying -------------------------------------------------------------

class Win32WindowRows : public Win32Window {
protected:
    void SetUp() override {
        Win32Window::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // File names, patch names and media IDs each sort differently.
        const struct {
            const char* file;
            const char* patch;
            std::uint32_t media;
        } packages[] = {{"b.bin", "Charlie", 0x30000000}, {"c.bin", "alpha", 0x20000000}, {"a.bin", "Bravo", 0x10000000}};
        for (const auto& package : packages) {
            ASSERT_TRUE(tools::WritePackage(folder_.File(package.file), testing::SamplePackage(package.media, package.patch)));
        }
        ScanPressed();
        // The listing order, as the list shows it before any sort.
        listing_ = ColumnTexts(form_->ListView, kColFileName);
        ASSERT_EQ(listing_.size(), 3u);
    }

    std::vector<std::wstring> Sorted(std::vector<std::wstring> texts, bool descending) const {
        std::sort(texts.begin(), texts.end(), [](const std::wstring& a, const std::wstring& b) {
            return lstrcmpiW(a.c_str(), b.c_str()) < 0;
        });
        if (descending) {
            std::reverse(texts.begin(), texts.end());
        }
        return texts;
    }

    int HeaderSortFlags(int column) const {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(ListView_GetHeader(form_->ListView), column, &item);
        return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
    }

    std::vector<std::wstring> listing_;
};

TEST_F(Win32WindowRows, ClickingAColumnTitleSortsTheViewAndTheListFileKeepsTheListingOrder) {
    const std::string listFile = BuildSummaryList(form_->Controller().CurrentResults()).Text();
    const struct {
        int column;
        std::vector<std::wstring> fileNames;  // the view's order after the click
        int arrow;
    } clicks[] = {
        {kColFileName, {L"a.bin", L"b.bin", L"c.bin"}, HDF_SORTUP},
        {kColFileName, {L"c.bin", L"b.bin", L"a.bin"}, HDF_SORTDOWN},
        {kColPatchName, {L"c.bin", L"a.bin", L"b.bin"}, HDF_SORTUP},  // alpha, Bravo, Charlie
        {kColMediaId, {L"a.bin", L"c.bin", L"b.bin"}, HDF_SORTUP},
        {kColNumber, listing_, HDF_SORTUP},
    };
    for (const auto& click : clicks) {
        ClickHeader(form_->ListView, click.column);
        Pump();
        EXPECT_EQ(ColumnTexts(form_->ListView, kColFileName), click.fileNames) << "column " << click.column;
        for (int column = 0; column < form_->ColumnCount(); ++column) {
            EXPECT_EQ(HeaderSortFlags(column), column == click.column ? click.arrow : 0) << "column " << column;
        }
    }

    // The selected row stays selected when the order changes.
    ClickHeader(form_->ListView, kColFileName);
    ListView_SetItemState(form_->ListView, 0, LVIS_SELECTED, LVIS_SELECTED);  // a.bin
    ClickHeader(form_->ListView, kColFileName);                               // now descending
    ASSERT_EQ(ListView_GetSelectedCount(form_->ListView), 1u);
    EXPECT_EQ(ListView_GetNextItem(form_->ListView, -1, LVNI_SELECTED), 2);
    EXPECT_EQ(CellText(form_->ListView, 2, kColFileName), L"a.bin");

    SendMessageW(form_->Button2, BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(testing::ReadFileText(folder_.File(kListFileName)), listFile);

    // A new scan keeps the sort: its rows arrive in their sorted places.
    ScanPressed();
    EXPECT_EQ(ColumnTexts(form_->ListView, kColFileName), (std::vector<std::wstring>{L"c.bin", L"b.bin", L"a.bin"}));
}

TEST_F(Win32WindowRows, CtrlCCopiesTheSelectedRowsAsTabSeparatedText) {
    ClickHeader(form_->ListView, kColFileName);
    ListView_SetItemState(form_->ListView, 0, LVIS_SELECTED, LVIS_SELECTED);  // a.bin
    ListView_SetItemState(form_->ListView, 2, LVIS_SELECTED, LVIS_SELECTED);  // c.bin
    const auto pressC = [&](bool control) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(keys);
        SendMessageW(form_->ListView, WM_KEYDOWN, 'C', 0);
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    };
    SetClipboardText(L"before");
    pressC(false);
    EXPECT_EQ(ClipboardText(), L"before") << "C alone copies nothing";

    pressC(true);
    // What is seen: the titles of the columns shown, then the rows in the order shown.
    const auto line = [&](int viewIndex) {
        std::wstring text;
        for (int column = 0; column < form_->ColumnCount(); ++column) {
            std::wstring cell = CellText(form_->ListView, viewIndex, column);
            if (column == kColXexMediaIds) {
                cell.pop_back();  // the trailing blank after the last ID
            }
            text += (column > 0 ? L"\t" : L"") + cell;
        }
        return text + L"\r\n";
    };
    const std::wstring titles = L"#\tFilename\tPatch Name\tMediaID\tMediaID (XEXs)\tRegion (XEXs)\tGame\tVersion\r\n";
    EXPECT_EQ(ClipboardText(), titles + line(0) + line(2));
    EXPECT_NE(ClipboardText().find(L"a.bin\tBravo\t10000000\tEFFF0000\t000000FF - NTSC/U\t"), std::wstring::npos);

    // Sorted the other way, the copy follows the screen.
    ClickHeader(form_->ListView, kColFileName);
    ListView_SetItemState(form_->ListView, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(form_->ListView, 0, LVIS_SELECTED, LVIS_SELECTED);  // c.bin
    ListView_SetItemState(form_->ListView, 2, LVIS_SELECTED, LVIS_SELECTED);  // a.bin
    pressC(true);
    EXPECT_EQ(ClipboardText(), titles + line(0) + line(2));
    EXPECT_LT(ClipboardText().find(L"\tc.bin\t"), ClipboardText().find(L"\ta.bin\t"));
}

TEST_F(Win32WindowRows, ReturnPressesOnlyTheFocusedButtonTabMovesOnAndTypingFindsAFileName) {
    // Keys go through the dialog keys' handling, as in the program's message loop.
    const auto press = [&](UINT key) {
        MSG message{GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
        if (!IsDialogMessageW(form_->Window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    };
    // Tab goes the way the controls are seen: the list, then the row below it.
    SetFocus(form_->ListView);
    for (const HWND next : {form_->Button1, form_->OpenButton, form_->GamesButton, form_->Button2, form_->ListView}) {
        press(VK_TAB);
        EXPECT_EQ(GetFocus(), next);
    }

    press(VK_RETURN);
    EXPECT_FALSE(form_->Controller().Running()) << "Return in the list presses nothing";
    SetFocus(form_->Button1);
    // Focus cues hidden, as before any key was used (where the system hides them at
    // all; Wine always shows them): a scan started with Return shows where the keyboard is.
    SendMessageW(form_->Window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    press(VK_RETURN);
    EXPECT_TRUE(form_->Controller().Running()) << "Return on \"Scan\" presses it";
    EXPECT_EQ(SendMessageW(GetFocus(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0) << "the focus is shown";
    ASSERT_TRUE(PumpUntil([&] { return !form_->Controller().Running(); }));

    // The list asks the window for the row whose file name starts with what was typed.
    LVFINDINFOW find{};
    find.flags = LVFI_STRING | LVFI_PARTIAL;
    find.psz = L"C";
    const int found = ListView_FindItem(form_->ListView, -1, &find);
    ASSERT_GE(found, 0);
    EXPECT_EQ(CellText(form_->ListView, found, kColFileName), L"c.bin");
    find.psz = L"x";
    EXPECT_EQ(ListView_FindItem(form_->ListView, -1, &find), -1);
    SetFocus(form_->ListView);
    SendMessageW(form_->ListView, WM_CHAR, L'b', 1);  // once, as a key press gives it
    EXPECT_EQ(CellText(form_->ListView, ListView_GetNextItem(form_->ListView, -1, LVNI_FOCUSED), kColFileName),
              L"b.bin");
}

// ---- Tooltips and damaged rows -------------------------------------------------

COLORREF DamagedTint() {
    const gui::Colour& tint = gui::kDamagedRow.Tint;
    return RGB(tint.Red, tint.Green, tint.Blue);
}

TEST_F(Win32Window, ClippedCellsAndDamagedRowsHaveTooltipsAndDamagedRowsAreMarked) {
    const std::string longName(120, 'W');
    ASSERT_TRUE(tools::WritePackage(folder_.File("a_long.bin"), testing::SamplePackage(0x11111111, longName)));
    tools::PackagePlan damaged = testing::SamplePackage(0x0BADCAFE, "Cut Short");
    damaged.truncateAt = tools::DataOffset(1) + 2;
    ASSERT_TRUE(tools::WritePackage(folder_.File("b_damaged.bin"), damaged));
    ScanPressed();
    ClickHeader(form_->ListView, kColFileName);
    ASSERT_EQ(ColumnTexts(form_->ListView, kColFileName), (std::vector<std::wstring>{L"a_long.bin", L"b_damaged.bin"}));
    const std::wstring note = FromUtf16(gui::DamageNote(form_->Controller().PackageOf(form_->ViewOrder()[1])));
    ASSERT_FALSE(note.empty());

    const struct {
        int viewIndex, column;
        std::wstring tip;
    } cells[] = {
        {0, kColPatchName, std::wstring(longName.begin(), longName.end())},  // clipped
        {0, kColFileName, L""},                                              // shown whole
        {1, kColFileName, note},                                             // damaged, shown whole
        {1, kColPatchName, note},
    };
    for (const auto& cell : cells) {
        EXPECT_EQ(form_->ToolTipText(cell.viewIndex, cell.column), cell.tip)
            << "row " << cell.viewIndex << ", column " << cell.column;
    }

    // The mouse resting on the clipped cell brings up the tooltip with its whole text.
    RECT rect{};
    ListView_GetSubItemRect(form_->ListView, 0, kColPatchName, LVIR_LABEL, &rect);
    POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(form_->ListView, &at);
    SetCursorPos(at.x, at.y);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(form_->ToolTip) != FALSE; })) << "no tooltip";
    wchar_t shown[256] = {};
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = form_->Window;
    tool.uId = 1;
    tool.lpszText = shown;
    SendMessageW(form_->ToolTip, TTM_GETTEXTW, std::size(shown), reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(std::wstring(shown), std::wstring(longName.begin(), longName.end()));
    SetCursorPos(0, 0);

    // The number column makes room for the sign as well.
    const int width = ListView_GetColumnWidth(form_->ListView, 0);
    ListView_SetColumnWidth(form_->ListView, 0, LVSCW_AUTOSIZE);
    EXPECT_GE(width, ListView_GetColumnWidth(form_->ListView, 0));
    ListView_SetColumnWidth(form_->ListView, 0, width);

    // The damaged row is drawn in its own colours with the sign before its number, the
    // whole one in the list's.
    const Painted painted(form_->ListView);
    EXPECT_EQ(painted.Background(1), DamagedTint());
    EXPECT_EQ(painted.Background(0), GetSysColor(COLOR_WINDOW));
    EXPECT_TRUE(painted.Sign(1));
    EXPECT_FALSE(painted.Sign(0));
}

TEST_F(Win32Window, EveryColumnSortsBothWaysInTheSharedOrderAndMarksFollowTheirRows) {
    // Damaged and whole packages whose names, patch names and IDs sort differently, with
    // equal patch names and names differing only in case.
    // Game names and versions too (1.0.9.0 before 1.0.10.0).
    const struct {
        const char* file;
        const char* patch;
        std::uint32_t media;
        bool damaged;
        std::u16string title;
        std::uint32_t version;
    } packages[] = {{"b.bin", "Same", 0x30, true, u"Racer", 0x10000A00},
                    {"Ab.bin", "zulu", 0x10, false, u"apex", 0x10000900},
                    {"ac.bin", "Same", 0x50, false, u"", 0x20000000},
                    {"c.bin", "alpha", 0x20, true, u"Racer", 0x10000100},
                    {"_x.bin", "Same", 0x40, false, u"Zone", 0x10000A00}};
    for (const auto& p : packages) {
        tools::PackagePlan plan = testing::SamplePackage(p.media, p.patch);
        plan.titleName = p.title;
        plan.version = p.version;
        if (p.damaged) {
            plan.truncateAt = tools::DataOffset(1) + 2;
        }
        ASSERT_TRUE(tools::WritePackage(folder_.File(p.file), plan));
    }
    ScanPressed();
    const gui::ScanController& rows = form_->Controller();
    ASSERT_EQ(rows.RowCount(), 5);
    for (int column = 0; column < form_->ColumnCount(); ++column) {
        for (const bool descending : {false, true}) {
            form_->SortByColumn(column);  // the first time up, the second down
            Pump();
            std::vector<int> expected = {0, 1, 2, 3, 4};
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                return gui::RowBefore(column, descending, {a, rows.Row(a)[static_cast<std::size_t>(column)]},
                                      {b, rows.Row(b)[static_cast<std::size_t>(column)]});
            });
            EXPECT_EQ(form_->ViewOrder(), expected) << "column " << column << (descending ? " down" : " up");
            // Each row as painted now: its mark belongs to the package whose name it shows.
            const Painted painted(form_->ListView);
            for (int shown = 0; shown < 5; ++shown) {
                const std::wstring name = CellText(form_->ListView, shown, kColFileName);
                const auto package = std::find_if(std::begin(packages), std::end(packages),
                                                  [&](const auto& p) { return FromUtf8(p.file) == name; });
                ASSERT_NE(package, std::end(packages)) << "column " << column;
                EXPECT_EQ(form_->DamagedAt(shown), package->damaged) << package->file;
                EXPECT_EQ(painted.Sign(shown), package->damaged) << package->file << " column " << column;
                EXPECT_EQ(painted.Background(shown) == DamagedTint(), package->damaged) << package->file;
            }
        }
    }
}

// ---- Another folder: dropped, or named on the command line ------------------------

TEST_F(Win32Window, TheKeyboardStartsOnScanHasAccessKeysSelectsAllAndEscapeCancelsAScan) {
    WritePackages(50);
    SetFocus(nullptr);
    SetFocus(form_->Window);
    EXPECT_EQ(GetFocus(), form_->Button1) << "\"Scan\" has the keyboard at first";

    // Keys go through the dialog keys' handling, as in the program's message loop.
    const auto press = [&](UINT message, WPARAM key, LPARAM flags) {
        MSG sent{GetFocus(), message, key, flags, 0, {}};
        if (!IsDialogMessageW(form_->Window, &sent)) {
            TranslateMessage(&sent);
            DispatchMessageW(&sent);
        }
    };
    SetFocus(form_->ListView);
    press(WM_SYSCHAR, 's', 1 << 29);  // Alt+S
    ASSERT_TRUE(form_->Controller().Running()) << "Alt+S presses \"Scan\"";
    EXPECT_TRUE(IsWindowVisible(form_->Progress));
    EXPECT_FALSE(IsWindowVisible(form_->Status));
    // The scan counts as running until the window has taken its end, so Escape finds it
    // running whatever its thread has done meanwhile.
    press(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(form_->Controller().Running());
    EXPECT_FALSE(IsWindowVisible(form_->Progress));
    EXPECT_TRUE(IsWindowVisible(form_->Status));
    EXPECT_FALSE(IsWindowEnabled(form_->Button2)) << "a cancelled scan is no list to save";
    EXPECT_EQ(StatusTipText().rfind(L"Scan of " + FromUtf8(folder_.Path()) + L" cancelled: ", 0), 0u) << StatusTipText();
    EXPECT_EQ(ListView_GetItemCount(form_->ListView), form_->Controller().RowCount());

    ScanPressed();
    SetFocus(form_->Button1);
    SetFocus(form_->ListView);
    EXPECT_GE(ListView_GetNextItem(form_->ListView, -1, LVNI_FOCUSED), 0) << "the list shows where its focus is";
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(form_->ListView, WM_KEYDOWN, 'A', 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(ListView_GetSelectedCount(form_->ListView), 50u);
    press(WM_SYSCHAR, 'l', 1 << 29);  // Alt+L
    EXPECT_NE(GetFileAttributesA(folder_.File(kListFileName).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32Window, ALongFolderIsShortenedInTheMiddleAndTheStatusTooltipHasItAll) {
    testing::TempFolder deep;
    std::string path = deep.Path();
    for (const char* part : {"\\Europe PAL region packages", "\\second copy of the share", "\\packages"}) {
        path += part;
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    }
    ASSERT_TRUE(tools::WritePackage(path + "\\one.bin", testing::SamplePackage(1, "One")));
    form_ = std::make_unique<TForm2>(GetModuleHandleW(nullptr), path + "\\", false);
    form_->Show();
    ShowWindow(form_->Window, SW_RESTORE);
    Pump();
    ScanPressed();
    SendMessageW(form_->Button2, BM_CLICK, 0, 0);
    Pump();
    const std::wstring whole =
        FromUtf8("Scanned " + path + ": 1 package. Saved to " + path + "\\" + kListFileName);
    EXPECT_EQ(StatusTipText(), whole);
    const std::wstring shown = WindowText(form_->Status);  // the status bar's first part: the folder
    EXPECT_NE(shown.find(L"\\...\\packages"), std::wstring::npos) << shown;
}

TEST_F(Win32Window, AFolderThatCannotBeListedIsToldAtStartUp) {
    form_ = std::make_unique<TForm2>(GetModuleHandleW(nullptr), folder_.File("nope") + "\\", false);
    const std::wstring status = StatusTipText();
    EXPECT_EQ(status.rfind(FromUtf8("Cannot list " + folder_.File("nope") + ": "), 0), 0u) << status;
}

TEST_F(Win32Window, TheContextMenuCopiesAndExportsTheRowsAsCsvOrJsonLines) {
    testing::WriteTwoExecutablePackage(folder_, "b.bin", "Racer, \"GOTY\"");
    testing::WriteTwoExecutablePackage(folder_, "a.bin", "Alpha");
    ScanPressed();
    const HMENU menu = form_->MakeContextMenu();
    std::vector<std::wstring> items;
    for (int index = 0; index < GetMenuItemCount(menu); ++index) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(index), text, static_cast<int>(std::size(text)), MF_BYPOSITION);
        items.push_back(text);
    }
    DestroyMenu(menu);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"Copy\tCtrl+C", L"Export..."}));

    // The export is what is seen: the rows in the order on screen (the patch names
    // sorted descending: b.bin first), the columns shown with their titles.
    ClickHeader(form_->ListView, kColPatchName);
    ClickHeader(form_->ListView, kColPatchName);
    const std::string csv = folder_.File("rows.csv");
    form_->ExportTo(csv, gui::ExportFormat::Csv);
    const std::string header = "\xEF\xBB\xBF#,Filename,Patch Name,MediaID,MediaID (XEXs),Region (XEXs),Game,Version\r\n";
    const std::string exported = testing::ReadFileText(csv);
    EXPECT_EQ(exported.rfind(header + "2,b.bin,\"Racer, \"\"GOTY\"\"\",", 0), 0u) << exported;
    EXPECT_NE(exported.find("\r\n1,a.bin,Alpha,"), std::string::npos) << exported;
    const std::string json = folder_.File("rows.jsonl");
    form_->ExportTo(json, gui::ExportFormat::JsonLines);
    const std::string records = testing::ReadFileText(json);
    EXPECT_LT(records.find("\"file\":\"b.bin\""), records.find("\"file\":\"a.bin\"")) << records;
    EXPECT_THROW(form_->ExportTo(folder_.File("missing\\rows.csv"), gui::ExportFormat::Csv), SaveError);
}

TEST_F(Win32Window, ADroppedFolderIsScannedAndTheListIsSavedThere) {
    testing::TempFolder dropped;
    testing::WriteTwoExecutablePackage(dropped, "dropped.bin", "Dropped");
    testing::WriteTwoExecutablePackage(folder_, "own.bin", "Own");

    // A file alone that is no game is named in the status and nothing is scanned.
    SendMessageW(form_->Window, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({FromUtf8(dropped.File("dropped.bin"))})), 0);
    EXPECT_FALSE(form_->Controller().Running());
    EXPECT_EQ(form_->Controller().Folder(), folder_.Folder());
    EXPECT_NE(StatusTipText().find(L"\"" + FromUtf8(dropped.File("dropped.bin")) + L"\" is not a game: "),
              std::wstring::npos)
        << StatusTipText();

    // Broken drops are passed over without a word: a path that is not there, a list
    // offset beyond the memory, a list without its end, memory too small for a header.
    const std::wstring before = StatusTipText();
    SendMessageW(form_->Window, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({FromUtf8(dropped.File("gone"))})), 0);
    const auto broken = [](std::size_t size, DWORD offset, const std::wstring& names) {
        HGLOBAL memory = GlobalAlloc(GHND, size);
        auto* bytes = static_cast<unsigned char*>(GlobalLock(memory));
        if (size >= sizeof(DROPFILES)) {
            auto* header = reinterpret_cast<DROPFILES*>(bytes);
            header->pFiles = offset;
            header->fWide = TRUE;
            const std::size_t room = (size - sizeof(DROPFILES)) / sizeof(wchar_t);
            std::copy_n(names.begin(), std::min(room, names.size()), reinterpret_cast<wchar_t*>(bytes + sizeof(DROPFILES)));
        }
        GlobalUnlock(memory);
        return memory;
    };
    const std::wstring name = FromUtf8(dropped.Path());  // no terminating zeros
    std::vector<HGLOBAL> drops = {broken(sizeof(DROPFILES) + 8, 0x7FFFFFF0, L"x"),
                                  broken(sizeof(DROPFILES) + name.size() * sizeof(wchar_t), sizeof(DROPFILES), name),
                                  broken(4, 0, L"")};
    for (HGLOBAL drop : drops) {
        SendMessageW(form_->Window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        EXPECT_FALSE(form_->Controller().Running());
        GlobalFree(drop);  // the window leaves what it does not take
    }
    EXPECT_EQ(StatusTipText(), before);

    SendMessageW(form_->Window, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(DropOf({FromUtf8(dropped.File("dropped.bin")), FromUtf8(dropped.Path())})), 0);
    ASSERT_TRUE(PumpUntil([&] { return !form_->Controller().Running(); }));
    EXPECT_EQ(form_->Controller().Folder(), dropped.Path() + "\\");
    ASSERT_EQ(ListView_GetItemCount(form_->ListView), 1);
    EXPECT_EQ(CellText(form_->ListView, 0, kColFileName), L"dropped.bin");
    SendMessageW(form_->Button2, BM_CLICK, 0, 0);
    Pump();
    EXPECT_NE(GetFileAttributesA(dropped.File(kListFileName).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(folder_.File(kListFileName).c_str()), INVALID_FILE_ATTRIBUTES);
}

// A folder whose name and files' names are in Japanese, Cyrillic, Greek and accented
// Latin: dropped, scanned again with "Scan" and saved with "Save list". The list shows
// the real names; the list file the names' bytes in the system's code page.
TEST_F(Win32Window, NamesInAnyScriptAreShownAndSaved) {
    const std::string folder = folder_.Path() + "\\\u30D5\u30A9\u30EB\u30C0 \u00C9t\u00E9";
    ASSERT_TRUE(CreateDirectoryW(FromUtf8(folder).c_str(), nullptr));
    const std::vector<std::wstring> names = {L"\u30B2\u30FC\u30E0_tu.bin", L"\u0421\u0435\u0432\u0435\u0440.bin",
                                             L"\u03A9\u03BC\u03AD\u03B3\u03B1.bin", L"Caf\u00E9.bin"};
    for (const std::wstring& name : names) {
        ASSERT_TRUE(tools::WritePackage(folder + "/" + ToUtf8(name), testing::SamplePackage(0x4D53078A, "Update")));
    }
    SendMessageW(form_->Window, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({FromUtf8(folder)})), 0);
    ASSERT_TRUE(PumpUntil([&] { return !form_->Controller().Running(); }));
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::wstring> shown = ColumnTexts(form_->ListView, kColFileName);
        std::sort(shown.begin(), shown.end());
        std::vector<std::wstring> expected = names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected) << "pass " << pass;
        EXPECT_EQ(StatusTipText(), L"Scanned " + FromUtf8(folder) + L": 4 packages");

        SendMessageW(form_->Button2, BM_CLICK, 0, 0);
        Pump();
        std::string list;
        for (int index = 0; index < ListView_GetItemCount(form_->ListView); ++index) {
            list += platform::CodePageText(ToUtf8(CellText(form_->ListView, index, kColFileName))) +
                    " - Update [4D53078A] [B2AC078A] - 000000FF - NTSC/U\r\n";
        }
        EXPECT_EQ(testing::ReadFileText(folder + "\\" + kListFileName), list);
        DeleteFileW(FromUtf8(folder + "\\" + kListFileName).c_str());
        ScanPressed();
    }
}

// ---- The game: title names, icons and versions; the game chosen and what fits it ----

// Run at 96 and 144 pixels per inch (its name says "Dpi").
TEST_F(Win32Window, TheMediaIdColumnShowsItsEightDigitsWholeAtTheWindowsDpi) {
    for (const std::uint32_t media : {0xDDDDDDDDu, 0x88888888u, 0xCCCCCCCCu, 0x00000000u, 0xBBBBBBBBu, 0xFFFFFFFFu}) {
        char name[16] = {};
        std::snprintf(name, sizeof name, "%08X.bin", static_cast<unsigned>(media));
        ASSERT_TRUE(tools::WritePackage(folder_.File(name), testing::SamplePackage(media, "Update")));
    }
    ScanPressed();
    ASSERT_EQ(ListView_GetItemCount(form_->ListView), 6);
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(form_->ToolTipText(row, kColMediaId), L"") << "clipped: " << ToUtf8(CellText(form_->ListView, row, kColMediaId));
    }
    // At least as wide as the list view itself makes a column to show them whole.
    const int width = ListView_GetColumnWidth(form_->ListView, kColMediaId);
    ListView_SetColumnWidth(form_->ListView, kColMediaId, LVSCW_AUTOSIZE);
    EXPECT_GE(width, ListView_GetColumnWidth(form_->ListView, kColMediaId));
}

// Run at 96 and 144 pixels per inch: the icons are made at the small icon size of each.
TEST_F(Win32Window, TheGameColumnShowsTheTitleNameAndTheGamesElseThePackagesIconAtTheWindowsDpi) {
    const COLORREF gameColour = RGB(0x20, 0xA0, 0x40);
    const COLORREF packageColour = RGB(0xC0, 0x30, 0x90);
    const std::vector<std::uint8_t> gameIcon = tools::MakePng(64, 64, 0x20A040);
    const std::vector<std::uint8_t> packageIcon = tools::MakePng(64, 64, 0xC03090);
    // PNG bytes the reader takes (the signature is there) that no decoder can read.
    std::vector<std::uint8_t> broken = tools::MakePng(64, 64, 0x20A040);
    std::fill(broken.begin() + 16, broken.end(), std::uint8_t{0x5A});
    const struct {
        const char* file;
        std::u16string title;
        std::vector<std::uint8_t> gameIcon, packageIcon;
        COLORREF shown;  // 0: no icon
    } packages[] = {
        {"a.bin", u"Frontier Racing", gameIcon, packageIcon, gameColour},
        {"b.bin", u"Harbour Lights", {}, packageIcon, packageColour},
        {"c.bin", u"Plain", {}, {}, 0},
        {"d.bin", u"Broken Icon", broken, {}, 0},
        {"e.bin", u"Wide Icon", tools::MakePng(64, 16, 0xC03090), {}, packageColour},
    };
    for (const auto& p : packages) {
        tools::PackagePlan plan = testing::SamplePackage(0x4D53078A, "Update");
        plan.titleName = p.title;
        plan.gameIcon = p.gameIcon;
        plan.packageIcon = p.packageIcon;
        plan.version = 0x10000300;
        plan.baseVersion = 0x10000100;
        ASSERT_TRUE(tools::WritePackage(folder_.File(p.file), plan));
    }
    ScanPressed();
    ClickHeader(form_->ListView, kColFileName);
    ASSERT_EQ(ListView_GetItemCount(form_->ListView), 5);
    // The table's columns made narrow, so the Game column is in sight.
    for (int column = kColFileName; column < kColGame; ++column) {
        ListView_SetColumnWidth(form_->ListView, column, form_->MinimumColumnWidth(column));
    }
    Pump();
    const Painted painted(form_->ListView);
    for (int row = 0; row < 5; ++row) {
        const auto& p = packages[row];
        EXPECT_EQ(CellText(form_->ListView, row, kColGame), FromUtf16(p.title)) << p.file;
        EXPECT_EQ(form_->HasIcon(row), p.shown != 0) << p.file;
        EXPECT_EQ(painted.Shows(row, kColGame, gameColour), p.shown == gameColour) << p.file;
        EXPECT_EQ(painted.Shows(row, kColGame, packageColour), p.shown == packageColour) << p.file;
        // The window draws the title name itself (the list gets no text while it paints).
        EXPECT_TRUE(painted.Shows(row, kColGame, GetSysColor(COLOR_WINDOWTEXT))) << p.file << ": no title drawn";
        // The version the update brings, and in its tooltip the one it applies to.
        EXPECT_EQ(CellText(form_->ListView, row, kColVersion), L"1.0.3.0");
        EXPECT_EQ(form_->ToolTipText(row, kColVersion), L"Base version: 1.0.1.0");
    }
    // The names stand in one line, with an icon before them or not ("Harbour Lights"
    // and "Plain" both begin with an upright stroke).
    const int withIcon = painted.FirstX(1, kColGame, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_GT(withIcon, 0);
    EXPECT_EQ(painted.FirstX(2, kColGame, GetSysColor(COLOR_WINDOWTEXT)), withIcon);
    // A Game cell just wide enough for its name alone is clipped when the icon stands before it.
    ListView_SetColumnWidth(form_->ListView, kColGame,
                            ListView_GetStringWidth(form_->ListView, L"Frontier Racing") + gui::Scaled(12, form_->Dpi()) + 1);
    EXPECT_EQ(form_->ToolTipText(0, kColGame), L"Frontier Racing");
    EXPECT_EQ(form_->ToolTipText(2, kColGame), L"");
}

TEST_F(Win32WindowGame, ADroppedGameAddsTheFitsColumnAndSortingByItBringsTheFitsFirst) {
    const struct {
        const char* file;
        std::uint32_t title, media;
        const wchar_t* fits;
    } packages[] = {
        {"a_other_game.bin", 0x41560001, 0x11111111, L""},
        {"b_other_disc.bin", 0x4D5307E6, 0x22222222, L"other disc or edition"},
        // Of equal versions the first listed is the newest.
        {"c_fits.bin", 0x4D5307E6, 0x11111111, L"fits Lantern Run (newest)"},
        {"d_fits_by_patch.bin", 0x4D5307E6, 0x33333333, L"fits Lantern Run (superseded)"},  // by its patch executable
    };
    for (const auto& p : packages) {
        tools::PackagePlan plan = testing::SamplePackage(p.media, "Update");
        plan.titleId = tools::IdFromValue(p.title);
        if (p.title == 0x4D5307E6) {
            plan.titleName = u"Lantern Run";  // the game names no title: the fits name it so
        }
        if (std::string(p.file) == "d_fits_by_patch.bin") {
            plan.entries = {tools::PatchEntry(1, tools::IdFromValue(0x11111111), 0x000000FF)};
        }
        ASSERT_TRUE(tools::WritePackage(folder_.File(p.file), plan));
    }
    ScanPressed();
    ASSERT_EQ(form_->ColumnCount(), 8);

    // A file that is no game is told in the status; no column comes.
    const std::string notes = games_.File("notes.txt");
    testing::WriteFileText(notes, "no game");
    Drop(notes);
    EXPECT_NE(StatusTipText().find(L"\"" + FromUtf8(notes) + L"\" is not a game: "), std::wstring::npos) << StatusTipText();
    EXPECT_EQ(form_->ColumnCount(), 8);
    EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(form_->ListView)), 8);

    WriteGame(games_.File("default.xex"));
    Drop(games_.File("default.xex"));
    ASSERT_FALSE(form_->Controller().Games().Games().empty());
    ASSERT_EQ(form_->ColumnCount(), 9);
    EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(form_->ListView)), 9);
    EXPECT_EQ(ColumnTitle(kColFits), L"Fits");
    EXPECT_EQ(form_->WantedWidth(kColFits), DesignedWidth(*form_, kColFits, form_->Dpi()));
    const auto expectFits = [&](const char* when) {
        for (int row = 0; row < 4; ++row) {
            const std::wstring name = CellText(form_->ListView, row, kColFileName);
            const auto package = std::find_if(std::begin(packages), std::end(packages),
                                              [&](const auto& p) { return FromUtf8(p.file) == name; });
            ASSERT_NE(package, std::end(packages));
            EXPECT_EQ(CellText(form_->ListView, row, kColFits), package->fits) << ToUtf8(name) << " " << when;
        }
    };
    expectFits("after the drop");
    EXPECT_NE(StatusTipText().find(L"Game: Lantern Run, title ID 4D5307E6, media ID 11111111, disc 1 of 1; 2 packages fit"),
              std::wstring::npos)
        << StatusTipText();

    // Sorted by it, the fits come first, then the other disc; the sort arrow is on it.
    // (The other columns made narrow, so its title is in sight to be clicked.)
    for (int column = kColFileName; column < kColFits; ++column) {
        ListView_SetColumnWidth(form_->ListView, column, form_->MinimumColumnWidth(column));
    }
    ClickHeader(form_->ListView, kColFits);
    Pump();
    std::vector<std::wstring> fits = ColumnTexts(form_->ListView, kColFits);
    EXPECT_EQ(fits, (std::vector<std::wstring>{L"fits Lantern Run (newest)", L"fits Lantern Run (superseded)",
                                               L"other disc or edition", L""}));
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(ListView_GetHeader(form_->ListView), kColFits, &item);
    EXPECT_NE(item.fmt & HDF_SORTUP, 0);
    // The Fits column keeps its width too.
    EXPECT_EQ(form_->WantedWidth(kColFits), DesignedWidth(*form_, kColFits, form_->Dpi()));

    // A file that is no game dropped later leaves the game chosen; a new scan keeps the
    // fits and the order.
    Drop(notes);
    EXPECT_NE(StatusTipText().find(L"is not a game: "), std::wstring::npos);
    EXPECT_NE(StatusTipText().find(L"Game: Lantern Run, title ID 4D5307E6"), std::wstring::npos);
    ScanPressed();
    EXPECT_EQ(ColumnTexts(form_->ListView, kColFits), fits);
    expectFits("after another scan");

    // Another game (the other disc) joins it: the fits change, the sorted rows move
    // (the fits grouped by the games they fit).
    tools::XexPlan other;
    other.titleId = tools::IdFromValue(0x4D5307E6);
    other.mediaId = tools::IdFromValue(0x22222222);
    other.discNumber = 2;
    other.discCount = 2;
    ASSERT_TRUE(tools::WriteBytes(games_.File("disc2.xex"), tools::BuildXex(other)));
    Drop(games_.File("disc2.xex"));
    EXPECT_EQ(ColumnTexts(form_->ListView, kColFits),
              (std::vector<std::wstring>{L"fits Lantern Run (newest)", L"fits Lantern Run (superseded)",
                                         L"fits Lantern Run, disc 2 (newest)", L""}));
    EXPECT_EQ(CellText(form_->ListView, 2, kColFileName), L"b_other_disc.bin");
    EXPECT_EQ(form_->ColumnCount(), 9);
}

TEST_F(Win32WindowGame, AGameIsChosenWhileAScanRunsAndAPlainFolderDroppedThenIsNotScanned) {
    WritePackages(40);  // media IDs 10000001 to 10000028, title ID 00000000
    testing::TempFolder plain;
    // An extracted disc: a folder whose top level holds default.xex.
    const std::string disc = games_.Path() + "\\Disc";
    ASSERT_TRUE(CreateDirectoryA(disc.c_str(), nullptr));
    tools::XexPlan plan;
    plan.mediaId = tools::IdFromValue(0x10000001);
    ASSERT_TRUE(tools::WriteBytes(disc + "\\default.xex", tools::BuildXex(plan)));

    SendMessageW(form_->Button1, BM_CLICK, 0, 0);
    ASSERT_TRUE(form_->Controller().Running());
    Drop(plain.Path());
    EXPECT_TRUE(form_->Controller().Running());
    EXPECT_EQ(form_->Controller().Folder(), folder_.Folder()) << "a folder dropped during a scan was taken";
    Drop(disc);
    EXPECT_TRUE(form_->Controller().Running());
    ASSERT_FALSE(form_->Controller().Games().Games().empty()) << StatusTipText();
    EXPECT_EQ(form_->ColumnCount(), 9);
    ASSERT_TRUE(PumpUntil([&] { return !form_->Controller().Running(); }));

    // Every row has its fit, those found before the drop and after it.
    std::vector<std::wstring> fits = ColumnTexts(form_->ListView, kColFits);
    ASSERT_EQ(fits.size(), 40u);
    EXPECT_EQ(std::count(fits.begin(), fits.end(), L"fits Disc (newest)"), 1);
    EXPECT_EQ(std::count(fits.begin(), fits.end(), L"other disc or edition"), 39);
}

TEST_F(Win32WindowGame, TheGameNamedAtStartIsChosenAndANonGameIsToldInTheStatus) {
    WriteGame(games_.File("default.xex"));
    EXPECT_FALSE(form_->ChooseGame(games_.File("missing.iso")));
    EXPECT_EQ(form_->ColumnCount(), 8);
    EXPECT_NE(StatusTipText().find(L"\"" + FromUtf8(games_.File("missing.iso")) + L"\" is not a game: "),
              std::wstring::npos)
        << StatusTipText();
    EXPECT_TRUE(form_->ChooseGame(games_.File("default.xex")));
    EXPECT_EQ(form_->ColumnCount(), 9);
    // The game library's part of the status bar, after the folder's.
    wchar_t games[256] = {};
    SendMessageW(form_->Status, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(games));
    EXPECT_EQ(std::wstring(games).rfind(L"Game: title ID 4", 0), 0u) << games;
    EXPECT_NE(StatusTipText().find(L"Game: title ID 4D5307E6, media ID 11111111"), std::wstring::npos)
        << StatusTipText();
}

TEST(Win32CommandLine, TheFolderIsMadeWholeTheGamesTakenAsGivenAndWithoutAFolderTheStartUpRuleDecides) {
    testing::TempFolder folder;
    const std::string path = folder.Path();  // "C:\...\korvane-test-..."
    const std::wstring wide = FromUtf8(path);
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    const std::string here = std::string(current) + (std::string(current).back() == '\\' ? "" : "\\");
    const struct {
        std::wstring commandLine;
        std::string folder;
        std::string game;
    } cases[] = {
        {L"korvane.exe", "", ""},
        {L"korvane.exe \"" + wide + L"\"", path + "\\", ""},
        {L"korvane.exe \"" + wide + L"\\\\\"", path + "\\", ""},
        {L"korvane.exe \"" + wide + L"/\"", path + "\\", ""},
        {L"korvane.exe sub", here + "sub\\", ""},
        {L"korvane.exe .", here, ""},
        {L"korvane.exe --game \"D:\\My Games\\Racer.iso\" sub", here + "sub\\", "D:\\My Games\\Racer.iso"},
        {L"korvane.exe sub --game default.xex", here + "sub\\", "default.xex"},
        {L"korvane.exe --game game.iso", "", "game.iso"},
        {L"korvane.exe --game \"\xC9t\xE9\\\x03A9.iso\"", "", "\u00C9t\u00E9\\\u03A9.iso"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> games = c.game.empty() ? std::vector<std::string>{} : std::vector{c.game};
        EXPECT_EQ(ArgumentsFromCommandLine(c.commandLine.c_str()), (gui::WindowArguments{c.folder, games}))
            << ToUtf8(c.commandLine);
    }
    // Wrong arguments: the usage, as on every platform.
    for (const wchar_t* wrong : {L"korvane.exe one two", L"korvane.exe --game", L"korvane.exe sub --game",
                                 L"korvane.exe --fast sub",
                                 L"korvane.exe \"\""}) {
        try {
            ArgumentsFromCommandLine(wrong);
            ADD_FAILURE() << "taken: " << ToUtf8(wrong);
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message, "Usage: korvane [--game PATH]... [FOLDER]");
        }
    }

    // A name in any script reaches the scan as it is (UTF-8).
    const std::wstring greek = wide + L"\\\x03A9\x03BC\x03AD\x03B3\x03B1";
    ASSERT_TRUE(CreateDirectoryW(greek.c_str(), nullptr));
    EXPECT_EQ(ArgumentsFromCommandLine((L"korvane.exe \"" + greek + L"\"").c_str()).Folder,
              path + "\\\u03A9\u03BC\u03AD\u03B3\u03B1\\");
}

}  // namespace
}  // namespace korvane::win32
