#include "gui/win32/win32_texts.h"

#include "gui/shared/window_texts.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>

#include "gui/shared/scan_controller.h"
#include "platform/errors.h"

namespace korvane::win32 {

namespace {

std::wstring FromCodePage(UINT codePage, std::string_view text) {
    if (text.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

// The text in the system code page, unknown characters as '?': for messages only.
std::string ToAnsiLossy(std::wstring_view text) {
    if (text.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// Calls `get(buffer, size)`, which returns the length it needs or wrote, until the text fits.
template <typename Get>
std::wstring GrowingText(Get get) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = get(text.data(), static_cast<DWORD>(text.size()));
        if (length == 0) {
            return std::wstring();
        }
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.resize(length);
    }
}

}  // namespace

std::wstring FromUtf8(std::string_view text) { return FromCodePage(CP_UTF8, text); }

std::wstring FromAnsi(std::string_view text) { return FromCodePage(CP_ACP, text); }

std::wstring FromUtf16(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::optional<std::string> ToAnsi(std::wstring_view text) {
    if (text.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(text.size());
    // A UTF-8 code page holds every character (and takes no default character).
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    BOOL* lossyOut = utf8 ? nullptr : &lossy;
    const int length = WideCharToMultiByte(CP_ACP, flags, text.data(), size, nullptr, 0, nullptr, lossyOut);
    if (length == 0 || lossy) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, flags, text.data(), size, bytes.data(), length, nullptr, lossyOut);
    if (lossy) {
        return std::nullopt;
    }
    return bytes;
}

std::wstring WithCrLf(std::wstring_view text) {
    std::wstring result;
    result.reserve(text.size() + text.size() / 16);
    for (const wchar_t c : text) {
        if (c == L'\n') {
            result += L'\r';
        }
        result += c;
    }
    return result;
}

std::string FolderArgument(const std::wstring& name) {
    if (name.empty()) {
        return gui::FolderFromArgument(std::string());
    }
    const std::wstring full = GrowingText(
        [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(name.c_str(), size, buffer, nullptr); });
    if (full.empty()) {
        throw Exception("Cannot find the folder \"" + ToAnsiLossy(name) + "\"");
    }
    std::optional<std::string> folder = ToAnsi(full);
    if (!folder) {
        // Every name has a short form made of the code page's characters, where the
        // file system keeps short names.
        const std::wstring shortName = GrowingText(
            [&](wchar_t* buffer, DWORD size) { return GetShortPathNameW(full.c_str(), buffer, size); });
        if (!shortName.empty()) {
            folder = ToAnsi(shortName);
        }
    }
    if (!folder) {
        throw Exception("Cannot scan \"" + ToAnsiLossy(full) +
                        "\": its name has characters that the system's code page lacks");
    }
    return gui::FolderFromArgument(*folder);
}

std::string FolderFromCommandLine(const wchar_t* commandLine) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> arguments(CommandLineToArgvW(commandLine, &count),
                                                                   &LocalFree);
    if (!arguments || count <= 1) {
        return gui::ProgramFolder();
    }
    if (count > 2) {
        throw Exception(gui::kUsageText);
    }
    return FolderArgument(arguments.get()[1]);
}

}  // namespace korvane::win32
