// The window's settings (gui/shared/window_start.h) kept in the user's registry hive,
// under HKEY_CURRENT_USER\Software\Korvane: one string value per entry. Tests point the
// store at a key of their own.
#pragma once

#include <windows.h>

#include <string>

#include "gui/shared/window_start.h"

namespace korvane::win32 {

// Where the settings are kept: a key below a root key.
struct SettingsPlace {
    HKEY Root = HKEY_CURRENT_USER;
    std::wstring Key = L"Software\\Korvane";
};

// What the store holds; the design's settings (nothing remembered) when the key is not
// there or cannot be read.
gui::WindowSettings ReadSettings(const SettingsPlace& place);
// Replaces what the key held with `settings`. Raises Exception, naming the key, when
// the registry refuses it.
void WriteSettings(const SettingsPlace& place, const gui::WindowSettings& settings);

}  // namespace korvane::win32
