// The application: window classes, the message loop and the error boxes.
#include <exception>
#include <map>
#include <utility>

#include "vcl/application.h"
#include "vcl/form.h"
#include "vcl/win32/win32_native.h"

namespace korvane::vcl::win32 {

// Must be called inside a catch block, since std::current_exception is empty elsewhere. The window
// procedures use it because an exception may not pass through the Windows code that called them.
void ReportException() noexcept {
    try {
        Application.HandleException(std::current_exception());
    } catch (...) {
        // The report itself failed; the program goes on.
    }
}

// Fonts are shared: each name and height pair is created once and kept, so callers must not delete
// the handle. A further property that varies would have to join the key.
HFONT FontFor(const TFont& font) {
    static std::map<std::pair<std::string, int>, HFONT> fonts;
    const auto key = std::make_pair(font.Name, font.Height);
    if (const auto found = fonts.find(key); found != fonts.end()) {
        return found->second;
    }
    const HFONT made = CreateFontA(font.Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
    fonts.emplace(key, made);
    return made;
}

void MoveChild(HWND window, int left, int top, int width, int height) {
    MoveWindow(window, left, top, width < 0 ? 0 : width, height < 0 ? 0 : height, TRUE);
}

// The application, form and grid peers all call this, and whichever comes first does the work. The
// flag is set last, so a failed attempt is not taken for a finished one.
void RegisterWindowClasses() {
    static bool registered = false;
    if (registered) {
        return;
    }
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    if (icon == nullptr) {
        icon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
    }

    WNDCLASSEXA form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = FormWindowProc;
    form.hInstance = instance;
    form.hIcon = icon;
    form.hIconSm = icon;
    form.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    // A system colour index plus one is the Windows convention for naming a brush by its colour.
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kFormClass;

    WNDCLASSEXA grid{};
    grid.cbSize = sizeof grid;
    // Without this style the second click of a pair arrives as another WM_LBUTTONDOWN; the grid
    // treats both messages alike.
    grid.style = CS_DBLCLKS;
    grid.lpfnWndProc = GridWindowProc;
    grid.hInstance = instance;
    grid.hCursor = form.hCursor;
    grid.hbrBackground = nullptr;  // the grid paints every pixel itself
    grid.lpszClassName = kGridClass;

    if (RegisterClassExA(&form) == 0 || RegisterClassExA(&grid) == 0) {
        throw Exception("Cannot register the window classes");
    }
    registered = true;
}

namespace {

class Win32ApplicationPeer final : public backend::ApplicationPeer {
public:
    Win32ApplicationPeer() { RegisterWindowClasses(); }

    // Shows the form and handles messages until WM_QUIT, which the form peer posts when the main
    // window is destroyed. GetMessageA returns 0 for WM_QUIT and -1 on failure, so both end the
    // loop.
    void Run(TForm& mainForm) override {
        mainForm.Show();
        // The handle is taken once; the window may be destroyed while messages are still waiting,
        // hence the IsWindow test.
        const HWND main = dynamic_cast<WindowPeer&>(mainForm.Peer()).Handle();
        MSG message{};
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            // Tab and Shift+Tab move the focus between the controls of the window.
            if (IsWindow(main) && IsDialogMessageA(main, &message)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    void ShowErrorBox(const std::string& caption, const std::string& text) override {
        // Modal to the application: its windows take no input until the box is closed.
        HWND owner = GetActiveWindow();
        if (owner == nullptr && Application.MainForm() != nullptr) {
            owner = dynamic_cast<WindowPeer&>(Application.MainForm()->Peer()).Handle();
        }
        // Without an owner there is no window for MB_APPLMODAL to disable, so MB_TASKMODAL
        // disables the thread's top-level windows instead.
        MessageBoxA(owner, text.c_str(), caption.c_str(),
                    MB_OK | MB_ICONSTOP | (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL));
    }
};

}  // namespace

}  // namespace korvane::vcl::win32

namespace korvane::vcl::backend {

std::unique_ptr<ApplicationPeer> CreateApplicationPeer(TApplication&) {
    return std::make_unique<win32::Win32ApplicationPeer>();
}

}  // namespace korvane::vcl::backend
