#include "gui/win32/form2.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "gui/shared/window_design.h"
#include "gui/shared/window_texts.h"
#include "gui/win32/form2_parts.h"
#include "gui/win32/win32_texts.h"
#include "platform/errors.h"

namespace korvane::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"KorvaneMainWindow";

const gui::WindowDesign& Design() { return gui::kForm2Design; }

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

}  // namespace

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(std::max(0, GetWindowTextLengthW(window))) + 1, L'\0');
    text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextW(window, text.data(), static_cast<int>(text.size())))));
    return text;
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
    PlaceRestored();
    LoadIcons();
    try {
        CreateControls();
    } catch (...) {
        Release();
        throw;
    }
    // Ctrl+O: "Open folder...".
    ACCEL open{FCONTROL | FVIRTKEY, 'O', kOpenId};
    accelerators_ = CreateAcceleratorTableW(&open, 1);
    DragAcceptFiles(Window, TRUE);
    FormResize();
    StateChanged();
}

TForm2::~TForm2() {
    EndCopy();
    controller_.SetView(nullptr);
    controller_.Cancel();
    Release();
}

void TForm2::Release() {
    if (IsWindow(Window)) {
        if (ListView != nullptr) {
            RemoveWindowSubclass(ListView, ListViewProc, kListViewSubclass);
        }
        if (Progress != nullptr) {
            RemoveWindowSubclass(Progress, ProgressProc, kProgressSubclass);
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
    if (accelerators_ != nullptr) {
        DestroyAcceleratorTable(accelerators_);
        accelerators_ = nullptr;
    }
    if (rowHeight_ != nullptr) {
        ImageList_Destroy(rowHeight_);
        rowHeight_ = nullptr;
    }
    if (gameIcons_ != nullptr) {
        ImageList_Destroy(gameIcons_);
        gameIcons_ = nullptr;
    }
    for (HICON* icon : {&smallIcon_, &bigIcon_, &warning_}) {
        if (*icon != nullptr) {
            DestroyIcon(*icon);
            *icon = nullptr;
        }
    }
}

HFONT TForm2::MakeFont() const {
    const gui::WindowDesign& d = Design();
    return CreateFontW(Scaled(d.FontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       FromUtf8(d.FontName).c_str());
}

void TForm2::CreateControls() {
    const gui::WindowDesign& d = Design();
    font_ = MakeFont();
    const gui::Layout layout = gui::LayoutFor(Scaled(d.ClientWidth), Scaled(d.ClientHeight), dpi_);
    // Created in tab order, which is the order they are seen in: the list, then the row
    // below it from left to right.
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
    // "&" marks the access keys (Alt+S, Alt+O, Alt+G, Alt+L); the captions show without it.
    ListView = create(WC_LISTVIEWW, L"",
                      WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS,
                      WS_EX_CLIENTEDGE, kListViewId, layout.Grid);
    // The "Games" view stands in the list's place while it is chosen.
    GamesList = create(WC_LISTVIEWW, L"", WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                       WS_EX_CLIENTEDGE, kGamesListId, layout.Grid);
    ShowWindow(GamesList, SW_HIDE);
    Button1 = create(L"BUTTON", FromUtf8(gui::CaptionWithAccessKey(d.ScanCaption, d.ScanAccessKey)),
                     WS_TABSTOP | BS_PUSHBUTTON, 0, kScanId, layout.ScanButton);
    OpenButton = create(L"BUTTON", FromUtf8(gui::CaptionWithAccessKey(d.OpenCaption, d.OpenAccessKey)),
                        WS_TABSTOP | BS_PUSHBUTTON, 0, kOpenId, layout.OpenButton);
    GamesButton = create(L"BUTTON", FromUtf8(gui::CaptionWithAccessKey(d.GamesCaption, d.GamesAccessKey)),
                         WS_TABSTOP | BS_PUSHBUTTON, 0, kGamesId, layout.GamesButton);
    // The status bar in its place between the buttons, not at the window's foot.
    Status = create(STATUSCLASSNAMEW, L"", CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0, kStatusId,
                    layout.StatusText);
    Progress = create(PROGRESS_CLASSW, L"", 0, 0, kProgressId, layout.StatusText);
    ShowWindow(Progress, SW_HIDE);
    SetWindowSubclass(Progress, ProgressProc, kProgressSubclass, reinterpret_cast<DWORD_PTR>(this));
    Button2 = create(L"BUTTON", FromUtf8(gui::CaptionWithAccessKey(d.SaveCaption, d.SaveAccessKey)),
                     WS_TABSTOP | BS_PUSHBUTTON, 0, kSaveId, layout.SaveButton);

    ListView_SetExtendedListViewStyle(ListView, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    // The warning sign of damaged packages' rows, drawn by the window itself.
    LoadWarning();
    // The media ID column is made wide enough for its digits in the list's font.
    MeasureDigits();
    CreateColumns();
    CreateGamesList();
    SetRowHeight();
    CreateToolTips();
}

void TForm2::Button1Click() {
    // "Stop" while a scan runs.
    if (controller_.Running()) {
        CancelScan();
    } else {
        controller_.StartScan();
    }
}

void TForm2::CancelScan() {
    if (controller_.Running()) {
        controller_.Cancel();
    }
}

void TForm2::Button2Click() {
    // The list file's errors keep the box their callers know.
    try {
        controller_.Save();
    } catch (...) {
        ShowErrorBox(Window, std::current_exception(), Design().ErrorCaption);
    }
}

void TForm2::ScanFolder(std::string folder) { controller_.StartScan(std::move(folder)); }

bool TForm2::ChooseGame(const std::string& path) { return controller_.AddGames(path); }

// ---- The status ---------------------------------------------------------------------

void TForm2::StateChanged() {
    const bool running = controller_.Running();
    // While a scan runs "Scan" is "Stop" (as Escape is).
    const bool scanOn = running || controller_.ScanEnabled();
    const bool saveOn = controller_.SaveEnabled();
    const gui::WindowDesign& d = Design();
    const std::wstring caption = FromUtf8(running ? gui::CaptionWithAccessKey(d.StopCaption, d.StopAccessKey)
                                                  : gui::CaptionWithAccessKey(d.ScanCaption, d.ScanAccessKey));
    if (WindowText(Button1) != caption) {
        SetWindowTextW(Button1, caption.c_str());
    }
    // A button about to be switched off hands the keyboard to the list.
    const HWND focus = GetFocus();
    if ((focus == Button1 && !scanOn) || (focus == Button2 && !saveOn) || (focus == OpenButton && running)) {
        SetFocus(ListView);
    }
    EnableWindow(Button1, scanOn);
    EnableWindow(Button2, saveOn);
    // Another folder is opened once the scan has ended or been stopped; games can be
    // added while it runs.
    EnableWindow(OpenButton, !running);
    ShowGamesToolTip();
    StandingsFollowScan();
    // While a scan runs its progress stands in the status's place.
    if (running != IsWindowVisible(Progress)) {
        if (running) {
            // Focus cues are hidden until a key is used; a scan started with Return has
            // handed the keyboard on, and where it went shows.
            SendMessageW(Window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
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

void TForm2::ShowProgress() {
    const gui::ScanProgress progress = controller_.Progress();
    const auto clamp = [](std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, 0x7FFFFFFF)); };
    // Before the listing has told its size the bar stays at its start.
    SendMessageW(Progress, PBM_SETRANGE32, 0, std::max(1, clamp(progress.Total)));
    SendMessageW(Progress, PBM_SETPOS, clamp(std::min(progress.Done, progress.Total)), 0);
    // The bar's text, as the window text of the bar, drawn over it by PaintProgress.
    const std::wstring text = FromUtf16(gui::ProgressText(progress.Done, progress.Total));
    if (WindowText(Progress) != text) {
        SetWindowTextW(Progress, text.c_str());
        InvalidateRect(Progress, nullptr, FALSE);
    }
}

LRESULT CALLBACK TForm2::ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data) {
    auto* form = reinterpret_cast<TForm2*>(data);
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // painted whole in WM_PAINT
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            if (HDC dc = BeginPaint(window, &paint); dc != nullptr) {
                form->PaintProgress(dc);
                EndPaint(window, &paint);
            }
            return 0;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, ProgressProc, kProgressSubclass);
            break;
        default:
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void TForm2::PaintProgress(HDC dc) {
    // The bar as it paints itself, then its text in the middle, drawn off screen and
    // copied in one go so it never flickers.
    RECT box{};
    GetClientRect(Progress, &box);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(1, box.right), std::max<LONG>(1, box.bottom));
    if (memory == nullptr || bitmap == nullptr) {
        DeleteObject(bitmap);
        DeleteDC(memory);
        DefSubclassProc(Progress, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
        return;
    }
    const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    FillRect(memory, &box, GetSysColorBrush(COLOR_BTNFACE));
    DefSubclassProc(Progress, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    const std::wstring text = WindowText(Progress);
    if (!text.empty()) {
        const HGDIOBJ oldFont = SelectObject(memory, font_);
        SetBkMode(memory, TRANSPARENT);
        SetTextColor(memory, GetSysColor(COLOR_WINDOWTEXT));
        DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &box,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(memory, oldFont);
    }
    BitBlt(dc, 0, 0, box.right, box.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

// ---- Dropping ---------------------------------------------------------------------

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

void TForm2::ExportTo(const std::string& path, gui::ExportFormat format) {
    // What the list shows: its rows in their order on screen, its columns.
    controller_.Export(path, format, order_, ShownColumns());
}

}  // namespace korvane::win32
