// TForm2's layout and DPI: where the controls go for a client size, the window's
// smallest size, and the font, images and column widths at the DPI of the screen the
// window is on (the design's sizes are for 96 DPI).
#include "gui/win32/form2.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "gui/shared/window_design.h"
#include "gui/win32/form2_parts.h"
#include "gui/win32/win32_texts.h"

namespace korvane::win32 {

namespace {

// Room beside a column's title for the sort arrow.
constexpr int kSortArrowRoom = 18;
constexpr int kTitlePadding = 12;

// The functions of per-monitor DPI (Windows 10 1607 and later), looked up when first
// needed so the program still starts where they are missing; there the window takes the
// system's DPI and never gets WM_DPICHANGED.
template <typename Function>
Function SystemFunction(const wchar_t* module, const char* name) {
    const HMODULE loaded = GetModuleHandleW(module);
    // Through void*: the two function pointer types are unrelated to the compiler.
    return loaded == nullptr ? nullptr
                             : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

template <typename Function>
Function User32Function(const char* name) {
    return SystemFunction<Function>(L"user32.dll", name);
}

int SystemDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : gui::kDesignDpi;
}

}  // namespace

// The common controls of version 6 (which the manifest asks for) scale the icon down from
// a larger image where it has one.
HICON ScaledIcon(HINSTANCE instance, const wchar_t* name, int width, int height) {
    static const auto loadIconWithScaleDown =
        SystemFunction<HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*)>(L"comctl32.dll",
                                                                               "LoadIconWithScaleDown");
    HICON icon = nullptr;
    if (loadIconWithScaleDown != nullptr && SUCCEEDED(loadIconWithScaleDown(instance, name, width, height, &icon))) {
        return icon;
    }
    return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, width, height, 0));
}

int WindowDpi(HWND window) {
    static const auto getDpiForWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (window != nullptr && getDpiForWindow != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) {
            return static_cast<int>(dpi);
        }
    }
    return SystemDpi();
}

int MetricForDpi(int index, int dpi) {
    static const auto getSystemMetricsForDpi = User32Function<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    if (getSystemMetricsForDpi != nullptr) {
        return getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
    }
    return MulDiv(GetSystemMetrics(index), dpi, SystemDpi());
}

SIZE OuterSize(int clientWidth, int clientHeight, int dpi) {
    static const auto adjustForDpi =
        User32Function<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    RECT outer{0, 0, clientWidth, clientHeight};
    if (adjustForDpi == nullptr || !adjustForDpi(&outer, kStyle, FALSE, kExStyle, static_cast<UINT>(dpi))) {
        AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
    }
    return {outer.right - outer.left, outer.bottom - outer.top};
}

int TForm2::Scaled(int pixels) const { return gui::Scaled(pixels, dpi_); }

void TForm2::PlaceRestored() {
    const gui::WindowDesign& d = gui::kForm2Design;
    dpi_ = WindowDpi(Window);
    const SIZE outer = OuterSize(Scaled(d.ClientWidth), Scaled(d.ClientHeight), dpi_);
    const gui::Rect desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    const gui::Point at = gui::CentredOn(desktop, outer.cx, outer.cy);
    SetWindowPos(Window, nullptr, at.X, at.Y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm2::FormResize() {
    if (Button1 == nullptr) {
        return;  // the controls are not there yet
    }
    RECT client{};
    GetClientRect(Window, &client);
    const gui::Layout layout = gui::LayoutFor(client.right - client.left, client.bottom - client.top, dpi_);
    const std::pair<HWND, gui::Rect> places[] = {
        {Button1, layout.ScanButton},       {ListView, layout.Grid},        {GamesList, layout.Grid},
        {OpenButton, layout.OpenButton},
        {GamesButton, layout.GamesButton}, {Status, layout.StatusText},    {Progress, layout.StatusText},
        {Button2, layout.SaveButton}};
    HDWP defer = BeginDeferWindowPos(static_cast<int>(std::size(places)));
    for (const auto& [control, at] : places) {
        if (defer != nullptr) {
            defer = DeferWindowPos(defer, control, nullptr, at.Left, at.Top, std::max(0, at.Width),
                                   std::max(0, at.Height), SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (defer == nullptr || !EndDeferWindowPos(defer)) {
        for (const auto& [control, at] : places) {
            SetWindowPos(control, nullptr, at.Left, at.Top, std::max(0, at.Width), std::max(0, at.Height),
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    FitColumns();
    ShowStatus();  // the folder shortened to the new width
}

SIZE TForm2::SmallestOuterSize() const {
    const gui::Size client = gui::MinClientSize(dpi_);
    return OuterSize(client.Width, client.Height, dpi_);
}

void TForm2::LimitTrackSize(MINMAXINFO& limits) const {
    const SIZE smallest = SmallestOuterSize();
    limits.ptMinTrackSize = {smallest.cx, smallest.cy};
}

void TForm2::KeepSmallestSize(WINDOWPOS& position) const {
    // Minimised and maximised windows take the sizes the system gives them.
    if ((position.flags & SWP_NOSIZE) != 0 || IsIconic(Window) || IsZoomed(Window) || Button1 == nullptr) {
        return;
    }
    const SIZE smallest = SmallestOuterSize();
    position.cx = std::max(position.cx, static_cast<int>(smallest.cx));
    position.cy = std::max(position.cy, static_cast<int>(smallest.cy));
}

int TForm2::DesignWidth(int column) const {
    const int design = Scaled(gui::kForm2Design.ColumnWidths[static_cast<std::size_t>(column)]);
    if (column == kColMediaId) {
        return std::max(design, gui::MediaIdColumnWidth(digits_.EightDigits, Scaled(kCellPadding)));
    }
    return design;
}

void TForm2::FitColumns() {
    if (ListView == nullptr) {
        return;
    }
    std::array<int, gui::kWindowColumnCount> least{};
    std::array<bool, gui::kWindowColumnCount> shown{};
    for (int column = 0; column < gui::kWindowColumnCount; ++column) {
        const auto c = static_cast<std::size_t>(column);
        shown[c] = column < columns_;
        // The shared rule's least widths are for 96 DPI.
        least[c] = std::max(MinimumColumnWidth(column),
                            Scaled(column == gui::kColFits ? gui::kLeastFitsColumn : gui::kLeastTextColumn));
    }
    // The room inside the list's edge, with the vertical scroll bar's place kept for it
    // whether it shows or not.
    RECT client{};
    GetClientRect(ListView, &client);
    const bool scrollBar = (GetWindowLongW(ListView, GWL_STYLE) & WS_VSCROLL) != 0;
    const int available = client.right - client.left - (scrollBar ? 0 : MetricForDpi(SM_CXVSCROLL, dpi_));
    const std::array<int, gui::kWindowColumnCount> fitted = gui::FittedColumnWidths(wanted_, least, shown, available);
    const bool wasFitting = std::exchange(fitting_, true);
    for (int column = 0; column < columns_; ++column) {
        if (ListView_GetColumnWidth(ListView, column) != fitted[static_cast<std::size_t>(column)]) {
            ListView_SetColumnWidth(ListView, column, fitted[static_cast<std::size_t>(column)]);
        }
    }
    fitting_ = wasFitting;
}

int TForm2::MinimumColumnWidth(int column) const {
    const std::wstring title = FromUtf8(gui::kForm2Design.ColumnTitles[static_cast<std::size_t>(column)]);
    return gui::MinimumColumnWidth(ListView_GetStringWidth(ListView, title.c_str()), Scaled(kSortArrowRoom),
                                   Scaled(kTitlePadding));
}

void TForm2::LoadIcons() {
    // The program's icon (resource 1) at the sizes the title bar and the task switcher
    // want at the window's DPI; none in the tests without the resource.
    const struct {
        WPARAM which;
        int metric;
        HICON* kept;
    } icons[] = {{ICON_SMALL, SM_CXSMICON, &smallIcon_}, {ICON_BIG, SM_CXICON, &bigIcon_}};
    for (const auto& icon : icons) {
        const int size = MetricForDpi(icon.metric, dpi_);
        HICON loaded = ScaledIcon(instance_, MAKEINTRESOURCEW(1), size, size);
        if (loaded == nullptr) {
            continue;
        }
        SendMessageW(Window, WM_SETICON, icon.which, reinterpret_cast<LPARAM>(loaded));
        if (*icon.kept != nullptr) {
            DestroyIcon(*icon.kept);
        }
        *icon.kept = loaded;
    }
}

// One row height from the font, as on every platform: a list view's rows are as high
// as its text or its small images, so an image list of empty images sets it.
void TForm2::SetRowHeight() {
    HDC dc = GetDC(ListView);
    const HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(ListView, dc);
    const int wanted = gui::RowHeightFor(metrics.tmHeight, dpi_);
    // Measured on the first row; an empty list (at its creation) gets one for the moment.
    const auto rowHeightNow = [this] {
        const int count = ListView_GetItemCount(ListView);
        if (count == 0) {
            ListView_SetItemCountEx(ListView, 1, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        }
        RECT row{};
        ListView_GetItemRect(ListView, 0, &row, LVIR_BOUNDS);
        if (count == 0) {
            ListView_SetItemCountEx(ListView, 0, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        }
        return static_cast<int>(row.bottom - row.top);
    };
    int imageHeight = wanted;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (rowHeight_ != nullptr) {
            ListView_SetImageList(ListView, nullptr, LVSIL_SMALL);
            ImageList_Destroy(rowHeight_);
        }
        // One image that shows nothing (its mask is all clear), for a list view that
        // draws an image even when told there is none.
        const int height = std::max(1, imageHeight);
        rowHeight_ = ImageList_Create(1, height, ILC_COLOR32 | ILC_MASK, 1, 0);
        const std::vector<WORD> clear((static_cast<std::size_t>(height) + 1) / 2 * 8, 0xFFFF);
        HBITMAP mask = CreateBitmap(1, height, 1, 1, clear.data());
        HDC screen = GetDC(nullptr);
        HBITMAP colour = CreateCompatibleBitmap(screen, 1, height);
        ReleaseDC(nullptr, screen);
        ImageList_Add(rowHeight_, colour, mask);
        DeleteObject(colour);
        DeleteObject(mask);
        ListView_SetImageList(ListView, rowHeight_, LVSIL_SMALL);
        // The list view adds its own padding: take it off the image.
        const int got = rowHeightNow();
        if (got == wanted || got <= 0) {
            break;
        }
        imageHeight -= got - wanted;
    }
}

void TForm2::LoadWarning() {
    // The system's warning sign at the small icon size of the window's DPI.
    if (warning_ != nullptr) {
        DestroyIcon(warning_);
    }
    warning_ = ScaledIcon(nullptr, MAKEINTRESOURCEW(32515), MetricForDpi(SM_CXSMICON, dpi_),
                          MetricForDpi(SM_CYSMICON, dpi_));  // IDI_WARNING
}

void TForm2::MeasureDigits() {
    digits_ = gui::MeasureDigits([this](std::u16string_view text) {
        return ListView_GetStringWidth(ListView, FromUtf16(text).c_str());
    });
}

void TForm2::DpiChanged(int dpi, const RECT& suggested) {
    const int oldDpi = dpi_;
    // A column at its design width (or at its title's minimum, where that is wider)
    // keeps being so; one the user changed keeps its share.
    std::array<bool, gui::kWindowColumnCount> atDesign{};
    for (int column = 0; column < gui::kWindowColumnCount; ++column) {
        const int design = std::max(DesignWidth(column), MinimumColumnWidth(column));
        atDesign[static_cast<std::size_t>(column)] = wanted_[static_cast<std::size_t>(column)] == design;
    }
    dpi_ = dpi;
    HideToolTip();
    // A new font, images and column widths for the new DPI; then the window takes the
    // place the system suggests, and the layout rule places the controls.
    if (HFONT font = MakeFont(); font != nullptr) {
        for (const HWND control :
             {Button1, ListView, GamesList, OpenButton, GamesButton, Status, Button2, ToolTip, StatusTip}) {
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        }
        DeleteObject(font_);
        font_ = font;
    }
    LoadWarning();
    // The digits' widths in the new font, for the media ID column's design width.
    MeasureDigits();
    for (int column = 0; column < gui::kWindowColumnCount; ++column) {
        int& wanted = wanted_[static_cast<std::size_t>(column)];
        wanted = std::max(atDesign[static_cast<std::size_t>(column)] ? DesignWidth(column) : MulDiv(wanted, dpi_, oldDpi),
                          MinimumColumnWidth(column));
    }
    // Columns are never narrower than their titles in the new font; they are fitted
    // when the window takes its new size.
    SetToolTipWidths();
    SetRowHeight();
    FitNumberColumn();
    LoadIcons();
    RefreshStandings();  // the "Games" view's icons and widths at the new DPI
    SetWindowPos(Window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    FormResize();
    InvalidateRect(Window, nullptr, TRUE);
}

void TForm2::Show() {
    ShowWindow(Window, gui::kForm2Design.OpensMaximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(Window);
}

}  // namespace korvane::win32
