// The window's settings (gui/shared/window_start.h) kept in a QSettings store: the
// user's own file on Linux (~/.config/Korvane/korvane.conf), a temporary one in tests.
#pragma once

#include <QSettings>

#include "gui/shared/window_start.h"

namespace korvane::qt {

// The store the program uses.
QSettings::Format SettingsFormat();
inline constexpr const char* kSettingsOrganisation = "Korvane";
inline constexpr const char* kSettingsApplication = "korvane";

gui::WindowSettings ReadSettings(QSettings& store);
// Replaces what the store held with `settings`, and writes it to its file.
void WriteSettings(QSettings& store, const gui::WindowSettings& settings);

}  // namespace korvane::qt
