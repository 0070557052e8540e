// The window's rules that need no toolkit: the layout rule and the minimum size, the
// opening position, the number column's width, and the texts it shows.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/shared/row_order.h"
#include "gui/shared/window_design.h"
#include "gui/shared/window_texts.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "results/list_file.h"
#include "results/display_text.h"

namespace korvane::gui {
namespace {

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

TEST(LayoutRule, TheGridAndTheButtonsFollowTheClientAreasEdges) {
    struct Case {
        int clientWidth, clientHeight;
        int gridWidth, gridHeight, buttonTop, button2Left;
    };
    const Case cases[] = {
        {881, 522, 866, 422, 472, 761},
        {1000, 700, 985, 600, 650, 880},
        {881, 100, 866, 0, 50, 761},
        {10, 90, -5, -10, 40, -110},  // below the minimum the values are kept as computed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clientWidth) + " x " + std::to_string(c.clientHeight));
        const Layout layout = LayoutFor(c.clientWidth, c.clientHeight);
        EXPECT_EQ(layout.Grid, (Rect{5, 8, c.gridWidth, c.gridHeight}));
        EXPECT_EQ(layout.ScanButton, (Rect{33, c.buttonTop, 75, 25}));
        EXPECT_EQ(layout.SaveButton, (Rect{c.button2Left, c.buttonTop, 75, 25}));
        // The status text fills the band between the buttons.
        EXPECT_EQ(layout.Status, (Rect{33 + 75 + kStatusGap, c.buttonTop, c.button2Left - kStatusGap - 116, 25}));
    }
}

TEST(LayoutRule, AtTheDesignedSizeTheButtonsAreWhereTheyWereDesigned) {
    // (The grid was designed 870 x 445; the rule makes it 866 x 422 at the first resize.)
    const WindowDesign& d = kForm2Design;
    const Layout layout = LayoutFor(d.ClientWidth, d.ClientHeight);
    EXPECT_EQ(layout.ScanButton, d.ScanButton);
    EXPECT_EQ(layout.SaveButton, d.SaveButton);
}

TEST(LayoutRule, AtTheMinimumSizeNoControlOverlapsAnotherAndEachIsWhole) {
    EXPECT_EQ(MinClientSize(kDesignDpi), (Size{kMinClientWidth, kMinClientHeight}));
    for (const int dpi : {96, 120, 144, 168, 192, 288}) {
        SCOPED_TRACE("dpi " + std::to_string(dpi));
        const Size smallest = MinClientSize(dpi);
        const Layout layout = LayoutFor(smallest.Width, smallest.Height, dpi);
        const Rect client{0, 0, smallest.Width, smallest.Height};
        const Rect controls[] = {layout.Grid,       layout.ScanButton,  layout.OpenButton,
                                 layout.GamesButton, layout.StatusText, layout.SaveButton};
        for (std::size_t i = 0; i < std::size(controls); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GE(controls[i].Left, client.Left);
            EXPECT_GE(controls[i].Top, client.Top);
            EXPECT_LE(controls[i].Right(), client.Right());
            EXPECT_LE(controls[i].Bottom(), client.Bottom());
            for (std::size_t j = i + 1; j < std::size(controls); ++j) {
                EXPECT_FALSE(Overlap(controls[i], controls[j])) << i << " and " << j;
            }
        }
        EXPECT_GE(layout.StatusText.Width, Scaled(kMinStatusWidth, dpi));
        EXPECT_GE(layout.Grid.Height, Scaled(kMinGridHeight, dpi));
        // The band holds the two buttons and the status text.
        EXPECT_EQ(layout.OpenButton.Left, layout.Status.Left);
        EXPECT_EQ(layout.StatusText.Right(), layout.Status.Right());
        // One pixel less and the status text is narrower than its minimum: the minimum is tight.
        EXPECT_LT(LayoutFor(smallest.Width - 1, smallest.Height, dpi).StatusText.Width, Scaled(kMinStatusWidth, dpi));
    }
}

// On a screen of 144 pixels per inch (150 %) every size of the rule is half as large
// again, rounded to the nearest pixel.
TEST(LayoutRule, SizesAreScaledByTheScreensPixelsPerInch) {
    EXPECT_EQ(Scaled(75, 144), 113);  // 112.5
    EXPECT_EQ(Scaled(25, 144), 38);   // 37.5
    EXPECT_EQ(Scaled(-11, 144), -17);  // a font height
    EXPECT_EQ(Scaled(100, 120), 125);
    EXPECT_EQ(Scaled(75, 192), 150);
    EXPECT_EQ(Scaled(75, 96), 75);
    const Layout layout = LayoutFor(1500, 900, 144);
    EXPECT_EQ(layout.Grid, (Rect{8, 12, 1500 - 23, 900 - 150}));
    EXPECT_EQ(layout.ScanButton, (Rect{50, 900 - 75, 113, 38}));
    EXPECT_EQ(layout.SaveButton, (Rect{1500 - 180, 900 - 75, 113, 38}));
    EXPECT_EQ(layout.Status, (Rect{50 + 113 + 12, 900 - 75, 1500 - 180 - 12 - 175, 38}));
}

TEST(Overlap, RectanglesThatOnlyTouchOrHaveNoAreaDoNotOverlap) {
    const Rect a{0, 0, 10, 10};
    EXPECT_TRUE(Overlap(a, Rect{9, 9, 5, 5}));
    EXPECT_FALSE(Overlap(a, Rect{10, 0, 5, 5}));
    EXPECT_FALSE(Overlap(a, Rect{0, 10, 5, 5}));
    EXPECT_FALSE(Overlap(a, Rect{3, 3, 0, 5}));
    EXPECT_FALSE(Overlap(a, Rect{3, 3, -2, 5}));
}

TEST(CentredOn, TheRestoredWindowIsCentredAndNeverPlacedAboveOrLeftOfTheDesktop) {
    EXPECT_EQ(CentredOn(Rect{0, 0, 1280, 800}, 881, 522), (Point{199, 139}));
    EXPECT_EQ(CentredOn(Rect{-1280, 0, 2560, 1024}, 881, 522), (Point{0, 251}));  // a monitor left of the first
    EXPECT_EQ(CentredOn(Rect{0, 0, 640, 480}, 881, 522), (Point{0, 0}));
}

TEST(NumberColumnWidth, GrowsWithTheDigitsOfTheLastNumberButNeverBelowTheDesign) {
    struct Case {
        std::int32_t lastNumber;
        int width;
    };
    // Digits 7 pixels wide, 6 pixels around the text.
    const Case cases[] = {{0, 20}, {1, 20}, {9, 20}, {10, 20}, {99, 20}, {100, 27},
                          {199, 27}, {999, 27}, {1000, 34}, {2147483647, 76}};
    for (const Case& c : cases) {
        EXPECT_EQ(NumberColumnWidth(c.lastNumber, 7, 6), c.width) << c.lastNumber;
    }
}

TEST(ErrorBoxText, APeriodIsAddedWhenTheLastByteSortsAfterThePeriod) {
    struct Case {
        std::string message;
        std::string text;
    };
    const Case cases[] = {
        {"Stream write error", "Stream write error."},
        {"code 5", "code 5."},
        {"path/", "path/."},  // "/" is the byte after "."
        {"Done.", "Done."},
        {"Stop!", "Stop!"},  // below "."
        {"a -", "a -"},
        {"trailing blank ", "trailing blank "},
        {"", ""},
        {"Caf\xC3\xA9", "Caf\xC3\xA9."},  // a byte of 0x80 and above sorts after "."
        {"Caf\xE9", "Caf\xE9."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorBoxText(c.message), c.text) << "message: " << c.message;
    }
}

TEST(ErrorBoxText, WhatAnOperationRaisedIsShownByItsKind) {
    EXPECT_EQ(ErrorBoxTextFor(std::make_exception_ptr(SaveError(SaveError::Step::Create, "Cannot create file \"/x/y\". Is a directory"))),
              "Cannot create file \"/x/y\". Is a directory.");
    EXPECT_EQ(ErrorBoxTextFor(std::make_exception_ptr(SaveError(SaveError::Step::Write, "Stream write error"))), "Stream write error.");
    EXPECT_EQ(ErrorBoxTextFor(std::make_exception_ptr(std::runtime_error("bad thing"))),
              "Unexpected error: bad thing.");
    EXPECT_EQ(ErrorBoxTextFor(std::make_exception_ptr(42)), "Unexpected error of an unknown kind.");
}

StatusFacts Ready(std::string folder) {
    StatusFacts facts;
    facts.Folder = std::move(folder);
    return facts;
}
StatusFacts Scanning(std::string folder, std::size_t packages) {
    StatusFacts facts = Ready(std::move(folder));
    facts.Scanning = true;
    facts.Packages = packages;
    return facts;
}
StatusFacts Scanned(std::string folder, std::size_t packages, std::size_t damaged = 0, std::size_t skipped = 0,
                    std::string savedTo = "") {
    StatusFacts facts = Ready(std::move(folder));
    facts.Scanned = true;
    facts.Packages = packages;
    facts.Damaged = damaged;
    facts.Skipped = skipped;
    facts.SavedTo = std::move(savedTo);
    return facts;
}
StatusFacts Cancelled(std::string folder, std::size_t packages) {
    StatusFacts facts = Ready(std::move(folder));
    facts.Cancelled = true;
    facts.Packages = packages;
    return facts;
}

StatusFacts WithNotice(StatusFacts facts, std::string notice) {
    facts.Notice = std::move(notice);
    return facts;
}

StatusFacts WithGame(StatusFacts facts, std::u16string titleName, std::size_t fitting, std::uint8_t disc,
                     std::uint8_t discs) {
    GameFacts game;
    Game value;
    value.TitleId = {0x4D, 0x53, 0x07, 0xE6};
    value.MediaId = {0x1A, 0x2B, 0x3C, 0x4D};
    value.DiscNumber = disc;
    value.DiscCount = discs;
    game.Only = value;
    game.OnlyTitle = std::move(titleName);
    game.Games = 1;
    game.Fitting = fitting;
    game.Counted = facts.Scanning || facts.Scanned || facts.Cancelled;
    facts.Game = game;
    return facts;
}

StatusFacts WithGames(StatusFacts facts, std::size_t games, std::size_t notGames, std::size_t fitting) {
    GameFacts game;
    game.Games = games;
    game.NotGames = notGames;
    game.Fitting = fitting;
    game.Counted = facts.Scanning || facts.Scanned || facts.Cancelled;
    facts.Game = game;
    return facts;
}

StatusFacts Unlistable(std::string folder, platform::ErrorCode error) {
    StatusFacts facts = Ready(std::move(folder));
    facts.FolderError = error;
    return facts;
}

TEST(StatusText, TellsTheFolderTheCountsAndWhereTheListWasSaved) {
    struct Case {
        StatusFacts facts;
        std::string text;
    };
    const Case cases[] = {
        {Ready("/tu/"), "Press \"Scan\" to list the title update packages in /tu"},
        {Ready(""), "Open a folder of title updates, or drop one here"},  // no folder chosen
        {Scanning("/tu/", 1), "Scanning /tu: 1 package so far"},
        {Scanning("/tu/", 0), "Scanning /tu: 0 packages so far"},
        {Scanned("/", 2), "Scanned /: 2 packages"},  // a root keeps its separator
        {Scanned("D:\\", 2), "Scanned D:\\: 2 packages"},
        {Scanned("/tu/", 0), "Scanned /tu: 0 packages"},
        {Scanned("/tu/", 1), "Scanned /tu: 1 package"},
        {Scanned("/tu/", 12, 2, 1), "Scanned /tu: 12 packages (2 damaged), 1 file skipped"},
        {Scanned("/tu/", 3, 0, 4), "Scanned /tu: 3 packages, 4 files skipped"},
        {Scanned("/tu/", 3, 0, 0, "/tu/Title_Update_List.txt"),
         "Scanned /tu: 3 packages. Saved to /tu/Title_Update_List.txt"},
        {Scanned("/caf\xE9/", 3), "Scanned /caf\xC3\xA9: 3 packages"},  // shown decoded
        {Unlistable("/gone/", ENOENT), "Cannot list /gone: " + platform::SystemErrorText(ENOENT)},
        {Cancelled("/tu/", 5), "Scan of /tu cancelled: 5 packages found before it stopped"},
        {WithNotice(Ready("/tu/"), NotAGameNotice("/x/a.txt", "it is no game file")),
         "Press \"Scan\" to list the title update packages in /tu. \"/x/a.txt\" is not a game: it is no game file"},
        // The game chosen comes after the counts, before a notice.
        {WithGame(Scanned("/tu/", 3), u"Lantern Run", 2, 1, 2),
         "Scanned /tu: 3 packages. Game: Lantern Run, title ID 4D5307E6, media ID 1A2B3C4D, disc 1 of 2; "
         "2 packages fit"},
        {WithNotice(WithGame(Scanning("/tu/", 1), u"", 1, 1, 1), "n"),
         "Scanning /tu: 1 package so far. Game: title ID 4D5307E6, media ID 1A2B3C4D, disc 1 of 1; 1 package fits. n"},
        // A lone surrogate in the name shows as U+FFFD; a game that tells no disc count
        // tells no disc.
        {WithGame(Scanned("/tu/", 0), u"A\xFFFD", 0, 0, 0),
         "Scanned /tu: 0 packages. Game: A\xEF\xBF\xBD, title ID 4D5307E6, media ID 1A2B3C4D; no package fits"},
        // Before any scan nothing is said of the fits.
        {WithGame(Ready("/tu/"), u"", 0, 1, 1),
         "Press \"Scan\" to list the title update packages in /tu. Game: title ID 4D5307E6, media ID 1A2B3C4D, "
         "disc 1 of 1"},
        // A library of several games is counted, the paths that held none pointed to.
        {WithGames(Scanned("/tu/", 9), 3, 0, 4), "Scanned /tu: 9 packages. 3 games; 4 packages fit"},
        {WithGames(Scanned("/tu/", 9), 2, 1, 0),
         "Scanned /tu: 9 packages. 2 games; no package fits, 1 path not a game (see Games...)"},
        {WithGames(Ready("/tu/"), 0, 2, 0),
         "Press \"Scan\" to list the title update packages in /tu. 0 games, 2 paths not a game (see Games...)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8(StatusText(c.facts)), c.text);
    }
}

TEST(ProgressText, TellsTheFilesDoneOfThoseListedOnceTheListingHasToldHowMany) {
    EXPECT_EQ(ProgressText(0, 0), u"");
    EXPECT_EQ(ProgressText(5, 0), u"");
    EXPECT_EQ(ProgressText(0, 1), u"0 of 1 files");
    EXPECT_EQ(ProgressText(1200, 20000), u"1200 of 20000 files");
    EXPECT_EQ(ProgressText(21, 20), u"20 of 20 files");  // never more done than listed
}

TEST(FittedStatusText, TheFolderIsShortenedInTheMiddleUntilTheTextFits) {
    // One pixel a character.
    const auto width = [](std::u16string_view text) { return static_cast<int>(text.size()); };
    const StatusFacts saved = Scanned("/home/me/a/b/packages/", 3, 0, 0, "/home/me/a/b/packages/Title_Update_List.txt");
    const std::string whole = Utf8(StatusText(saved));
    struct Case {
        int available;
        std::string text;
    };
    const Case cases[] = {
        {static_cast<int>(whole.size()), whole},
        // Parts go from the one before the last towards the first, as many as it takes.
        {static_cast<int>(whole.size()) - 1,
         "Scanned /home/.../packages: 3 packages. Saved to /home/.../packages/Title_Update_List.txt"},
        {85, "Scanned /.../packages: 3 packages. Saved to /.../packages/Title_Update_List.txt"},
        // As short as it gets; the toolkit cuts what still does not fit.
        {10, "Scanned /.../packages: 3 packages. Saved to /.../packages/Title_Update_List.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8(FittedStatusText(saved, width, c.available)), c.text) << c.available;
    }
    // Windows folders, and a folder of one part, which has nothing to drop.
    EXPECT_EQ(Utf8(FittedStatusText(Scanned("C:\\Games\\Updates\\Europe\\", 1), width, 20)),
              "Scanned C:\\...\\Europe: 1 package");
    EXPECT_EQ(Utf8(FittedStatusText(Scanned("/packages/", 1), width, 5)), "Scanned /packages: 1 package");
    EXPECT_EQ(Utf8(FittedStatusText(Ready(""), width, 5)), "Open a folder of title updates, or drop one here");
}

TEST(RowBefore, TextsSortWithoutCaseThenByTheirCodeUnitsAndTiesKeepTheListingOrder) {
    struct Case {
        std::u16string a, b;
        int order;  // of a against b
    };
    const Case cases[] = {
        {u"abc", u"ABD", -1},     {u"ABC", u"abc", -1},  // equal but for case: upper case first
        {u"TU_b", u"tu_a", 1},    {u"A", u"_", -1},      // letters fold to upper case: "A" before "_"
        {u"ab", u"abc", -1},      {u"\u00E9t\u00E9", u"\u00C9T\u00C9", 1},
        {u"\u0431", u"\u0410", 1}, {u"same", u"same", 0},
    };
    for (const Case& c : cases) {
        const int order = CompareCellTexts(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order) << Utf8(c.a) << " " << Utf8(c.b);
        EXPECT_EQ(CompareCellTexts(c.b, c.a), -order);
    }
    const SortKey first{1, u"same"};
    const SortKey second{4, u"same"};
    const SortKey other{2, u"zz"};
    for (const bool descending : {false, true}) {
        EXPECT_TRUE(RowBefore(kColPatchName, descending, first, second));  // ties: listing order
        EXPECT_FALSE(RowBefore(kColPatchName, descending, second, first));
        EXPECT_EQ(RowBefore(kColPatchName, descending, first, other), !descending);
    }
    // The number column sorts by listing position, whatever its text.
    EXPECT_TRUE(RowBefore(kColNumber, false, {8, u"9"}, {9, u"10"}));
    EXPECT_TRUE(RowBefore(kColNumber, true, {9, u"10"}, {8, u"9"}));
}

TEST(RowBefore, VersionsSortByTheirNumbersAndTheFitsComeFirst) {
    // Each list in ascending order.
    const std::vector<std::u16string> versions = {u"", u"0.0.0.0", u"1.0.9.0", u"1.0.10.0", u"1.0.10.1", u"2.0.0.0",
                                                  u"10.0.0.0"};
    // The fits grouped by the games' names, then the other discs, then the rest.
    const std::vector<std::u16string> fits = {u"fits disc2.xex", u"fits Lantern Coast", u"fits Lantern Coast, disc 2",
                                              FitText(Fit::OtherDiscOrEdition), FitText(Fit::None)};
    const auto check = [](int column, const std::vector<std::u16string>& ordered) {
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            for (std::size_t j = 0; j < ordered.size(); ++j) {
                // Listing positions against the order, so only the texts can decide.
                const SortKey a{static_cast<int>(ordered.size() - i), ordered[i]};
                const SortKey b{static_cast<int>(ordered.size() - j), ordered[j]};
                EXPECT_EQ(RowBefore(column, false, a, b), i < j) << column << ": " << i << " " << j;
                EXPECT_EQ(RowBefore(column, true, a, b), i > j) << column << ": " << i << " " << j;
            }
        }
    };
    check(kColVersion, versions);
    check(kColFits, fits);
    // Equal fits keep the listing order both ways.
    EXPECT_TRUE(RowBefore(kColFits, true, {1, u"fits"}, {2, u"fits"}));
}

TEST(WindowArguments, GamesAndAFolderInAnyOrderOrHelpOrVersionAlone) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<WindowArguments> parsed;
    };
    WindowArguments help;
    help.Help = true;
    WindowArguments version;
    version.Version = true;
    const Case cases[] = {
        {{}, WindowArguments{}},
        {{"/tu"}, WindowArguments{"/tu", {}}},
        {{"--game", "/games/lantern.iso"}, WindowArguments{"", {"/games/lantern.iso"}}},
        {{"--game", "default.xex", "/tu"}, WindowArguments{"/tu", {"default.xex"}}},
        {{"/tu", "--game", "g"}, WindowArguments{"/tu", {"g"}}},
        {{"--game", "a", "/tu", "--game", "b"}, WindowArguments{"/tu", {"a", "b"}}},
        {{"./-odd"}, WindowArguments{"./-odd", {}}},
        {{"--help"}, help},
        {{"-h"}, help},
        {{"--version"}, version},
        {{""}, std::nullopt},  // an empty folder name
        {{"--game"}, std::nullopt},
        {{"--game", ""}, std::nullopt},
        {{"/a", "/b"}, std::nullopt},
        {{"--help", "/tu"}, std::nullopt},
        {{"--version", "--help"}, std::nullopt},
        {{"-r", "/tu"}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseWindowArguments(c.arguments), c.parsed) << ::testing::PrintToString(c.arguments);
    }
}

TEST(MediaIdColumnWidth, WidensToEightDigitsButNeverBelowTheDesign) {
    EXPECT_EQ(MediaIdColumnWidth(40, 8), kForm2Design.ColumnWidths[kColMediaId]);
    EXPECT_EQ(MediaIdColumnWidth(68, 7), 75);
}

TEST(MeasureDigits, TheNumberColumnTakesTheWidestDecimalDigitAndTheMediaIdTheWidestHexDigit) {
    // A font whose widest decimal digit is "4" and widest hexadecimal digit "D"; the
    // width of a text is the sum of its characters'.
    const auto width = [](std::u16string_view text) {
        int sum = 0;
        for (const char16_t c : text) {
            sum += c == u'4' ? 9 : c == u'D' ? 11 : 6;
        }
        return sum;
    };
    const DigitWidths widths = MeasureDigits(width);
    EXPECT_EQ(widths.Digit, 9);
    EXPECT_EQ(widths.EightDigits, 88);
}

TEST(DisplayRow, ThePatchNameComesFromTheWholeDisplayNameAndTheOtherCellsAreDecoded) {
    Package package;
    package.PatchName = "\xC8\xC3";  // the low bytes of the two characters below
    const char16_t name[] = u"\u30C8\u30C3";
    for (std::size_t i = 0; i < 2; ++i) {
        package.DisplayName[2 * i] = static_cast<std::uint8_t>(name[i] >> 8);
        package.DisplayName[2 * i + 1] = static_cast<std::uint8_t>(name[i] & 0xFF);
    }
    Results results;
#ifdef _WIN32
    // Names come as UTF-8 on Windows.
    const std::string fileName = "caf\xC3\xA9.bin";
#else
    // A name that is no UTF-8 is shown as Windows-1252.
    const std::string fileName = "caf\xE9.bin";
#endif
    FinishRow(results, fileName, package);

    const DisplayRow row = MakeDisplayRow(1, results.Rows[0]);
    EXPECT_EQ(Utf8(row[kColNumber]), "1");
    EXPECT_EQ(Utf8(row[kColFileName]), "caf\xC3\xA9.bin");
    EXPECT_EQ(row[kColPatchName], u"\u30C8\u30C3");
    // The list keeps the bytes: the name's own, or on Windows those of its code page.
    EXPECT_EQ(BuildSummaryList(results).Lines()[0], platform::CodePageText(fileName) + " - \xC8\xC3 [00000000] [] - ");
}

TEST(DisplayRow, TheGameColumnsShowTheTitleNameTheVersionAndTheFit) {
    Results results;
    Package package;
    package.TitleName = u"Lantern Run \xDC00";  // a lone surrogate
    package.Version = 0x21012A05;
    package.BaseVersion = 0x20000000;
    package.PackageIcon = {1, 2};
    FinishRow(results, "a.bin", package);
    Package damaged;  // cut short before its metadata
    damaged.Problem = "the file ends before its header";
    FinishRow(results, "b.bin", damaged);

    const DisplayRow row = MakeDisplayRow(1, results.Rows[0], Fit::Fits);
    EXPECT_EQ(row[kColGame], u"Lantern Run \xFFFD");
    EXPECT_EQ(Utf8(row[kColVersion]), "2.1.298.5");
    EXPECT_EQ(Utf8(row[kColFits]), "fits");
    EXPECT_EQ(Utf8(MakeDisplayRow(1, results.Rows[0], Fit::OtherDiscOrEdition)[kColFits]), "other disc or edition");
    EXPECT_EQ(MakeDisplayRow(1, results.Rows[0])[kColFits], u"");
    const DisplayRow cut = MakeDisplayRow(2, results.Rows[1]);
    EXPECT_EQ(cut[kColGame], u"");
    EXPECT_EQ(cut[kColVersion], u"");  // no guess at 0.0.0.0
    // The version's tooltip tells the version it applies to.
    EXPECT_EQ(Utf8(CellToolTip(row[kColVersion], false, package, kColVersion)), "Base version: 2.0.0.0");
    EXPECT_EQ(Utf8(CellToolTip(row[kColGame], false, package, kColGame)), "");
    EXPECT_EQ(Utf8(CellToolTip(cut[kColVersion], false, damaged, kColVersion)),
              "Damaged package: the file ends before its header");

    // The game's icon when there is one, else the package's.
    EXPECT_EQ(RowIcon(package), package.PackageIcon);
    package.GameIcon = {3};
    EXPECT_EQ(RowIcon(package), package.GameIcon);
}

TEST(CellToolTip, ShowsAClippedCellsTextAndADamagedPackagesReason) {
    Package whole;
    Package damaged;
    damaged.Problem = "the file table ends before its last entry";
    const std::string note = "Damaged package: the file table ends before its last entry";
    EXPECT_EQ(Utf8(CellToolTip(u"long text", false, whole)), "");
    EXPECT_EQ(Utf8(CellToolTip(u"long text", true, whole)), "long text");
    EXPECT_EQ(Utf8(CellToolTip(u"long text", false, damaged)), note);
    EXPECT_EQ(Utf8(CellToolTip(u"long text", true, damaged)), "long text\n" + note);
    EXPECT_EQ(Utf8(DamageNote(damaged)), note);
}

TEST(CopyText, RowsAreTabSeparatedLinesWithoutTrailingBlanks) {
    const DisplayRow first{u"1", u"alpha.tu", u" Spaced ", u"11223344", u"A1A2A3A4 05060708 ",
                           u"FFFFFFFF - Region Free"};
    const DisplayRow second{u"2", u"odd\tname\\\n\r", u"Caf\u00E9", u"55667788", u"", u""};
    EXPECT_EQ(Utf8(CopyText({&first, &second})),
              "1\talpha.tu\t Spaced \t11223344\tA1A2A3A4 05060708\tFFFFFFFF - Region Free\n"
              "2\todd\\tname\\\\\\n\\r\tCaf\xC3\xA9\t55667788\t\t\n");
    EXPECT_EQ(Utf8(CopyText({&second, &first})).substr(0, 2), "2\t");  // in the order given
    EXPECT_EQ(CopyText({}), u"");
}

}  // namespace
}  // namespace korvane::gui

namespace korvane::gui {
namespace {

TEST(FittedColumnWidths, TheLongColumnsGiveRoomInProportionDownToTheirLeast) {
    const std::array<int, kWindowColumnCount> design = kForm2Design.ColumnWidths;  // 1857 in all
    std::array<int, kWindowColumnCount> least{};
    least.fill(40);
    std::array<bool, kWindowColumnCount> shown{};
    shown.fill(true);
    shown[kColFits] = false;  // no game: 1707 shown
    const auto sum = [&](const std::array<int, kWindowColumnCount>& widths) {
        int total = 0;
        for (int c = 0; c < kWindowColumnCount; ++c) {
            total += shown[static_cast<std::size_t>(c)] ? widths[static_cast<std::size_t>(c)] : 0;
        }
        return total;
    };
    // Enough room: nothing changes.
    EXPECT_EQ(FittedColumnWidths(design, least, shown, 2000), design);
    for (const int available : {1250, 770, 500}) {
        SCOPED_TRACE(available);
        const auto fitted = FittedColumnWidths(design, least, shown, available);
        EXPECT_EQ(sum(fitted), std::max(available, 20 + 64 + 90 + 5 * kLeastTextColumn));
        // The short columns and the one not shown keep their widths.
        for (const int kept : {int{kColNumber}, int{kColMediaId}, int{kColVersion}, int{kColFits}}) {
            EXPECT_EQ(fitted[static_cast<std::size_t>(kept)], design[static_cast<std::size_t>(kept)]) << kept;
        }
        for (const int gave : {int{kColFileName}, int{kColPatchName}, int{kColXexMediaIds}, int{kColRegions}, int{kColGame}}) {
            EXPECT_GE(fitted[static_cast<std::size_t>(gave)], kLeastTextColumn) << gave;
            EXPECT_LE(fitted[static_cast<std::size_t>(gave)], design[static_cast<std::size_t>(gave)]) << gave;
        }
        // Wider columns give more.
        EXPECT_GT(design[kColRegions] - fitted[kColRegions], design[kColFileName] - fitted[kColFileName]);
    }
    // Shown, the Fits column gives the least: what it has above kLeastFitsColumn.
    shown[kColFits] = true;
    // Every pixel the columns are too wide by is taken, also what rounding leaves when
    // the last column that gives is down to its least.
    for (int available = 600; available <= 1900; ++available) {
        EXPECT_EQ(sum(FittedColumnWidths(design, least, shown, available)), std::min(available, 1857)) << available;
    }
    const auto withFits = FittedColumnWidths(design, least, shown, 770);
    EXPECT_GE(withFits[kColFits], kLeastFitsColumn);
    EXPECT_LT(design[kColFits] - withFits[kColFits], design[kColGame] - withFits[kColGame]);
    // A column's least is kept when it is above the text columns' least.
    least[kColRegions] = 200;
    EXPECT_EQ(FittedColumnWidths(design, least, shown, 100)[kColRegions], 200);
}

}  // namespace
}  // namespace korvane::gui

namespace korvane::gui {
namespace {

// A name from a file can hold bidi overrides, isolates, marks and controls: in the
// status they are shown as escapes, so the counts read as written whatever the name.
TEST(StatusText, ControlsInNamesAreShownAsEscapesSoTheCountsKeepTheirOrder) {
    StatusFacts facts;
    facts.Folder = "/tu/\xE2\x80\xAE" "evil\x1B[2J/";  // U+202E and ESC in the folder's name
    facts.Scanned = true;
    facts.Packages = 2;
    GameFacts game;
    Game value;
    game.Only = value;
    game.OnlyTitle = u"\u202Eeltit\u2066x\u2069\u200F";
    game.Games = 1;
    game.Fitting = 1;
    game.Counted = true;
    facts.Game = game;
    facts.Notice = "\"a\xE2\x80\x8F" "b\" is not a game: why";
    EXPECT_EQ(Utf8(StatusText(facts)),
              "Scanned /tu/[U+202E]evil[U+001B][2J: 2 packages. Game: [U+202E]eltit[U+2066]x[U+2069][U+200F], "
              "title ID 00000000, media ID 00000000; 1 package fits. \"a[U+200F]b\" is not a game: why");
    // Shortened to fit, the same.
    const auto width = [](std::u16string_view text) { return static_cast<int>(text.size()); };
    EXPECT_EQ(Utf8(FittedStatusText(facts, width, 10)).find("\xE2\x80\xAE"), std::string::npos);
    // Ordinary text beyond ASCII is left as it is.
    EXPECT_EQ(WithVisibleControls(u"caf\u00E9 \u30D5 \u0645"), u"caf\u00E9 \u30D5 \u0645");
}

}  // namespace
}  // namespace korvane::gui
