// TForm2's list view as it is painted: the cells the window draws itself (the number
// with a damaged package's sign, the Game cell with its icon) and the rows' looks (a
// damaged package's tint, a superseded update's dimmed text), decided by NM_CUSTOMDRAW
// for the row the list paints.
#include "gui/win32/form2.h"

#include <commctrl.h>

#include <string>

#include "gui/shared/window_design.h"
#include "gui/shared/window_texts.h"
#include "gui/win32/form2_parts.h"
#include "gui/win32/win32_texts.h"

namespace korvane::win32 {

using gui::kColGame;

namespace {

COLORREF DamagedTint() {
    const gui::Colour& tint = gui::kDamagedRow.Tint;
    return RGB(tint.Red, tint.Green, tint.Blue);
}

}  // namespace

bool TForm2::DamagedAt(int viewIndex) const {
    return viewIndex >= 0 && viewIndex < static_cast<int>(order_.size()) &&
           controller_.PackageOf(order_[static_cast<std::size_t>(viewIndex)]).Damaged();
}

void TForm2::DrawNumberAndSign(HDC dc, int viewIndex) {
    RECT cell{};
    if (viewIndex < 0 || viewIndex >= static_cast<int>(order_.size()) ||
        !ListView_GetItemRect(ListView, viewIndex, &cell, LVIR_BOUNDS)) {
        return;
    }
    // The first column's box is the whole row: its own part is its width from the left.
    cell.right = cell.left + ListView_GetColumnWidth(ListView, kColNumber);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
    // The number at the right edge, in the colour the list gives the row's text.
    SetTextColor(dc, TextColourAt(viewIndex));
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, font_);
    const std::wstring number = FromUtf16(controller_.Row(order_[static_cast<std::size_t>(viewIndex)])[kColNumber]);
    RECT text = cell;
    text.right -= Scaled(kNumberPadding) / 2;
    DrawTextW(dc, number.c_str(), static_cast<int>(number.size()), &text,
              DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The warning sign before it.
    if (warning_ != nullptr && DamagedAt(viewIndex)) {
        const int width = MetricForDpi(SM_CXSMICON, dpi_);
        const int height = MetricForDpi(SM_CYSMICON, dpi_);
        DrawIconEx(dc, cell.left + Scaled(kSignInset), cell.top + (cell.bottom - cell.top - height) / 2, warning_, width,
                   height, 0, nullptr, DI_NORMAL);
    }
    RestoreDC(dc, saved);
}

int TForm2::IconSize() const { return MetricForDpi(SM_CXSMICON, dpi_); }

const SmallPicture* TForm2::IconOf(int row) const {
    const std::vector<std::uint8_t>& bytes = gui::RowIcon(controller_.PackageOf(row));
    if (bytes.empty()) {
        return nullptr;
    }
    return icons_.Picture(static_cast<std::size_t>(row), bytes, IconSize());
}

bool TForm2::HasIcon(int viewIndex) const {
    return viewIndex >= 0 && viewIndex < static_cast<int>(order_.size()) &&
           IconOf(order_[static_cast<std::size_t>(viewIndex)]) != nullptr;
}

void TForm2::DrawGameCell(HDC dc, int viewIndex) {
    RECT cell{};
    if (viewIndex < 0 || viewIndex >= static_cast<int>(order_.size()) ||
        !ListView_GetSubItemRect(ListView, viewIndex, kColGame, LVIR_BOUNDS, &cell) || cell.right <= cell.left) {
        return;
    }
    RECT client{};
    GetClientRect(ListView, &client);
    if (cell.right <= client.left || cell.left >= client.right) {
        return;  // scrolled out of sight
    }
    const int row = order_[static_cast<std::size_t>(viewIndex)];
    const int saved = SaveDC(dc);
    // Inside the grid lines.
    IntersectClipRect(dc, cell.left, cell.top, cell.right - 1, cell.bottom);
    int left = cell.left + Scaled(kCellPadding) / 2;
    // The icon first (decoded when the row is first painted), then the title name, in
    // the colour the list gives the row's text.
    if (const SmallPicture* icon = IconOf(row)) {
        icons_.Draw(dc, left, cell.top + (cell.bottom - cell.top - icon->Size) / 2, *icon);
    }
    // The icon's room is kept where a row has none, so the names stand in one line.
    left += IconSize() + Scaled(kIconGap);
    SetTextColor(dc, TextColourAt(viewIndex));
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, font_);
    const std::wstring name = FromUtf16(controller_.Row(row)[kColGame]);
    RECT text{left, cell.top, cell.right - Scaled(kCellPadding) / 2, cell.bottom};
    if (text.right > text.left) {
        DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    RestoreDC(dc, saved);
}

LRESULT TForm2::CustomDraw(NMLVCUSTOMDRAW& draw) {
    // Each row's look comes from the row the list view paints now, never from a position
    // seen before: sorting moves rows, and their looks go with them.
    const auto viewIndex = static_cast<int>(draw.nmcd.dwItemSpec);
    switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            painting_ = true;
            return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        case CDDS_POSTPAINT:
            painting_ = false;
            return CDRF_DODEFAULT;
        case CDDS_ITEMPREPAINT: {
            // A damaged package's row is tinted; a superseded update's text is dimmed.
            const bool damaged = DamagedAt(viewIndex);
            const bool superseded = SupersededAt(viewIndex);
            if (damaged) {
                draw.clrTextBk = DamagedTint();
            }
            if (superseded) {
                draw.clrText = GetSysColor(COLOR_GRAYTEXT);
            }
            return (damaged || superseded ? CDRF_NEWFONT : CDRF_DODEFAULT) | CDRF_NOTIFYPOSTPAINT;
        }
        case CDDS_ITEMPOSTPAINT:
            DrawNumberAndSign(draw.nmcd.hdc, viewIndex);
            DrawGameCell(draw.nmcd.hdc, viewIndex);
            return CDRF_DODEFAULT;
        default:
            return CDRF_DODEFAULT;
    }
}

}  // namespace korvane::win32
