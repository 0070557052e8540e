// The Windows terminal. Standard output is in binary mode, so every line ends in LF
// alone and the list's lines come out byte for byte, as on Linux; standard error
// stays in text mode, so each message ends in CR LF. A console is written its
// characters with WriteConsoleW: the bytes of the list are in the ANSI code page,
// which a console (reading bytes in its own OEM code page) would show wrongly.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <memory>

#include "cli/terminal.h"
#include "platform/platform.h"
#include "platform/platform_win32.h"

namespace korvane::cli {

namespace {

const bool kBinaryStdout = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    return true;
}();

HANDLE HandleOf(Stream stream) { return GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE); }

std::wstring Characters(std::string_view text, Encoding encoding) {
    if (encoding == Encoding::Utf8) {
        return platform::WideFromUtf8(text);
    }
    std::wstring wide;
    if (text.empty()) {
        return wide;
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    wide.resize(static_cast<std::size_t>(std::max(length, 0)));
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    }
    return wide;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count),
                                                            &LocalFree);
    if (!wide) {
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    }
    std::vector<std::string> arguments;
    for (int index = 1; index < count; ++index) {
        arguments.push_back(platform::Utf8FromWide(wide.get()[index]));
    }
    return arguments;
}

bool IsConsole(Stream stream) {
    static_cast<void>(kBinaryStdout);
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

bool IsTerminal(Stream stream) { return IsConsole(stream); }

bool WriteToConsole(Stream stream, std::string_view text, Encoding encoding) {
    std::wstring characters;
    for (const wchar_t c : Characters(text, encoding)) {
        if (c == L'\n') {
            characters += L'\r';
        }
        characters += c;
    }
    const HANDLE console = HandleOf(stream);
    std::size_t done = 0;
    while (done < characters.size()) {
        // Large writes are given in parts: a console takes a bounded amount at once.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(characters.size() - done, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(console, characters.data() + done, wanted, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

std::string MessageBytes(const std::string& message) { return platform::CodePageText(message); }

}  // namespace korvane::cli
