// korvane-scan run as a user runs it: output bytes, exit codes and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/cli_scan.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using testing::WriteTwoExecutablePackage;
using testing::LinesOf;
using testing::RunCommand;
using testing::TempFolder;
using tools::IdFromValue;
using tools::PackagePlan;
using tools::PatchEntry;
using testing::kScan;

// Runs the built korvane-scan as a child process on temporary folders and compares its stdout,
// stderr and exit code with the text written here. A test first fills its own folder with
// generated packages and stray files, then runs the command, so no state passes between tests; the
// two tests on the KorvaneScanJson fixture each get a freshly built pair of packages. Where
// outputs must agree, a plain run gives the reference: JSON records, TSV rows, the saved list file
// and runs with other job counts are held against its lines. Text on stdout ends its lines in LF,
// the saved list file in CR LF, and stderr is brought to one form before it is compared where its
// line ends depend on the platform.
TEST(KorvaneScan, PrintsTheSummaryListWithOrWithoutAFinalSlash) {
    TempFolder folder;
    WriteTwoExecutablePackage(folder, "patch_a.bin", "Update 3");
    // This file starts with the letters LIVE but is no package. The expected output has one line
    // and an empty stderr, so it must be passed over without a row and without a message.
    testing::WriteFileText(folder.File("notes.txt"), "LIVE and nothing else");
    const std::string line = "patch_a.bin - Update 3 [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\n";
    // Path() and Folder() name the same directory, one of them with a final slash. The expected
    // line is the same for both, since the list shows the file's name without the folder it was
    // given.
    for (const std::string& arg : {folder.Path(), folder.Folder()}) {
        const auto result = RunCommand({kScan, arg});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, line) << arg;
        EXPECT_EQ(result.err, "");
    }
    // The second argument of RunCommand is the directory the child starts in, so a run without an
    // operand has to find the same package there.
    const auto here = RunCommand({kScan}, folder.Path());
    EXPECT_EQ(here.exitCode, 0);
    EXPECT_EQ(here.out, line) << "no folder scans the current one";
}

TEST(KorvaneScan, SummaryBytesAreNotEscaped) {
    TempFolder folder;
    // A tab and a carriage return inside the patch name must reach stdout as the same two bytes.
    // The list is a plain byte format, and turning them into escapes or spaces would change what
    // its readers get.
    WriteTwoExecutablePackage(folder, "p", "x\ty\r");
    const auto result = RunCommand({kScan, folder.Path()});
    EXPECT_EQ(result.out, "p - x\ty\r [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\n");
}

TEST(KorvaneScan, EmptyFolderPrintsNothingAndSucceeds) {
    TempFolder folder;
    const auto plain = RunCommand({kScan, folder.Path()});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, "");
    const auto tsv = RunCommand({kScan, "--tsv", folder.Path()});
    // The header is printed even when no row follows. It begins with a tab because the column of
    // row numbers has an empty heading.
    EXPECT_EQ(tsv.out, "\tFilename\tPatch Name\tMediaID\tMediaID (XEXs)\tRegion (XEXs)\n");
    const auto json = RunCommand({kScan, "--json", folder.Path()});
    EXPECT_EQ(json.exitCode, 0);
    // JSON output is one record per line and not one enclosing array, so no packages means no
    // bytes at all, not "[]".
    EXPECT_EQ(json.out, "");
}

// The command-line conventions: every case runs in a folder holding patch_a.bin and a
// folder named "-x" with a package of its own; "{}" in an argument list stands for the
// folder's path.
TEST(KorvaneScan, CommandLineConventions) {
    TempFolder folder;
    WriteTwoExecutablePackage(folder, "patch_a.bin", "Update 3");
    // A folder whose name looks like an option shows what "--" does: "-- -x" lists this folder,
    // while a bare "-x" is refused as an unknown option.
    std::filesystem::create_directory(folder.File("-x"));
    ASSERT_TRUE(tools::WritePackage(folder.File("-x") + "/in_x.bin", testing::SamplePackage(0x11223344, "X")));

    const std::string line = "patch_a.bin - Update 3 [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\n";
    const std::string usage = "Usage: korvane-scan [OPTION]... [FOLDER]\n";
    const std::string tryHelp = "Try 'korvane-scan --help' for more information.\n";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;  // a part of stdout; "" means stdout stays empty
        std::string err;  // the whole of stderr
    };
    // The cases fix which of several problems wins. Arguments are taken from left to right:
    // "--help" before "--bogus" prints the help although an extra operand came earlier, while
    // "--bogus" before "--help" is an error. "--vers" works as a shortened "--version". For
    // options that exclude each other the message has its own fixed order: "--json --tsv" is
    // reported as "--tsv and --json". Usage errors exit with 2 and leave stdout empty.
    const std::vector<Case> cases = {
        {{"--version"}, 0, std::string("korvane-scan ") + KORVANE_VERSION + "\n", ""},
        {{"--vers"}, 0, std::string("korvane-scan ") + KORVANE_VERSION + "\n", ""},
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, "  -h, --help", ""},
        {{"{}", "extra", "--help", "--bogus"}, 0, usage, ""},
        {{"--bogus", "--help"}, 2, "", "korvane-scan: unrecognized option '--bogus'\n" + tryHelp},
        {{"-x", "{}"}, 2, "", "korvane-scan: invalid option -- 'x'\n" + tryHelp},
        {{"--save=yes", "{}"}, 2, "", "korvane-scan: option '--save' doesn't allow an argument\n" + tryHelp},
        {{"{}", "B"}, 2, "", "korvane-scan: extra operand 'B'\n" + tryHelp},
        {{"--", "{}", "--tsv"}, 2, "", "korvane-scan: extra operand '--tsv'\n" + tryHelp},
        {{"--json", "--tsv", "{}"}, 2, "", "korvane-scan: --tsv and --json cannot be used together\n" + tryHelp},
        {{""}, 2, "", "korvane-scan: cannot access '': the folder name is empty\n" + tryHelp},
        {{"--save", "--", ""}, 2, "", "korvane-scan: cannot access '': the folder name is empty\n" + tryHelp},
        {{"--csv", "--json", "{}"}, 2, "", "korvane-scan: --json and --csv cannot be used together\n" + tryHelp},
        {{"--csv", "{}"}, 0,
         "\xEF\xBB\xBF,Filename,Patch Name,MediaID,MediaID (XEXs),Region (XEXs)\r\n"
         "1,patch_a.bin,Update 3,4D53078A,1A2B3C4D 5E6F7081,FFFFFFFF - Region Free\r\n",
         ""},
        {{"--", "-x"}, 0, "in_x.bin - X [11223344]", ""},
        {{"{}", "--tsv"}, 0, "\tFilename\tPatch Name\t", ""},
        {{}, 0, line, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {kScan};
        std::string shown;
        for (const std::string& arg : c.args) {
            // An empty argument must stay empty, as some cases test just that, so the folder is
            // put in for "{}" alone. The shown text keeps the "{}", which makes a failure readable
            // without the temporary path.
            argv.push_back(arg == "{}" ? folder.Path() : arg);
            shown += " " + arg;
        }
        const auto result = RunCommand(argv, folder.Path());
        EXPECT_EQ(result.exitCode, c.exitCode) << shown;
        // Empty output needs its own branch: searching for "" succeeds in any string, so the
        // find() below would pass whatever was printed.
        if (c.out.empty()) {
            EXPECT_EQ(result.out, "") << shown;
        } else {
            EXPECT_NE(result.out.find(c.out), std::string::npos) << shown << "\n" << result.out;
        }
        // Windows writes stderr in text mode: its lines end in CR LF there.
        std::string err = result.err;
        // Each round removes one CR and leaves its LF, until no pair is left: "a\r\nb\r\n" takes
        // two rounds and becomes "a\nb\n". Text without CR LF is not touched.
        for (std::size_t at; (at = err.find("\r\n")) != std::string::npos;) {
            err.erase(at, 1);
        }
        EXPECT_EQ(err, c.err) << shown;
    }
    // The "--save" case with an empty folder name ran with this folder as its working directory,
    // so a list file written to a bare relative name would turn up here. None of the cases that
    // succeed uses --save.
    EXPECT_FALSE(std::filesystem::exists(folder.File("Title_Update_List.txt"))) << "an empty folder saves nowhere";
}

// A message ends with its one line break, also where the system's description of an
// error ends with a line break of its own (Windows).
TEST(KorvaneScan, AMessageWithTheSystemsReasonIsOneLine) {
    TempFolder folder;
    const auto result = RunCommand({kScan, folder.File("gone")});
    EXPECT_EQ(result.exitCode, 1);
    const std::string prefix = "korvane-scan: cannot list folder \"" + folder.File("gone") + "\": ";
    EXPECT_EQ(result.err.substr(0, prefix.size()), prefix);
    // The check above does not end the test when it fails, so stderr may be shorter than the
    // prefix. Without min(), substr would then throw std::out_of_range instead of letting the test
    // report the mismatch.
    std::string reason = result.err.substr(std::min(prefix.size(), result.err.size()));
    if (reason.size() >= 2 && reason.compare(reason.size() - 2, 2, "\r\n") == 0) {
        reason.erase(reason.size() - 2, 1);  // Windows writes stderr in text mode
    }
    // The checks below count back from the end of the text, which needs a text that is not empty;
    // hence an ASSERT, which stops here.
    ASSERT_FALSE(reason.empty());
    // The first line break must also be the last character: for "No such file\n" the search gives
    // 12 and the size is 13. A second line break further forward, or a backslash anywhere, gives a
    // smaller index and fails.
    EXPECT_EQ(reason.find_first_of("\r\n\\"), reason.size() - 1) << reason;
    // The character before the line break must be no space or control character. The cast matters
    // where char is signed: a byte of a non-ASCII message, 0x80 or above, would count as negative
    // and fail the comparison.
    EXPECT_GT(static_cast<unsigned char>(reason[reason.size() - 2]), 0x20) << reason;
}

TEST(KorvaneScan, SaveWritesTheListFileIntoTheFolder) {
    TempFolder folder;
    WriteTwoExecutablePackage(folder, "patch_a.bin", "Update 3");
    // The old file is longer than the new content, 500 bytes against 80, so a save that wrote over
    // it without cutting it off would leave a tail of '#' and fail the comparison below.
    testing::WriteFileText(folder.File("Title_Update_List.txt"), std::string(500, '#'));
    // With both options each output keeps its own format: stdout gets the tab-separated table,
    // while the file still holds the summary list.
    const auto result = RunCommand({kScan, "--save", "--tsv", folder.Path()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, 10), "\tFilename\t");
    EXPECT_EQ(testing::ReadFileText(folder.File("Title_Update_List.txt")),
              "patch_a.bin - Update 3 [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\r\n");

    // The list file from the first save is in the folder now and is no package.
    const auto again = RunCommand({kScan, "--save", folder.Folder()});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(testing::ReadFileText(folder.File("Title_Update_List.txt")),
              "patch_a.bin - Update 3 [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\r\n");
}

// A whole package with a Japanese display name, a title ID and metadata, one whose last
// patch executable is cut before its region flags, and a file that is no package.
class KorvaneScanJson : public ::testing::Test {
protected:
    // Runs before each test of the fixture. A failed ASSERT here keeps the test's body from
    // running, so the bodies can rely on both packages being there.
    void SetUp() override {
        PackagePlan whole;
        whole.mediaId = IdFromValue(0x4D53078A);
        whole.titleId = IdFromValue(0x4D5307E6);
        whole.displayName = u"\u30BF\u30A4\u30C8\u30EB Update 2";
        // Only the JSON record shows the metadata (the other outputs do not read it).
        whole.titleName = u"Title \u30B2";
        whole.publisher = u"Publisher";
        whole.version = 0x20000401;
        whole.baseVersion = 0x20000400;
        // The two region values cover both ways of naming: 00FF00FF is expected as two names, PAL
        // and then NTSC/U, while FFFFFFFF gives the single name Region Free and not a list of all
        // regions.
        whole.entries = {PatchEntry(1, IdFromValue(0x1A2B3C4D), 0x00FF00FF),
                         PatchEntry(2, IdFromValue(0x5E6F7081), 0xFFFFFFFF)};
        ASSERT_TRUE(tools::WritePackage(folder.File("whole.bin"), whole));

        PackagePlan cut;
        cut.mediaId = IdFromValue(0x0BADF00D);
        cut.titleId = IdFromValue(0x58410912);
        cut.patchName = "Cut";
        cut.entries = {PatchEntry(1, IdFromValue(0x11111111), 0x000000FF),
                       PatchEntry(2, IdFromValue(0x22222222), 0x000000FF)};
        // The cut must fall inside the second executable, before its region flags. The first one
        // then stays readable, and the tests expect 11111111 in the output but not 22222222.
        // Changing the entries or their layout may move the cut to another place and so change the
        // reported problem.
        cut.truncateAt = tools::DataOffset(2) + 400;
        ASSERT_TRUE(tools::WritePackage(folder.File("cut.bin"), cut));

        testing::WriteFileText(folder.File("notes.txt"), "LIVE and nothing else");
    }

    TempFolder folder;
    // The damaged package still gets a normal row, made from what could be read: one executable ID
    // instead of two, and the regions of that one.
    const std::string cutLine = "cut.bin - Cut [0BADF00D] [11111111] - 000000FF - NTSC/U";
    const std::string cutReport =
        "korvane-scan: \"cut.bin\" is damaged: a patch executable is cut short before its region flags";
};

TEST_F(KorvaneScanJson, OneRecordPerPackageInTheListsOrder) {
    using nlohmann::ordered_json;
    const std::map<std::string, ordered_json> expected = {
        {"whole.bin", ordered_json::parse(
             R"({"number":0,"file":"whole.bin","patch_name":"\u30BF\u30A4\u30C8\u30EB Update 2",)"
             R"("media_id":"4D53078A","title_id":"4D5307E6",)"
             R"("title_name":"Title \u30B2","publisher":"Publisher","description":"","version":"2.0.4.1",)"
             R"("base_version":"2.0.4.0",)"
             R"("content_type":"000B0000",)"
             R"("executables":[)"
             R"({"media_id":"1A2B3C4D","regions":"00FF00FF","region_names":["PAL","NTSC/U"]},)"
             R"({"media_id":"5E6F7081","regions":"FFFFFFFF","region_names":["Region Free"]}],)"
             R"("damaged":false,"problem":null})")},
        {"cut.bin", ordered_json::parse(
             R"({"number":0,"file":"cut.bin","patch_name":"Cut","media_id":"0BADF00D","title_id":"58410912",)"
             R"("title_name":"","publisher":"","description":"","version":"0.0.0.0","base_version":"0.0.0.0",)"
             R"("content_type":"000B0000",)"
             R"("executables":[{"media_id":"11111111","regions":"000000FF","region_names":["NTSC/U"]}],)"
             R"("damaged":true,"problem":"a patch executable is cut short before its region flags"})")},
    };

    const auto list = RunCommand({kScan, folder.Path()});
    const auto json = RunCommand({kScan, "--json", folder.Path()});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.err, "") << "the damage is in the record, not on stderr";
    const std::vector<std::string> lines = LinesOf(list.out);
    const std::vector<std::string> records = LinesOf(json.out);
    ASSERT_EQ(records.size(), 2u) << json.out;
    ASSERT_EQ(lines.size(), records.size());
    // LinesOf has already split the text, so the line break after the last record has to be
    // checked on the raw output. The ASSERT on two records ensures that back() has a character to
    // read.
    EXPECT_EQ(json.out.back(), '\n');
    for (std::size_t i = 0; i < records.size(); ++i) {
        ordered_json record = ordered_json::parse(records[i]);
        EXPECT_EQ(record["number"], i + 1);
        const std::string file = record["file"];
        // rfind with position 0 tests for a prefix: it can match at the start and nowhere else.
        // Record i must name the file of list line i, which ties the order of the two formats
        // together.
        EXPECT_EQ(lines[i].rfind(file + " - ", 0), 0u) << "record " << i + 1 << " is row " << i + 1 << " of the list";
        // Stops on an unexpected file name, for which at() below would throw.
        ASSERT_EQ(expected.count(file), 1u) << file;
        // The real number was checked above; setting it to the placeholder lets the whole record
        // be compared at once. ordered_json keeps its keys in sequence and compares them so, which
        // means the order of the fields is checked too.
        record["number"] = 0;
        EXPECT_EQ(record, expected.at(file)) << records[i];
    }
}

TEST_F(KorvaneScanJson, DamageIsToldOnStderrUnlessJsonCarriesIt) {
    struct Case {
        std::vector<std::string> options;
        bool told;
    };
    // What decides is whether --json is given: its records carry the damage themselves, so stderr
    // stays silent, even when --save also writes a list that has no room for it.
    const Case cases[] = {{{}, true}, {{"--tsv"}, true}, {{"--save"}, true}, {{"--json"}, false},
                          {{"--json", "--save"}, false}};
    for (const Case& c : cases) {
        const auto result = testing::RunScan(c.options, folder.Path());
        const std::string what = c.options.empty() ? "no options" : c.options[0];
        EXPECT_EQ(result.exitCode, 0) << what;
        // The whole of stderr is compared, so a message about whole.bin or notes.txt would fail as
        // well. Damage is reported but does not count as a failure: the exit code stays 0.
        EXPECT_EQ(LinesOf(result.err), c.told ? std::vector<std::string>{cutReport} : std::vector<std::string>{})
            << what << ": only the damaged package is told";
    }

    // The damaged package's summary line is printed and saved as before, also with --json.
    const auto plain = RunCommand({kScan, folder.Path()});
    EXPECT_NE(plain.out.find(cutLine + "\n"), std::string::npos) << plain.out;
    std::string listFile;
    // Builds the expected file from the plain output. The rows are the same and the line ends
    // differ: LF on stdout, CR LF in the file.
    for (const std::string& line : LinesOf(plain.out)) {
        listFile += line + "\r\n";
    }
    ASSERT_EQ(RunCommand({kScan, "--json", "--save", folder.Path()}).exitCode, 0);
    EXPECT_EQ(testing::ReadFileText(folder.File("Title_Update_List.txt")), listFile);
}

TEST(KorvaneScan, JobsFromOneToSixtyFourGiveTheSameListAndOthersAreRefused) {
    TempFolder folder;
    for (int i = 0; i < 12; ++i) {
        WriteTwoExecutablePackage(folder, "p" + std::to_string(i), "P");
    }
    const auto plain = RunCommand({kScan, folder.Path()});
    ASSERT_EQ(plain.exitCode, 0);
    // Makes sure the reference has a row for all twelve packages, as comparing the runs below with
    // an incomplete list would prove little.
    ASSERT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 12);
    // These are the accepted spellings: value apart or attached, short or long option. "08" must
    // be read as decimal 8, though a leading zero would make it an invalid octal number. In "-rj2"
    // the r is an option of its own and j takes the rest; the folder has no subfolders, so -r
    // leaves the list unchanged.
    for (const std::vector<std::string>& jobs : std::vector<std::vector<std::string>>{
             {"-j", "1"}, {"-j64"}, {"-j128"}, {"--jobs", "3"}, {"--jobs=16"}, {"--jobs=08"}, {"-rj2"}}) {
        const auto result = testing::RunScan(jobs, folder.Path());
        EXPECT_EQ(result.exitCode, 0) << jobs.back();
        // The comparison is byte for byte, so rows must come out in the same order whatever the
        // number of jobs, not in the order in which the files were finished.
        EXPECT_EQ(result.out, plain.out) << jobs.back();
        EXPECT_EQ(result.err, "");
    }
    const std::string tryHelp = "Try 'korvane-scan --help' for more information.\n";
    // 0 and 129 lie just outside the range; the last value does not fit into 64 bits and must be
    // refused, not wrapped or clamped. The value is attached with "=" so that "-1" and the empty
    // text reach the option as its argument. The message repeats the value as typed.
    for (const char* value : {"0", "129", "-1", "4x", "abc", "", "99999999999999999999"}) {
        const auto result = RunCommand({kScan, std::string("--jobs=") + value, folder.Path()});
        EXPECT_EQ(result.exitCode, 2) << value;
        EXPECT_EQ(result.out, "");
        std::string err = result.err;
        for (std::size_t at; (at = err.find("\r\n")) != std::string::npos;) {
            err.erase(at, 1);
        }
        EXPECT_EQ(err, "korvane-scan: invalid number of jobs '" + std::string(value) + "' (from 1 to 128)\n" + tryHelp);
    }
}

TEST(KorvaneScan, RecursiveListsSubfoldersByPathAndSavesIntoTheFolder) {
    TempFolder folder;
    ASSERT_TRUE(std::filesystem::create_directories(folder.File("sub/deep")));
    WriteTwoExecutablePackage(folder, "a.bin", "A");
    WriteTwoExecutablePackage(folder, "sub/deep/b.bin", "B");
    const std::string lineA = "a.bin - A [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free";
    const std::string lineB = "sub/deep/b.bin - B [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free";
    const std::vector<std::string> lines = {lineA, lineB};  // "a.bin" sorts before "sub"

    // Runs before any --save, so the folder holds the two packages and nothing else.
    const auto flat = RunCommand({kScan, folder.Path()});
    EXPECT_EQ(flat.out, lineA + "\n") << "without -r, subfolders are passed over";
    // The second round finds the list file saved by the first. It must not become a row, and its
    // content must be replaced and not added to.
    for (const char* recursive : {"-r", "--recursive"}) {
        const auto result = RunCommand({kScan, recursive, "--save", folder.Path()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, lines[0] + "\n" + lines[1] + "\n") << recursive;
        EXPECT_EQ(testing::ReadFileText(folder.File("Title_Update_List.txt")), lines[0] + "\r\n" + lines[1] + "\r\n");
    }
    // One list covers the whole tree and lies in the folder named on the command line; the
    // subfolders that were visited get none.
    EXPECT_FALSE(std::filesystem::exists(folder.File("sub/Title_Update_List.txt")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("sub/deep/Title_Update_List.txt")));
}

// Names in Japanese, Cyrillic, Greek and accented Latin, in a folder whose own name is
// no plain ASCII either: every package is listed. --json shows the real names; the
// list, its file and --tsv keep the names' bytes as the list always held them (the
// system's code page on Windows, the names' own bytes elsewhere).
TEST(KorvaneScan, NamesInAnyScriptAreListed) {
    TempFolder base;
    const std::string folder = base.File("Päckchen パッケージ");
    // The name is UTF-8. Given to std::filesystem as a plain std::string it would be read in the
    // system's code page on Windows, and another folder name could result.
    std::filesystem::create_directory(tools::FilePath(folder));
    const std::set<std::string> names = {"ゲーム_tu.bin", "Северный.bin", "Ωμέγα ενημέρωση.bin", "Café Crème.bin"};
    for (const std::string& name : names) {
        ASSERT_TRUE(tools::WritePackage(folder + "/" + name, testing::SamplePackage(0x4D53078A, "Update")));
    }
    // The row's tail is the same for all four files, as they differ in name alone. In this
    // expected text the executable's ID is the package's ID with its upper 16 bits inverted: 4D53
    // becomes B2AC, and 078A stays.
    const std::string rest = " - Update [4D53078A] [B2AC078A] - 000000FF - NTSC/U";

    const auto plain = RunCommand({kScan, "--save", folder});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.err, "") << "no file is skipped for its name";
    const auto json = RunCommand({kScan, "--json", folder});
    const auto tsv = RunCommand({kScan, "--tsv", folder});
    const std::vector<std::string> lines = LinesOf(plain.out);
    const std::vector<std::string> records = LinesOf(json.out);
    const std::vector<std::string> rows = LinesOf(tsv.out);
    ASSERT_EQ(records.size(), names.size()) << json.out;
    ASSERT_EQ(lines.size(), names.size());
    // One more than the packages, because the first row holds the headings. Row i + 1 therefore
    // belongs to record i in the loop below.
    ASSERT_EQ(rows.size(), names.size() + 1);
    std::set<std::string> seen;
    std::string listFile;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string file = nlohmann::json::parse(records[i])["file"];
        seen.insert(file);
        // The JSON name is the starting point, as it is the real one; the bytes expected in the
        // list and the table are derived from it. Going the other way could fail on Windows, where
        // a code page may lack some of these letters.
        const std::string bytes = platform::CodePageText(file);
        EXPECT_EQ(lines[i], bytes + rest);
        // Compares the row up to and including the tab after the file name. In "1\tname\t..." the
        // first tab is at index 1, so the search starts at 2 to find the second; this holds for
        // row numbers of one digit, and there are four rows.
        EXPECT_EQ(rows[i + 1].substr(0, rows[i + 1].find('\t', 2) + 1), std::to_string(i + 1) + "\t" + bytes + "\t");
        listFile += lines[i] + "\r\n";
    }
    EXPECT_EQ(seen, names);
    EXPECT_EQ(testing::ReadFileText(folder + "/Title_Update_List.txt"), listFile);
}

// A message is one line ending in one line end (CR LF on Windows): the system's text
// keeps no line end of its own and no full stop is doubled.
TEST(KorvaneScan, AMessageIsOneLine) {
#ifdef _WIN32
    const std::string lineEnd = "\r\n";
#else
    const std::string lineEnd = "\n";
#endif
    TempFolder folder;
    const std::string missing = folder.File("Нет такой папки");
    const auto result = RunCommand({kScan, missing});
    EXPECT_EQ(result.exitCode, 1);
    const std::string start = "korvane-scan: cannot list folder \"" + platform::CodePageText(missing) + "\": ";
    ASSERT_EQ(result.err.rfind(start, 0), 0u) << result.err;
    // Asks for at least one character between the prefix and the line end. This also keeps the
    // subtraction in the next statement from wrapping around, and makes text.back() valid further
    // down.
    ASSERT_GT(result.err.size(), start.size() + lineEnd.size());
    const std::string text = result.err.substr(start.size(), result.err.size() - start.size() - lineEnd.size());
    EXPECT_EQ(result.err.substr(start.size() + text.size()), lineEnd) << result.err;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << result.err;
    EXPECT_NE(text.back(), ' ');
    // The search covers the system's text alone, so dots in the folder's path cannot cause a
    // failure.
    EXPECT_EQ(text.find(".."), std::string::npos);
}

}  // namespace
}  // namespace korvane
