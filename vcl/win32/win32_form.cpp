// A form is one top-level window; its client area holds the controls at absolute
// positions.
#include <algorithm>

#include "vcl/application.h"
#include "vcl/button.h"
#include "vcl/form.h"
#include "vcl/win32/win32_native.h"

namespace korvane::vcl::win32 {

namespace {

// Both styles serve creation and the size calculation in SetClientSize; if the two uses differed,
// the client area would come out wrong.
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

class Win32FormPeer;
// Null until WM_NCCREATE has stored the pointer, and again once the peer's destructor has cleared
// it.
Win32FormPeer* PeerOf(HWND window) {
    return reinterpret_cast<Win32FormPeer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Window and peer can end in either order. When the user closes the window, the peer lives on with
// a handle that IsWindow rejects; when the peer goes first, its destructor destroys the window.
// Resizes flow from WM_SIZE to the form's Resize.
class Win32FormPeer final : public backend::FormPeer, public WindowPeer {
public:
    explicit Win32FormPeer(TForm& form) : form_(form) {
        RegisterWindowClasses();
        // Passing this lets FormWindowProc link window and peer during the call, before
        // CreateWindowExA returns the handle.
        window_ = CreateWindowExA(kFormExStyle, kFormClass, "", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleA(nullptr), this);
        if (window_ == nullptr) {
            throw Exception("Cannot create the window");
        }
    }
    ~Win32FormPeer() override {
        if (IsWindow(window_)) {
            // Cleared first, so the messages sent by DestroyWindow find no peer: they reach
            // neither the form nor the WM_DESTROY branch that posts the quit message.
            SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
    }

    HWND Handle() const override { return window_; }
    // The window procedure hands the window over while CreateWindowExA still runs.
    void Attach(HWND window) { window_ = window; }

    void SetCaption(const std::string& caption) override { SetWindowTextA(window_, caption.c_str()); }

    int ClientWidth() const override {
        RECT client{};
        GetClientRect(window_, &client);
        return client.right - client.left;
    }
    int ClientHeight() const override {
        RECT client{};
        GetClientRect(window_, &client);
        return client.bottom - client.top;
    }

    void SetClientSize(int width, int height) override {
        RECT outer{0, 0, std::max(0, width), std::max(0, height)};
        // Grows the client rectangle by frame and title bar, so left and top turn negative and the
        // size is a difference. With a frame of 8 pixels and 31 at the top, 300 by 200 becomes
        // (-8, -31, 308, 208), that is 316 by 239. FALSE means no menu.
        AdjustWindowRectEx(&outer, kFormStyle, FALSE, kFormExStyle);
        SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void SetFont(const TFont& font) override {
        SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(font)), FALSE);
    }

    void SetTabOrder(const std::vector<backend::ControlPeer*>& order) override {
        // Dialog navigation follows the order of the child windows.
        HWND previous = HWND_TOP;
        // Puts each window directly behind the one before it, the first at the top. Peers without
        // a window are skipped and leave the chain intact.
        for (backend::ControlPeer* peer : order) {
            auto* windowPeer = dynamic_cast<WindowPeer*>(peer);
            if (windowPeer == nullptr) {
                continue;
            }
            SetWindowPos(windowPeer->Handle(), previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            previous = windowPeer->Handle();
        }
    }

    void Show(TWindowState state, TPosition position, int left, int top) override {
        // The position applies to the first showing; later calls leave the window where the user
        // has moved it.
        if (!placed_) {
            placed_ = true;
            Place(position, left, top);
        }
        // Must be set before ShowWindow, because the WM_SIZE sent during that call is ignored
        // while shown_ is false.
        shown_ = true;
        // If ShowWindow brings a WM_SIZE that runs Resize, the counter moves from 0 to 1, say, and
        // the call below is skipped. If the size stays the same, the counter is unchanged and
        // Resize runs there.
        const int resizesBefore = resizes_;
        ShowWindow(window_, ShowCommand(state));
        UpdateWindow(window_);
        // The layout rule also runs when the window is first shown, whether or not
        // showing it changed its size.
        if (resizes_ == resizesBefore) {
            form_.Resize();
        }
    }

    void SetWindowState(TWindowState state) override { ShowWindow(window_, ShowCommand(state)); }
    bool Visible() const override { return IsWindowVisible(window_) != FALSE; }
    // Posted and not sent, so the call returns before the window is destroyed and a handler of the
    // form can finish its work.
    void Close() override { PostMessageA(window_, WM_CLOSE, 0, 0); }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_SIZE:
                // Sizes set while the form is built, before it is shown, run no handler:
                // the controls the layout rule moves do not exist yet.
                if (shown_ && wParam != SIZE_MINIMIZED) {
                    ++resizes_;
                    form_.Resize();
                }
                return 0;
            case WM_COMMAND:
                // lParam holds the control's handle for a control's notification and 0 for a menu
                // or accelerator. The user data is taken for a TButton, so another kind of child
                // that sends this code must not keep something else there.
                if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
                    auto* button = reinterpret_cast<TButton*>(
                        GetWindowLongPtrA(reinterpret_cast<HWND>(lParam), GWLP_USERDATA));
                    if (button != nullptr) {
                        button->Click();
                    }
                }
                return 0;
            case WM_CLOSE:
                // Destroys the window but not the peer, which belongs to whoever holds the pointer
                // from CreateFormPeer.
                DestroyWindow(window_);
                return 0;
            case WM_DESTROY:
                // Closing the main form ends the message loop; closing another form leaves it
                // running.
                if (Application.MainForm() == &form_) {
                    PostQuitMessage(0);
                }
                return 0;
            default:
                return DefWindowProcA(window_, message, wParam, lParam);
        }
    }

private:
    static int ShowCommand(TWindowState state) {
        switch (state) {
            case TWindowState::wsMaximized:
                return SW_SHOWMAXIMIZED;
            case TWindowState::wsMinimized:
                return SW_SHOWMINIMIZED;
            case TWindowState::wsNormal:
                break;
        }
        return SW_SHOWNORMAL;
    }

    // Sets the restored (normal) position: for poDesktopCenter the outer rectangle is
    // centred on the desktop of all monitors, a negative coordinate becoming 0.
    void Place(TPosition position, int left, int top) {
        if (position == TPosition::poDesktopCenter) {
            RECT outer{};
            GetWindowRect(window_, &outer);
            const int width = outer.right - outer.left;
            const int height = outer.bottom - outer.top;
            const int desktopLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
            const int desktopTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
            // On a desktop of 1920 by 1080, a window of 800 by 600 goes to (560, 240). With a
            // second monitor on the left the desktop may start at -1920 and be 3840 wide: -1920 +
            // 1520 gives -400, which becomes 0.
            left = std::max(0, desktopLeft + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2);
            top = std::max(0, desktopTop + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2);
        }
        SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    TForm& form_;
    HWND window_ = nullptr;
    bool placed_ = false;
    bool shown_ = false;
    // Counts the WM_SIZE messages that ran Resize; Show compares it before and after.
    int resizes_ = 0;
};

}  // namespace

// Links window and peer at WM_NCCREATE and then forwards messages to the peer. Some messages, such
// as WM_GETMINMAXINFO, arrive before that and get the default handling, as do those sent after the
// peer has let go.
LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            auto* created = static_cast<Win32FormPeer*>(create->lpCreateParams);
            created->Attach(window);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        }
        Win32FormPeer* peer = PeerOf(window);
        // WM_NCCREATE must still reach DefWindowProcA, whose result lets the creation go on.
        if (peer == nullptr || message == WM_NCCREATE) {
            return DefWindowProcA(window, message, wParam, lParam);
        }
        return peer->Handle(message, wParam, lParam);
    } catch (...) {
        ReportException();
        return 0;
    }
}

// Gives the window in which child controls are created; throws std::bad_cast when the form's peer
// is not a WindowPeer.
HWND ParentHandle(backend::FormPeer& parent) { return dynamic_cast<WindowPeer&>(parent).Handle(); }

}  // namespace korvane::vcl::win32

namespace korvane::vcl::backend {

std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) {
    return std::make_unique<win32::Win32FormPeer>(form);
}

}  // namespace korvane::vcl::backend
