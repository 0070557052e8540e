// The collection's rules as tables: the newest update for each game (and for each
// group without games), one record per game, and the copy plan against a view of the
// target made up in memory.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "collection/by_game.h"
#include "collection/copy_plan.h"
#include "collection/game_record_text.h"
#include "collection/newest.h"
#include "scan/package_reader.h"
#include "tests/update_rows.h"

namespace korvane {
namespace {

using testing::Id;
using testing::ResultsOf;
using testing::Update;
using testing::V;

Game GameOf(std::uint32_t titleId, std::uint32_t mediaId, std::u16string titleName = {}) {
    Game game;
    game.TitleId = Id(titleId);
    game.MediaId = Id(mediaId);
    game.TitleName = std::move(titleName);
    return game;
}

TEST(VersionOrder, ComparesTheNumbersPartByPart) {
    EXPECT_LT(CompareVersions(V(1, 0, 9, 0), V(1, 0, 10, 0)), 0);
    EXPECT_LT(CompareVersions(V(0, 15, 65535, 255), V(1, 0, 0, 0)), 0);
    EXPECT_GT(CompareVersions(V(1, 2, 0, 0), V(1, 1, 900, 9)), 0);
    EXPECT_GT(CompareVersions(V(1, 0, 3, 2), V(1, 0, 3, 1)), 0);
    EXPECT_EQ(CompareVersions(V(2, 0, 7, 1), V(2, 0, 7, 1)), 0);
}

// What each row's standing is expected to be: "newest", "superseded by X",
// "same version as X", or "" (neither).
std::string StandingText(const Results& results, const Standing& standing) {
    if (standing.Newest) {
        return "newest";
    }
    if (!standing.SupersededBy) {
        return "";
    }
    return std::string(standing.SameVersion ? "same version as " : "superseded by ") +
           results.Rows[*standing.SupersededBy].Name;
}

struct NewestCase {
    const char* what;
    std::vector<Update> updates;
    std::vector<Game> games;
    std::vector<std::string> expected;  // per row
};

constexpr std::uint32_t kTitle = 0x4D5307E6;
constexpr std::uint32_t kOther = 0x41560817;

TEST(Newest, TheTableOfCollections) {
    const std::vector<NewestCase> cases = {
        {"several versions for one game: the highest, wherever it stands",
         {{"a", kTitle, 0xAA, V(1, 0, 1, 0)}, {"b", kTitle, 0xAA, V(1, 0, 3, 0)},
          {"c", kTitle, 0xAA, V(1, 0, 2, 0)}},
         {GameOf(kTitle, 0xAA)},
         {"superseded by b", "newest", "superseded by b"}},
        {"a damaged newest is passed over, and is itself superseded",
         {{"a", kTitle, 0xAA, V(1, 0, 1, 0)}, {"b", kTitle, 0xAA, V(1, 0, 3, 0), true}},
         {GameOf(kTitle, 0xAA)},
         {"newest", "superseded by a"}},
        {"only damaged updates fit: none is newest",
         {{"a", kTitle, 0xAA, V(1, 0, 1, 0), true}},
         {GameOf(kTitle, 0xAA)},
         {""}},
        {"equal versions: the first in the list is newest",
         {{"a", kTitle, 0xAA, V(1, 0, 2, 0)}, {"b", kTitle, 0xAA, V(1, 0, 2, 0)},
          {"c", kTitle, 0xAA, V(1, 0, 1, 0)}},
         {GameOf(kTitle, 0xAA)},
         {"newest", "same version as a", "superseded by a"}},
        {"two discs, one update for both (by its executables) and one for disc 1 alone",
         {{"both", kTitle, 0x99, V(1, 0, 2, 0), false, {0xD1, 0xD2}}, {"disc1", kTitle, 0xD1, V(1, 0, 5, 0)},
          {"disc2-old", kTitle, 0xD2, V(1, 0, 1, 0)}},
         {GameOf(kTitle, 0xD1), GameOf(kTitle, 0xD2)},
         {"newest", "newest", "superseded by both"}},
        {"another edition (other media ID) fits nothing: neither newest nor superseded",
         {{"disc", kTitle, 0xAA, V(1, 0, 1, 0)}, {"digital", kTitle, 0xBB, V(1, 0, 9, 0)},
          {"other-title", kOther, 0xAA, V(1, 0, 9, 0)}},
         {GameOf(kTitle, 0xAA)},
         {"newest", "", ""}},
        {"no games: grouped by title ID and the package's media ID",
         {{"a", kTitle, 0xAA, V(1, 0, 1, 0)}, {"b", kTitle, 0xBB, V(1, 0, 1, 0)},
          {"c", kTitle, 0xAA, V(1, 0, 4, 0)}, {"d", kOther, 0xAA, V(1, 0, 0, 0)},
          {"e", kTitle, 0xBB, V(1, 0, 1, 0)}},
         {},
         {"superseded by c", "newest", "newest", "newest", "same version as b"}},
        {"a game whose media ID was cleared fits nothing",
         {{"a", kTitle, 0xAA, V(1, 0, 1, 0)}},
         {GameOf(kTitle, 0)},
         {""}},
    };
    for (const NewestCase& c : cases) {
        const Results results = ResultsOf(c.updates);
        const std::vector<Standing> standings = Standings(results, c.games);
        std::vector<std::string> got;
        std::vector<std::string> newestRows;
        for (const Standing& standing : standings) {
            got.push_back(StandingText(results, standing));
        }
        EXPECT_EQ(got, c.expected) << c.what;
        std::vector<std::size_t> expectedNewest;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            if (c.expected[i] == "newest") {
                expectedNewest.push_back(i);
            }
        }
        EXPECT_EQ(NewestRows(results, c.games), expectedNewest) << c.what;
    }
}

std::vector<std::string> NamesOf(const Results& results, const std::vector<std::size_t>& rows) {
    std::vector<std::string> names;
    for (const std::size_t row : rows) {
        names.push_back(results.Rows[row].Name);
    }
    return names;
}

TEST(ByGame, OneRecordPerGameWithItsUpdatesNewestFirst) {
    const Results results = ResultsOf({
        {"old", kTitle, 0xD1, V(1, 0, 1, 0), false, {}, u"Frontier Racing"},
        {"broken", kTitle, 0xD1, V(1, 0, 9, 0), true},
        {"new", kTitle, 0xD1, V(1, 0, 3, 0)},
        {"same", kTitle, 0xD1, V(1, 0, 3, 0)},
        {"digital", kTitle, 0xBB, V(1, 0, 2, 0)},
        {"digital2", kTitle, 0xBB, V(1, 0, 4, 0)},
        {"elsewhere", kOther, 0xD1, V(1, 0, 1, 0)},
    });
    const std::vector<Game> games = {GameOf(kTitle, 0xD1), GameOf(kTitle, 0xCC, u"From the game"),
                                     GameOf(0x12345678, 0x01), GameOf(kTitle, 0)};
    const std::vector<GameRecord> records = RecordsByGame(results, games);
    ASSERT_EQ(records.size(), 4u);

    EXPECT_EQ(NamesOf(results, {*records[0].Newest}), std::vector<std::string>{"new"});
    EXPECT_EQ(NamesOf(results, records[0].Fitting), (std::vector<std::string>{"new", "same", "old", "broken"}));
    EXPECT_EQ(NamesOf(results, records[0].OtherEditions), (std::vector<std::string>{"digital", "digital2"}));
    EXPECT_EQ(records[0].TitleName, u"Frontier Racing");  // from its updates
    EXPECT_FALSE(records[0].MediaIdCleared);
    EXPECT_TRUE(records[0].Candidates.empty());
    EXPECT_EQ(MediaIdsOf(results, records[0].OtherEditions), std::vector<Bytes4>{Id(0xBB)});

    // No update fits; the title's updates are other editions.
    EXPECT_FALSE(records[1].Newest);
    EXPECT_TRUE(records[1].Fitting.empty());
    EXPECT_EQ(records[1].OtherEditions.size(), 6u);
    EXPECT_EQ(records[1].TitleName, u"From the game");

    // Nothing of its title at all.
    EXPECT_FALSE(records[2].Newest);
    EXPECT_TRUE(records[2].Fitting.empty() && records[2].OtherEditions.empty());
    EXPECT_EQ(records[2].TitleName, u"");

    // Media ID cleared: the title's updates are the candidates, newest first.
    EXPECT_TRUE(records[3].MediaIdCleared);
    EXPECT_FALSE(records[3].Newest);
    EXPECT_EQ(NamesOf(results, records[3].Candidates),
              (std::vector<std::string>{"digital2", "new", "same", "digital", "old", "broken"}));

    // As --by-game prints them.
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < records.size(); ++i) {
        lines.push_back(ByGameLine(results, games[i], records[i], {"game" + std::to_string(i), "pkgs"}));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "game0 - Frontier Racing - 4D5307E6 - 000000D1 - disc 0 of 0 - newest: new (1.0.3.0)\n",
                         "game1 - From the game - 4D5307E6 - 000000CC - disc 0 of 0 - no update in pkgs; 6 updates "
                         "for other discs or editions (media IDs 000000D1 000000BB)\n",
                         "game2 -  - 12345678 - 00000001 - disc 0 of 0 - no update in pkgs\n",
                         "game3 - Frontier Racing - 4D5307E6 - 00000000 - disc 0 of 0 - no update in pkgs; media ID "
                         "cleared: updates for this title are listed as candidates: digital2 (1.0.4.0), new (1.0.3.0), "
                         "same (1.0.3.0), digital (1.0.2.0), old (1.0.1.0), broken (1.0.9.0)\n",
                     }));
    EXPECT_EQ(ByGameJson(results, games[0], records[0], {"game0", "pkgs"}),
              R"({"game":"game0","title_id":"4D5307E6","media_id":"000000D1","title_name":"Frontier Racing",)"
              R"("disc":0,"discs":0,"newest":"new","newest_version":"1.0.3.0","fitting":["new","same","old","broken"],)"
              R"("other_editions":["digital","digital2"],"media_id_cleared":false,"candidates":[]})"
              "\n");
    EXPECT_EQ(ByGameJson(results, games[2], records[2], {"game2", "pkgs"}),
              R"({"game":"game2","title_id":"12345678","media_id":"00000001","title_name":"","disc":0,"discs":0,)"
              R"("newest":null,"newest_version":null,"fitting":[],"other_editions":[],"media_id_cleared":false,)"
              R"("candidates":[]})"
              "\n");
}

// A target made up in memory: folders by path, files by path with their bytes.
class FakeTarget final : public CopyTargetView {
public:
    std::map<std::string, std::vector<std::string>> folders;
    std::map<std::string, std::string> files;    // target path -> bytes
    std::map<std::string, std::string> sources;  // source path -> bytes
    std::vector<std::string> unreadable;
    TargetNameRules rules;
    int foldersAsked = 0;

    std::vector<std::string> FoldersIn(const std::string& folder) override {
        ++foldersAsked;
        const auto found = folders.find(folder);
        return found == folders.end() ? std::vector<std::string>{} : found->second;
    }
    Found Compare(const std::string& target, const std::string& source) override {
        if (std::find(unreadable.begin(), unreadable.end(), target) != unreadable.end()) {
            return Found::Unreadable;
        }
        const auto found = files.find(target);
        if (found == files.end()) {
            return Found::Nothing;
        }
        return found->second == sources.at(source) ? Found::SameBytes : Found::OtherBytes;
    }
    std::optional<std::uint64_t> SizeOf(const std::string& source) override {
        const auto found = sources.find(source);
        return found == sources.end() ? std::nullopt : std::optional<std::uint64_t>(found->second.size());
    }
    TargetNameRules NameRules() override { return rules; }
};

std::string StepText(const CopyStep& step) {
    std::string text = step.Source + " -> " + step.Target() + ": " + ActionText(step.Action);
    return step.Problem.empty() ? text : text + " (" + step.Problem + ")";
}

TEST(CopyPlan, EachStepSaysWhereAndWhatHappensThere) {
    const Results results = ResultsOf({
        {"tu_a.bin", 0x4D5307E6, 0xAA, V(1, 0, 1, 0)},
        {"tu_b.bin", 0x41560817, 0xAA, V(1, 0, 1, 0)},
        {"sub/tu_c.bin", 0x41560817, 0xBB, V(1, 0, 1, 0)},
        {"tu_d.bin", 0x58410A7E, 0xCC, V(1, 0, 1, 0)},
        {"tu_e.bin", 0x58410A7E, 0xCC, V(1, 0, 1, 0)},
        {"other/tu_e.bin", 0x58410A7E, 0xDD, V(1, 0, 1, 0)},
        {"gone.bin", 0x58410A7E, 0xEE, V(1, 0, 1, 0)},
    });
    FakeTarget target;
    for (const char* name : {"tu_a.bin", "tu_b.bin", "sub/tu_c.bin", "tu_d.bin", "tu_e.bin", "other/tu_e.bin"}) {
        target.sources[std::string("/p/") + name] = std::string("bytes of ") + name;
    }
    // An emulator's content folder in small letters, a title folder made by another
    // tool in small letters; one update already in place, one name taken by another file.
    target.folders["/usb/"] = {"content", "music"};
    target.folders["/usb/content/"] = {"0000000000000000"};
    target.folders["/usb/content/0000000000000000/"] = {"4d5307e6", "41560817"};
    target.files["/usb/content/0000000000000000/41560817/000B0000/tu_b.bin"] = "bytes of tu_b.bin";
    target.files["/usb/content/0000000000000000/41560817/000B0000/tu_c.bin"] = "something else";
    target.unreadable = {"/usb/content/0000000000000000/58410A7E/000B0000/tu_d.bin"};

    const std::vector<std::size_t> rows = {0, 1, 2, 3, 4, 0, 5, 6};
    const CopyPlan plan = PlanCopies(results, rows, "/p/", "/usb/", target);
    std::vector<std::string> steps;
    for (const CopyStep& step : plan.Steps) {
        steps.push_back(StepText(step));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "/p/tu_a.bin -> /usb/content/0000000000000000/4d5307e6/000B0000/tu_a.bin: copy",
                         "/p/tu_b.bin -> /usb/content/0000000000000000/41560817/000B0000/tu_b.bin: already there",
                         "/p/sub/tu_c.bin -> /usb/content/0000000000000000/41560817/000B0000/tu_c.bin: conflict "
                         "(another file is there)",
                         "/p/tu_d.bin -> /usb/content/0000000000000000/58410A7E/000B0000/tu_d.bin: conflict "
                         "(something is there that cannot be compared)",
                         "/p/tu_e.bin -> /usb/content/0000000000000000/58410A7E/000B0000/tu_e.bin: copy",
                         "/p/other/tu_e.bin -> /usb/content/0000000000000000/58410A7E/000B0000/tu_e.bin: conflict "
                         "(\"tu_e.bin\" goes to the same place)",
                         "/p/gone.bin -> /usb/content/0000000000000000/58410A7E/000B0000/gone.bin: refused (the "
                         "package cannot be read)",
                     }));
    EXPECT_EQ(plan.BytesToCopy, std::string("bytes of tu_a.bin").size() + std::string("bytes of tu_e.bin").size());
    EXPECT_EQ(plan.Root, "/usb/");
}

TEST(CopyPlan, AFreshTargetGetsTheConsolesFolders) {
    const Results results = ResultsOf({{"TU_1.bin", 0x4D5307E6, 0xAA, V(1, 0, 1, 0)}});
    FakeTarget target;
    target.sources["/p/TU_1.bin"] = "1234";
    const std::vector<std::size_t> rows = {0};
    const CopyPlan plan = PlanCopies(results, rows, "/p/", "/usb/", target);
    ASSERT_EQ(plan.Steps.size(), 1u);
    EXPECT_EQ(plan.Steps[0].Target(), "/usb/Content/0000000000000000/4D5307E6/000B0000/TU_1.bin");
    EXPECT_EQ(plan.Steps[0].Action, CopyAction::Copy);
    EXPECT_EQ(plan.Steps[0].Size, 4u);
    EXPECT_EQ(plan.BytesToCopy, 4u);
}

TEST(CopyPlan, NamesTheTargetRefuses) {
    const std::string name42(38, 'n');
    struct Case {
        TargetNameRules rules;
        std::string name;
        std::string problem;  // "" when taken
    };
    const TargetNameRules fat{1530, true, true};
    const TargetNameRules ext4{255, false, false};
    const std::vector<Case> cases = {
        {fat, name42 + ".bin", ""},
        {fat, name42 + "x.bin", "the name is too long for the console's drives (43 characters, at most 42)"},
        // Characters, not bytes: 42 of them in UTF-8 are taken.
        {fat, std::string(36, 'n') + "\xc3\xa9\xc3\xa9.bin", ""},
        {fat, "what?.bin", "the target's file system refuses the character '?' in names"},
        {fat, "a\tb.bin", "the target's file system refuses control characters in names"},
        {ext4, name42 + "xxxxxxxxxx.bin", ""},
        {ext4, "what?.bin", ""},
        {ext4, std::string(256, 'n'), "the name is too long for the target's file system (256 bytes, at most 255)"},
        {TargetNameRules{}, std::string(300, 'n'), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameProblem(c.name, c.rules), c.problem) << c.name;
    }
    // In a plan the step is refused and costs no space.
    const Results results = ResultsOf({{name42 + "x.bin", 0x4D5307E6, 0xAA, V(1, 0, 1, 0)}});
    FakeTarget target;
    target.rules = fat;
    target.sources["/p/" + name42 + "x.bin"] = "1234";
    const std::vector<std::size_t> rows = {0};
    const CopyPlan plan = PlanCopies(results, rows, "/p/", "/usb/", target);
    ASSERT_EQ(plan.Steps.size(), 1u);
    EXPECT_EQ(plan.Steps[0].Action, CopyAction::Refused);
    EXPECT_EQ(plan.BytesToCopy, 0u);
}

}  // namespace
}  // namespace korvane
