// TForm2's messages: the window procedure (what a handler raises ends at the error box,
// and the window goes on), the list view's notifications, and the message loop.
#include "gui/win32/form2.h"

#include <commctrl.h>

#include <exception>
#include <string>

#include "gui/shared/window_design.h"
#include "gui/shared/window_texts.h"
#include "gui/win32/form2_parts.h"
#include "gui/win32/win32_texts.h"

namespace korvane::win32 {

void ShowErrorBox(HWND owner, std::exception_ptr error, const char* caption) {
    try {
        const std::string text = gui::ErrorBoxTextFor(error);
        // Modal to the window; without one, to the program.
        MessageBoxW(owner, FromUtf8(text).c_str(), FromUtf8(caption).c_str(),
                    MB_OK | MB_ICONERROR | (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL));
    } catch (...) {
        // Nothing more can be told.
    }
}

void ShowInformationBox(HWND owner, const std::string& text) {
    MessageBoxW(owner, FromUtf8(text).c_str(), FromUtf8(gui::kForm2Design.BoxCaption).c_str(),
                MB_OK | MB_ICONINFORMATION | (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL));
}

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
            if (lParam == 0 && LOWORD(wParam) == kOpenId) {
                OpenFolder();  // Ctrl+O
                return 0;
            }
            if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
                const HWND button = reinterpret_cast<HWND>(lParam);
                if (button == Button1) {
                    Button1Click();
                } else if (button == Button2) {
                    Button2Click();
                } else if (button == OpenButton) {
                    OpenFolder();
                } else if (button == GamesButton) {
                    GamesClick();
                }
            }
            return 0;
        case DM_GETDEFID: {
            // Return presses the button that has the focus, and nothing elsewhere.
            const HWND focus = GetFocus();
            if (focus == Button1 || focus == Button2 || focus == OpenButton || focus == GamesButton) {
                return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
            }
            return 0;
        }
        case WM_NOTIFY:
            return HandleNotify(*reinterpret_cast<const NMHDR*>(lParam), lParam);
        case kScanEventsMessage:
            controller_.Drain();
            return 0;
        case kCopyEventsMessage:
            ShowCopyProgress();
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
        case WM_GETMINMAXINFO:
            LimitTrackSize(*reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_WINDOWPOSCHANGING:
            // A size set from outside the system's own sizing (a window manager under
            // Wine, SetWindowPos) is held at the smallest size too.
            KeepSmallestSize(*reinterpret_cast<WINDOWPOS*>(lParam));
            return DefWindowProcW(Window, message, wParam, lParam);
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
            // Closing during a scan stops it; the folder, the games and the widths are
            // remembered for the next run (a store that refuses them is told, and the
            // window still closes).
            controller_.Cancel();
            EndCopy();  // after the file being copied: none is left part-written
            try {
                Remember();
            } catch (...) {
                ShowErrorBox(Window, std::current_exception());
            }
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
    if (header.hwndFrom == GamesList && GamesList != nullptr) {
        return HandleGamesNotify(header, lParam);
    }
    if (header.hwndFrom != ListView) {
        return 0;
    }
    switch (header.code) {
        case LVN_GETDISPINFOW:
            CellText(reinterpret_cast<NMLVDISPINFOW*>(lParam)->item);
            return 0;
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
        // The copy window's keys (Tab, Return, Escape) while it is open.
        if (form.CopyBox != nullptr && IsDialogMessageW(form.CopyBox, &message)) {
            continue;
        }
        // Ctrl+O, then Tab moving between the controls.
        if (IsWindow(form.Window) && form.Accelerators() != nullptr &&
            TranslateAcceleratorW(form.Window, form.Accelerators(), &message)) {
            continue;
        }
        if (IsWindow(form.Window) && IsDialogMessageW(form.Window, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace korvane::win32
