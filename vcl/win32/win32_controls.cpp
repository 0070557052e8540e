// Push buttons and the hidden memo: standard Win32 controls.
#include "vcl/button.h"
#include "vcl/memo.h"
#include "vcl/win32/win32_native.h"

namespace korvane::vcl::win32 {

namespace {

HWND CreateChild(const char* className, DWORD style, HWND parent) {
    const HWND window = CreateWindowExA(0, className, "", WS_CHILD | style, 0, 0, 0, 0, parent, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) {
        throw Exception(std::string("Cannot create a control of class ") + className);
    }
    return window;
}

// What every control peer over one child window does the same way.
class ChildWindowPeer : public WindowPeer {
public:
    explicit ChildWindowPeer(HWND window) : window_(window) {}
    ~ChildWindowPeer() override {
        if (IsWindow(window_)) {
            DestroyWindow(window_);
        }
    }
    HWND Handle() const override { return window_; }

protected:
    HWND window_;
};

class Win32ButtonPeer final : public backend::ButtonPeer, public ChildWindowPeer {
public:
    Win32ButtonPeer(TButton& button, HWND parent)
        : ChildWindowPeer(CreateChild("BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, parent)) {
        // The form's window procedure finds the button of a BN_CLICKED here.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&button));
    }

    void SetBounds(int left, int top, int width, int height) override { MoveChild(window_, left, top, width, height); }
    void SetVisible(bool visible) override { ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE); }
    void SetFont(const TFont& font) override {
        SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(font)), TRUE);
    }
    void SetCaption(const std::string& caption) override { SetWindowTextA(window_, caption.c_str()); }
};

// The memo is never shown; its edit control stays empty and only takes part in
// geometry and visibility. The lines live in the layer's SummaryList.
class Win32MemoPeer final : public backend::ControlPeer, public ChildWindowPeer {
public:
    explicit Win32MemoPeer(HWND parent)
        : ChildWindowPeer(CreateChild("EDIT", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY, parent)) {}

    void SetBounds(int left, int top, int width, int height) override { MoveChild(window_, left, top, width, height); }
    void SetVisible(bool visible) override { ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE); }
    void SetFont(const TFont& font) override {
        SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(font)), TRUE);
    }
};

}  // namespace

}  // namespace korvane::vcl::win32

namespace korvane::vcl::backend {

std::unique_ptr<ButtonPeer> CreateButtonPeer(TButton& button, FormPeer& parent) {
    return std::make_unique<win32::Win32ButtonPeer>(button, win32::ParentHandle(parent));
}

std::unique_ptr<ControlPeer> CreateMemoPeer(TMemo&, FormPeer& parent) {
    return std::make_unique<win32::Win32MemoPeer>(win32::ParentHandle(parent));
}

}  // namespace korvane::vcl::backend
