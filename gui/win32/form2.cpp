#include "gui/win32/form2.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gui/shared/row_order.h"
#include "gui/shared/window_design.h"
#include "gui/shared/window_texts.h"
#include "gui/win32/win32_texts.h"
#include "platform/errors.h"
#include "results/display_text.h"

namespace korvane::win32 {

using gui::kColFits;
using gui::kColGame;

namespace {

constexpr wchar_t kWindowClass[] = L"KorvaneMainWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

// Clear of IDOK and IDCANCEL, which the dialog keys (Return, Escape) send.
enum ControlId : int { kScanId = 101, kListViewId = 102, kStatusId = 103, kSaveId = 104, kProgressId = 105 };
// The context menu's commands.
enum MenuId : UINT { kCopyCommand = 201, kExportCommand = 202 };

// What the list view puts around a cell's text: a text this much narrower than its
// column is shown whole.
constexpr int kNumberPadding = 16;
constexpr int kCellPadding = 12;

// The tooltip waits for the mouse to rest on a cell (the system's tooltip delay).
constexpr UINT_PTR kToolTipTimer = 0x4B56;
constexpr UINT_PTR kListViewSubclass = 1;
constexpr UINT_PTR kToolId = 1;
constexpr int kMaxTipWidth = 640;

// How often the progress of a running scan is shown.
constexpr UINT_PTR kProgressTimer = 0x4B57;
constexpr UINT kProgressIntervalMs = 100;
constexpr UINT_PTR kStatusToolId = 2;
// Room beside a column's title for the sort arrow.
constexpr int kSortArrowRoom = 18;
constexpr int kTitlePadding = 12;
// The sign's distance from the left edge of its cell.
constexpr int kSignInset = 2;
// The room between a Game cell's icon and its text.
constexpr int kIconGap = 4;

COLORREF DamagedTint() {
    const gui::Colour& tint = gui::kDamagedRow.Tint;
    return RGB(tint.Red, tint.Green, tint.Blue);
}

const gui::WindowDesign& Design() { return gui::kForm2Design; }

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

// An icon at the size asked for, scaled down from a larger image where the icon has one
// (the common controls of version 6, which the manifest asks for).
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

int SystemDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : gui::kDesignDpi;
}

// The DPI of the screen the window is on (the system's DPI without a window).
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

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, kWindowClass, &existing)) {
        return;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    // The program's icon is its resource 1 (none in the tests).
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0) {
        throw Exception("Cannot register the window class");
    }
}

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

}  // namespace

void ShowErrorBox(HWND owner, std::exception_ptr error) {
    try {
        const std::string text = gui::ErrorBoxTextFor(error);
        // Modal to the window; without one, to the program.
        MessageBoxW(owner, FromUtf8(text).c_str(), FromUtf8(Design().ErrorCaption).c_str(),
                    MB_OK | MB_ICONERROR | (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL));
    } catch (...) {
        // Nothing more can be told.
    }
}

TForm2::ComApartment::ComApartment()
    : Initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}

TForm2::ComApartment::~ComApartment() {
    if (Initialised) {
        CoUninitialize();
    }
}

TForm2::TForm2(HINSTANCE instance, std::string folder, bool endsProgram)
    : instance_(instance),
      endsProgram_(endsProgram),
      controller_(std::move(folder), [this] { PostMessageW(Window, kScanEventsMessage, 0, 0); }, this) {
    const gui::WindowDesign& d = Design();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterWindowClass(instance, WindowProc);

    // The window procedure sets Window when the window is created.
    CreateWindowExW(kExStyle, kWindowClass, FromUtf8(d.Caption).c_str(), kStyle, 0, 0, 0, 0, nullptr, nullptr,
                    instance, this);
    if (Window == nullptr) {
        throw Exception("Cannot create the window");
    }
    // Restored, the window has the design's client size at its screen's DPI and is
    // centred on the desktop.
    dpi_ = WindowDpi(Window);
    const SIZE outer = OuterSize(gui::Scaled(d.ClientWidth, dpi_), gui::Scaled(d.ClientHeight, dpi_), dpi_);
    const gui::Rect desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    const gui::Point at = gui::CentredOn(desktop, outer.cx, outer.cy);
    SetWindowPos(Window, nullptr, at.X, at.Y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    LoadIcons();
    try {
        CreateControls();
    } catch (...) {
        Release();
        throw;
    }
    DragAcceptFiles(Window, TRUE);
    FormResize();
    StateChanged();
}

TForm2::~TForm2() {
    controller_.SetView(nullptr);
    controller_.Cancel();
    Release();
}

void TForm2::Release() {
    if (IsWindow(Window)) {
        if (ListView != nullptr) {
            RemoveWindowSubclass(ListView, ListViewProc, kListViewSubclass);
        }
        // The window procedure leaves the rest to the system; the tooltip, owned by the
        // window, goes with it.
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        DestroyWindow(Window);
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
        font_ = nullptr;
    }
    if (rowHeight_ != nullptr) {
        ImageList_Destroy(rowHeight_);
        rowHeight_ = nullptr;
    }
    for (HICON* icon : {&smallIcon_, &bigIcon_, &warning_}) {
        if (*icon != nullptr) {
            DestroyIcon(*icon);
            *icon = nullptr;
        }
    }
}

int TForm2::Scaled(int pixels) const { return gui::Scaled(pixels, dpi_); }

void TForm2::CreateControls() {
    const gui::WindowDesign& d = Design();
    font_ = CreateFontW(Scaled(d.FontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                        FromUtf8(d.FontName).c_str());
    const gui::Layout layout = gui::LayoutFor(Scaled(d.ClientWidth), Scaled(d.ClientHeight), dpi_);
    // Created in tab order: "Scan", the list, the status text, "Save list".
    const auto create = [&](const wchar_t* windowClass, const std::wstring& text, DWORD style, DWORD exStyle,
                            int id, const gui::Rect& at) {
        HWND control = CreateWindowExW(exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, at.Left,
                                       at.Top, std::max(0, at.Width), std::max(0, at.Height), Window,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        if (control == nullptr) {
            throw Exception("Cannot create the window's controls");
        }
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        return control;
    };
    // "&" marks the access keys (Alt+S, Alt+L); the captions show without it.
    Button1 = create(L"BUTTON", FromUtf8(gui::CaptionWithAccessKey(d.ScanCaption, d.ScanAccessKey)),
                     WS_TABSTOP | BS_PUSHBUTTON, 0, kScanId, layout.ScanButton);
    ListView = create(WC_LISTVIEWW, L"",
                      WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS,
                      WS_EX_CLIENTEDGE, kListViewId, layout.Grid);
    Status = create(L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_CENTERIMAGE | SS_NOTIFY, 0, kStatusId,
                    layout.Status);
    Progress = create(PROGRESS_CLASSW, L"", 0, 0, kProgressId, layout.Status);
    ShowWindow(Progress, SW_HIDE);
    Button2 = create(L"BUTTON", FromUtf8(gui::CaptionWithAccessKey(d.SaveCaption, d.SaveAccessKey)),
                     WS_TABSTOP | BS_PUSHBUTTON, 0, kSaveId, layout.SaveButton);

    ListView_SetExtendedListViewStyle(ListView, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    // The warning sign of damaged packages' rows, drawn by the window itself.
    LoadWarning();
    // The media ID column is made wide enough for its digits in the list's font.
    MeasureDigits();
    // The first column of a list view keeps its text at the left whatever it is told; a
    // column put in front of it and taken away again leaves it free to stand right.
    LVCOLUMNW placeholder{};
    placeholder.mask = LVCF_WIDTH;
    ListView_InsertColumn(ListView, 0, &placeholder);
    for (int column = 0; column < columns_; ++column) {
        std::wstring title = FromUtf8(d.ColumnTitles[static_cast<std::size_t>(column)]);
        LVCOLUMNW description{};
        description.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        description.fmt = gui::RightAligned(column) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        description.cx = DesignWidth(column);
        description.pszText = title.data();
        description.iSubItem = column;
        if (ListView_InsertColumn(ListView, column + 1, &description) < 0) {
            throw Exception("Cannot create the list's columns");
        }
    }
    ListView_DeleteColumn(ListView, 0);
    for (int column = 0; column < columns_; ++column) {
        if (const int least = MinimumColumnWidth(column); ListView_GetColumnWidth(ListView, column) < least) {
            ListView_SetColumnWidth(ListView, column, least);
        }
    }
    SetRowHeight();

    // The tooltip is placed and shown by the window (tracking), one cell at a time.
    ToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Window, nullptr, instance_,
                              nullptr);
    if (ToolTip == nullptr) {
        throw Exception("Cannot create the window's tooltip");
    }
    SendMessageW(ToolTip, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = Window;
    tool.uId = kToolId;
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(ToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Long texts break into lines (and the damage note has a line of its own).
    SendMessageW(ToolTip, TTM_SETMAXTIPWIDTH, 0, Scaled(kMaxTipWidth));
    SetWindowSubclass(ListView, ListViewProc, kListViewSubclass, reinterpret_cast<DWORD_PTR>(this));

    // The status's tooltip holds its whole text, however short the status shows it.
    StatusTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Window, nullptr, instance_,
                                nullptr);
    if (StatusTip == nullptr) {
        throw Exception("Cannot create the window's tooltip");
    }
    SendMessageW(StatusTip, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SendMessageW(StatusTip, TTM_SETMAXTIPWIDTH, 0, Scaled(kMaxTipWidth));
    for (HWND control : {Status, Progress}) {
        TOOLINFOW statusTool{};
        statusTool.cbSize = TTTOOLINFOW_V2_SIZE;
        statusTool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        statusTool.hwnd = Window;
        statusTool.uId = reinterpret_cast<UINT_PTR>(control);
        statusTool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(StatusTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&statusTool));
    }
}

int TForm2::DesignWidth(int column) const {
    const int design = Scaled(Design().ColumnWidths[static_cast<std::size_t>(column)]);
    if (column == kColMediaId) {
        return std::max(design, gui::MediaIdColumnWidth(eightDigitsWidth_, Scaled(kCellPadding)));
    }
    return design;
}

int TForm2::MinimumColumnWidth(int column) const {
    const std::wstring title = FromUtf8(Design().ColumnTitles[static_cast<std::size_t>(column)]);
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
    digitWidth_ = 0;
    eightDigitsWidth_ = 0;
    for (const wchar_t digit : std::wstring_view(L"0123456789ABCDEF")) {
        const wchar_t text[] = {digit, L'\0'};
        if (digit <= L'9') {
            digitWidth_ = std::max(digitWidth_, ListView_GetStringWidth(ListView, text));
        }
        // A media ID's width: the digit eight times, as the list measures a text.
        const std::wstring id(8, digit);
        eightDigitsWidth_ = std::max(eightDigitsWidth_, ListView_GetStringWidth(ListView, id.c_str()));
    }
}

void TForm2::DpiChanged(int dpi, const RECT& suggested) {
    const int oldDpi = dpi_;
    // A column at its design width (or at its title's minimum, where that is wider)
    // keeps being so; one the user changed keeps its share.
    std::array<bool, gui::kWindowColumnCount> atDesign{};
    for (int column = 0; column < columns_; ++column) {
        const int design = std::max(DesignWidth(column), MinimumColumnWidth(column));
        atDesign[static_cast<std::size_t>(column)] = ListView_GetColumnWidth(ListView, column) == design;
    }
    dpi_ = dpi;
    HideToolTip();
    // A new font, images and column widths for the new DPI; then the window takes the
    // place the system suggests, and the layout rule places the controls.
    const gui::WindowDesign& d = Design();
    HFONT font = CreateFontW(Scaled(d.FontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             FromUtf8(d.FontName).c_str());
    if (font != nullptr) {
        for (const HWND control : {Button1, ListView, Status, Button2, ToolTip, StatusTip}) {
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        }
        DeleteObject(font_);
        font_ = font;
    }
    LoadWarning();
    // The digits' widths in the new font, for the media ID column's design width.
    MeasureDigits();
    for (int column = 0; column < columns_; ++column) {
        const int width = ListView_GetColumnWidth(ListView, column);
        ListView_SetColumnWidth(ListView, column,
                                atDesign[static_cast<std::size_t>(column)] ? DesignWidth(column)
                                                                           : MulDiv(width, dpi_, oldDpi));
    }
    // Columns are never narrower than their titles in the new font.
    for (int column = 0; column < columns_; ++column) {
        if (const int least = MinimumColumnWidth(column); ListView_GetColumnWidth(ListView, column) < least) {
            ListView_SetColumnWidth(ListView, column, least);
        }
    }
    SendMessageW(ToolTip, TTM_SETMAXTIPWIDTH, 0, Scaled(kMaxTipWidth));
    SendMessageW(StatusTip, TTM_SETMAXTIPWIDTH, 0, Scaled(kMaxTipWidth));
    SetRowHeight();
    MeasureDigits();
    FitNumberColumn();
    LoadIcons();
    SetWindowPos(Window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    FormResize();
    InvalidateRect(Window, nullptr, TRUE);
}

void TForm2::Show() {
    ShowWindow(Window, Design().OpensMaximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(Window);
}

void TForm2::Button1Click() { controller_.StartScan(); }

void TForm2::CancelScan() {
    if (controller_.Running()) {
        controller_.Cancel();
    }
}

void TForm2::SelectAll() { ListView_SetItemState(ListView, -1, LVIS_SELECTED, LVIS_SELECTED); }

void TForm2::Button2Click() { controller_.Save(); }

void TForm2::ScanFolder(std::string folder) { controller_.StartScan(std::move(folder)); }

bool TForm2::ChooseGame(const std::string& path) { return controller_.AddGames(path); }

void TForm2::FormResize() {
    if (Button1 == nullptr) {
        return;  // the controls are not there yet
    }
    RECT client{};
    GetClientRect(Window, &client);
    const gui::Layout layout = gui::LayoutFor(client.right - client.left, client.bottom - client.top, dpi_);
    const std::pair<HWND, gui::Rect> places[] = {
        {Button1, layout.ScanButton}, {ListView, layout.Grid}, {Status, layout.Status}, {Progress, layout.Status},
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
    ShowStatus();  // the folder shortened to the new width
}

// ---- Sorting ----------------------------------------------------------------------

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
    std::vector<int> viewIndexOf(order_.size(), -1);
    for (std::size_t index = 0; index < order_.size(); ++index) {
        viewIndexOf[static_cast<std::size_t>(order_[index])] = static_cast<int>(index);
    }
    for (const int row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < viewIndexOf.size()) {
            ListView_SetItemState(ListView, viewIndexOf[static_cast<std::size_t>(row)], LVIS_SELECTED,
                                  LVIS_SELECTED);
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

// ---- The controller's news ----------------------------------------------------------

void TForm2::RowCountChanged(int oldCount, int newCount) {
    HideToolTip();
    if (newCount < oldCount) {
        // A new scan: the rows start again.
        order_.clear();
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
    ListView_SetItemCountEx(ListView, newCount, sorted ? 0 : LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    if (sorted && !selected.empty()) {
        SelectRows(selected);
    }
    // A list with the keyboard shows where its focus is: on the first row, when none is.
    if (GetFocus() == ListView && newCount > 0 && ListView_GetNextItem(ListView, -1, LVNI_FOCUSED) < 0) {
        ListView_SetItemState(ListView, 0, LVIS_FOCUSED, LVIS_FOCUSED);
    }
    FitNumberColumn();
}

int TForm2::NumberPadding() const {
    // The warning sign's room, while the list has it.
    return Scaled(kNumberPadding) + (signs_ ? MetricForDpi(SM_CXSMICON, dpi_) + Scaled(kSignInset) : 0);
}

void TForm2::FitNumberColumn() {
    const int wanted = gui::NumberColumnWidth(controller_.RowCount(), digitWidth_, NumberPadding());
    // Only ever wider: a width the user chose stays when it is enough.
    if (ListView_GetColumnWidth(ListView, kColNumber) < wanted) {
        ListView_SetColumnWidth(ListView, kColNumber, wanted);
    }
}

void TForm2::ShowFitsColumn() {
    std::wstring title = FromUtf8(Design().ColumnTitles[kColFits]);
    LVCOLUMNW description{};
    description.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    description.fmt = LVCFMT_LEFT;
    description.cx = std::max(DesignWidth(kColFits), MinimumColumnWidth(kColFits));
    description.pszText = title.data();
    description.iSubItem = kColFits;
    if (ListView_InsertColumn(ListView, kColFits, &description) < 0) {
        throw Exception("Cannot show the list's Fits column");
    }
    columns_ = gui::kWindowColumnCount;
    ShowSortArrow();
}

void TForm2::GameChanged() {
    HideToolTip();
    if (columns_ <= kColFits) {
        ShowFitsColumn();
    }
    // Sorted by the fits, the rows take their new places.
    if (sortColumn_ == kColFits) {
        const std::vector<int> selected = SelectedRows();
        std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) { return RowBefore(a, b); });
        SelectRows(selected);
    }
    InvalidateRect(ListView, nullptr, TRUE);
}

void TForm2::StateChanged() {
    const bool scanOn = controller_.ScanEnabled();
    const bool saveOn = controller_.SaveEnabled();
    // A button about to be switched off hands the keyboard to the list.
    const HWND focus = GetFocus();
    if ((focus == Button1 && !scanOn) || (focus == Button2 && !saveOn)) {
        SetFocus(ListView);
    }
    EnableWindow(Button1, scanOn);
    EnableWindow(Button2, saveOn);
    // While a scan runs its progress stands in the status's place.
    const bool running = controller_.Running();
    if (running != IsWindowVisible(Progress)) {
        if (running) {
            SendMessageW(Progress, PBM_SETPOS, 0, 0);
            ShowProgress();
            SetTimer(Window, kProgressTimer, kProgressIntervalMs, nullptr);
        } else {
            KillTimer(Window, kProgressTimer);
        }
        ShowWindow(Progress, running ? SW_SHOW : SW_HIDE);
        ShowWindow(Status, running ? SW_HIDE : SW_SHOW);
    }
    ShowStatus();
}

void TForm2::ShowStatus() {
    if (Status == nullptr) {
        return;
    }
    const gui::StatusFacts facts = controller_.Status();
    RECT box{};
    GetClientRect(Status, &box);
    HDC dc = GetDC(Status);
    const HGDIOBJ old = SelectObject(dc, font_);
    const std::u16string fitted = gui::FittedStatusText(
        facts,
        [dc](std::u16string_view text) {
            const std::wstring wide = FromUtf16(text);
            SIZE size{};
            GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
            return static_cast<int>(size.cx);
        },
        static_cast<int>(box.right - box.left));
    SelectObject(dc, old);
    ReleaseDC(Status, dc);
    SetWindowTextW(Status, FromUtf16(fitted).c_str());
    std::wstring whole = FromUtf16(gui::StatusText(facts));
    for (HWND control : {Status, Progress}) {
        TOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = Window;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = whole.data();
        SendMessageW(StatusTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TForm2::ShowProgress() {
    const gui::ScanProgress progress = controller_.Progress();
    const auto clamp = [](std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, 0x7FFFFFFF)); };
    // Before the listing has told its size the bar stays at its start.
    SendMessageW(Progress, PBM_SETRANGE32, 0, std::max(1, clamp(progress.Total)));
    SendMessageW(Progress, PBM_SETPOS, clamp(std::min(progress.Done, progress.Total)), 0);
}

// ---- Copying, dropping ------------------------------------------------------------

void TForm2::CopySelection() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    PutOnClipboard(Window, WithCrLf(FromUtf16(controller_.CopyText(rows))));
}

namespace {

// True when the memory of a drop holds a whole file list: a DROPFILES header, then
// names from its offset on, each ending with a zero character, and a zero character
// that ends the list, all inside the memory. Some systems have handed over drops that
// did not; reading one of those would read beyond its end.
bool WholeDrop(HDROP drop) {
    const SIZE_T size = GlobalSize(drop);
    if (size < sizeof(DROPFILES)) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(drop));
    if (bytes == nullptr) {
        return false;
    }
    DROPFILES header{};
    std::copy_n(bytes, sizeof header, reinterpret_cast<unsigned char*>(&header));
    const SIZE_T unit = header.fWide ? sizeof(wchar_t) : 1;
    bool whole = false;
    if (header.pFiles >= sizeof(DROPFILES) && header.pFiles < size) {
        // Two zero characters in a row (or one at the start: an empty list) end it.
        bool previousZero = true;
        for (SIZE_T at = header.pFiles; at + unit <= size; at += unit) {
            const bool zero = bytes[at] == 0 && (unit == 1 || bytes[at + 1] == 0);
            if (zero && previousZero) {
                whole = true;
                break;
            }
            previousZero = zero;
        }
    }
    GlobalUnlock(drop);
    return whole;
}

}  // namespace

void TForm2::Drop(HDROP drop) {
    if (!WholeDrop(drop)) {
        return;  // a broken drop is passed over; its memory is not ours to free
    }
    // One path is taken: the first folder dropped, else the first file. A game (file or
    // extracted disc) is chosen, even while a scan runs; another folder is scanned; a file
    // that is no game is named in the status. Every value the system returns is checked
    // before it is used.
    constexpr UINT kMostNames = 4096;
    constexpr UINT kLongestPath = 32767;
    std::optional<std::wstring> folder;
    std::optional<std::wstring> file;
    const UINT count = std::min(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), kMostNames);
    for (UINT index = 0; index < count && !folder; ++index) {
        const UINT length = DragQueryFileW(drop, index, nullptr, 0);
        if (length == 0 || length > kLongestPath) {
            continue;
        }
        std::wstring path(length, L'\0');
        if (DragQueryFileW(drop, index, path.data(), length + 1) != length || path.find(L'\0') != std::wstring::npos) {
            continue;
        }
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            continue;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            folder = std::move(path);
        } else if (!file) {
            file = std::move(path);
        }
    }
    DragFinish(drop);
    if (const std::optional<std::wstring>& path = folder ? folder : file) {
        controller_.Drop(ToUtf8(*path));
    }
}

// ---- The context menu, exporting -------------------------------------------------

HMENU TForm2::MakeContextMenu() const {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        throw Exception("Cannot make the context menu");
    }
    AppendMenuW(menu, MF_STRING | (SelectedRows().empty() ? MF_GRAYED : 0), kCopyCommand, L"Copy\tCtrl+C");
    AppendMenuW(menu, MF_STRING, kExportCommand, L"Export...");
    return menu;
}

void TForm2::ShowContextMenu(LPARAM at) {
    POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (at == -1) {
        // From the keyboard: below the focused row, or at the list's corner.
        RECT row{};
        const int focused = ListView_GetNextItem(ListView, -1, LVNI_FOCUSED);
        point = focused >= 0 && ListView_GetItemRect(ListView, focused, &row, LVIR_BOUNDS)
                    ? POINT{row.left + 8, row.bottom}
                    : POINT{8, 8};
        ClientToScreen(ListView, &point);
    }
    HMENU menu = MakeContextMenu();
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, Window, nullptr));
    DestroyMenu(menu);
    if (command == kCopyCommand) {
        CopySelection();
    } else if (command == kExportCommand) {
        ExportRows();
    }
}

void TForm2::ExportTo(const std::string& path, gui::ExportFormat format) { controller_.Export(path, format); }

namespace {

// Releases a COM interface when it goes.
template <typename Interface>
struct ComPointer {
    Interface* pointer = nullptr;
    ~ComPointer() {
        if (pointer != nullptr) {
            pointer->Release();
        }
    }
    Interface* operator->() const { return pointer; }
};

}  // namespace

void TForm2::ExportRows() {
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::unique_ptr<void, void (*)(void*)> uninitialise(SUCCEEDED(initialised) ? this : nullptr,
                                                              [](void*) { CoUninitialize(); });
    ComPointer<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                reinterpret_cast<void**>(&dialog.pointer)))) {
        throw Exception("Cannot open the save dialog");
    }
    const COMDLG_FILTERSPEC types[] = {{L"CSV, UTF-8 (*.csv)", L"*.csv"}, {L"JSON Lines (*.jsonl)", L"*.jsonl"}};
    dialog->SetFileTypes(2, types);
    dialog->SetFileTypeIndex(1);
    dialog->SetDefaultExtension(L"csv");
    dialog->SetTitle(L"Export");
    dialog->SetFileName(L"Title_Update_List.csv");
    DWORD options = 0;
    if (SUCCEEDED(dialog->GetOptions(&options))) {
        dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM);
    }
    if (!controller_.Folder().empty()) {
        ComPointer<IShellItem> start;
        if (SUCCEEDED(SHCreateItemFromParsingName(FromUtf8(controller_.Folder()).c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(&start.pointer)))) {
            dialog->SetFolder(start.pointer);
        }
    }
    if (dialog->Show(Window) != S_OK) {
        return;  // the user chose nothing
    }
    ComPointer<IShellItem> chosen;
    PWSTR name = nullptr;
    if (FAILED(dialog->GetResult(&chosen.pointer)) || FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
        throw Exception("Cannot export there: the place chosen is no file");
    }
    const std::wstring path(name);
    CoTaskMemFree(name);
    UINT type = 1;
    dialog->GetFileTypeIndex(&type);
    ExportTo(ToUtf8(path), type == 2 ? gui::ExportFormat::JsonLines : gui::ExportFormat::Csv);
}

// ---- The tooltip ------------------------------------------------------------------

std::wstring TForm2::ToolTipText(int viewIndex, int column) const {
    if (viewIndex < 0 || viewIndex >= static_cast<int>(order_.size()) || column < 0 || column >= columns_) {
        return std::wstring();
    }
    const int row = order_[static_cast<std::size_t>(viewIndex)];
    const std::u16string& text = controller_.Row(row)[static_cast<std::size_t>(column)];
    const std::wstring shown = FromUtf16(text);
    int padding = column == kColNumber ? NumberPadding() : Scaled(kCellPadding);
    if (column == kColGame && IconOf(row) != nullptr) {
        padding += IconSize() + Scaled(kIconGap);
    }
    const bool clipped =
        ListView_GetStringWidth(ListView, shown.c_str()) + padding > ListView_GetColumnWidth(ListView, column);
    return FromUtf16(gui::CellToolTip(text, clipped, controller_.PackageOf(row), column));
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
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = Window;
    tool.uId = kToolId;
    tool.lpszText = text.data();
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
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = Window;
    tool.uId = kToolId;
    SendMessageW(ToolTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    tipRow_ = -1;
    tipColumn_ = -1;
}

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
            case WM_NOTIFY: {
                // A column dragged narrower than its title and the sort arrow stops there
                // (the title row tells the list, its parent).
                const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
                const auto* change = reinterpret_cast<const NMHEADERW*>(lParam);
                if (change->hdr.hwndFrom == ListView_GetHeader(window) &&
                    (change->hdr.code == HDN_ITEMCHANGEDW || change->hdr.code == HDN_ITEMCHANGEDA) &&
                    change->iItem >= 0 && change->iItem < form->columns_) {
                    const int least = form->MinimumColumnWidth(change->iItem);
                    if (ListView_GetColumnWidth(window, change->iItem) < least) {
                        ListView_SetColumnWidth(window, change->iItem, least);
                    }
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

// ---- Messages ---------------------------------------------------------------------

LRESULT CALLBACK TForm2::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TForm2*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->Window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* form = reinterpret_cast<TForm2*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // What a handler raises ends at the error box; the window goes on.
    try {
        return form->HandleMessage(message, wParam, lParam);
    } catch (...) {
        ShowErrorBox(window, std::current_exception());
        return 0;
    }
}

LRESULT TForm2::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) {
                CancelScan();  // Escape
                return 0;
            }
            if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
                if (reinterpret_cast<HWND>(lParam) == Button1) {
                    Button1Click();
                } else if (reinterpret_cast<HWND>(lParam) == Button2) {
                    Button2Click();
                }
            }
            return 0;
        case DM_GETDEFID: {
            // Return presses the button that has the focus, and nothing elsewhere.
            const HWND focus = GetFocus();
            if (focus == Button1 || focus == Button2) {
                return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
            }
            return 0;
        }
        case WM_NOTIFY:
            return HandleNotify(*reinterpret_cast<const NMHDR*>(lParam), lParam);
        case kScanEventsMessage:
            controller_.Drain();
            return 0;
        case WM_TIMER:
            if (wParam == kProgressTimer) {
                ShowProgress();
                return 0;
            }
            return DefWindowProcW(Window, message, wParam, lParam);
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(wParam) == ListView) {
                ShowContextMenu(lParam);
                return 0;
            }
            return DefWindowProcW(Window, message, wParam, lParam);
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                FormResize();
            }
            return 0;
        case WM_GETMINMAXINFO: {
            const gui::Size client = gui::MinClientSize(dpi_);
            const SIZE smallest = OuterSize(client.Width, client.Height, dpi_);
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = {smallest.cx, smallest.cy};
            return 0;
        }
        case WM_DPICHANGED:
            // The window moved to a screen of another DPI (or the screen's scale changed).
            if (ListView != nullptr) {
                DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            }
            return 0;
        case WM_DROPFILES:
            Drop(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                focus_ = GetFocus();
                HideToolTip();
            }
            return DefWindowProcW(Window, message, wParam, lParam);
        case WM_SETFOCUS:
            // "Scan" has the keyboard when the window opens.
            SetFocus(focus_ != nullptr && IsChild(Window, focus_) && IsWindowEnabled(focus_)
                         ? focus_
                         : (IsWindowEnabled(Button1) ? Button1 : ListView));
            return 0;
        case WM_CLOSE:
            // Closing during a scan stops it.
            controller_.Cancel();
            DestroyWindow(Window);
            return 0;
        case WM_DESTROY:
            controller_.Cancel();
            if (endsProgram_) {
                PostQuitMessage(0);
            }
            return 0;
        default:
            return DefWindowProcW(Window, message, wParam, lParam);
    }
}

LRESULT TForm2::HandleNotify(const NMHDR& header, LPARAM lParam) {
    if (header.hwndFrom != ListView) {
        return 0;
    }
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
            const bool shown = item.iItem >= 0 && item.iItem < static_cast<int>(order_.size());
            if ((item.mask & LVIF_IMAGE) != 0) {
                // The image list only sets the rows' height; damaged rows' signs are drawn
                // as each row is painted (CustomDraw).
                item.iImage = I_IMAGENONE;
            }
            if ((item.mask & LVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0) {
                item.pszText[0] = L'\0';
                // While the list paints, the number and the Game cells are drawn by the
                // window (CustomDraw).
                if (shown && item.iSubItem >= 0 && item.iSubItem < columns_ &&
                    !(painting_ && (item.iSubItem == kColNumber || item.iSubItem == kColGame))) {
                    const std::u16string& text = controller_.Row(order_[static_cast<std::size_t>(item.iItem)])
                                                     [static_cast<std::size_t>(item.iSubItem)];
                    const std::size_t length =
                        std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
                    std::copy_n(text.begin(), length, item.pszText);
                    item.pszText[length] = L'\0';
                }
            }
            return 0;
        }
        case LVN_ODFINDITEMW:
            return FindRow(reinterpret_cast<const NMLVFINDITEMW*>(lParam)->iStart,
                           reinterpret_cast<const NMLVFINDITEMW*>(lParam)->lvfi);
        case LVN_COLUMNCLICK:
            SortByColumn(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
            return 0;
        case LVN_KEYDOWN: {
            const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
            if (key->wVKey == 'C' && GetKeyState(VK_CONTROL) < 0) {
                CopySelection();
            } else if (key->wVKey == 'A' && GetKeyState(VK_CONTROL) < 0) {
                SelectAll();
            }
            return 0;
        }
        case NM_CUSTOMDRAW:
            return CustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        default:
            return 0;
    }
}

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
    const bool selected = (ListView_GetItemState(ListView, viewIndex, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    SetTextColor(dc, GetSysColor(selected && GetFocus() == ListView ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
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
        left += icon->Size + Scaled(kIconGap);
    }
    const bool selected = (ListView_GetItemState(ListView, viewIndex, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    SetTextColor(dc, GetSysColor(selected && GetFocus() == ListView ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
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
        case CDDS_ITEMPREPAINT:
            if (DamagedAt(viewIndex)) {
                draw.clrTextBk = DamagedTint();
                return CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT;
            }
            return CDRF_NOTIFYPOSTPAINT;
        case CDDS_ITEMPOSTPAINT:
            DrawNumberAndSign(draw.nmcd.hdc, viewIndex);
            DrawGameCell(draw.nmcd.hdc, viewIndex);
            return CDRF_DODEFAULT;
        default:
            return CDRF_DODEFAULT;
    }
}

int RunMessageLoop(const TForm2& form) {
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            return static_cast<int>(message.wParam);
        }
        if (got == -1) {
            return 1;
        }
        // Tab moves between the controls.
        if (IsWindow(form.Window) && IsDialogMessageW(form.Window, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace korvane::win32
