// korvane-scan --newest, --by-game and --copy-to, and the standing in the --json
// records of --newest: run as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli_scan.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using testing::LinesOf;
using testing::ReadFileText;
using testing::TempFolder;
using testing::WriteFileText;
using tools::IdFromValue;

// Packs a version into one number: major in the top four bits, minor in the next four, build in
// sixteen and qfe in the lowest eight. V(1, 0, 3, 0) is 0x10000300, which --by-game prints as
// 1.0.3.0. The parts are not masked, so a minor above 15 or a qfe above 255 would spill into the
// part above it.
constexpr std::uint32_t V(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint32_t qfe) {
    return major << 28 | minor << 24 | build << 8 | qfe;
}

// The files below a folder, sorted, since a directory iterator promises no order and the tests
// compare whole lists. Folders are left out, so a tree of empty folders gives an empty list, and
// generic_string keeps "/" between names on every system.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    // The iterator below throws for a folder that is not there; here that counts as having no
    // files.
    if (!std::filesystem::exists(folder)) {
        return names;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            names.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Five packages: three versions for disc 1 of Frontier Racing (title 4D5307E6, media
// 000000D1), its digital edition (media 000000B9) and one of another title (41560817).
// The games: the disc, a game no update is for, and the other title's executable whose
// media ID a patch tool cleared.
class KorvaneScanCollection : public ::testing::Test {
protected:
    // The names are chosen so that their sorted order is the order of the rows: a1.bin is row 1,
    // a3.bin row 3, digital.bin row 5. Tests index the printed lines by it, so another package
    // whose name sorts between these would shift them. digital.bin has a higher version than
    // a3.bin under the same title, which shows that versions are compared within one media ID and
    // not across the title.
    void SetUp() override {
        Package("a1.bin", 0x4D5307E6, 0xD1, V(1, 0, 1, 0));
        Package("a2.bin", 0x4D5307E6, 0xD1, V(1, 0, 2, 0));
        Package("a3.bin", 0x4D5307E6, 0xD1, V(1, 0, 3, 0));
        Package("b.bin", 0x41560817, 0xB2, V(1, 0, 1, 0));
        Package("digital.bin", 0x4D5307E6, 0xB9, V(1, 0, 5, 0));
        Xex("games/disc1.xex", 0x4D5307E6, 0xD1);
        Xex("games/other.xex", 0x58410A7E, 0x01);
        Xex("games/patched.xex", 0x41560817, 0);
    }

    // Writes one package into the scanned folder. An ASSERT that fails here returns from this
    // helper alone; SetUp goes on with the next call.
    void Package(const std::string& name, std::uint32_t titleId, std::uint32_t mediaId, std::uint32_t version) {
        tools::PackagePlan plan;
        plan.titleId = IdFromValue(titleId);
        plan.mediaId = IdFromValue(mediaId);
        plan.patchName = name;
        plan.version = version;
        plan.titleName = titleId == 0x4D5307E6 ? u"Frontier Racing" : u"";
        // The patch entry carries the package's own media ID, so a package here never fits a game
        // by one ID and misses it by the other. KorvaneScanGames is where the two differ.
        plan.entries = {tools::PatchEntry(1, IdFromValue(mediaId), 0xFF)};
        ASSERT_TRUE(tools::WritePackage(packages.File(name), plan));
    }

    // Writes an executable with these two IDs below the games folder. Its parent folders are made
    // first, because a test may name one that SetUp did not use, such as "editions/god.xex".
    void Xex(const std::string& name, std::uint32_t titleId, std::uint32_t mediaId) {
        std::filesystem::create_directories(std::filesystem::path(games.File(name)).parent_path());
        ASSERT_TRUE(tools::WriteBytes(games.File(name), testing::GameXex(titleId, mediaId)));
    }

    // The lines printed; paths with "/" between their names on every system (Windows
    // joins the folders given to what lies below them with "\\").
    std::vector<std::string> Run(std::vector<std::string> options, int expectedExit = 0) {
        // The folder scanned is always `packages`; the options come from the test. `err` is
        // replaced by each run, so a test has to look at it before it calls Run or Standings
        // again. The exit code is checked with EXPECT, as an ASSERT cannot be used in a function
        // that returns a value.
        const auto result = testing::RunScan(options, packages.Path());
        EXPECT_EQ(result.exitCode, expectedExit) << result.err;
        err = Slashes(result.err);
        return LinesOf(Slashes(result.out));
    }

    // Pairs are replaced before single backslashes, otherwise an escaped separator in JSON would
    // end up as "//" and match no expected path. The search starts again from the front each time
    // and ends because every replacement shortens the text. An escaped quote would lose its
    // backslash too, so names in these tests must hold no quotes if their JSON is to be parsed.
    static std::string Slashes(std::string text) {
        // A backslash in a JSON string is written as two: one "/" for the pair.
        for (std::size_t at; (at = text.find("\\\\")) != std::string::npos;) {
            text.replace(at, 2, "/");
        }
        std::replace(text.begin(), text.end(), '\\', '/');
        return text;
    }

    // Each --json record's file and its standing: "newest", "superseded by X" or "".
    std::map<std::string, std::string> Standings(std::vector<std::string> options) {
        // The caller's options must include --newest: plain --json has no "newest" key, and
        // looking up an absent key in a const json object is undefined.
        options.push_back("--json");
        std::map<std::string, std::string> standings;
        for (const std::string& line : Run(options)) {
            const nlohmann::json record = nlohmann::json::parse(line);
            // The two fields exclude each other: a record that is the newest names no package that
            // supersedes it. Both may be unset, which becomes the empty standing below.
            EXPECT_TRUE(record["superseded_by"].is_null() || !record["newest"].get<bool>()) << line;
            standings[record["file"]] = record["newest"].get<bool>() ? "newest"
                                        : record["superseded_by"].is_null()
                                            ? ""
                                            : "superseded by " + record["superseded_by"].get<std::string>();
        }
        return standings;
    }

    // Paths as the command prints them (Slashes).
    struct SlashedFolder : TempFolder {
        // Expected paths go through the same Slashes as the printed ones, so the tests can build
        // them by joining strings and compare them whole.
        std::string Path() const { return Slashes(TempFolder::Path()); }
        std::string File(const std::string& name) const { return Slashes(TempFolder::File(name)); }
    };
    // Googletest makes a new fixture object for each test, so these folders are not shared and a
    // test may add games or fill the target freely.
    SlashedFolder packages;
    SlashedFolder games;
    SlashedFolder usb;
    std::string err;
};

// A package's standing is known only once the whole folder is read: plain --json keeps
// streaming its records as before, without it; --newest --json, which waits for the
// whole list anyway, gives each record its standing.
TEST_F(KorvaneScanCollection, JsonRecordsTellTheirStandingOnceTheWholeListIsKept) {
    for (const std::string& line : Run({"--json"})) {
        EXPECT_FALSE(nlohmann::json::parse(line).contains("newest")) << line;
    }
    // a1.bin and a2.bin drop out behind a3.bin, while digital.bin and b.bin are each alone in
    // their group of title and media ID.
    EXPECT_EQ(Standings({"--newest"}),
              (std::map<std::string, std::string>{{"a3.bin", "newest"}, {"b.bin", "newest"}, {"digital.bin", "newest"}}));
    EXPECT_EQ(Standings({"--newest", "--game", games.File("games/disc1.xex")}),
              (std::map<std::string, std::string>{{"a3.bin", "newest"}}));
    // The folder holds three games but one record is left: no package has the title of other.xex,
    // and the cleared media ID of patched.xex does not make b.bin a fit.
    const std::vector<std::string> fits = Run({"--newest", "--json", "--game", games.Path()});
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(fits[0])["fits"], nlohmann::json({games.File("games/disc1.xex")}));
}

TEST_F(KorvaneScanCollection, NewestPrintsOnlyTheNewestInEveryFormat) {
    const std::vector<std::string> all = Run({});
    ASSERT_EQ(all.size(), 5u);
    // Rows 3, 4 and 5 of the full list, compared as whole lines, so filtering must not change how
    // a line is written.
    EXPECT_EQ(Run({"--newest"}), (std::vector<std::string>{all[2], all[3], all[4]}));
    EXPECT_EQ(Run({"--newest", "--game", games.Path()}), std::vector<std::string>{all[2]});
    const std::vector<std::string> tsv = Run({"--newest", "--tsv", "--game", games.File("games/disc1.xex")});
    ASSERT_EQ(tsv.size(), 2u);
    EXPECT_EQ(tsv[1].substr(0, 9), "3\ta3.bin\t") << "rows keep their numbers";
    const std::vector<std::string> json = Run({"--newest", "--json"});
    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(json[0])["number"], 3);
    // The title row and the three newest packages.
    EXPECT_EQ(Run({"--newest", "--csv"}).size(), 4u);
    // --save still writes the whole list.
    Run({"--newest", "--save"});
    // The file must equal the five lines of the unfiltered run, each ended by CR LF, even though
    // --newest cut the printed list to three.
    EXPECT_EQ(ReadFileText(packages.File("Title_Update_List.txt")),
              all[0] + "\r\n" + all[1] + "\r\n" + all[2] + "\r\n" + all[3] + "\r\n" + all[4] + "\r\n");
}

TEST_F(KorvaneScanCollection, ByGamePrintsEveryGameWithItsNewestOrWhyNoneFits) {
    const std::string folder = games.File("games");
    const std::vector<std::string> lines = Run({"--by-game", "--game", folder});
    // One line for each game, in the order of their paths. b.bin shares its title with
    // patched.xex, but because the game's media ID is zero it is offered as a candidate and the
    // game still counts as having no update.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         folder + "/disc1.xex - Frontier Racing - 4D5307E6 - 000000D1 - disc 1 of 1 - newest: a3.bin "
                                  "(1.0.3.0)",
                         folder + "/other.xex -  - 58410A7E - 00000001 - disc 1 of 1 - no update in " +
                             packages.Path(),
                         folder + "/patched.xex -  - 41560817 - 00000000 - disc 1 of 1 - no update in " +
                             packages.Path() +
                             "; media ID cleared: updates for this title are listed as candidates: b.bin (1.0.1.0)",
                     }));
    // Another edition of the disc: its updates are counted with their media IDs.
    Xex("editions/god.xex", 0x4D5307E6, 0xC4);
    // Media ID C4 is in no package, so all four packages of the title count as other editions.
    // a1.bin, a2.bin and a3.bin share one media ID, which is why four updates come with two IDs.
    EXPECT_EQ(Run({"--by-game", "--game", games.File("editions/god.xex")}),
              std::vector<std::string>{games.File("editions/god.xex") +
                                       " - Frontier Racing - 4D5307E6 - 000000C4 - disc 1 of 1 - no update in " +
                                       packages.Path() +
                                       "; 4 updates for other discs or editions (media IDs 000000D1 000000B9)"});

    // The executable added above lies in "editions", outside this folder, so there are still three
    // records.
    const std::vector<std::string> json = Run({"--by-game", "--json", "--game", folder});
    ASSERT_EQ(json.size(), 3u);
    const nlohmann::json disc = nlohmann::json::parse(json[0]);
    EXPECT_EQ(disc["game"], folder + "/disc1.xex");
    EXPECT_EQ(disc["title_id"], "4D5307E6");
    EXPECT_EQ(disc["media_id"], "000000D1");
    EXPECT_EQ(disc["title_name"], "Frontier Racing");
    EXPECT_EQ(disc["disc"], 1);
    EXPECT_EQ(disc["discs"], 1);
    EXPECT_EQ(disc["newest"], "a3.bin");
    EXPECT_EQ(disc["newest_version"], "1.0.3.0");
    EXPECT_EQ(disc["fitting"], nlohmann::json({"a3.bin", "a2.bin", "a1.bin"}));
    EXPECT_EQ(disc["other_editions"], nlohmann::json({"digital.bin"}));
    const nlohmann::json patched = nlohmann::json::parse(json[2]);
    // With no fitting update both fields are present and null, not empty strings; b.bin shows up
    // under "candidates" instead.
    EXPECT_TRUE(patched["newest"].is_null());
    EXPECT_TRUE(patched["newest_version"].is_null());
    EXPECT_EQ(patched["media_id_cleared"], true);
    EXPECT_EQ(patched["candidates"], nlohmann::json({"b.bin"}));
}

TEST_F(KorvaneScanCollection, OptionsThatDoNotGoTogether) {
    // The game "x" is never made. The message expected is the one about the options, so the
    // combination has to be refused before the game is looked for.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--by-game"}, "korvane-scan: --by-game needs a game: add --game PATH"},
        {{"--by-game", "--tsv", "--game", "x"}, "korvane-scan: --tsv and --by-game cannot be used together"},
        {{"--copy-to", usb.Path(), "--json"}, "korvane-scan: --json and --copy-to cannot be used together"},
        {{"--copy-to", usb.Path(), "--by-game", "--game", "x"},
         "korvane-scan: --by-game and --copy-to cannot be used together"},
        {{"--dry-run"}, "korvane-scan: --dry-run needs --copy-to DIR"},
        {{"--copy-to", ""}, "korvane-scan: cannot access '': the folder name is empty"},
    };
    for (const auto& c : cases) {
        // Wrong usage ends with status 2, apart from the 1 that a failed or conflicting copy
        // gives.
        Run(c.args, 2);
        EXPECT_EQ(LinesOf(err)[0], c.message);
    }
}

TEST_F(KorvaneScanCollection, CopyToAFreshTargetThenAgainThenPastAConflict) {
    const std::string disc = games.File("games/disc1.xex");
    // Where a package must land: its title ID names the third folder, and the file keeps its name.
    const std::string title = usb.File("Content/0000000000000000/4D5307E6/000B0000/");
    const std::string other = usb.File("Content/0000000000000000/41560817/000B0000/");

    // --dry-run shows the plan and writes nothing.
    std::vector<std::string> lines = Run({"--copy-to", usb.Path(), "--dry-run"});
    // Without a game the newest of every group is planned, so a1.bin and a2.bin are absent. The
    // byte total is three times the size of a3.bin, which holds as long as the fixture's packages
    // are all equally large.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "copy: " + packages.File("a3.bin") + " -> " + title + "a3.bin",
                         "copy: " + packages.File("b.bin") + " -> " + other + "b.bin",
                         "copy: " + packages.File("digital.bin") + " -> " + title + "digital.bin",
                         "to copy 3 (" + std::to_string(std::filesystem::file_size(packages.File("a3.bin")) * 3) +
                             " bytes), already there 0, conflicts 0, refused 0",
                     }));
    EXPECT_TRUE(NamesIn(usb.Path()).empty());

    // With a game, the newest that fits it.
    lines = Run({"--copy-to", usb.Path(), "--game", disc});
    EXPECT_EQ(lines, (std::vector<std::string>{"copied: " + packages.File("a3.bin") + " -> " + title + "a3.bin",
                                               "copied 1, already there 0, conflicts 0, failed 0"}));
    EXPECT_EQ(ReadFileText(title + "a3.bin"), ReadFileText(packages.File("a3.bin")));
    // The whole target is listed, so a temporary file left beside the copy would fail this too.
    EXPECT_EQ(NamesIn(usb.Path()), std::vector<std::string>{"Content/0000000000000000/4D5307E6/000B0000/a3.bin"});
    EXPECT_EQ(err, "");

    // Again: already there, nothing written.
    lines = Run({"--copy-to", usb.Path(), "--game", disc});
    EXPECT_EQ(lines, (std::vector<std::string>{"already there: " + packages.File("a3.bin") + " -> " + title + "a3.bin",
                                               "copied 0, already there 1, conflicts 0, failed 0"}));

    // Another file where digital.bin goes: kept, named on stderr, the others still copied.
    WriteFileText(title + "digital.bin", "mine");
    lines = Run({"--copy-to", usb.Path()}, 1);
    // The conflict is counted in the last line but has no line of its own on stdout; its details
    // go to stderr. One conflict is enough for status 1, although b.bin was copied.
    EXPECT_EQ(lines, (std::vector<std::string>{"already there: " + packages.File("a3.bin") + " -> " + title + "a3.bin",
                                               "copied: " + packages.File("b.bin") + " -> " + other + "b.bin",
                                               "copied 1, already there 1, conflicts 1, failed 0"}));
    EXPECT_EQ(LinesOf(err), std::vector<std::string>{"korvane-scan: conflict: \"" + title +
                                                     "digital.bin\" is kept and \"" + packages.File("digital.bin") +
                                                     "\" not copied: another file is there"});
    EXPECT_EQ(ReadFileText(title + "digital.bin"), "mine");
    EXPECT_EQ(NamesIn(usb.Path()), (std::vector<std::string>{"Content/0000000000000000/41560817/000B0000/b.bin",
                                                             "Content/0000000000000000/4D5307E6/000B0000/a3.bin",
                                                             "Content/0000000000000000/4D5307E6/000B0000/digital.bin"}));
    // The packages are only read.
    EXPECT_EQ(NamesIn(packages.Path()),
              (std::vector<std::string>{"a1.bin", "a2.bin", "a3.bin", "b.bin", "digital.bin"}));
}

TEST_F(KorvaneScanCollection, AContentFolderInAnotherCaseIsUsed) {
    // On a file system that tells cases apart, a copy that made its own "Content" would leave a
    // second tree beside this one. The listing keeps names as stored, so the lower-case path shows
    // which folder was used.
    std::filesystem::create_directories(usb.File("content"));
    Run({"--copy-to", usb.Path(), "--game", games.File("games/disc1.xex")});
    EXPECT_EQ(NamesIn(usb.Path()), std::vector<std::string>{"content/0000000000000000/4D5307E6/000B0000/a3.bin"});
}

TEST_F(KorvaneScanCollection, ATargetThatIsNotThereIsToldAndNothingIsMade) {
    const std::string missing = usb.File("missing");
    Run({"--copy-to", missing}, 1);
    ASSERT_FALSE(LinesOf(err).empty());
    // Just the start is compared, because the reason after the colon may differ between systems.
    EXPECT_EQ(LinesOf(err)[0].rfind("korvane-scan: cannot copy to \"" + missing + "\": ", 0), 0u) << err;
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace korvane
