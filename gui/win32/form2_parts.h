// What the parts of TForm2 (form2*.cpp) share: the window's styles, the timers and
// tooltip tools, the room the list view puts around a cell's text, and the system's
// per-monitor DPI functions. Not for use outside gui/win32.
#pragma once

#include <windows.h>

#include <string>

#include "gui/shared/window_design.h"

namespace korvane::win32 {

// The controls' ids, clear of IDOK and IDCANCEL, which the dialog keys (Return, Escape)
// send.
enum ControlId : int {
    kScanId = 101,
    kListViewId = 102,
    kStatusId = 103,
    kSaveId = 104,
    kProgressId = 105,
    kOpenId = 106,
    kGamesId = 107,
    kGamesListId = 108,
    // The copy window's.
    kCopyHeadingId = 111,
    kCopyDetailsId = 112,
    kCopyProgressId = 113,
    kCopyButtonId = 114,
    kCopyCancelId = 115,
};
// The menus' commands (Ctrl+O sends kOpenId too).
enum MenuId : UINT {
    kCopyCommand = 201,
    kExportCommand = 202,
    kAddGamesFolderCommand = 203,
    kAddGameFileCommand = 204,
    kClearGamesCommand = 205,
    kLibraryLineCommand = 206,  // a line of what the library holds, shown greyed
    kNewestOnlyCommand = 207,
    kGamesViewCommand = 208,
    kCopyNewestCommand = 209,
};

// A window's text.
std::wstring WindowText(HWND window);

inline constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
inline constexpr DWORD kExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

// What the list view puts around a cell's text: a text this much narrower than its
// column is shown whole.
inline constexpr int kNumberPadding = 16;
inline constexpr int kCellPadding = 12;
// The sign's distance from the left edge of its cell.
inline constexpr int kSignInset = 2;
// The room between a Game cell's icon and its text.
inline constexpr int kIconGap = 4;

// The tooltip waits for the mouse to rest on a cell (the system's tooltip delay).
inline constexpr UINT_PTR kToolTipTimer = 0x4B56;
inline constexpr UINT_PTR kListViewSubclass = 1;
inline constexpr UINT_PTR kProgressSubclass = 2;
// How often the progress of a running scan is shown.
inline constexpr UINT_PTR kProgressTimer = 0x4B57;
inline constexpr UINT kProgressIntervalMs = 100;

// The DPI of the screen the window is on (the system's DPI without a window or where
// the system cannot tell a window's).
int WindowDpi(HWND window);
// A system metric (GetSystemMetrics) at `dpi`.
int MetricForDpi(int index, int dpi);
// The window's outer size for a client area of this size at `dpi`.
SIZE OuterSize(int clientWidth, int clientHeight, int dpi);
// Releases a COM interface when it goes.
template <typename Interface>
struct ComPointer {
    Interface* pointer = nullptr;
    ComPointer() = default;
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ~ComPointer() {
        if (pointer != nullptr) {
            pointer->Release();
        }
    }
    Interface* operator->() const { return pointer; }
};

// An icon at the size asked for, scaled down from a larger image where the icon has one.
HICON ScaledIcon(HINSTANCE instance, const wchar_t* name, int width, int height);

}  // namespace korvane::win32
