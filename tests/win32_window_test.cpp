// The main window over the Win32 backend, run under Wine: what the native windows
// show (placement, client size, layout, font, scroll bars), the buttons pressed with
// BM_CLICK, a column border dragged with mouse messages, and the error box of a
// failed "Save list" seen through the box's own message loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/unit2.h"
#include "results/list_file.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"
#include "vcl/win32/win32_native.h"

namespace korvane {
namespace {

using vcl::Application;

HWND HandleOf(const vcl::TControl& control) {
    return dynamic_cast<const vcl::win32::WindowPeer&>(control.Peer()).Handle();
}
HWND HandleOf(const vcl::TForm& form) {
    return dynamic_cast<const vcl::win32::WindowPeer&>(form.Peer()).Handle();
}

// A control's rectangle relative to its parent's client area.
RECT ChildRect(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void ExpectBounds(HWND child, int left, int top, int width, int height, const char* what) {
    const RECT rect = ChildRect(child);
    EXPECT_EQ(rect.left, left) << what;
    EXPECT_EQ(rect.top, top) << what;
    EXPECT_EQ(rect.right - rect.left, width) << what;
    EXPECT_EQ(rect.bottom - rect.top, height) << what;
}

// Takes the messages that are waiting, as the message loop would.
void Pump() {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

class Win32Window : public ::testing::Test {
protected:
    // Set up once, as the entry point does; without a display no window can be
    // created and every test is skipped.
    static void SetUpTestSuite() {
        try {
            Application.SetTitle("KRV04");
            Application.Initialize();
            Application.CreateForm(Form2);
            Form2->Show();
            Pump();
        } catch (const Exception&) {
            Form2 = nullptr;
        }
    }

    void SetUp() override {
        if (Form2 == nullptr || !IsWindow(HandleOf(*Form2))) {
            // scripts/test-windows provides a display and asks for the window.
            if (std::getenv("KORVANE_REQUIRE_WINDOW") != nullptr) {
                FAIL() << "no window could be created";
            }
            GTEST_SKIP() << "no window could be created (no display)";
        }
        ProgramFolder = folder_.Folder();
    }

    testing::TempFolder folder_;
};

TEST_F(Win32Window, OpensMaximisedAndRestoresToTheDesignSizeCentredOnTheDesktop) {
    const HWND window = HandleOf(*Form2);
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Korvane 0.4 Test");
    EXPECT_TRUE(IsZoomed(window));

    ShowWindow(window, SW_RESTORE);
    Pump();
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 881);
    EXPECT_EQ(client.bottom, 522);
    RECT outer{};
    GetWindowRect(window, &outer);
    const int desktopLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int desktopTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
    EXPECT_EQ(outer.left,
              std::max<int>(0, desktopLeft + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - (outer.right - outer.left)) / 2));
    EXPECT_EQ(outer.top,
              std::max<int>(0, desktopTop + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - (outer.bottom - outer.top)) / 2));

    // The layout rule at the design size, as the native windows show it.
    ExpectBounds(HandleOf(*Form2->StringGrid1), 5, 8, 866, 422, "grid");
    ExpectBounds(HandleOf(*Form2->Button1), 33, 472, 75, 25, "Scan");
    ExpectBounds(HandleOf(*Form2->Button2), 761, 472, 75, 25, "Save list");
    EXPECT_FALSE(IsWindowVisible(HandleOf(*Form2->Memo1)));

    ShowWindow(window, SW_MAXIMIZE);
    Pump();
}

TEST_F(Win32Window, ControlsUseTahomaOfElevenPixels) {
    for (const vcl::TControl* control : {static_cast<vcl::TControl*>(Form2->Button1),
                                         static_cast<vcl::TControl*>(Form2->Button2)}) {
        const auto font = reinterpret_cast<HFONT>(SendMessageA(HandleOf(*control), WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTA description{};
        ASSERT_NE(GetObjectA(font, sizeof description, &description), 0);
        EXPECT_EQ(description.lfHeight, -11);
        EXPECT_STREQ(description.lfFaceName, "Tahoma");
    }
    char text[32] = {};
    GetWindowTextA(HandleOf(*Form2->Button1), text, sizeof text);
    EXPECT_STREQ(text, "Scan");
    GetWindowTextA(HandleOf(*Form2->Button2), text, sizeof text);
    EXPECT_STREQ(text, "Save list");
}

TEST_F(Win32Window, ScanAndSaveListPressedWriteTheListFile) {
    for (const char* name : {"b.bin", "a.bin"}) {
        tools::PackagePlan plan;
        plan.mediaId = tools::IdFromValue(0x4D53078A);
        plan.patchName = std::string("Patch ") + name;
        plan.entries = {tools::PatchEntry(1, tools::IdFromValue(0x1A2B3C4D), 0xFFFFFFFF)};
        ASSERT_TRUE(tools::WritePackage(folder_.File(name), plan));
    }
    SendMessageA(HandleOf(*Form2->Button1), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(Form2->StringGrid1->RowCount(), 3);
    ASSERT_EQ(Form2->Memo1->Lines().Lines().size(), 2u);

    SendMessageA(HandleOf(*Form2->Button2), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(testing::ReadFileText(folder_.File(kListFileName)), Form2->Memo1->Lines().Text());
}

// Looks for the error box from inside its own modal loop, records it and closes it.
struct BoxSeen {
    int boxes = 0;
    std::string text;
    bool stopIcon = false;
    bool ownerDisabled = false;
};
BoxSeen gBox;

void CALLBACK LookForErrorBox(HWND, UINT, UINT_PTR, DWORD) {
    const HWND box = FindWindowA("#32770", "KRV04");
    if (box == nullptr || !IsWindowVisible(box)) {
        return;
    }
    ++gBox.boxes;
    // The message and the icon are static controls of the box; their ids differ
    // between systems, so they are told by style.
    EnumChildWindows(
        box,
        [](HWND child, LPARAM) -> BOOL {
            char className[32] = {};
            GetClassNameA(child, className, sizeof className);
            if (lstrcmpiA(className, "Static") != 0) {
                return TRUE;
            }
            if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                // The system's shared stop icon (IDI_HAND).
                gBox.stopIcon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)) ==
                                LoadIconA(nullptr, MAKEINTRESOURCEA(32513));
            } else {
                char text[512] = {};
                GetWindowTextA(child, text, sizeof text);
                if (std::string(text).size() > gBox.text.size()) {
                    gBox.text = text;
                }
            }
            return TRUE;
        },
        0);
    gBox.ownerDisabled = !IsWindowEnabled(HandleOf(*Form2));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST_F(Win32Window, FailedSaveShowsTheErrorBoxAndTheWindowGoesOn) {
    ProgramFolder = folder_.File("missing") + "\\";
    gBox = BoxSeen{};
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, LookForErrorBox);
    // The handler's exception never leaves the window procedure: BM_CLICK returns
    // once the box is closed.
    SendMessageA(HandleOf(*Form2->Button2), BM_CLICK, 0, 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(gBox.boxes, 1);
    const std::string start = "Cannot create file \"" + ProgramFolder + kListFileName + "\". ";
    EXPECT_EQ(gBox.text.substr(0, start.size()), start);
    EXPECT_EQ(gBox.text.back(), '.');
    EXPECT_TRUE(gBox.stopIcon);
    EXPECT_TRUE(gBox.ownerDisabled) << "the box is modal to the window";
    EXPECT_TRUE(IsWindowEnabled(HandleOf(*Form2)));

    ProgramFolder = folder_.Folder();
    SendMessageA(HandleOf(*Form2->Button2), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(GetFileAttributesA(folder_.File(kListFileName).c_str()) != INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32Window, ColumnBorderDraggedInTheFixedRowChangesItsWidth) {
    const HWND grid = HandleOf(*Form2->StringGrid1);
    ASSERT_EQ(Form2->StringGrid1->ColWidths(1), 243);
    // Column 1's right border: column 0 (20) and its line (1), then column 1 (243).
    const int border = 20 + 1 + 243;
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(border, 5));
    SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(border + 30, 5));
    SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(border + 30, 5));
    EXPECT_EQ(Form2->StringGrid1->ColWidths(1), 273);
    // The same drag below the fixed row selects cells and leaves the widths alone.
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(border + 30, 25));
    SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(border + 60, 25));
    SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(border + 60, 25));
    EXPECT_EQ(Form2->StringGrid1->ColWidths(1), 273);
    Form2->StringGrid1->SetColWidths(1, 243);
}

TEST_F(Win32Window, ScrollBarsShowOnlyWhenTheContentExceedsTheGrid) {
    const HWND grid = HandleOf(*Form2->StringGrid1);
    Results& results = Form2->CurrentResults();
    ResetResults(results);
    Pump();
    const auto style = [grid] { return GetWindowLongA(grid, GWL_STYLE); };
    EXPECT_EQ(style() & WS_VSCROLL, 0) << "two rows fit";
    EXPECT_NE(style() & WS_HSCROLL, 0) << "the columns are wider than the grid";

    results.Table.SetRowCount(200);
    Pump();
    EXPECT_NE(style() & WS_VSCROLL, 0);
    ResetResults(results);
    Pump();
    EXPECT_EQ(style() & WS_VSCROLL, 0);
}

}  // namespace
}  // namespace korvane
