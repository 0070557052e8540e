// The Win32 window's status bar, run under Wine on a display: its parts as shown, with a
// game title that would turn text around, in the narrowest window and wider ones, and a
// message that stays until the user starts something new, such as where an export (a
// spreadsheet) went.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/shared/window_design.h"
#include "gui/win32/form2.h"
#include "gui/win32/win32_texts.h"
#include "platform/errors.h"
#include "results/xlsx_file.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tests/win32_window_fixture.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane::win32 {
namespace {

using namespace window_test;

// One part of the status bar as shown: its text and its place in the bar.
struct ShownPart {
    std::wstring Text;
    RECT Box{};
};

std::vector<ShownPart> ShownParts(HWND bar) {
    std::vector<ShownPart> parts(static_cast<std::size_t>(SendMessageW(bar, SB_GETPARTS, 0, 0)));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, i, 0));
        parts[i].Text.assign(length + 1u, L'\0');
        SendMessageW(bar, SB_GETTEXTW, i, reinterpret_cast<LPARAM>(parts[i].Text.data()));
        parts[i].Text.resize(length);
        SendMessageW(bar, SB_GETRECT, i, reinterpret_cast<LPARAM>(&parts[i].Box));
    }
    return parts;
}

// The width of `text` in the bar's font.
int TextWidth(HWND bar, const std::wstring& text) {
    HDC dc = GetDC(bar);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(bar, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(bar, dc);
    return size.cx;
}

// An update for a game whose title turns text around, and the game chosen.
class Win32Status : public Win32WindowGame {
protected:
    void SetUp() override {
        Win32WindowGame::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        testing::WriteHostileTitleUpdate(folder_, games_);
        RestoreToTheDesignSize();
        ASSERT_TRUE(form_->ChooseGame(games_.File("default.xex")));
        Pump();
    }
};

TEST_F(Win32Status, AHostileTitleIsShownEscapedInItsOwnPartAndTheCountsStayWholeAtAnyWidth) {
    ScanPressed();
    for (const int width : {gui::kMinClientWidth, 800, 1280}) {
        SCOPED_TRACE(width);
        SetClientSize(width, 600);
        const std::vector<ShownPart> parts = ShownParts(form_->Status);
        ASSERT_EQ(parts.size(), 3u) << "the folder, the game and the counts";
        if (width == 1280) {
            EXPECT_EQ(parts[0].Text.rfind(L"Scanned C:", 0), 0u) << parts[0].Text;
            EXPECT_EQ(parts[1].Text.rfind(L"Game: [U+202E]eltit [U+2066]x, title ID", 0), 0u) << parts[1].Text;
        }
        EXPECT_EQ(parts[2].Text, L"1 package, 1 fitting");
        RECT bar{};
        GetClientRect(form_->Status, &bar);
        LONG taken = 0;
        for (const ShownPart& part : parts) {
            EXPECT_EQ(part.Text.find(L'\u202E'), std::wstring::npos) << part.Text;
            EXPECT_EQ(part.Text.find(L'\u2066'), std::wstring::npos) << part.Text;
            EXPECT_EQ(part.Text.find(L'\u2068'), std::wstring::npos) << "no isolate GDI draws as a box";
            // Side by side within the bar, each text within its part.
            EXPECT_GE(part.Box.left, taken) << part.Text;
            EXPECT_LE(part.Box.right, bar.right) << part.Text;
            EXPECT_LE(TextWidth(form_->Status, part.Text), part.Box.right - part.Box.left) << part.Text;
            taken = part.Box.right;
        }
        EXPECT_EQ(parts.back().Box.right, bar.right) << "the counts stand at the right end";
    }
}

TEST_F(Win32Status, AMessageHasItsOwnPartUntilTheNextScan) {
    ScanPressed();
    SendMessageW(form_->Button2, BM_CLICK, 0, 0);  // "Save list"
    Pump();
    for (const int width : {1280, gui::kMinClientWidth}) {
        SetClientSize(width, 600);
        const std::vector<ShownPart> parts = ShownParts(form_->Status);
        ASSERT_EQ(parts.size(), 4u) << width;
        EXPECT_EQ(parts[3].Text, L"1 package, 1 fitting") << width;
        if (width == 1280) {
            // Where it went, shortened in its middle when need be: its start and the
            // file's name show.
            const std::wstring& saved = parts[2].Text;
            EXPECT_EQ(saved.rfind(L"Saved to C:", 0), 0u) << saved;
            const std::wstring end = L"_Update_List.txt";
            EXPECT_EQ(saved.substr(saved.size() - std::min(saved.size(), end.size())), end) << saved;
        }
    }
    ScanPressed();
    EXPECT_EQ(ShownParts(form_->Status).size(), 3u) << "a new scan, a new status";
}

TEST_F(Win32Status, AnExportedSpreadsheetIsWrittenAndToldInTheMessagePart) {
    if (!XlsxAvailable()) {
        GTEST_SKIP() << "this build writes no spreadsheets (scripts/setup windows builds the library)";
    }
    ScanPressed();
    SetClientSize(1280, 600);
    const std::string path = folder_.File("rows.xlsx");
    form_->ExportTo(path, gui::ExportFormat::Xlsx);
    // A zip (its sheet is read back by tests/windows/end_to_end.sh, where unzip runs).
    EXPECT_EQ(testing::ReadFileText(path).substr(0, 4), std::string("PK\x03\x04", 4));
    const std::vector<ShownPart> parts = ShownParts(form_->Status);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[2].Text.rfind(L"Exported 1 row", 0), 0u) << parts[2].Text;
    EXPECT_NE(parts[2].Text.find(L"rows.xlsx"), std::wstring::npos) << parts[2].Text;
}

}  // namespace
}  // namespace korvane::win32
