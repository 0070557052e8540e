// The Win32 window tests' fixture (run under Wine on a display): a TForm2 on a folder of
// its own, the message loop pumped as the system would, and what the native controls
// show (texts, cells, bounds, the list as it paints itself). Shared by the window's test
// files.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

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
#include "tests/test_fixtures.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane::win32::window_test {

// Takes the messages that are waiting, as the message loop would.
inline void Pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Runs the message loop until `done` holds after a message; false when it still does
// not after a long while (a hang, not a timing).
inline bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& afterEach = {}) {
    const ULONGLONG giveUp = GetTickCount64() + 60000;
    while (!done()) {
        if (GetTickCount64() > giveUp) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (afterEach) {
                afterEach();
            }
        }
    }
    return true;
}

// A control's rectangle relative to its parent's client area.
inline RECT ChildRect(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

inline void ExpectBounds(HWND child, const gui::Rect& at, const char* what) {
    const RECT rect = ChildRect(child);
    EXPECT_EQ(rect.left, at.Left) << what;
    EXPECT_EQ(rect.top, at.Top) << what;
    EXPECT_EQ(rect.right - rect.left, at.Width) << what;
    EXPECT_EQ(rect.bottom - rect.top, at.Height) << what;
}

inline std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

// A cell's text as the list view shows it (it asks the window for it).
inline std::wstring CellText(HWND listView, int viewIndex, int column) {
    wchar_t text[512] = {};
    ListView_GetItemText(listView, viewIndex, column, text, static_cast<int>(std::size(text)));
    return text;
}

inline std::vector<std::wstring> ColumnTexts(HWND listView, int column) {
    std::vector<std::wstring> texts;
    for (int index = 0; index < ListView_GetItemCount(listView); ++index) {
        texts.push_back(CellText(listView, index, column));
    }
    return texts;
}

inline std::wstring ClipboardText() {
    std::wstring text;
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const wchar_t*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    return text;
}

inline void SetClipboardText(const std::wstring& text) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// A click on a header item, as the mouse makes it.
inline void ClickHeader(HWND listView, int column) {
    const HWND header = ListView_GetHeader(listView);
    RECT item{};
    Header_GetItemRect(header, column, &item);
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
}

// What dropping files on the window hands it: the paths in a DROPFILES block.
inline HDROP DropOf(const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const std::wstring& path : paths) {
        list += path;
        list += L'\0';
    }
    list += L'\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::copy(list.begin(), list.end(), reinterpret_cast<wchar_t*>(drop + 1));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

class Win32Window : public ::testing::Test {
protected:
    void SetUp() override { Open(folder_.Folder()); }
    void TearDown() override {
        form_.reset();
        Pump();
    }

    // Starts the window on `folder` (empty: none) and shows it.
    void Open(const std::string& folder) {
        try {
            form_ = std::make_unique<TForm2>(GetModuleHandleW(nullptr), folder, false);
        } catch (const Exception& error) {
            // scripts/test-windows provides a display and asks for the window.
            if (std::getenv("KORVANE_REQUIRE_WINDOW") != nullptr) {
                FAIL() << "no window could be created: " << error.Message;
            }
            GTEST_SKIP() << "no window could be created (no display)";
        }
        form_->Show();
        Pump();
    }

    // Presses "Scan" and lets the window take what the scan finds until it has ended.
    void ScanPressed() {
        SendMessageW(form_->Button1, BM_CLICK, 0, 0);
        ScanToTheEnd();
    }
    // Lets the window take what the running scan finds until it has ended, and what
    // waits behind its end.
    void ScanToTheEnd() {
        ASSERT_TRUE(PumpUntil([&] { return !form_->Controller().Running(); })) << "the scan did not end";
        Pump();
    }

    void WritePackages(int count) {
        for (int number = 1; number <= count; ++number) {
            ASSERT_TRUE(tools::WritePackage(folder_.File("tu_" + std::to_string(number) + ".bin"),
                                            testing::SamplePackage(0x10000000u + number, "Update")));
        }
    }

    // A control's tooltip: its whole text.
    std::wstring ToolTipOf(HWND control) const {
        wchar_t text[1024] = {};
        TOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = form_->Window;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = text;
        SendMessageW(form_->StatusTip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
        return text;
    }
    std::wstring StatusTipText() const { return ToolTipOf(form_->Status); }

    void RestoreToTheDesignSize() {
        ShowWindow(form_->Window, SW_RESTORE);
        Pump();
    }

    // Sizes the window so that its client area is `width` x `height`.
    void SetClientSize(int width, int height) {
        RECT outer{0, 0, width, height};
        AdjustWindowRectEx(&outer, GetWindowLongW(form_->Window, GWL_STYLE), FALSE,
                           GetWindowLongW(form_->Window, GWL_EXSTYLE));
        SetWindowPos(form_->Window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        Pump();
    }

    testing::TempFolder folder_;
    std::unique_ptr<TForm2> form_;
};

// Looks for the error box from inside its own modal loop, records it and closes it.
struct BoxSeen {
    const wchar_t* caption = L"KRV04";  // the box looked for
    int boxes = 0;
    std::wstring text;
    bool stopIcon = false;
    bool ownerDisabled = false;
    HWND owner = nullptr;
};
inline BoxSeen gBox;

inline void CALLBACK LookForErrorBox(HWND, UINT, UINT_PTR, DWORD) {
    const HWND box = FindWindowW(L"#32770", gBox.caption);
    if (box == nullptr || !IsWindowVisible(box)) {
        return;
    }
    ++gBox.boxes;
    // The message and the icon are static controls of the box; their ids differ
    // between systems, so they are told by style.
    EnumChildWindows(
        box,
        [](HWND child, LPARAM) -> BOOL {
            wchar_t className[32] = {};
            GetClassNameW(child, className, static_cast<int>(std::size(className)));
            if (lstrcmpiW(className, L"Static") != 0) {
                return TRUE;
            }
            if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                // The system's shared stop icon (IDI_HAND).
                gBox.stopIcon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) ==
                                LoadIconW(nullptr, MAKEINTRESOURCEW(32513));
            } else {
                const std::wstring text = WindowText(child);
                if (text.size() > gBox.text.size()) {
                    gBox.text = text;
                }
            }
            return TRUE;
        },
        0);
    gBox.ownerDisabled = !IsWindowEnabled(gBox.owner);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// With games: the game 4D5307E6 written where a test says, and paths dropped on the window.
class Win32WindowGame : public Win32Window {
protected:
    // The game 4D5307E6 on the disc whose media ID is 11111111, as a default.xex.
    void WriteGame(const std::string& path) {
        ASSERT_TRUE(tools::WriteBytes(path, testing::GameXex(0x4D5307E6, 0x11111111)));
    }
    // The same game as default.xex in games_; its path.
    std::string WriteGame() {
        const std::string path = games_.File("default.xex");
        WriteGame(path);
        return path;
    }
    void Drop(const std::string& path) {
        SendMessageW(form_->Window, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({FromUtf8(path)})), 0);
    }
    std::wstring ColumnTitle(int column) const {
        wchar_t title[64] = {};
        LVCOLUMNW description{};
        description.mask = LVCF_TEXT;
        description.pszText = title;
        description.cchTextMax = static_cast<int>(std::size(title));
        ListView_GetColumn(form_->ListView, column, &description);
        return title;
    }
    testing::TempFolder games_;
};

// The list as it paints itself, into a bitmap.
class Painted {
public:
    explicit Painted(HWND listView) : listView_(listView) {
        GetClientRect(listView, &client_);
        screen_ = GetDC(listView);
        memory_ = CreateCompatibleDC(screen_);
        bitmap_ = CreateCompatibleBitmap(screen_, client_.right, client_.bottom);
        old_ = SelectObject(memory_, bitmap_);
        FillRect(memory_, &client_, GetSysColorBrush(COLOR_WINDOW));
        SendMessageW(listView, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory_), PRF_CLIENT | PRF_ERASEBKGND);
    }
    ~Painted() {
        SelectObject(memory_, old_);
        DeleteObject(bitmap_);
        DeleteDC(memory_);
        ReleaseDC(listView_, screen_);
    }
    Painted(const Painted&) = delete;
    Painted& operator=(const Painted&) = delete;

    // The background at the right end of a row's media ID cell.
    COLORREF Background(int viewIndex) const {
        RECT cell{};
        ListView_GetSubItemRect(listView_, viewIndex, kColMediaId, LVIR_LABEL, &cell);
        return GetPixel(memory_, cell.right - 3, (cell.top + cell.bottom) / 2);
    }
    // Whether any pixel of a cell has exactly this colour.
    bool Shows(int viewIndex, int column, COLORREF colour) const {
        RECT cell{};
        ListView_GetSubItemRect(listView_, viewIndex, column, LVIR_BOUNDS, &cell);
        for (int y = cell.top; y < cell.bottom; ++y) {
            for (int x = std::max<LONG>(cell.left, 0); x < std::min(cell.right, client_.right); ++x) {
                if (GetPixel(memory_, x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    }
    // The leftmost x of a cell that has exactly this colour, or -1.
    int FirstX(int viewIndex, int column, COLORREF colour) const {
        RECT cell{};
        ListView_GetSubItemRect(listView_, viewIndex, column, LVIR_BOUNDS, &cell);
        for (int x = std::max<LONG>(cell.left, 0); x < std::min(cell.right, client_.right); ++x) {
            for (int y = cell.top; y < cell.bottom; ++y) {
                if (GetPixel(memory_, x, y) == colour) {
                    return x;
                }
            }
        }
        return -1;
    }
    // Whether the sign's place at the left of the number column holds anything but the
    // row's background (inside the focus mark's dotted frame).
    bool Sign(int viewIndex) const {
        RECT row{};
        ListView_GetItemRect(listView_, viewIndex, &row, LVIR_BOUNDS);
        const COLORREF background = Background(viewIndex);
        const int size = GetSystemMetrics(SM_CXSMICON);
        for (int y = row.top + 2; y < row.bottom - 2; ++y) {
            for (int x = row.left + 5; x < row.left + size; ++x) {
                if (GetPixel(memory_, x, y) != background) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    HWND listView_;
    RECT client_{};
    HDC screen_ = nullptr;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

}  // namespace korvane::win32::window_test
