// korvane-scan.exe on a console: it writes the console characters, so names and the
// list's bytes read right there, whatever the console's own code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform_win32.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

// The text of the console's screen buffer up to the cursor's row, the rows one after
// the other as they are (so a line the console wrapped reads whole); empty when the
// console cannot be read.
std::wstring ConsoleText() {
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    std::wstring text;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info)) {
        text.assign(static_cast<std::size_t>(info.dwSize.X) * (info.dwCursorPosition.Y + 1), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &read);
        text.resize(read);
    }
    if (screen != INVALID_HANDLE_VALUE) {
        CloseHandle(screen);
    }
    return text;
}

// Runs korvane-scan.exe with the arguments on a console of its own (this process's,
// made afresh) and returns what the console shows.
std::wstring ScanOnAConsole(const std::wstring& arguments) {
    FreeConsole();
    if (!AllocConsole()) {
        return {};
    }
    std::wstring commandLine = L"\"" + platform::WideFromUtf8(KORVANE_SCAN_EXE) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring shown;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        WaitForSingleObject(process.hProcess, 60000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        shown = ConsoleText();
    }
    FreeConsole();
    return shown;
}

bool Shows(const std::wstring& console, const std::wstring& text) { return console.find(text) != std::wstring::npos; }

TEST(Win32ConsoleTest, TheConsoleShowsNamesAsTheirCharacters) {
    testing::TempFolder folder;
    ASSERT_TRUE(tools::WritePackage(folder.File("Caf\u00E9.bin"), testing::SamplePackage(0x4D53078A, "Update")));
    ASSERT_TRUE(tools::WritePackage(folder.File("\u30B2\u30FC\u30E0.bin"), testing::SamplePackage(0x4D53078A, "Update")));
    const std::wstring path = L"\"" + platform::WideFromUtf8(folder.Path()) + L"\"";

    // The list: its bytes read in the system's code page (the console's own code page
    // would show 0xE9 as another letter); a name the code page lacks is what the list
    // file holds for it.
    const std::wstring list = ScanOnAConsole(path);
    if (list.empty()) {
        // Wine makes a console that can be read only with a display.
        if (std::getenv("KORVANE_REQUIRE_WINDOW") != nullptr) {
            FAIL() << "no console could be made";
        }
        GTEST_SKIP() << "no console could be made (no display)";
    }
    const std::wstring rest = L" - Update [4D53078A] [B2AC078A] - 000000FF - NTSC/U";
    EXPECT_TRUE(Shows(list, L"Caf\u00E9.bin" + rest));
    EXPECT_TRUE(Shows(list, platform::WideFromUtf8(platform::CodePageText("\u30B2\u30FC\u30E0.bin")) + rest));

    // --json and the messages: the real names.
    const std::wstring json = ScanOnAConsole(L"--json " + path);
    EXPECT_TRUE(Shows(json, L"\"file\":\"\u30B2\u30FC\u30E0.bin\""));
    EXPECT_TRUE(Shows(json, L"\"file\":\"Caf\u00E9.bin\""));
    const std::wstring missing = platform::WideFromUtf8(folder.Path()) + L"\\\u041D\u0435\u0442";
    const std::wstring message = ScanOnAConsole(L"\"" + missing + L"\"");
    EXPECT_TRUE(Shows(message, L"korvane-scan: cannot list folder \"" + missing + L"\": ")) << "message";
}

}  // namespace
}  // namespace korvane
