// TForm2's "Copy newest to...": the folder chosen in the folder dialog, the plan
// (gui/shared/copy_job.h) shown in a window of its own that the user reads and confirms
// with "Copy", the copy on the job's thread, which posts kCopyEventsMessage to the main
// window as it goes, shown by a progress bar with "Stop" (which ends the copying after
// the file being copied), and at its end the report in the same window: what was
// copied, already there, in conflict or failed, each problem on a line below. The main
// window is disabled while the copy window is open, as under a modal dialog.
#include "gui/win32/form2.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "gui/shared/window_design.h"
#include "gui/shared/window_texts.h"
#include "gui/win32/form2_parts.h"
#include "gui/win32/win32_texts.h"
#include "platform/errors.h"
#include "results/display_text.h"

namespace korvane::win32 {

namespace {

constexpr wchar_t kCopyWindowClass[] = L"KorvaneCopyWindow";
constexpr DWORD kCopyStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kCopyExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// The copy window's design, at 96 DPI.
constexpr int kCopyWidth = 560;
constexpr int kCopyHeight = 360;
constexpr int kMargin = 10;
constexpr int kHeadingHeight = 44;
constexpr int kButtonWidth = 85;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kBarHeight = 21;

// A name as the window shows it: decoded, controls as visible escapes.
std::wstring Shown(const std::string& bytes) { return FromUtf16(gui::WithVisibleControls(DisplayText(bytes))); }

}  // namespace

void TForm2::CopyNewest() {
    if (const std::optional<std::string> folder =
            ChooseWithDialog(true, L"copy the newest updates to", std::string())) {
        CopyNewestTo(*folder);
    }
}

void TForm2::CopyNewestTo(const std::string& target) {
    if (CopyBox != nullptr || controller_.Running()) {
        return;
    }
    gui::CopyPreparation preparation =
        gui::PrepareCopy(controller_.CurrentResults(), controller_.Games(), controller_.Folder(), target);
    if (!preparation.Problem.empty()) {
        ShowErrorBox(Window, std::make_exception_ptr(Exception(preparation.Problem)));
        return;
    }
    OpenCopyBox(target, std::move(preparation.Plan));
}

void TForm2::OpenCopyBox(const std::string& target, CopyPlan plan) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (!GetClassInfoExW(instance_, kCopyWindowClass, &existing)) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = CopyBoxProc;
        windowClass.hInstance = instance_;
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        windowClass.lpszClassName = kCopyWindowClass;
        if (RegisterClassExW(&windowClass) == 0) {
            throw Exception("Cannot register the copy window's class");
        }
    }
    // Centred on the main window, at its DPI.
    const SIZE outer = [this] {
        RECT box{0, 0, Scaled(kCopyWidth), Scaled(kCopyHeight)};
        AdjustWindowRectEx(&box, kCopyStyle, FALSE, kCopyExStyle);
        return SIZE{box.right - box.left, box.bottom - box.top};
    }();
    RECT main{};
    GetWindowRect(Window, &main);
    const std::wstring caption = FromUtf8(gui::kForm2Design.BoxCaption) + L": copy the newest updates";
    CopyBox = CreateWindowExW(kCopyExStyle, kCopyWindowClass, caption.c_str(), kCopyStyle,
                              main.left + (main.right - main.left - outer.cx) / 2,
                              main.top + (main.bottom - main.top - outer.cy) / 2, outer.cx, outer.cy, Window, nullptr,
                              instance_, this);
    if (CopyBox == nullptr) {
        throw Exception("Cannot open the copy window");
    }
    copyFont_ = MakeFont();
    const auto create = [this](const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle, int id) {
        HWND control = CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, CopyBox,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        if (control == nullptr) {
            throw Exception("Cannot create the copy window's controls");
        }
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(copyFont_), FALSE);
        return control;
    };
    try {
        CopyHeading = create(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0, kCopyHeadingId);
        CopyDetails = create(L"EDIT", L"",
                             WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                                 ES_AUTOHSCROLL,
                             WS_EX_CLIENTEDGE, kCopyDetailsId);
        CopyProgress = create(PROGRESS_CLASSW, L"", 0, 0, kCopyProgressId);
        CopyButton = create(L"BUTTON", L"&Copy", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, kCopyButtonId);
        CopyCancelButton = create(L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 0, kCopyCancelId);
    } catch (...) {
        DestroyWindow(CopyBox);
        throw;
    }
    PlaceCopyControls();
    ShowWindow(CopyProgress, SW_HIDE);
    SendMessageW(CopyProgress, PBM_SETRANGE32, 0, 1000);

    // The plan before anything is written: the question, then its counts and steps.
    copyTarget_ = target;
    copyPlan_ = std::move(plan);
    SetWindowTextW(CopyHeading, (L"Copy the newest updates to " + Shown(target) + L"?").c_str());
    SetWindowTextW(CopyDetails, WithCrLf(FromUtf16(gui::CopyPlanText(copyPlan_))).c_str());
    EnableWindow(Window, FALSE);
    ShowWindow(CopyBox, SW_SHOW);
    // The keyboard starts in the plan, which scrolls with the arrow keys; Return (or
    // Alt+C) presses "Copy", Escape "Cancel".
    SetFocus(CopyDetails);
}

void TForm2::PlaceCopyControls() {
    const int width = Scaled(kCopyWidth);
    const int height = Scaled(kCopyHeight);
    const int margin = Scaled(kMargin);
    const int buttonWidth = Scaled(kButtonWidth);
    const int buttonHeight = Scaled(kButtonHeight);
    const int rowTop = height - margin - buttonHeight;
    const int detailsTop = margin + Scaled(kHeadingHeight);
    const int cancelLeft = width - margin - buttonWidth;
    const int copyLeft = cancelLeft - Scaled(kButtonGap) - buttonWidth;
    MoveWindow(CopyHeading, margin, margin, width - 2 * margin, Scaled(kHeadingHeight) - margin, FALSE);
    MoveWindow(CopyDetails, margin, detailsTop, width - 2 * margin, rowTop - margin - detailsTop, FALSE);
    MoveWindow(CopyProgress, margin, rowTop + (buttonHeight - Scaled(kBarHeight)) / 2,
               copyLeft - Scaled(kButtonGap) - margin, Scaled(kBarHeight), FALSE);
    MoveWindow(CopyButton, copyLeft, rowTop, buttonWidth, buttonHeight, FALSE);
    MoveWindow(CopyCancelButton, cancelLeft, rowTop, buttonWidth, buttonHeight, FALSE);
}

void TForm2::StartCopy() {
    // Once, from the plan.
    if (CopyBox == nullptr || Copying() || !IsWindowVisible(CopyButton)) {
        return;
    }
    copyPosted_.store(false);
    const bool started = copyJob_.Start(std::move(copyPlan_), [this] {
        // One message waits at a time; the window reads what is new when it comes.
        if (!copyPosted_.exchange(true)) {
            PostMessageW(Window, kCopyEventsMessage, 0, 0);
        }
    });
    copyPlan_ = CopyPlan();
    if (!started) {
        return;
    }
    SetWindowTextW(CopyHeading, (L"Copying to " + Shown(copyTarget_)).c_str());
    SendMessageW(CopyProgress, PBM_SETPOS, 0, 0);
    ShowWindow(CopyProgress, SW_SHOW);
    SetFocus(CopyCancelButton);
    ShowWindow(CopyButton, SW_HIDE);
    SetWindowTextW(CopyCancelButton, L"Stop");
}

void TForm2::ShowCopyProgress() {
    copyPosted_.store(false);  // before the job is read: a change after it posts again
    if (CopyBox == nullptr || !Copying()) {
        return;
    }
    if (!copyJob_.Done()) {
        if (const std::uint64_t total = copyJob_.TotalBytes(); total > 0) {
            const std::uint64_t copied = std::min(copyJob_.CopiedBytes(), total);
            SendMessageW(CopyProgress, PBM_SETPOS, static_cast<WPARAM>(copied * 1000 / total), 0);
        }
        return;
    }
    // The report: the counts, where, and every problem on a line of its own.
    const gui::CopyReport report = copyJob_.Finish();
    const std::wstring heading = FromUtf16(gui::CopyReportText(report)) + L"\nIn " + Shown(copyTarget_);
    SetWindowTextW(CopyHeading, heading.c_str());
    std::wstring problems;
    for (const std::string& problem : report.Problems) {
        problems += Shown(problem) + L"\r\n";
    }
    SetWindowTextW(CopyDetails, problems.c_str());
    ShowWindow(CopyProgress, SW_HIDE);
    SetWindowTextW(CopyCancelButton, L"Close");
    EnableWindow(CopyCancelButton, TRUE);
    SetFocus(CopyCancelButton);
}

void TForm2::CloseCopyBox() {
    if (CopyBox == nullptr) {
        return;
    }
    // The main window is enabled first, so it is the one activated.
    EnableWindow(Window, TRUE);
    DestroyWindow(CopyBox);  // its WM_NCDESTROY forgets the handles
    copyPlan_ = CopyPlan();
    copyTarget_.clear();
}

void TForm2::EndCopy() {
    copyJob_.Stop();
    copyJob_.Finish();
    CloseCopyBox();
}

LRESULT CALLBACK TForm2::CopyBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    auto* form = reinterpret_cast<TForm2*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    try {
        switch (message) {
            case WM_COMMAND: {
                const int id = LOWORD(wParam);
                if (id == kCopyButtonId || (id == IDOK && IsWindowVisible(form->CopyButton))) {
                    form->StartCopy();  // "Copy", or Return while the plan is shown
                } else if (id == kCopyCancelId || id == IDCANCEL) {
                    SendMessageW(window, WM_CLOSE, 0, 0);
                }
                return 0;
            }
            case DM_GETDEFID:
                return MAKELRESULT(IsWindowVisible(form->CopyButton) ? kCopyButtonId : kCopyCancelId, DC_HASDEFID);
            case WM_CLOSE:
                // "Cancel" before copying and "Close" after it close the window; while
                // copying, "Stop" ends the copy after the file being copied.
                if (form->Copying() && !form->copyJob_.Done()) {
                    form->copyJob_.Stop();
                    SetWindowTextW(form->CopyHeading,
                                   (L"Stopping after the file being copied to " + Shown(form->copyTarget_)).c_str());
                    SetFocus(form->CopyDetails);
                    EnableWindow(form->CopyCancelButton, FALSE);
                } else if (!form->Copying()) {
                    form->CloseCopyBox();
                }
                return 0;
            case WM_NCDESTROY:
                form->CopyBox = form->CopyHeading = form->CopyDetails = form->CopyProgress = form->CopyButton =
                    form->CopyCancelButton = nullptr;
                if (form->copyFont_ != nullptr) {
                    DeleteObject(form->copyFont_);
                    form->copyFont_ = nullptr;
                }
                break;
            default:
                break;
        }
    } catch (...) {
        ShowErrorBox(window, std::current_exception());
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace korvane::win32
