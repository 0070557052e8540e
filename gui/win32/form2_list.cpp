// TForm2's list view: a virtual report-mode list over the controller's rows (it asks for
// the texts it draws), its columns, the rows' order when a column is sorted, selection,
// copying, and the list view's own messages (the tooltip's mouse, the columns' borders).
#include "gui/win32/form2.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/shared/row_order.h"
#include "gui/shared/window_design.h"
#include "gui/shared/window_texts.h"
#include "gui/win32/form2_parts.h"
#include "gui/win32/win32_texts.h"
#include "platform/errors.h"

namespace korvane::win32 {

using gui::kColFits;
using gui::kColGame;

namespace {

// The view indexes of the selected rows, top to bottom.
std::vector<int> SelectedViewIndexes(HWND listView) {
    std::vector<int> indexes;
    for (int index = ListView_GetNextItem(listView, -1, LVNI_SELECTED); index >= 0;
         index = ListView_GetNextItem(listView, index, LVNI_SELECTED)) {
        indexes.push_back(index);
    }
    return indexes;
}

void PutOnClipboard(HWND owner, const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        throw Exception("Not enough memory to copy the rows");
    }
    std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        throw Exception("Cannot open the clipboard");
    }
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
        GlobalFree(memory);
    }
    CloseClipboard();
}

// Inserts the design's column `column` at position `at`, `width` pixels wide; false when
// the list view refuses it.
bool InsertColumn(HWND listView, int at, int column, int width) {
    std::wstring title = FromUtf8(gui::kForm2Design.ColumnTitles[static_cast<std::size_t>(column)]);
    LVCOLUMNW description{};
    description.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    description.fmt = gui::RightAligned(column) ? LVCFMT_RIGHT : LVCFMT_LEFT;
    description.cx = width;
    description.pszText = title.data();
    description.iSubItem = column;
    return ListView_InsertColumn(listView, at, &description) >= 0;
}

}  // namespace

void TForm2::CreateColumns() {
    // The first column of a list view keeps its text at the left whatever it is told; a
    // column put in front of it and taken away again leaves it free to stand right.
    // Every column is at least as wide as its title and the sort arrow.
    for (int column = 0; column < gui::kWindowColumnCount; ++column) {
        wanted_[static_cast<std::size_t>(column)] = std::max(DesignWidth(column), MinimumColumnWidth(column));
    }
    LVCOLUMNW placeholder{};
    placeholder.mask = LVCF_WIDTH;
    ListView_InsertColumn(ListView, 0, &placeholder);
    for (int column = 0; column < columns_; ++column) {
        if (!InsertColumn(ListView, column + 1, column, wanted_[static_cast<std::size_t>(column)])) {
            throw Exception("Cannot create the list's columns");
        }
    }
    ListView_DeleteColumn(ListView, 0);
}

void TForm2::ShowFitsColumn(bool show) {
    if (show == (columns_ > kColFits)) {
        return;
    }
    if (show) {
        if (!InsertColumn(ListView, kColFits, kColFits, wanted_[kColFits])) {
            throw Exception("Cannot show the list's Fits column");
        }
        columns_ = gui::kWindowColumnCount;
    } else {
        fitting_ = true;  // its width stays the one wanted
        ListView_DeleteColumn(ListView, kColFits);
        fitting_ = false;
        columns_ = kColFits;
        if (sortColumn_ == kColFits) {
            // The order it gave goes with it: the folder's order again.
            sortColumn_ = -1;
            descending_ = false;
            const std::vector<int> selected = SelectedRows();
            std::sort(order_.begin(), order_.end());
            SelectRows(selected);
        }
    }
    ShowSortArrow();
    FitColumns();
}

int TForm2::NumberPadding() const {
    // The warning sign's room, while the list has it.
    return Scaled(kNumberPadding) + (signs_ ? MetricForDpi(SM_CXSMICON, dpi_) + Scaled(kSignInset) : 0);
}

void TForm2::FitNumberColumn() {
    const int wanted = gui::NumberColumnWidth(controller_.RowCount(), digits_.Digit, NumberPadding());
    // Only ever wider: a width the user chose stays when it is enough.
    if (wanted_[kColNumber] < wanted) {
        wanted_[kColNumber] = wanted;
        FitColumns();
    }
}

// ---- The rows ---------------------------------------------------------------------

void TForm2::RowCountChanged(int oldCount, int newCount) {
    HideToolTip();
    if (newCount < oldCount) {
        // A new scan: the rows start again, with no standings until it ends.
        order_.clear();
        standings_.clear();
        kept_.clear();
        standingRows_ = -1;
        icons_.Clear();
        ListView_SetItemCountEx(ListView, 0, 0);
        signs_ = false;
        oldCount = 0;
    }
    const bool sorted = sortColumn_ >= 0;
    const std::vector<int> selected = sorted ? SelectedRows() : std::vector<int>();
    for (int row = oldCount; row < newCount; ++row) {
        if (controller_.PackageOf(row).Damaged()) {
            signs_ = true;
        }
        if (sorted) {
            order_.insert(std::upper_bound(order_.begin(), order_.end(), row,
                                           [this](int a, int b) { return RowBefore(a, b); }),
                          row);
        } else {
            order_.push_back(row);
        }
    }
    // Rows added at the end leave the shown ones as they are; sorted, they may go anywhere.
    ListView_SetItemCountEx(ListView, static_cast<int>(order_.size()),
                            sorted ? 0 : LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    if (sorted && !selected.empty()) {
        SelectRows(selected);
    }
    // A list with the keyboard shows where its focus is: on the first row, when none is.
    if (GetFocus() == ListView && newCount > 0 && ListView_GetNextItem(ListView, -1, LVNI_FOCUSED) < 0) {
        ListView_SetItemState(ListView, 0, LVIS_FOCUSED, LVIS_FOCUSED);
    }
    FitNumberColumn();
}

void TForm2::CellText(LVITEMW& item) const {
    const bool shown = item.iItem >= 0 && item.iItem < static_cast<int>(order_.size());
    if ((item.mask & LVIF_IMAGE) != 0) {
        // The image list only sets the rows' height; damaged rows' signs are drawn as
        // each row is painted (CustomDraw).
        item.iImage = I_IMAGENONE;
    }
    if ((item.mask & LVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0) {
        item.pszText[0] = L'\0';
        // While the list paints, the number and the Game cells are drawn by the window
        // (CustomDraw).
        if (shown && item.iSubItem >= 0 && item.iSubItem < columns_ &&
            !(painting_ && (item.iSubItem == kColNumber || item.iSubItem == kColGame))) {
            const std::u16string text = ShownCell(order_[static_cast<std::size_t>(item.iItem)], item.iSubItem);
            const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
            std::copy_n(text.begin(), length, item.pszText);
            item.pszText[length] = L'\0';
        }
    }
}

int TForm2::FindRow(int start, const LVFINDINFOW& find) const {
    // Typing in the list finds the next row whose file name starts with what was typed.
    if ((find.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || find.psz == nullptr || order_.empty()) {
        return -1;
    }
    const int typed = lstrlenW(find.psz);
    const int count = static_cast<int>(order_.size());
    const int first = start >= 0 && start < count ? start : 0;
    for (int step = 0; step < count; ++step) {
        const int viewIndex = (first + step) % count;
        const std::wstring name =
            FromUtf16(controller_.Row(order_[static_cast<std::size_t>(viewIndex)])[kColFileName]);
        const bool exact = (find.flags & LVFI_PARTIAL) == 0;
        const int length = exact ? static_cast<int>(name.size()) : std::min(typed, static_cast<int>(name.size()));
        if ((exact || static_cast<int>(name.size()) >= typed) &&
            CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name.c_str(), length, find.psz, typed) ==
                CSTR_EQUAL) {
            return viewIndex;
        }
    }
    return -1;
}

// ---- Sorting, selecting, copying ---------------------------------------------------

bool TForm2::RowBefore(int a, int b) const {
    if (sortColumn_ < 0) {
        return a < b;  // no sort: the listing order
    }
    const auto column = static_cast<std::size_t>(sortColumn_);
    return gui::RowBefore(sortColumn_, descending_, {a, controller_.Row(a)[column]}, {b, controller_.Row(b)[column]});
}

void TForm2::SortByColumn(int column) {
    if (column < 0 || column >= columns_) {
        return;
    }
    HideToolTip();
    descending_ = column == sortColumn_ ? !descending_ : false;
    sortColumn_ = column;
    const std::vector<int> selected = SelectedRows();
    std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) { return RowBefore(a, b); });
    SelectRows(selected);
    ShowSortArrow();
    // Every row now shows another package: all of it is painted again, background and
    // signs too.
    InvalidateRect(ListView, nullptr, TRUE);
}

void TForm2::ShowSortArrow() {
    HWND header = ListView_GetHeader(ListView);
    for (int column = 0; column < columns_; ++column) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, column, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (column == sortColumn_) {
            item.fmt |= descending_ ? HDF_SORTDOWN : HDF_SORTUP;
        }
        Header_SetItem(header, column, &item);
    }
}

std::vector<int> TForm2::SelectedRows() const {
    std::vector<int> rows;
    for (const int index : SelectedViewIndexes(ListView)) {
        if (index < static_cast<int>(order_.size())) {
            rows.push_back(order_[static_cast<std::size_t>(index)]);
        }
    }
    return rows;
}

void TForm2::SelectRows(const std::vector<int>& rows) {
    ListView_SetItemState(ListView, -1, 0, LVIS_SELECTED);
    if (rows.empty()) {
        return;
    }
    // The rows shown may be fewer than the rows ("Newest only").
    std::vector<int> viewIndexOf(static_cast<std::size_t>(controller_.RowCount()), -1);
    for (std::size_t index = 0; index < order_.size(); ++index) {
        viewIndexOf[static_cast<std::size_t>(order_[index])] = static_cast<int>(index);
    }
    for (const int row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < viewIndexOf.size() && viewIndexOf[static_cast<std::size_t>(row)] >= 0) {
            ListView_SetItemState(ListView, viewIndexOf[static_cast<std::size_t>(row)], LVIS_SELECTED,
                                  LVIS_SELECTED);
        }
    }
}

std::vector<int> TForm2::ShownColumns() const {
    // The list's columns keep the design's order (their titles cannot be dragged).
    std::vector<int> columns(static_cast<std::size_t>(columns_));
    for (int column = 0; column < columns_; ++column) {
        columns[static_cast<std::size_t>(column)] = column;
    }
    return columns;
}

void TForm2::SelectAll() { ListView_SetItemState(ListView, -1, LVIS_SELECTED, LVIS_SELECTED); }

void TForm2::CopySelection() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    PutOnClipboard(Window, WithCrLf(FromUtf16(controller_.CopyText(rows, ShownColumns()))));
}

// ---- The list view's own messages ------------------------------------------------

LRESULT CALLBACK TForm2::ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data) {
    auto* form = reinterpret_cast<TForm2*>(data);
    try {
        switch (message) {
            case WM_MOUSEMOVE: {
                TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, window, 0};
                TrackMouseEvent(&leave);
                form->TrackToolTip(lParam);
                break;
            }
            case WM_TIMER:
                if (wParam == kToolTipTimer) {
                    form->ShowToolTip();
                    return 0;
                }
                break;
            case WM_MOUSELEAVE:
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MOUSEWHEEL:
            case WM_KEYDOWN:
            case WM_VSCROLL:
            case WM_HSCROLL:
            case WM_KILLFOCUS:
                form->HideToolTip();
                InvalidateRect(window, nullptr, FALSE);
                break;
            case WM_SETFOCUS: {
                // The focus mark needs a focused row: the first, when none is.
                const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
                if (ListView_GetItemCount(window) > 0 && ListView_GetNextItem(window, -1, LVNI_FOCUSED) < 0) {
                    ListView_SetItemState(window, 0, LVIS_FOCUSED, LVIS_FOCUSED);
                }
                InvalidateRect(window, nullptr, FALSE);
                return result;
            }
            case WM_PAINT: {
                // An empty list shows its focus as a dotted frame inside its edge.
                const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
                const bool cuesHidden = (SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
                if (GetFocus() == window && ListView_GetItemCount(window) == 0 && !cuesHidden) {
                    RECT box{};
                    GetClientRect(window, &box);
                    RECT titles{};
                    GetWindowRect(ListView_GetHeader(window), &titles);
                    box.top += titles.bottom - titles.top;
                    InflateRect(&box, -1, -1);
                    HDC dc = GetDC(window);
                    DrawFocusRect(dc, &box);
                    ReleaseDC(window, dc);
                }
                return result;
            }
            case WM_SIZE: {
                // A vertical scroll bar that came or went changes the room for the
                // columns (a horizontal one, after the user widened a column, does not).
                const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
                if (const int width = LOWORD(lParam); width != form->listWidth_ && !form->fitting_ && !form->tracking_) {
                    form->listWidth_ = width;
                    form->FitColumns();
                }
                return result;
            }
            case WM_NOTIFY: {
                // A column dragged narrower than its title and the sort arrow stops there
                // (the title row tells the list, its parent).
                const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
                const auto* change = reinterpret_cast<const NMHEADERW*>(lParam);
                if (change->hdr.hwndFrom != ListView_GetHeader(window) || change->iItem < 0 ||
                    change->iItem >= form->columns_) {
                    return result;
                }
                const auto column = static_cast<std::size_t>(change->iItem);
                switch (change->hdr.code) {
                    case HDN_BEGINTRACKW:
                    case HDN_BEGINTRACKA:
                        form->tracking_ = true;
                        break;
                    case HDN_ITEMCHANGEDW:
                    case HDN_ITEMCHANGEDA:
                    case HDN_ENDTRACKW:
                    case HDN_ENDTRACKA:
                    case HDN_DIVIDERDBLCLICKW:
                    case HDN_DIVIDERDBLCLICKA: {
                        const int least = form->MinimumColumnWidth(change->iItem);
                        if (ListView_GetColumnWidth(window, change->iItem) < least) {
                            ListView_SetColumnWidth(window, change->iItem, least);
                        }
                        // A width the user gave a column, by dragging its border or
                        // double-clicking it, is the one wanted from now on.
                        const bool ended = change->hdr.code != HDN_ITEMCHANGEDW && change->hdr.code != HDN_ITEMCHANGEDA;
                        if ((form->tracking_ || ended) && !form->fitting_) {
                            form->wanted_[column] = ListView_GetColumnWidth(window, change->iItem);
                        }
                        if (change->hdr.code == HDN_ENDTRACKW || change->hdr.code == HDN_ENDTRACKA) {
                            form->tracking_ = false;
                        }
                        break;
                    }
                    default:
                        break;
                }
                return result;
            }
            case WM_NCDESTROY:
                RemoveWindowSubclass(window, ListViewProc, kListViewSubclass);
                break;
            default:
                break;
        }
    } catch (...) {
        ShowErrorBox(form->Window, std::current_exception());
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace korvane::win32
