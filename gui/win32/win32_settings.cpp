#include "gui/win32/win32_settings.h"

#include <cstddef>
#include <string>
#include <vector>

#include "gui/win32/win32_texts.h"
#include "platform/errors.h"
#include "platform/platform.h"

namespace korvane::win32 {

namespace {

// Closes a registry key when it goes.
struct OpenKey {
    HKEY key = nullptr;
    ~OpenKey() {
        if (key != nullptr) {
            RegCloseKey(key);
        }
    }
};

// The longest value name and value we read: far above what the window writes (a few
// paths), so a key filled by something else costs no more than this per value.
constexpr DWORD kLongestName = 256;
constexpr DWORD kLongestValueBytes = 65536 * sizeof(wchar_t);

}  // namespace

gui::WindowSettings ReadSettings(const SettingsPlace& place) {
    OpenKey opened;
    if (RegOpenKeyExW(place.Root, place.Key.c_str(), 0, KEY_READ, &opened.key) != ERROR_SUCCESS) {
        return {};
    }
    gui::SettingsEntries entries;
    std::wstring name(kLongestName + 1, L'\0');
    std::vector<wchar_t> value(kLongestValueBytes / sizeof(wchar_t) + 1);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = kLongestName + 1;
        DWORD type = 0;
        DWORD bytes = kLongestValueBytes;
        const LSTATUS status = RegEnumValueW(opened.key, index, name.data(), &nameLength, nullptr, &type,
                                             reinterpret_cast<BYTE*>(value.data()), &bytes);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status != ERROR_SUCCESS || type != REG_SZ) {
            continue;  // too long, or not ours: passed over
        }
        // A string value may or may not hold its final zero.
        std::size_t length = bytes / sizeof(wchar_t);
        while (length > 0 && value[length - 1] == L'\0') {
            --length;
        }
        entries.emplace_back(ToUtf8(std::wstring_view(name.data(), nameLength)),
                             ToUtf8(std::wstring_view(value.data(), length)));
    }
    return gui::SettingsFromEntries(entries);
}

void WriteSettings(const SettingsPlace& place, const gui::WindowSettings& settings) {
    const auto fail = [&](LSTATUS status) {
        throw Exception("Cannot remember the settings in \"" + ToUtf8(place.Key) + "\": " +
                        platform::SystemErrorText(static_cast<platform::ErrorCode>(status)));
    };
    // The key holds only what the window wrote: what it held before goes first.
    if (const LSTATUS status = RegDeleteTreeW(place.Root, place.Key.c_str());
        status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        fail(status);
    }
    OpenKey created;
    if (const LSTATUS status = RegCreateKeyExW(place.Root, place.Key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_WRITE, nullptr, &created.key, nullptr);
        status != ERROR_SUCCESS) {
        fail(status);
    }
    for (const auto& [key, value] : gui::SettingsToEntries(settings)) {
        const std::wstring wide = FromUtf8(value);
        const LSTATUS status =
            RegSetValueExW(created.key, FromUtf8(key).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                           static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS) {
            fail(status);
        }
    }
}

}  // namespace korvane::win32
