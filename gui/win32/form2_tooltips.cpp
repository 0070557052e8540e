// TForm2's tooltips: one over the list, placed and shown by the window one cell at a
// time (the whole text of a clipped cell, the damage of a damaged package's row, the
// update that supersedes a row's), and
// one over the status (and the progress bar in its place) with the whole status text.
#include "gui/win32/form2.h"

#include <commctrl.h>
#include <windowsx.h>

#include <string>

#include "gui/shared/window_texts.h"
#include "gui/win32/form2_parts.h"
#include "gui/win32/win32_texts.h"
#include "platform/errors.h"

namespace korvane::win32 {

using gui::kColGame;

namespace {

// The list's tooltip has one tool, tracked; the status's one per control, by its handle.
constexpr UINT_PTR kToolId = 1;
// Long texts break into lines (and the damage note has a line of its own).
constexpr int kMaxTipWidth = 640;

// The tool of `window`'s tooltip with this id, and the text it shows.
TOOLINFOW Tool(HWND window, UINT_PTR id, UINT flags = 0, wchar_t* text = nullptr) {
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = flags;
    tool.hwnd = window;
    tool.uId = id;
    tool.lpszText = text;
    return tool;
}

HWND CreateToolTipWindow(HWND owner, HINSTANCE instance, HFONT font) {
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance,
                               nullptr);
    if (tip == nullptr) {
        throw Exception("Cannot create the window's tooltip");
    }
    SendMessageW(tip, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return tip;
}

}  // namespace

void TForm2::CreateToolTips() {
    wchar_t none[] = L"";
    ToolTip = CreateToolTipWindow(Window, instance_, font_);
    TOOLINFOW cell = Tool(Window, kToolId, TTF_TRACK | TTF_ABSOLUTE, none);
    SendMessageW(ToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&cell));
    SetWindowSubclass(ListView, ListViewProc, kListViewSubclass, reinterpret_cast<DWORD_PTR>(this));

    // The status's tooltip holds its whole text, however short the status shows it;
    // over "Games...", what the game library holds.
    StatusTip = CreateToolTipWindow(Window, instance_, font_);
    for (HWND control : {Status, Progress, GamesButton}) {
        TOOLINFOW tool = Tool(Window, reinterpret_cast<UINT_PTR>(control), TTF_IDISHWND | TTF_SUBCLASS, none);
        SendMessageW(StatusTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    SetToolTipWidths();
}

void TForm2::SetToolTipWidths() {
    for (HWND tip : {ToolTip, StatusTip}) {
        SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, Scaled(kMaxTipWidth));
    }
}

void TForm2::SetStatusToolTip(std::wstring text) {
    for (HWND control : {Status, Progress}) {
        TOOLINFOW tool = Tool(Window, reinterpret_cast<UINT_PTR>(control), 0, text.data());
        SendMessageW(StatusTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

std::wstring TForm2::ToolTipText(int viewIndex, int column) const {
    if (viewIndex < 0 || viewIndex >= static_cast<int>(order_.size()) || column < 0 || column >= columns_) {
        return std::wstring();
    }
    const int row = order_[static_cast<std::size_t>(viewIndex)];
    const std::u16string text = ShownCell(row, column);
    const std::wstring shown = FromUtf16(text);
    int padding = column == kColNumber ? NumberPadding() : Scaled(kCellPadding);
    if (column == kColGame) {
        padding += IconSize() + Scaled(kIconGap);  // the icon's room, with or without one
    }
    const bool clipped =
        ListView_GetStringWidth(ListView, shown.c_str()) + padding > ListView_GetColumnWidth(ListView, column);
    std::u16string tip = gui::CellToolTip(text, clipped, controller_.PackageOf(row), column);
    // A superseded row names the update that supersedes it, whatever cell is pointed at.
    if (const gui::RowStanding* standing = StandingOf(row); standing != nullptr && !standing->ToolTip.empty()) {
        tip += (tip.empty() ? u"" : u"\n") + standing->ToolTip;
    }
    return FromUtf16(tip);
}

void TForm2::TrackToolTip(LPARAM mousePosition) {
    LVHITTESTINFO hit{};
    hit.pt = {GET_X_LPARAM(mousePosition), GET_Y_LPARAM(mousePosition)};
    const int viewIndex = ListView_SubItemHitTest(ListView, &hit);
    const int column = viewIndex >= 0 ? hit.iSubItem : -1;
    if (viewIndex == tipRow_ && column == tipColumn_) {
        return;
    }
    HideToolTip();
    tipRow_ = viewIndex;
    tipColumn_ = column;
    tipPoint_ = hit.pt;
    if (viewIndex >= 0) {
        // Shown once the mouse has rested on the cell.
        const auto delay = static_cast<UINT>(SendMessageW(ToolTip, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
        SetTimer(ListView, kToolTipTimer, delay, nullptr);
    }
}

void TForm2::ShowToolTip() {
    KillTimer(ListView, kToolTipTimer);
    std::wstring text = ToolTipText(tipRow_, tipColumn_);
    if (text.empty()) {
        return;
    }
    TOOLINFOW tool = Tool(Window, kToolId, 0, text.data());
    SendMessageW(ToolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    // Below the pointer, clear of it.
    POINT at = tipPoint_;
    ClientToScreen(ListView, &at);
    SendMessageW(ToolTip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y + MetricForDpi(SM_CYCURSOR, dpi_) / 2 + Scaled(4)));
    SendMessageW(ToolTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void TForm2::HideToolTip() {
    if (ToolTip == nullptr) {
        return;
    }
    KillTimer(ListView, kToolTipTimer);
    TOOLINFOW tool = Tool(Window, kToolId);
    SendMessageW(ToolTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    tipRow_ = -1;
    tipColumn_ = -1;
}

}  // namespace korvane::win32
