#include "gui/qt/window_settings.h"

namespace korvane::qt {

QSettings::Format SettingsFormat() { return QSettings::NativeFormat; }

gui::WindowSettings ReadSettings(QSettings& store) {
    gui::SettingsEntries entries;
    for (const QString& key : store.allKeys()) {
        // Values are the names' bytes as the file system gives them, kept as bytes.
        entries.emplace_back(key.toStdString(), store.value(key).toByteArray().toStdString());
    }
    return gui::SettingsFromEntries(entries);
}

void WriteSettings(QSettings& store, const gui::WindowSettings& settings) {
    store.clear();
    for (const auto& [key, value] : gui::SettingsToEntries(settings)) {
        store.setValue(QString::fromStdString(key), QByteArray::fromStdString(value));
    }
    store.sync();
}

}  // namespace korvane::qt
