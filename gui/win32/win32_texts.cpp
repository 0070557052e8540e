#include "gui/win32/win32_texts.h"

#include "gui/shared/window_texts.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <optional>
#include <vector>

#include "gui/shared/scan_controller.h"
#include "platform/errors.h"
#include "platform/platform_win32.h"

namespace korvane::win32 {

namespace {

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

std::wstring FromUtf8(std::string_view text) { return platform::WideFromUtf8(text); }

std::string ToUtf8(std::wstring_view text) { return platform::Utf8FromWide(text); }

std::wstring FromUtf16(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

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
        throw Exception("Cannot find the folder \"" + ToUtf8(name) + "\"");
    }
    return gui::FolderFromArgument(ToUtf8(full));
}

gui::WindowArguments ArgumentsFromCommandLine(const wchar_t* commandLine) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> arguments(CommandLineToArgvW(commandLine, &count),
                                                                   &LocalFree);
    std::vector<std::string> given;
    for (int index = 1; arguments && index < count; ++index) {
        given.push_back(ToUtf8(arguments.get()[index]));
    }
    std::optional<gui::WindowArguments> parsed = gui::ParseWindowArguments(given);
    if (!parsed) {
        throw Exception(gui::kUsageText);
    }
    if (!parsed->Folder.empty()) {
        parsed->Folder = FolderArgument(FromUtf8(parsed->Folder));
    }
    return *parsed;
}

}  // namespace korvane::win32
