// Finding the games a path names, on folders made in a temporary folder.
#include "scan/game_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tools/game_writer.h"

namespace korvane {
namespace {

using korvane::testing::TempFolder;
using tools::IdFromValue;

// Tests tell files apart by the media ID, the one value that varies here. The title ID is the same
// in each executable, so a check on it could not show which file was read.
std::vector<std::uint8_t> Xex(std::uint32_t mediaId) {
    tools::XexPlan plan;
    plan.mediaId = IdFromValue(mediaId);
    plan.titleId = IdFromValue(0x4D5307E6);
    return tools::BuildXex(plan);
}

// The parent folders are made first, so a test can name a nested path straight away. ASSERT_TRUE
// works only in a function returning void and leaves just that function: after a failed write the
// failure is recorded, but the calling test goes on.
void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(tools::WriteBytes(path, bytes)) << path;
}

std::vector<std::string> Names(const GameSearch& search) {
    std::vector<std::string> names;
    for (const FoundGame& game : search.Games) {
        names.push_back(game.Name);
    }
    // Sorting makes the comparison independent of the order in which the games were found. In
    // return, expected lists with several names must be written in ascending order.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FindGames, AFileOrAFolderHoldingDefaultXexIsOneGameNamedByThePath) {
    TempFolder temp;
    // The upper-case name shows that default.xex is matched without regard to case, even on a file
    // system that tells the cases apart.
    Write(temp.File("game/DEFAULT.XEX"), Xex(1));
    Write(temp.File("game/inner/default.xex"), Xex(2));  // not searched: the folder is a game
    Write(temp.File("loose.xex"), Xex(3));

    const GameSearch folder = FindGames(temp.File("game"));
    // The name is the path as given, without the executable's own file name: "game", not
    // "game/DEFAULT.XEX".
    EXPECT_EQ(Names(folder), std::vector<std::string>{temp.File("game")});
    ASSERT_EQ(folder.Games.size(), 1u);
    // Media ID 1 belongs to the outer executable; 2 would mean that the inner folder had been read
    // instead.
    EXPECT_EQ(folder.Games[0].Value.MediaId, IdFromValue(1));

    const GameSearch file = FindGames(temp.File("loose.xex"));
    EXPECT_EQ(Names(file), std::vector<std::string>{temp.File("loose.xex")});
}

TEST(FindGames, AFolderOfGamesIsSearchedAtAnyDepthPassingOverTheRestAndLinks) {
    TempFolder temp;
    const std::string root = temp.File("games");
    tools::SparseFile image = tools::BuildDiscImage(tools::GameDisc(0, Xex(10)));
    // The image is not written through Write, which makes parent folders, so the root has to exist
    // before the next line.
    std::filesystem::create_directories(root);
    ASSERT_TRUE(tools::WriteSparse(root + "/disc.iso", image));
    tools::GamesOnDemandPlan god;
    god.titleName = u"On Demand";
    // This game lies two folders down and its file name has no extension, so it tests both the
    // depth of the search and the recognition by content.
    Write(root + "/sub/deeper/0000000000000000", tools::BuildGamesOnDemandHeader(god));
    Write(root + "/extracted/default.xex", Xex(11));
    Write(root + "/extracted/more/default.xex", Xex(12));  // inside a game: passed over
    Write(root + "/notes.txt", {'h', 'i'});
    tools::PackagePlan update;
    // A package is a well-formed binary file but no game. Like the text file, it must be passed
    // over without setting Problem.
    Write(root + "/update.bin", tools::BuildPackage(update));
    Write(temp.File("elsewhere/default.xex"), Xex(13));
#ifndef _WIN32
    // The link's target lies outside the root, so media ID 13 could only turn up by following the
    // link. Where no link is made the expected list stays the same.
    std::filesystem::create_directory_symlink(temp.File("elsewhere"), root + "/link");
#endif

    using korvane::testing::GameBelow;
    // Written in ascending order, as Names returns them: "disc.iso", "extracted", "sub".
    const std::vector<std::string> expected = {GameBelow(root, "disc.iso"), GameBelow(root, "extracted"),
                                               GameBelow(root, "sub/deeper/0000000000000000")};
    const GameSearch search = FindGames(root);
    EXPECT_EQ(Names(search), expected);
    EXPECT_TRUE(search.Problem.empty()) << search.Problem;
    EXPECT_EQ(Names(FindGames(root + platform::PathSeparator())), expected) << "a final separator is not doubled";
}

TEST(FindGames, APathWithoutAGameSaysWhy) {
    TempFolder temp;
    std::filesystem::create_directories(temp.File("empty"));
    Write(temp.File("notes/readme.txt"), {'x'});
    tools::XexPlan damaged;
    // Without execution info the file is still named default.xex but cannot be read as a game.
    damaged.executionInfo = false;
    Write(temp.File("broken/default.xex"), tools::BuildXex(damaged));
    Write(temp.File("file.txt"), {'x'});

    EXPECT_EQ(FindGames(temp.File("empty")).Problem, "no game was found in the folder");
    EXPECT_EQ(FindGames(temp.File("notes")).Problem, "no game was found in the folder");
    // A folder with a default.xex counts as a game even when that file is damaged, so the reader's
    // reason is passed on behind "its default.xex: " instead of the answer that no game was found.
    EXPECT_EQ(FindGames(temp.File("broken")).Problem, "its default.xex: the executable has no execution info");
    EXPECT_EQ(FindGames(temp.File("file.txt")).Problem,
              "neither a default.xex, a disc image nor a Games on Demand header");
    const GameSearch missing = FindGames(temp.File("missing"));
    EXPECT_TRUE(missing.Games.empty());
    // Only the presence of a reason is checked for a missing path, not its wording.
    EXPECT_FALSE(missing.Problem.empty());
}

#ifndef _WIN32
// A path the user names is followed when it is a link (to a game folder, to a folder of
// games, to a game file); links met inside a folder still are not.
TEST(FindGames, APathNamedIsFollowedWhenItIsALink) {
    TempFolder temp;
    Write(temp.File("disc/default.xex"), Xex(1));
    Write(temp.File("library/a/default.xex"), Xex(2));
    Write(temp.File("library/b/default.xex"), Xex(3));
    Write(temp.File("other/default.xex"), Xex(4));
    // This link sits inside the library, unlike the three below, which are themselves the paths
    // handed to FindGames.
    std::filesystem::create_directory_symlink(temp.File("other"), temp.File("library/c"));
    std::filesystem::create_directory_symlink(temp.File("disc"), temp.File("disc-link"));
    std::filesystem::create_directory_symlink(temp.File("library"), temp.File("library-link"));
    std::filesystem::create_symlink(temp.File("disc/default.xex"), temp.File("xex-link"));

    EXPECT_EQ(Names(FindGames(temp.File("disc-link"))), std::vector<std::string>{temp.File("disc-link")});
    // The names keep the link the user typed, "library-link/a", and are not resolved to
    // "library/a".
    EXPECT_EQ(Names(FindGames(temp.File("library-link"))),
              (std::vector<std::string>{temp.File("library-link/a"), temp.File("library-link/b")}))
        << "the link inside is passed over";
    EXPECT_EQ(Names(FindGames(temp.File("xex-link"))), std::vector<std::string>{temp.File("xex-link")});

    EXPECT_TRUE(IsGameFolder(temp.File("disc-link")));
    const GameRead dropped = ReadGameAt(temp.File("disc-link"));
    // Value is dereferenced on the next line, so the test has to stop here if nothing was read.
    ASSERT_TRUE(dropped.Value) << dropped.Problem;
    EXPECT_EQ(dropped.Value->MediaId, IdFromValue(1));
}
#endif

// The one game a dropped path is: a folder of games is none.
TEST(ReadGameAt, AGameFileOrAnExtractedDiscButNoFolderOfGames) {
    TempFolder temp;
    Write(temp.File("disc/Default.xex"), Xex(1));
    Write(temp.File("games/a/default.xex"), Xex(2));
    Write(temp.File("loose.xex"), Xex(3));
    tools::XexPlan damaged;
    damaged.executionInfo = false;
    Write(temp.File("broken/default.xex"), tools::BuildXex(damaged));

    EXPECT_TRUE(IsGameFolder(temp.File("disc")));
    // A trailing separator must not change the answer.
    EXPECT_TRUE(IsGameFolder(temp.File("disc/")));
    EXPECT_TRUE(IsGameFolder(temp.File("broken")));  // a game folder, if a damaged one
    EXPECT_FALSE(IsGameFolder(temp.File("games")));
    EXPECT_FALSE(IsGameFolder(temp.File("loose.xex")));
    EXPECT_FALSE(IsGameFolder(temp.File("missing")));

    EXPECT_EQ(ReadGameAt(temp.File("disc")).Value->MediaId, IdFromValue(1));
    EXPECT_EQ(ReadGameAt(temp.File("loose.xex")).Value->MediaId, IdFromValue(3));
    const GameRead folderOfGames = ReadGameAt(temp.File("games"));
    EXPECT_FALSE(folderOfGames.Value);
    // FindGames would search this folder and find "a"; ReadGameAt looks only for a default.xex
    // directly inside and says that there is none.
    EXPECT_EQ(folderOfGames.Problem, "the folder holds no default.xex");
    EXPECT_EQ(ReadGameAt(temp.File("broken")).Problem, "its default.xex: the executable has no execution info");
    EXPECT_FALSE(ReadGameAt(temp.File("missing")).Problem.empty());
}

}  // namespace
}  // namespace korvane
