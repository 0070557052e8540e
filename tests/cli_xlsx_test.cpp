// korvane-scan --xlsx FILE: the spreadsheet read back (its sheet's XML unzipped), and
// the file's writing as the list file's: replaced whole, never from a list not whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli_scan.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using testing::RunCommand;
using testing::TempFolder;
using tools::IdFromValue;
using testing::kScan;

// The text of the cell at `reference` ("B2") when it is a text cell; "(no text cell)"
// otherwise, also for a number or a formula.
std::string TextCell(const std::string& xml, const std::string& reference) {
    // The closing quote after the reference keeps "A1" from matching "A10". The attributes must
    // appear in just this order, so a change in how the sheet is written shows up as "(no text
    // cell)".
    const std::string start = "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>";
    const std::size_t at = xml.find(start);
    if (at == std::string::npos) {
        return "(no text cell)";
    }
    const std::size_t end = xml.find("</t>", at);
    // The length is what lies between the opening tags and "</t>". For "B2" the opening part has
    // 31 characters; with "a.bin" the end is 36 after the start, which leaves 5. XML entities are
    // returned as they stand, not decoded.
    return xml.substr(at + start.size(), end - at - start.size());
}

// Two packages whose IDs a spreadsheet would take for numbers (1E000005 as 100000,
// 00001234 as 1234), for title 4D5307E6, and a game (a default.xex) that the second fits.
class KorvaneScanXlsx : public ::testing::Test {
protected:
    void SetUp() override {
        // A patch name that starts with "=" would become a formula if the cell were not written as
        // text.
        tools::PackagePlan first = testing::SamplePackage(0x1E000005, "=1+1");
        first.titleId = IdFromValue(0x4D5307E6);
        ASSERT_TRUE(tools::WritePackage(packages.File("a.bin"), first));
        tools::PackagePlan second = testing::SamplePackage(0x00001234, "Update 2");
        second.titleId = IdFromValue(0x4D5307E6);
        ASSERT_TRUE(tools::WritePackage(packages.File("b.bin"), second));
        // The game has the title of both packages but the media ID of the second alone, so b.bin
        // fits it and a.bin does not.
        tools::XexPlan game;
        game.titleId = IdFromValue(0x4D5307E6);
        game.mediaId = IdFromValue(0x00001234);
        ASSERT_TRUE(tools::WriteBytes(out.File("default.xex"), tools::BuildXex(game)));
    }

    // Holds the two packages and nothing else. The game and the spreadsheets go to the other
    // folder, so they cannot turn up among the scanned files, and what a run leaves behind can be
    // counted there.
    TempFolder packages;
    TempFolder out;
};

TEST_F(KorvaneScanXlsx, WritesTheRowsAsTextCellsWithTheFitsOfTheGamesGiven) {
    const std::string sheet = out.File("list.xlsx");
    // The existing file is no spreadsheet, so the sheet can be read back below only if the file
    // was replaced and not added to.
    testing::WriteFileText(sheet, "an older file the user named");
    const auto plain = RunCommand({kScan, "--xlsx", sheet, packages.Path()});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, "") << "the rows go to the file instead";
    std::string xml = testing::SheetXml(sheet);
    // Even the row numbers in column A are text cells. D2 and D3 hold the IDs that would lose
    // their form as numbers; E2 is the executable's ID, here the package's ID with the upper 16
    // bits inverted: 1E00 becomes E1FF.
    const std::vector<std::pair<std::string, std::string>> cells = {
        {"A1", "#"}, {"B1", "Filename"}, {"D1", "MediaID"}, {"F1", "Region (XEXs)"},
        {"A2", "1"}, {"B2", "a.bin"},    {"C2", "=1+1"},    {"D2", "1E000005"},
        {"E2", "E1FF0005"}, {"F2", "000000FF - NTSC/U"}, {"A3", "2"}, {"D3", "00001234"}};
    for (const auto& [reference, text] : cells) {
        EXPECT_EQ(TextCell(xml, reference), text) << reference << "\n" << xml;
    }
    EXPECT_EQ(xml.find("<f>"), std::string::npos) << "no formula";
    EXPECT_EQ(xml.find("<v>"), std::string::npos) << "no number";
    // Columns A to F are used by the plain table, so G1 is the first cell past its headings.
    EXPECT_EQ(TextCell(xml, "G1"), "(no text cell)") << "no Fits column without a game";

    const std::string game = out.File("default.xex");
    // The second list holds the expected row numbers. Under --fitting and --newest b.bin is the
    // one row left, and it keeps the number 2 it has in the full list instead of being counted
    // anew from 1.
    for (const auto& [options, rows] : std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
             {{}, {"1", "2"}}, {{"--fitting"}, {"2"}}, {{"--newest"}, {"2"}}}) {
        std::vector<std::string> argv = {kScan, "--xlsx=" + sheet, "--game", game};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(packages.Path());
        const auto result = RunCommand(argv);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        xml = testing::SheetXml(sheet);
        const std::string shown = options.empty() ? "--game" : options.front();
        EXPECT_EQ(TextCell(xml, "G1"), "Fits") << shown;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(TextCell(xml, "A" + std::to_string(i + 2)), rows[i]) << shown;
        }
        // Row 1 holds the headings and the data starts in row 2, so rows.size() + 2 is the first
        // row after the last one: A4 for two rows, A3 for one. b.bin is the last row in all three
        // cases.
        EXPECT_EQ(TextCell(xml, "A" + std::to_string(rows.size() + 2)), "(no text cell)") << shown;
        // The row that fits names the game as --json's "fits" does.
        EXPECT_EQ(TextCell(xml, "G" + std::to_string(rows.size() + 1)), game) << shown;
    }
}

TEST_F(KorvaneScanXlsx, AFileThatCannotBeWrittenIsNamedAndAListNotWholeWritesNone) {
    const std::string tryHelp = "Try 'korvane-scan --help' for more information.\n";
    struct Case {
        std::vector<std::string> args;  // "{}" stands for the packages' folder
        int exitCode;
        std::string err;
    };
    const std::string missing = out.File("missing/list.xlsx");
    std::filesystem::create_directory(out.File("folder.xlsx"));
    // A file that cannot be created gives exit code 1, a wrong command line gives 2 with the hint
    // to --help. In the --by-game case "g" names no existing game, yet the message is about the
    // two options, so they are checked before the game is opened.
    const std::vector<Case> cases = {
        {{"--xlsx=" + missing, "{}"}, 1,
         "korvane-scan: Cannot create file \"" + missing + "\". No such file or directory\n"},
        {{"--xlsx=" + out.File("folder.xlsx"), "{}"}, 1,
         "korvane-scan: Cannot create file \"" + out.File("folder.xlsx") + "\". Is a directory\n"},
        {{"--xlsx=", "{}"}, 2, "korvane-scan: cannot write '': the file name is empty\n" + tryHelp},
        {{"--csv", "--xlsx=x.xlsx", "{}"}, 2, "korvane-scan: --csv and --xlsx cannot be used together\n" + tryHelp},
        {{"--xlsx=x.xlsx", "--by-game", "--game", "g", "{}"}, 2,
         "korvane-scan: --xlsx and --by-game cannot be used together\n" + tryHelp},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {kScan};
        std::string shown;
        for (const std::string& arg : c.args) {
            argv.push_back(arg == "{}" ? packages.Path() : arg);
            shown += " " + arg;
        }
        const auto result = RunCommand(argv, out.Path());
        EXPECT_EQ(result.exitCode, c.exitCode) << shown;
        EXPECT_EQ(result.err, c.err) << shown;
        EXPECT_EQ(result.out, "") << shown;
    }
    // The refused commands named x.xlsx without a folder and ran with `out` as their working
    // directory, so this is where the file would have appeared.
    EXPECT_FALSE(std::filesystem::exists(out.File("x.xlsx")));

    // A folder that cannot be listed gives no whole list: the file is left as it was.
    const std::string sheet = out.File("kept.xlsx");
    testing::WriteFileText(sheet, "the earlier spreadsheet");
    const auto failed = RunCommand({kScan, "--xlsx=" + sheet, packages.File("gone")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("cannot list folder"), std::string::npos) << failed.err;
    EXPECT_EQ(testing::ReadFileText(sheet), "the earlier spreadsheet");
    // Counts every entry directly in the folder, whatever its name, so the test need not know what
    // a temporary file would be called.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out.Path())) {
        ++files;
    }
    EXPECT_EQ(files, 3u) << "default.xex, folder.xlsx and kept.xlsx: no temporary file left";
}

}  // namespace
}  // namespace korvane
