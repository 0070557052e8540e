// The status in parts: what each part says, that names from files cannot turn the
// program's words around, and how the folder part shortens in a narrow window.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "gui/shared/status_parts.h"
#include "platform/platform.h"
#include "results/display_text.h"

namespace korvane::gui {
namespace {

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// FSI and PDI in UTF-8, around every name.
const std::string kFsi = "\xE2\x81\xA8";
const std::string kPdi = "\xE2\x81\xA9";
std::string Isolated(const std::string& name) { return kFsi + name + kPdi; }

StatusFacts Facts(std::string folder) {
    StatusFacts facts;
    facts.Folder = std::move(folder);
    return facts;
}

GameFacts OneGame(std::u16string title, std::size_t fitting, bool counted) {
    GameFacts game;
    Game value;
    value.TitleId = {0x4D, 0x53, 0x07, 0xE6};
    value.MediaId = {0x1A, 0x2B, 0x3C, 0x4D};
    value.DiscNumber = 1;
    value.DiscCount = 2;
    game.Only = value;
    game.OnlyTitle = std::move(title);
    game.Games = 1;
    game.Fitting = fitting;
    game.Counted = counted;
    return game;
}

TEST(StatusParts, EachPartTellsItsOwnThing) {
    struct Case {
        const char* what;
        StatusFacts facts;
        std::string folder, counts, games, message;
    };
    StatusFacts none = Facts("");
    StatusFacts ready = Facts("/tu/");
    StatusFacts scanning = Facts("/tu/");
    scanning.Scanning = true;
    scanning.Packages = 1;
    StatusFacts scanned = Facts("/tu/");
    scanned.Scanned = true;
    scanned.Packages = 12;
    scanned.Damaged = 2;
    scanned.Skipped = 1;
    StatusFacts saved = scanned;
    saved.Damaged = saved.Skipped = 0;
    saved.SavedTo = "/tu/Title_Update_List.txt";
    saved.Notice = "Exported 12 rows to /x/a.csv";
    StatusFacts cancelled = Facts("/tu/");
    cancelled.Cancelled = true;
    cancelled.Packages = 5;
    StatusFacts unlistable = Facts("/gone/");
    unlistable.FolderError = ENOENT;
    StatusFacts beforeScan = ready;
    beforeScan.Game = OneGame(u"Lantern Run", 0, false);
    StatusFacts withGame = scanned;
    withGame.Damaged = withGame.Skipped = 0;
    withGame.Game = OneGame(u"", 1, true);
    StatusFacts library = scanned;
    library.Damaged = library.Skipped = 0;
    library.Game = GameFacts{3, 1, 4, true, std::nullopt, u""};
    library.Notice = "\"/x/a.txt\" is not a game: it is no game file";

    const Case cases[] = {
        {"no folder yet", none, "Open a folder of title updates, or drop one here", "", "", ""},
        {"a folder not scanned", ready, "Press \"Scan\" to list the title update packages in " + Isolated("/tu"), "", "",
         ""},
        {"scanning", scanning, "Scanning " + Isolated("/tu"), "1 package so far", "", ""},
        {"scanned", scanned, "Scanned " + Isolated("/tu"), "12 packages, 2 damaged, 1 skipped", "", ""},
        {"saved and exported", saved, "Scanned " + Isolated("/tu"), "12 packages", "",
         "Saved to " + Isolated("/tu/Title_Update_List.txt") + ". Exported 12 rows to /x/a.csv"},
        {"cancelled", cancelled, "Scanned " + Isolated("/tu"), "5 packages", "", "Scan cancelled before its end"},
        {"cannot list", unlistable, Isolated("/gone"), "0 packages", "",
         "Cannot list the folder: " + platform::SystemErrorText(ENOENT)},
        // Before a scan nothing is counted, not even "0 fitting".
        {"a game before a scan", beforeScan,
         "Press \"Scan\" to list the title update packages in " + Isolated("/tu"), "",
         "Game: " + Isolated("Lantern Run") + ", title ID 4D5307E6, media ID 1A2B3C4D, disc 1 of 2", ""},
        {"a game", withGame, "Scanned " + Isolated("/tu"), "12 packages, 1 fitting",
         "Game: title ID 4D5307E6, media ID 1A2B3C4D, disc 1 of 2", ""},
        {"a library", library, "Scanned " + Isolated("/tu"), "12 packages, 4 fitting",
         "3 games, 1 path not a game (see Games...)", "\"/x/a.txt\" is not a game: it is no game file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StatusParts parts = MakeStatusParts(c.facts);
        EXPECT_EQ(Utf8(parts.Folder), c.folder);
        EXPECT_EQ(Utf8(parts.Counts), c.counts);
        EXPECT_EQ(Utf8(parts.Games), c.games);
        EXPECT_EQ(Utf8(parts.Message), c.message);
    }
}

// A title, a folder and a notice holding bidi overrides, isolates, marks and controls:
// none of them reaches a part as the character itself, each name is isolated, and the
// counts are the program's words alone.
TEST(StatusParts, HostileNamesAreShownAsEscapesAndIsolated) {
    StatusFacts facts = Facts("/tu/\xE2\x80\xAE" "evil\x1B[2J/");  // U+202E and ESC
    facts.Scanned = true;
    facts.Packages = 2;
    facts.Game = OneGame(u"\u202Eeltit\u2066x\u2069\u200F", 1, true);
    facts.Notice = "\"a\xE2\x80\x8F" "b\" is not a game: why";
    const StatusParts parts = MakeStatusParts(facts);
    EXPECT_EQ(Utf8(parts.Folder), "Scanned " + Isolated("/tu/[U+202E]evil[U+001B][2J"));
    EXPECT_EQ(Utf8(parts.Counts), "2 packages, 1 fitting");
    EXPECT_EQ(Utf8(parts.Games),
              "Game: " + Isolated("[U+202E]eltit[U+2066]x[U+2069][U+200F]") +
                  ", title ID 4D5307E6, media ID 1A2B3C4D, disc 1 of 2");
    EXPECT_EQ(Utf8(parts.Message), "\"a[U+200F]b\" is not a game: why");
    // The only format controls left are the isolates the parts put around names, in pairs.
    for (const std::u16string* part : {&parts.Folder, &parts.Games, &parts.Message}) {
        int open = 0;
        for (const char16_t c : *part) {
            EXPECT_FALSE(c < 0x20 || (c >= 0x202A && c <= 0x202E) || c == 0x200F || c == 0x2066 || c == 0x2067)
                << Utf8(*part);
            open += c == u'\u2068' ? 1 : c == u'\u2069' ? -1 : 0;
            EXPECT_GE(open, 0);
        }
        EXPECT_EQ(open, 0) << Utf8(*part);
    }
    // Shortened, the same.
    const auto width = [](std::u16string_view text) { return static_cast<int>(text.size()); };
    EXPECT_EQ(Utf8(FittedFolderPart(facts, width, 12)).find("\xE2\x80\xAE"), std::string::npos);
    // A name written right to left stays as it is, isolated.
    EXPECT_EQ(IsolatedName(u"\u05D0\u05D1 1"), u"\u2068\u05D0\u05D1 1\u2069");
}

TEST(StatusParts, TheFolderShortensInTheMiddleToTheRoomLeft) {
    // One pixel a character; the isolates count too.
    const auto width = [](std::u16string_view text) { return static_cast<int>(text.size()); };
    StatusFacts facts = Facts("/home/me/Xbox/Title Updates/");
    facts.Scanned = true;
    const std::string whole = "Scanned " + Isolated("/home/me/Xbox/Title Updates");
    struct Case {
        int available;
        std::string text;
    };
    const Case cases[] = {
        {1000, whole},
        {37, whole},  // 8 + 2 + 27 characters
        // Whole parts go first, from the one before the last towards the first.
        {36, "Scanned " + Isolated("/home/me/.../Title Updates")},
        {35, "Scanned " + Isolated("/home/.../Title Updates")},
        {28, "Scanned " + Isolated("/.../Title Updates")},
        // Then characters from the middle of what is left.
        {27, "Scanned " + Isolated("/.../Ti...Updates")},
        {16, "Scanned " + Isolated("/....s")},
        {13, "Scanned " + Isolated("...")},
        {1, "Scanned " + Isolated("...")},  // as short as it gets
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        const std::u16string fitted = FittedFolderPart(facts, width, c.available);
        EXPECT_EQ(Utf8(fitted), c.text);
        if (c.available >= 13) {
            EXPECT_LE(width(fitted), c.available);
        }
    }
    // A character outside the basic plane is never cut in half.
    StatusFacts astral = Facts("/\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE/");  // three U+1F3AE
    astral.Scanned = true;
    for (int available = 1; available < 20; ++available) {
        const std::u16string fitted = FittedFolderPart(astral, width, available);
        for (std::size_t i = 0; i < fitted.size(); ++i) {
            const bool high = fitted[i] >= 0xD800 && fitted[i] <= 0xDBFF;
            const bool low = fitted[i] >= 0xDC00 && fitted[i] <= 0xDFFF;
            EXPECT_EQ(high, i + 1 < fitted.size() && fitted[i + 1] >= 0xDC00 && fitted[i + 1] <= 0xDFFF) << available;
            EXPECT_EQ(low, i > 0 && fitted[i - 1] >= 0xD800 && fitted[i - 1] <= 0xDBFF) << available;
        }
    }
    // The hint has no folder to shorten.
    EXPECT_EQ(Utf8(FittedFolderPart(Facts(""), width, 5)), "Open a folder of title updates, or drop one here");
}

TEST(StatusParts, APartShortensAtItsEndOrInItsMiddle) {
    const auto width = [](std::u16string_view text) { return static_cast<int>(text.size()); };
    struct Case {
        Cut where;
        int available;
        std::string text;
    };
    const std::u16string text = u"Exported 12 rows to /home/me/list.xlsx";  // 38 characters
    const Case cases[] = {
        {Cut::End, 38, "Exported 12 rows to /home/me/list.xlsx"},
        {Cut::End, 37, "Exported 12 rows to /home/me/list...."},
        {Cut::End, 11, "Exported..."},
        {Cut::Middle, 38, "Exported 12 rows to /home/me/list.xlsx"},
        {Cut::Middle, 37, "Exported 12 rows ...home/me/list.xlsx"},
        {Cut::Middle, 11, "Expo...xlsx"},
        {Cut::Middle, 3, "..."},
        {Cut::End, 0, "..."},  // as short as it gets
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.available) + (c.where == Cut::End ? " end" : " middle"));
        EXPECT_EQ(Utf8(ShortenedText(text, width, c.available, c.where)), c.text);
    }
    // A character outside the basic plane is never cut in half, and what is kept fits.
    const std::u16string astral = u"\U0001F3AE\U0001F3AE\U0001F3AE\U0001F3AE";
    for (const Cut where : {Cut::End, Cut::Middle}) {
        for (int available = 3; available < 9; ++available) {
            const std::u16string fitted = ShortenedText(astral, width, available, where);
            EXPECT_LE(width(fitted), available);
            for (std::size_t i = 0; i < fitted.size(); ++i) {
                const bool high = fitted[i] >= 0xD800 && fitted[i] <= 0xDBFF;
                const bool low = fitted[i] >= 0xDC00 && fitted[i] <= 0xDFFF;
                EXPECT_EQ(high, i + 1 < fitted.size() && fitted[i + 1] >= 0xDC00 && fitted[i + 1] <= 0xDFFF);
                EXPECT_EQ(low, i > 0 && fitted[i - 1] >= 0xD800 && fitted[i - 1] <= 0xDBFF);
            }
        }
    }
}

}  // namespace
}  // namespace korvane::gui
