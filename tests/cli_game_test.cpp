// korvane-scan --game and --fitting: which games each package fits.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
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
using testing::TempFolder;
using tools::IdFromValue;
using tools::PackagePlan;
using tools::PatchEntry;

// Three packages: "a.bin" for disc 1 of game 1 by its own media ID, "b.bin" for disc 2
// of game 1 by its patch executable's, "c.bin" for game 2. The games: disc 1 as a
// default.xex, and a folder holding disc 2 as an image with its partition 33 MB in and
// game 2's Games on Demand header.
class KorvaneScanGames : public ::testing::Test {
protected:
    // Each call gives the package's own media ID and then the one in its patch entry. For a.bin
    // the first is that of disc 1, for b.bin the second is that of disc 2, and 99999999 belongs to
    // no game. A scan that looked at one of the two IDs alone would miss a fit.
    void SetUp() override {
        const auto package = [&](const char* name, std::uint32_t titleId, std::uint32_t mediaId,
                                 std::uint32_t executable) {
            PackagePlan plan;
            plan.titleId = IdFromValue(titleId);
            plan.mediaId = IdFromValue(mediaId);
            plan.patchName = name;
            plan.entries = {PatchEntry(1, IdFromValue(executable), 0xFF)};
            ASSERT_TRUE(tools::WritePackage(packages.File(name), plan));
        };
        package("a.bin", 0x11110001, 0xAAAA0001, 0x99999999);
        package("b.bin", 0x11110001, 0x99999999, 0xAAAA0002);
        package("c.bin", 0x22220002, 0xCCCC0001, 0xCCCC0001);
        ASSERT_TRUE(tools::WriteBytes(games.File("disc1.xex"), testing::GameXex(0x11110001, 0xAAAA0001)));
        // The Games on Demand header goes one folder deeper than the image and has no extension,
        // so finding it takes a search through subfolders that does not go by the file's name.
        std::filesystem::create_directories(games.File("library/more"));
        ASSERT_TRUE(tools::WriteSparse(games.File("library/disc2.iso"),
                                       tools::BuildDiscImage(tools::GameDisc(0x2080000, testing::GameXex(0x11110001, 0xAAAA0002)))));
        tools::GamesOnDemandPlan god;
        god.titleId = IdFromValue(0x22220002);
        god.mediaId = IdFromValue(0xCCCC0001);
        ASSERT_TRUE(tools::WriteBytes(games.File("library/more/god"), tools::BuildGamesOnDemandHeader(god)));
    }

    // Scans `packages` with these options and returns the printed lines. `err` holds the messages
    // of the latest run alone, so it has to be checked before the next one.
    std::vector<std::string> Run(std::vector<std::string> options, int expectedExit = 0) {
        const auto result = testing::RunScan(options, packages.Path());
        EXPECT_EQ(result.exitCode, expectedExit) << result.err;
        err = result.err;
        return LinesOf(result.out);
    }

    TempFolder packages;
    TempFolder games;
    std::string err;
};

TEST_F(KorvaneScanGames, JsonRecordsNameTheGamesEachPackageFits) {
    const std::string xex = games.File("disc1.xex");
    const std::string library = games.File("library");
    // Both spellings of the option are used, "--game PATH" and "--game=PATH", and giving it twice
    // adds games: the fits below come from both.
    const auto records = Run({"--json", "--game", xex, "--game=" + library});
    ASSERT_EQ(records.size(), 3u);
    std::map<std::string, nlohmann::json> fits;
    for (const std::string& line : records) {
        const nlohmann::json record = nlohmann::json::parse(line);
        fits[record["file"]] = record["fits"];
    }
    // a.bin and b.bin have the same title, yet each fits one disc: the media ID decides, not the
    // title alone.
    EXPECT_EQ(fits["a.bin"], nlohmann::json({xex}));
    EXPECT_EQ(fits["b.bin"], nlohmann::json({testing::GameBelow(library, "disc2.iso")}));
    EXPECT_EQ(fits["c.bin"], nlohmann::json({testing::GameBelow(library, "more/god")}));
#ifdef _WIN32
    // A folder named with the system's separator: the games found in it are named with
    // that separator alone, never mixed with "/".
    const std::string native = games.Path() + "\\library";
    for (const std::string& line : Run({"--json", "--game", native})) {
        for (const std::string fit : nlohmann::json::parse(line)["fits"]) {
            EXPECT_EQ(fit.find('/'), std::string::npos) << fit;
        }
    }
    // The library holds disc 2 and game 2, so b.bin and c.bin remain and a.bin is filtered out.
    EXPECT_EQ(Run({"--json", "--game", native, "--fitting"}).size(), 2u);
#endif

    const auto none = Run({"--json", "--game", xex});
    ASSERT_EQ(none.size(), 3u);
    for (const std::string& line : none) {
        const nlohmann::json record = nlohmann::json::parse(line);
        EXPECT_TRUE(record["fits"].is_array()) << line;
        // With a game given, a package that fits nothing still has "fits", as an empty array.
        // Without one the key is absent, as checked below, so a reader can tell "fits none" from
        // "not asked".
        EXPECT_EQ(record["fits"].size(), record["file"] == "a.bin" ? 1u : 0u) << line;
    }
    for (const std::string& line : Run({"--json"})) {
        EXPECT_FALSE(nlohmann::json::parse(line).contains("fits")) << "no --game, no fits: " << line;
    }
}

TEST_F(KorvaneScanGames, FittingPrintsOnlyThePackagesThatFitAndStillSavesTheWholeList) {
    const std::string xex = games.File("disc1.xex");
    const auto all = Run({});
    ASSERT_EQ(all.size(), 3u);
    const auto fitting = Run({"--fitting", "--game", xex, "--save"});
    // The line must be the same as in the full list, so filtering changes which lines are printed
    // and not their text.
    EXPECT_EQ(fitting, std::vector<std::string>{all[0]});
    EXPECT_EQ(testing::ReadFileText(packages.File("Title_Update_List.txt")),
              all[0] + "\r\n" + all[1] + "\r\n" + all[2] + "\r\n");
    const auto tsv = Run({"--tsv", "--fitting", "--game", games.Path()});
    ASSERT_EQ(tsv.size(), 4u) << "the title row and the three packages, each fitting a game in the folder";
    // b.bin and c.bin fit the library. The first record is b.bin, and its number is still 2, its
    // place in the whole list and not among those printed.
    const auto json = Run({"--json", "--fitting", "--game", games.File("library")});
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(json[0])["number"], 2) << "rows keep their numbers";

    // Without a game there is nothing to fit, so this is wrong usage and ends with status 2.
    Run({"--fitting"}, 2);
    EXPECT_EQ(LinesOf(err)[0], "korvane-scan: --fitting needs a game: add --game PATH");
}

TEST_F(KorvaneScanGames, APathThatIsNoGameIsToldAndTheScanStillPrints) {
    // Two bad paths come before a good one. All three packages are still printed, each bad path
    // gets a line on stderr in the order given, and the status becomes 1. A file and a folder are
    // worded differently: the file is itself no game, while the folder has none in it.
    testing::WriteFileText(games.File("notes.txt"), "no game");
    std::filesystem::create_directories(games.File("empty"));
    const auto lines = Run({"--game", games.File("notes.txt"), "--game", games.File("empty"), "--game",
                            games.File("disc1.xex")},
                           1);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(LinesOf(err),
              (std::vector<std::string>{
                  "korvane-scan: \"" + games.File("notes.txt") +
                      "\" is not a game: neither a default.xex, a disc image nor a Games on Demand header",
                  "korvane-scan: \"" + games.File("empty") + "\" is not a game: no game was found in the folder"}));
}

}  // namespace
}  // namespace korvane
