// The string grid: a window of our own that draws the result table. Row 0 and column
// 0 are fixed and never scroll; the other rows scroll by whole rows and the other
// columns by whole columns. The user can select a block of cells and, with
// goColSizing, drag a column's right border in the fixed row; cells are never edited.
#include <windowsx.h>

#include <algorithm>
#include <array>

#include "vcl/string_grid.h"
#include "vcl/win32/win32_native.h"

namespace korvane::vcl::win32 {

namespace {

// Each column and row takes this much more than its width or height, also when the options draw no
// line there.
constexpr int kLineWidth = 1;
// How near a border the mouse must be, in pixels, to drag it.
constexpr int kSizingMargin = 2;

// Starts at the first cell that is not fixed.
struct Cell {
    int column = 1;
    int row = 1;
};

// Keeps the view's state: column widths, scroll position and the two corners of the selection;
// texts and row count are read from the grid when needed. A change of geometry goes through
// Changed, which corrects the scroll position and asks for a repaint, while a change of looks
// calls Invalidate alone. Drawing happens in WM_PAINT.
class Win32GridPeer final : public backend::GridPeer, public WindowPeer {
public:
    Win32GridPeer(TStringGrid& grid, HWND parent) : grid_(grid) {
        RegisterWindowClasses();
        // Filled before the window exists, because CreateWindowExA may already send WM_SIZE, and
        // its handler works with the widths.
        widths_.fill(64);
        window_ = CreateWindowExA(WS_EX_CLIENTEDGE, kGridClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0,
                                  parent, nullptr, GetModuleHandleA(nullptr), this);
        if (window_ == nullptr) {
            throw Exception("Cannot create the grid");
        }
    }
    ~Win32GridPeer() override {
        if (IsWindow(window_)) {
            // Cleared first, so the messages sent by DestroyWindow get default handling and do not
            // reach a peer that is being destroyed.
            SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
    }

    HWND Handle() const override { return window_; }
    void Attach(HWND window) { window_ = window; }

    // ---- ControlPeer
    void SetBounds(int left, int top, int width, int height) override { MoveChild(window_, left, top, width, height); }
    void SetVisible(bool visible) override { ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE); }
    void SetFont(const TFont& font) override {
        font_ = FontFor(font);
        Invalidate();
    }

    // ---- GridPeer
    void SetDefaultColWidth(int width) override {
        // Overwrites the widths of all columns, the fixed one and those set or dragged before
        // included.
        widths_.fill(width);
        Changed();
    }
    void SetDefaultRowHeight(int height) override {
        rowHeight_ = height;
        Changed();
    }
    int ColWidth(int column) const override {
        return column >= 0 && column < kColumnCount ? widths_[static_cast<std::size_t>(column)] : 0;
    }
    void SetColWidth(int column, int width) override {
        if (column >= 0 && column < kColumnCount) {
            widths_[static_cast<std::size_t>(column)] = width;
            Changed();
        }
    }
    void SetOptions(TGridOptions options) override {
        options_ = options;
        Invalidate();
    }
    void SetScrollBars(TScrollStyle style) override {
        scrollBars_ = style;
        Changed();
    }
    void RowCountChanged(int, int newCount) override {
        // Pulls the selection back into a table that has shrunk: at 5 rows the last row is 4, so a
        // current row of 9 becomes 4. The minimum of 1 keeps the selection off the fixed row when
        // no other row is left.
        const int lastRow = std::max(1, newCount - 1);
        anchor_.row = std::min(anchor_.row, lastRow);
        current_.row = std::min(current_.row, lastRow);
        Changed();
    }
    // Repaints the whole grid, whichever cell changed. Windows merges the requests until the next
    // WM_PAINT, so a burst of changes costs few paints.
    void CellChanged(int, int) override { Invalidate(); }

    // ---- The window
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        // A branch that returns has dealt with the message; one that breaks leaves it to
        // DefWindowProcA below.
        switch (message) {
            case WM_PAINT:
                Paint();
                return 0;
            case WM_ERASEBKGND:
                // Reports the background as erased, so nothing is wiped before Paint covers the
                // client area.
                return 1;
            case WM_SIZE:
                // A new size changes how many rows and columns fit, and with that the furthest
                // scroll position.
                UpdateScrollBars();
                return 0;
            case WM_VSCROLL:
                Scroll(SB_VERT, LOWORD(wParam));
                return 0;
            case WM_HSCROLL:
                Scroll(SB_HORZ, LOWORD(wParam));
                return 0;
            case WM_MOUSEWHEEL:
                // One notch is WHEEL_DELTA and moves three rows: turned away from the user, top
                // row 10 becomes 7; turned towards the user, 13.
                ScrollRowsTo(topRow_ - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
                return 0;
            case WM_SETCURSOR:
                // The message carries a hit code but no position, so the cursor is looked up.
                // Returning TRUE keeps the default handling from setting the class cursor again.
                if (LOWORD(lParam) == HTCLIENT && SizingColumnAt(CursorInClient()) >= 0) {
                    SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32644)));  // IDC_SIZEWE
                    return TRUE;
                }
                break;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                MouseDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, (wParam & MK_SHIFT) != 0);
                return 0;
            case WM_MOUSEMOVE:
                // The coordinates are read as signed values: while the mouse is captured, it can
                // be left of or above the window and give negative ones.
                MouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
                return 0;
            case WM_LBUTTONUP:
            case WM_CAPTURECHANGED:
                // Ends a drag on release of the button and also when another window takes the
                // capture. The state is reset before ReleaseCapture, which itself sends
                // WM_CAPTURECHANGED and leads back here.
                sizing_ = -1;
                selecting_ = false;
                if (message == WM_LBUTTONUP && GetCapture() == window_) {
                    ReleaseCapture();
                }
                return 0;
            case WM_KEYDOWN:
                if (KeyDown(static_cast<int>(wParam))) {
                    return 0;
                }
                break;
            case WM_GETDLGCODE:
                // Asks the dialog navigation in the message loop to leave the arrow keys to the
                // grid; Tab is not claimed and still moves the focus.
                return DLGC_WANTARROWS;
            case WM_SETFOCUS:
            case WM_KILLFOCUS:
                // The focus rectangle of the current cell appears or goes with the focus.
                Invalidate();
                return 0;
            default:
                break;
        }
        return DefWindowProcA(window_, message, wParam, lParam);
    }

private:
    // A negative width is stored as given but counts as 0 in layout and drawing.
    int Width(int column) const { return std::max(0, widths_[static_cast<std::size_t>(column)]); }
    // Counts at least the fixed row and one more, so LastRow is 1 or higher and the clamps from 1
    // to LastRow have a valid range.
    int RowCount() const { return std::max(2, grid_.RowCount()); }
    int LastRow() const { return RowCount() - 1; }

    RECT Client() const {
        RECT client{};
        GetClientRect(window_, &client);
        return client;
    }

    // The left edge of a shown column, or -1 when it is scrolled out of view.
    int ColumnLeft(int column) const {
        // With widths of 64 and leftColumn_ at 3, column 0 starts at 0, column 3 at 65 and column
        // 4 at 130, while columns 1 and 2 give -1. The right edge is not tested here; a column
        // beyond it still gets its position.
        if (column == 0) {
            return 0;
        }
        if (column < leftColumn_) {
            return -1;
        }
        int x = Width(0) + kLineWidth;
        for (int c = leftColumn_; c < column; ++c) {
            x += Width(c) + kLineWidth;
        }
        return x;
    }
    int RowTop(int row) const {
        // With a row height of 24 and topRow_ at 5, row 5 starts at 25 and row 7 at 75; row 4
        // gives -1.
        if (row == 0) {
            return 0;
        }
        if (row < topRow_) {
            return -1;
        }
        return (row - topRow_ + 1) * (rowHeight_ + kLineWidth);
    }

    // The rows that fit wholly below the fixed row.
    int VisibleRows() const {
        // In a client area 110 high with rows of 24, 85 pixels remain below the fixed row and hold
        // 3 rows of 25. The result is at least 1, so paging moves even in a tiny grid.
        const int space = Client().bottom - (rowHeight_ + kLineWidth);
        return std::max(1, space / std::max(1, rowHeight_ + kLineWidth));
    }
    // With 11 rows in the table and 3 visible the limit is 8, so rows 8, 9 and 10 fill the view at
    // the end.
    int MaxTopRow() const { return std::max(1, RowCount() - VisibleRows()); }
    // The first column from which every later column fits in the client area.
    int MaxLeftColumn() const {
        // Adds up widths from the last column backwards until they no longer fit. In a client area
        // 300 wide with columns of 64, 235 pixels are free: three columns take 195 and a fourth
        // would make 260, so the third from the end is returned. The clamp covers both extremes:
        // everything fits (1) and not even the last column fits (the last column).
        const int space = Client().right - Width(0) - kLineWidth;
        int used = 0;
        int column = kColumnCount - 1;
        for (; column >= 1; --column) {
            used += Width(column) + kLineWidth;
            if (used > space) {
                break;
            }
        }
        return std::clamp(column + 1, 1, kColumnCount - 1);
    }

    void Changed() {
        UpdateScrollBars();
        Invalidate();
    }
    void Invalidate() {
        // Nothing can be repainted until the window procedure has attached the window.
        if (window_ != nullptr) {
            InvalidateRect(window_, nullptr, FALSE);
        }
    }

    void UpdateScrollBars() {
        if (window_ == nullptr) {
            return;
        }
        // The limits may have dropped since the last call, through fewer rows, a larger window or
        // narrower columns, so the positions are corrected before the bars are told.
        topRow_ = std::clamp(topRow_, 1, MaxTopRow());
        leftColumn_ = std::clamp(leftColumn_, 1, MaxLeftColumn());
        const bool vertical = scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth;
        const bool horizontal = scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth;
        // A page as large as the range hides the bar: it shows only when the content
        // exceeds the grid in its direction.
        SCROLLINFO rows{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 1, LastRow(), 0, topRow_, 0};
        // Windows lets the thumb go up to maximum - page + 1. With rows 1 to 10 and a furthest top
        // row of 8 the page is 3, and the thumb stops at 8 as well. When everything fits, the page
        // equals the range.
        rows.nPage = static_cast<UINT>(LastRow() - MaxTopRow() + 1);
        SCROLLINFO columns{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 1, kColumnCount - 1, 0, leftColumn_, 0};
        columns.nPage = static_cast<UINT>(kColumnCount - 1 - MaxLeftColumn() + 1);
        // A range of a single position hides a bar the style leaves out; keys and wheel can still
        // scroll that way.
        if (!vertical) {
            rows.nMax = rows.nMin;
        }
        if (!horizontal) {
            columns.nMax = columns.nMin;
        }
        SetScrollInfo(window_, SB_VERT, &rows, TRUE);
        SetScrollInfo(window_, SB_HORZ, &columns, TRUE);
    }

    // Callers may pass a row out of range, as it is clamped here; an unchanged position costs no
    // repaint.
    void ScrollRowsTo(int row) {
        const int top = std::clamp(row, 1, MaxTopRow());
        if (top != topRow_) {
            topRow_ = top;
            UpdateScrollBars();
            Invalidate();
        }
    }
    void ScrollColumnsTo(int column) {
        const int left = std::clamp(column, 1, MaxLeftColumn());
        if (left != leftColumn_) {
            leftColumn_ = left;
            UpdateScrollBars();
            Invalidate();
        }
    }

    void Scroll(int bar, int request) {
        const bool vertical = bar == SB_VERT;
        const int position = vertical ? topRow_ : leftColumn_;
        // A vertical page is the number of rows that fit; sideways a page is one column, as widths
        // differ.
        const int page = vertical ? VisibleRows() : 1;
        int target = position;
        switch (request) {
            case SB_LINEUP: target = position - 1; break;
            case SB_LINEDOWN: target = position + 1; break;
            case SB_PAGEUP: target = position - page; break;
            case SB_PAGEDOWN: target = position + page; break;
            case SB_TOP: target = 1; break;
            // 1 << 20 is 1048576, a target past the end that the scroll methods lower to their
            // maximum as long as that is smaller.
            case SB_BOTTOM: target = 1 << 20; break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: {
                // The position inside the scroll message has just 16 bits; nTrackPos has 32, which
                // long tables need.
                SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
                GetScrollInfo(window_, bar, &info);
                target = info.nTrackPos;
                break;
            }
            // Other requests, such as the end of a scroll action, move nothing.
            default: return;
        }
        if (vertical) {
            ScrollRowsTo(target);
        } else {
            ScrollColumnsTo(target);
        }
    }

    POINT CursorInClient() const {
        POINT point{};
        GetCursorPos(&point);
        ScreenToClient(window_, &point);
        return point;
    }

    // The column whose right border lies under `point` in the fixed row, or -1.
    int SizingColumnAt(POINT point) const {
        // Borders can be caught within the height of the fixed row, and only with goColSizing set.
        // A column 0 of width 64 answers from x = 62 to 66; where the zones of narrow columns
        // overlap, the leftmost shown column wins.
        if ((options_ & goColSizing) == 0 || point.y < 0 || point.y >= rowHeight_ + kLineWidth) {
            return -1;
        }
        for (int column = 0; column < kColumnCount; ++column) {
            const int left = ColumnLeft(column);
            if (left < 0) {
                continue;
            }
            const int border = left + Width(column);
            if (point.x >= border - kSizingMargin && point.x <= border + kSizingMargin) {
                return column;
            }
        }
        return -1;
    }

    // The cell under `point`; false when there is none (beyond the last row or column).
    bool CellAt(POINT point, Cell& cell) const {
        cell.column = -1;
        for (int column = 0; column < kColumnCount; ++column) {
            const int left = ColumnLeft(column);
            // The line on the right counts as part of its column, so no gap lies between
            // neighbouring columns.
            if (left >= 0 && point.x >= left && point.x < left + Width(column) + kLineWidth) {
                cell.column = column;
                break;
            }
        }
        if (cell.column < 0 || point.y < 0) {
            return false;
        }
        // Turns the height into a band of rows, band 0 being the fixed row. With bands of 25
        // pixels and topRow_ at 5, y = 60 lies in band 2 and gives row 6.
        const int band = point.y / std::max(1, rowHeight_ + kLineWidth);
        cell.row = band == 0 ? 0 : topRow_ + band - 1;
        return cell.row <= LastRow();
    }

    void MouseDown(POINT point, bool shift) {
        SetFocus(window_);
        // Tested before the cells, because the zone around a border overlaps the fixed cells on
        // both sides.
        if (const int column = SizingColumnAt(point); column >= 0) {
            sizing_ = column;
            sizingLeft_ = ColumnLeft(column);
            SetCapture(window_);
            return;
        }
        Cell cell;
        if (!CellAt(point, cell) || cell.column == 0 || cell.row == 0) {
            return;  // fixed cells are not selected
        }
        const bool range = (options_ & goRangeSelect) != 0;
        // A click with Shift keeps the anchor and moves the other corner, which extends the block;
        // a plain click moves both corners to the cell.
        if (!(shift && range)) {
            anchor_ = cell;
        }
        current_ = cell;
        selecting_ = range;
        // Captures the mouse so that moves outside the window and the release of the button still
        // arrive here.
        SetCapture(window_);
        Invalidate();
    }

    void MouseMove(POINT point) {
        if (sizing_ >= 0) {
            // The width is the distance from the column's left edge as it was when the drag began:
            // edge 65 and mouse at 165 give 100. It stays at 1 or more.
            const int width = std::max(1, static_cast<int>(point.x) - sizingLeft_);
            if (width != widths_[static_cast<std::size_t>(sizing_)]) {
                widths_[static_cast<std::size_t>(sizing_)] = width;
                Changed();
            }
            return;
        }
        if (!selecting_) {
            return;
        }
        // Each mouse message past the edge scrolls by one row; no timer continues the scrolling
        // while the mouse rests.
        const RECT client = Client();
        // Dragging past an edge scrolls that way.
        if (point.y >= client.bottom) {
            ScrollRowsTo(topRow_ + 1);
        } else if (point.y < rowHeight_ + kLineWidth && topRow_ > 1) {
            ScrollRowsTo(topRow_ - 1);
        }
        // Brings a point outside the window to its nearest pixel inside, so dragging beyond an
        // edge still finds a cell there.
        POINT inside{std::clamp(point.x, client.left, client.right - 1), std::clamp(point.y, client.top, client.bottom - 1)};
        Cell cell;
        // Beside the last column or below the last row there is no cell, and the selection stays
        // as it was.
        if (CellAt(inside, cell)) {
            // Fixed cells cannot be selected, so column 0 and row 0 become 1.
            cell.column = std::max(1, cell.column);
            cell.row = std::max(1, cell.row);
            if (cell.column != current_.column || cell.row != current_.row) {
                current_ = cell;
                Invalidate();
            }
        }
    }

    // Moves the current cell and returns true, or returns false for a key it does not use, which
    // then gets the default handling. Steps may overshoot, as the target is clamped afterwards.
    bool KeyDown(int key) {
        Cell target = current_;
        switch (key) {
            case VK_LEFT: --target.column; break;
            case VK_RIGHT: ++target.column; break;
            case VK_UP: --target.row; break;
            case VK_DOWN: ++target.row; break;
            case VK_PRIOR: target.row -= VisibleRows(); break;
            case VK_NEXT: target.row += VisibleRows(); break;
            case VK_HOME: target.column = 1; break;
            case VK_END: target.column = kColumnCount - 1; break;
            default: return false;
        }
        target.column = std::clamp(target.column, 1, kColumnCount - 1);
        target.row = std::clamp(target.row, 1, LastRow());
        // GetKeyState is negative while the key is down. With Shift the anchor stays and the block
        // grows or shrinks; without it the block collapses to the target.
        const bool extend = (options_ & goRangeSelect) != 0 && GetKeyState(VK_SHIFT) < 0;
        current_ = target;
        if (!extend) {
            anchor_ = target;
        }
        // Keep the current cell in view.
        if (current_.row < topRow_) {
            ScrollRowsTo(current_.row);
        } else if (current_.row >= topRow_ + VisibleRows()) {
            ScrollRowsTo(current_.row - VisibleRows() + 1);
        }
        if (current_.column < leftColumn_) {
            ScrollColumnsTo(current_.column);
        } else {
            // Goes one column at a time, because each step frees a different width. It stops when
            // the cell fits or has become the leftmost; the MaxLeftColumn test is needed too,
            // since ScrollColumnsTo goes no further and the loop would not end.
            while (leftColumn_ < current_.column && leftColumn_ < MaxLeftColumn() &&
                   ColumnLeft(current_.column) + Width(current_.column) > Client().right) {
                ScrollColumnsTo(leftColumn_ + 1);
            }
        }
        Invalidate();
        return true;
    }

    bool Selected(int column, int row) const {
        // The two corners may lie in any order: an anchor at column 3, row 7 and a current cell at
        // column 2, row 5 select columns 2 to 3 and rows 5 to 7.
        return column >= std::min(anchor_.column, current_.column) && column <= std::max(anchor_.column, current_.column) &&
               row >= std::min(anchor_.row, current_.row) && row <= std::max(anchor_.row, current_.row);
    }

    void PaintCell(HDC dc, int column, int row, const RECT& cell) {
        const bool fixed = column == 0 || row == 0;
        const bool selected = !fixed && Selected(column, row);
        const int background = fixed ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
        // These colours must be set before the text call, which fills the whole cell with the
        // background colour through ETO_OPAQUE and clips the text to the cell.
        SetBkColor(dc, GetSysColor(background));
        SetTextColor(dc, GetSysColor(fixed ? COLOR_BTNTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const std::string& text = grid_.Cells(column, row);
        // The bytes as they are, in the system code page.
        ExtTextOutA(dc, cell.left + 2, cell.top + 2, ETO_CLIPPED | ETO_OPAQUE, &cell, text.data(),
                    static_cast<UINT>(text.size()), nullptr);
        if (fixed) {
            // Fixed cells look raised.
            RECT edge = cell;
            DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_TOPLEFT);
        }
        // Drawn after the background and text, since DrawFocusRect inverts the pixels already
        // there.
        if (!fixed && column == current_.column && row == current_.row && GetFocus() == window_) {
            RECT focus = cell;
            DrawFocusRect(dc, &focus);
        }
    }

    // Builds the whole client area in a bitmap and copies it to the window in one step. The loops
    // skip what is scrolled away and stop at the lower and right edges, so the drawing depends on
    // the visible cells and not on the length of the table.
    void Paint() {
        PAINTSTRUCT paint{};
        const HDC screen = BeginPaint(window_, &paint);
        const RECT client = Client();
        // Drawn off screen first, so scrolling and dragging do not flicker.
        const HDC dc = CreateCompatibleDC(screen);
        // Made from the screen's context, because a new memory context is monochrome. The minimum
        // of 1 covers a grid without a client area.
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
        const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        // The stock font serves until SetFont has been called.
        const HGDIOBJ oldFont = SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));

        FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
        const HPEN normalLine = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
        const HPEN fixedLine = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
        const HGDIOBJ oldPen = SelectObject(dc, normalLine);

        // These track how far the drawn cells and their lines reach, so the remaining area can be
        // filled after the loops.
        int right = 0;
        int bottom = 0;
        for (int row = 0; row <= LastRow(); ++row) {
            const int top = RowTop(row);
            if (top < 0) {
                continue;
            }
            if (top >= client.bottom) {
                break;
            }
            for (int column = 0; column < kColumnCount; ++column) {
                const int left = ColumnLeft(column);
                if (left < 0) {
                    continue;
                }
                if (left >= client.right) {
                    break;
                }
                const RECT cell{left, top, left + Width(column), top + rowHeight_};
                PaintCell(dc, column, row, cell);
                // The grid lines: right of and below each cell.
                const bool fixed = column == 0 || row == 0;
                const bool vertical = (options_ & (fixed ? goFixedVertLine : goVertLine)) != 0;
                const bool horizontal = (options_ & (fixed ? goFixedHorzLine : goHorzLine)) != 0;
                SelectObject(dc, fixed ? fixedLine : normalLine);
                if (vertical) {
                    // LineTo leaves out its end point, so the extra kLineWidth fills the corner
                    // pixel where the two lines meet.
                    MoveToEx(dc, cell.right, cell.top, nullptr);
                    LineTo(dc, cell.right, cell.bottom + kLineWidth);
                }
                if (horizontal) {
                    MoveToEx(dc, cell.left, cell.bottom, nullptr);
                    LineTo(dc, cell.right + kLineWidth, cell.bottom);
                }
                right = std::max(right, static_cast<int>(cell.right + kLineWidth));
            }
            bottom = top + rowHeight_ + kLineWidth;
        }
        // Beyond the last column and row: the grid's own colour, as the cells have.
        const RECT besideColumns{right, 0, client.right, client.bottom};
        const RECT belowRows{0, bottom, client.right, client.bottom};
        FillRect(dc, &besideColumns, GetSysColorBrush(COLOR_WINDOW));
        FillRect(dc, &belowRows, GetSysColorBrush(COLOR_WINDOW));

        BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        // The old objects go back first, because a pen or bitmap must not be deleted while it is
        // selected in a context.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(normalLine);
        DeleteObject(fixedLine);
        DeleteObject(bitmap);
        DeleteDC(dc);
        EndPaint(window_, &paint);
    }

    TStringGrid& grid_;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    // Indexed by grid column, the fixed column 0 included; values are kept as they were set.
    std::array<int, kColumnCount> widths_{};
    int rowHeight_ = 24;
    TGridOptions options_ = 0;
    TScrollStyle scrollBars_ = TScrollStyle::ssBoth;
    // The first row and column shown after the fixed ones. UpdateScrollBars keeps both between 1
    // and their current maximum.
    int topRow_ = 1;
    int leftColumn_ = 1;
    // Opposite corners of the selected block: the anchor stays put while the block is extended,
    // and current_ is the cell the keys move.
    Cell anchor_;
    Cell current_;
    bool selecting_ = false;
    // The column whose border is being dragged, or -1; sizingLeft_ has meaning while it is 0 or
    // more.
    int sizing_ = -1;
    int sizingLeft_ = 0;
};

Win32GridPeer* PeerOf(HWND window) {
    return reinterpret_cast<Win32GridPeer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

}  // namespace

// Stores the peer in the window at WM_NCCREATE and from then on lets it handle the messages. A
// window without a peer, before that point or after the peer's destructor, gets the default
// handling.
LRESULT CALLBACK GridWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == WM_NCCREATE) {
            auto* created = static_cast<Win32GridPeer*>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
            created->Attach(window);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
            return DefWindowProcA(window, message, wParam, lParam);
        }
        Win32GridPeer* peer = PeerOf(window);
        if (peer == nullptr) {
            return DefWindowProcA(window, message, wParam, lParam);
        }
        return peer->Handle(message, wParam, lParam);
    } catch (...) {
        ReportException();
        return 0;
    }
}

}  // namespace korvane::vcl::win32

namespace korvane::vcl::backend {

// The peer keeps a reference to the grid, so the grid must outlive it.
std::unique_ptr<GridPeer> CreateGridPeer(TStringGrid& grid, FormPeer& parent) {
    return std::make_unique<win32::Win32GridPeer>(grid, win32::ParentHandle(parent));
}

}  // namespace korvane::vcl::backend
