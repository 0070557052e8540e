// Which folder and games the window opens with, and what it remembers between runs, as
// pure rules for both front ends. Each front end keeps WindowSettings in the platform's
// usual place (Qt: QSettings; Windows: the registry or an INI file) as the key-value
// pairs SettingsToEntries makes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvane::gui {

// True when `folder` (with or without its final separator) is, or lies in, a folder
// where the system installs programs: /usr, /bin, /sbin, /opt, /snap and /app (a
// Flatpak) on POSIX systems; "Program Files", "Program Files (x86)", "ProgramData" and
// "Windows" at the root of any drive on Windows (letters compared without case).
bool IsSystemProgramFolder(const std::string& folder);

// What start-up knows.
struct StartFacts {
    std::string ArgumentFolder;                // the folder given as the argument (made whole), or empty
    std::vector<std::string> ArgumentGames;    // the paths given with --game
    std::string ProgramFolder;                 // the folder that holds the program, with its separator
    std::string RememberedFolder;              // the updates folder of the last run, or empty
    std::vector<std::string> RememberedGames;  // the game library of the last run
};

// What the window opens with.
struct StartChoice {
    std::string Folder;  // empty: none; the window shows the hint and waits
    std::vector<std::string> Games;
    friend bool operator==(const StartChoice&, const StartChoice&) = default;
};

// The start-up rule. The folder: the argument wins; else a copy of the program that is
// not installed in a system folder lists its own folder (a portable copy kept with the
// packages); else the folder remembered; else none. A system program folder is never
// chosen by default. The games: those given with --game, else those remembered.
StartChoice ChooseStart(const StartFacts& facts);

// What the window remembers between runs.
struct WindowSettings {
    std::string UpdatesFolder;            // the folder last listed, with its separator
    std::vector<std::string> GamePaths;   // the game library's paths, in the order added
    std::vector<int> ColumnWidths;        // the columns' widths in pixels at 96 DPI; 0: the design's
    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// The settings as key-value pairs, values as the bytes they are: "UpdatesFolder",
// "Game1" to "GameN", "ColumnWidths" (decimal numbers joined by ","). The store
// holds only these: a front end removes what it held before writing them.
using SettingsEntries = std::vector<std::pair<std::string, std::string>>;
SettingsEntries SettingsToEntries(const WindowSettings& settings);
// Read back from the pairs a store holds, in any order. Unknown keys are passed over;
// games are taken from "Game1" on, up to the first number missing; a width that is no
// number, or is negative or above 10000, reads as 0 (the design's).
WindowSettings SettingsFromEntries(const SettingsEntries& entries);

}  // namespace korvane::gui
