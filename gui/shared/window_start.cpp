/*
 * Decides what the window opens with and turns its settings into key-value pairs and back.
 * ChooseStart goes through the possible folders in order and asks IsSystemProgramFolder about
 * those that were not given as an argument. SettingsToEntries and SettingsFromEntries are each
 * other's inverse, so their key names and number format must change together.
 */
#include "gui/shared/window_start.h"

#include <charconv>
#include <map>

namespace korvane::gui {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when `path` begins with `prefix` (letters compared without case when `anyCase`)
// and the prefix is followed by a separator or the end.
bool IsUnder(const std::string& path, std::string_view prefix, bool anyCase) {
    if (path.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char a = anyCase ? Upper(path[i]) : path[i];
        const char b = anyCase ? Upper(prefix[i]) : prefix[i];
        // Either slash matches the other, so "C:/Windows" is recognised as well as "C:\Windows".
        if (a != b && !(IsSeparator(a) && IsSeparator(b))) {
            return false;
        }
    }
    // The prefix must end where a path part ends: "/opt/korvane" lies under "/opt", "/optional"
    // does not.
    return path.size() == prefix.size() || IsSeparator(path[prefix.size()]);
}

}  // namespace

bool IsSystemProgramFolder(const std::string& folder) {
    for (const std::string_view root : {"/usr", "/bin", "/sbin", "/opt", "/snap", "/app"}) {
        if (IsUnder(folder, root, false)) {
            return true;
        }
    }
    // "C:\Program Files\..." on any drive.
    if (folder.size() >= 3 && folder[1] == ':' && IsSeparator(folder[2])) {
        // Dropping the drive letter and colon leaves a text that starts with the separator, as the
        // roots below do: "D:/program files/x" is compared as "/program files/x".
        const std::string rest = folder.substr(2);
        for (const std::string_view root : {"\\Program Files", "\\Program Files (x86)", "\\ProgramData", "\\Windows"}) {
            if (IsUnder(rest, root, true)) {
                return true;
            }
        }
    }
    return false;
}

StartChoice ChooseStart(const StartFacts& facts) {
    StartChoice choice;
    // The argument is taken without the system folder test, so a user can still open such a folder
    // by naming it.
    if (!facts.ArgumentFolder.empty()) {
        choice.Folder = facts.ArgumentFolder;
    } else if (!facts.ProgramFolder.empty() && !IsSystemProgramFolder(facts.ProgramFolder)) {
        choice.Folder = facts.ProgramFolder;
    } else if (!facts.RememberedFolder.empty() && !IsSystemProgramFolder(facts.RememberedFolder)) {
        choice.Folder = facts.RememberedFolder;
    }
    // One list replaces the other whole; the two are never merged.
    choice.Games = facts.ArgumentGames.empty() ? facts.RememberedGames : facts.ArgumentGames;
    return choice;
}

SettingsEntries SettingsToEntries(const WindowSettings& settings) {
    SettingsEntries entries;
    entries.emplace_back("UpdatesFolder", settings.UpdatesFolder);
    for (std::size_t i = 0; i < settings.GamePaths.size(); ++i) {
        // Numbers run from 1 without gaps, which the reader relies on: it stops at the first one
        // missing.
        entries.emplace_back("Game" + std::to_string(i + 1), settings.GamePaths[i]);
    }
    std::string widths;
    for (const int width : settings.ColumnWidths) {
        if (!widths.empty()) {
            widths += ',';
        }
        widths += std::to_string(width);
    }
    entries.emplace_back("ColumnWidths", widths);
    return entries;
}

WindowSettings SettingsFromEntries(const SettingsEntries& entries) {
    const std::map<std::string, std::string> byKey(entries.begin(), entries.end());
    WindowSettings settings;
    if (const auto found = byKey.find("UpdatesFolder"); found != byKey.end()) {
        settings.UpdatesFolder = found->second;
    }
    for (std::size_t i = 1;; ++i) {
        const auto found = byKey.find("Game" + std::to_string(i));
        if (found == byKey.end()) {
            break;
        }
        settings.GamePaths.push_back(found->second);
    }
    // An empty value means no widths at all; the loop below would otherwise read it as a single 0.
    if (const auto found = byKey.find("ColumnWidths"); found != byKey.end() && !found->second.empty()) {
        std::string_view rest = found->second;
        while (true) {
            const std::size_t comma = rest.find(',');
            const std::string_view part = rest.substr(0, comma);
            int width = 0;
            const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), width);
            // A bad part is stored as 0 instead of being left out, so later widths stay with their
            // columns: "20,,64" reads as 20, 0, 64. The end check rejects trailing characters, so
            // "12px" is 0 too.
            settings.ColumnWidths.push_back(error == std::errc() && end == part.data() + part.size() && width >= 0 &&
                                                    width <= 10000
                                                ? width
                                                : 0);
            if (comma == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(comma + 1);
        }
    }
    return settings;
}

}  // namespace korvane::gui
