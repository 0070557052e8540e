// Which folder and games the window opens with, and the settings it keeps between runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/shared/window_start.h"

namespace korvane::gui {
namespace {

// A program folder outside the system locations counts as a portable copy and beats the remembered
// folder. One inside them is passed over, so /usr/bin/ with /old/ remembered gives /old/.
TEST(ChooseStart, TheArgumentWinsThenAPortableCopyThenTheFolderRememberedThenNone) {
    struct Case {
        const char* what;
        StartFacts facts;
        std::string folder;
    };
    // The facts stand in order: folder argument, games given, the program's own folder, folder
    // remembered, games remembered. An empty string means that source has nothing to offer.
    const Case cases[] = {
        {"argument", {"/tu/", {}, "/home/me/korvane/", "/old/", {}}, "/tu/"},
        {"argument over a system copy", {"/tu/", {}, "/usr/bin/", "/old/", {}}, "/tu/"},
        {"portable copy", {"", {}, "/home/me/Title Updates/", "/old/", {}}, "/home/me/Title Updates/"},
        {"installed: remembered", {"", {}, "/usr/bin/", "/old/", {}}, "/old/"},
        {"installed in /opt", {"", {}, "/opt/korvane/bin/", "", {}}, ""},
        {"installed under Windows", {"", {}, "C:\\Program Files\\Korvane\\", "D:\\TU\\", {}}, "D:\\TU\\"},
        {"installed, nothing remembered", {"", {}, "/usr/bin/", "", {}}, ""},
        {"a remembered system folder is not taken", {"", {}, "/usr/bin/", "/usr/bin/", {}}, ""},
        {"no program folder", {"", {}, "", "/old/", {}}, "/old/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseStart(c.facts).Folder, c.folder) << c.what;
    }
    // The games given win over those remembered, as a whole.
    EXPECT_EQ(ChooseStart({"", {"/g/a.iso"}, "/usr/bin/", "", {"/lib1", "/lib2"}}).Games,
              std::vector<std::string>{"/g/a.iso"});
    // With no games given, the remembered list comes back complete and in its order.
    EXPECT_EQ(ChooseStart({"", {}, "/usr/bin/", "", {"/lib1", "/lib2"}}).Games,
              (std::vector<std::string>{"/lib1", "/lib2"}));
}

// The match is on whole path parts from the root or drive, with or without a closing separator.
// Windows names match in either case and with either slash.
TEST(IsSystemProgramFolder, KnowsWhereProgramsAreInstalledAndNothingThatMerelyLooksLikeIt) {
    for (const char* system : {"/usr/bin/", "/usr/local/bin", "/usr", "/bin/", "/sbin/", "/opt/korvane/",
                               "/snap/korvane/12/usr/bin/", "/app/bin/", "C:\\Program Files\\Korvane\\",
                               "d:\\program files (x86)\\K\\", "C:/Program Files/K/", "C:\\Windows\\System32\\",
                               "E:\\ProgramData\\K\\"}) {
        EXPECT_TRUE(IsSystemProgramFolder(system)) << system;
    }
    // /usrx/ only shares a prefix, and /tmp/usr/bin/ has the system path below another folder. The
    // empty path and the bare root count as no system folder.
    for (const char* mine : {"/home/me/Xbox/", "/usrx/", "/tmp/usr/bin/", "/media/usb/", "C:\\Users\\me\\TU\\",
                             "C:\\Program Files Old\\", "C:\\Games\\Windows\\", "", "/"}) {
        EXPECT_FALSE(IsSystemProgramFolder(mine)) << mine;
    }
}

TEST(WindowSettings, RoundTripThroughEntriesAndDamagedValuesReadAsTheDesign) {
    // The third game holds a byte that is not UTF-8, a line break and an equals sign, all of which
    // must survive the entries.
    const WindowSettings settings{"/home/me/Xbox/Title Updates/",
                                  {"/home/me/Games", "/media/disc.iso", std::string("caf\xE9\n=odd", 9)},
                                  {20, 243, 0, 64, 1000}};
    const SettingsEntries entries = SettingsToEntries(settings);
    EXPECT_EQ(SettingsFromEntries(entries), settings);
    // In any order, unknown keys passed over.
    SettingsEntries shuffled(entries.rbegin(), entries.rend());
    shuffled.emplace_back("Other", "x");
    // Game paths compare in order, so equality after the reversal shows that the number in the key
    // places a game, not the entry's position.
    EXPECT_EQ(SettingsFromEntries(shuffled), settings);

    EXPECT_EQ(SettingsFromEntries({}), WindowSettings{});
    // Games up to the first number missing; widths that are no sound number read as 0.
    const WindowSettings damaged = SettingsFromEntries(
        {{"Game1", "/a"}, {"Game3", "/c"}, {"ColumnWidths", "12,x,-5,99999,,7 ,40"}});
    EXPECT_EQ(damaged.GamePaths, std::vector<std::string>{"/a"});
    // An unsound width still takes its place, so 40 stays with the seventh column. The blank after
    // 7 is enough to make it 0.
    EXPECT_EQ(damaged.ColumnWidths, (std::vector<int>{12, 0, 0, 0, 0, 0, 40}));
}

}  // namespace
}  // namespace korvane::gui
