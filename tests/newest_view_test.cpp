// The newest rule as the window shows it: the Fits column's marks and their tooltips,
// the rows "Newest only" keeps, and the "Games" view's rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/shared/newest_view.h"
#include "results/display_text.h"
#include "scan/package_reader.h"
#include "tests/update_rows.h"

namespace korvane::gui {
namespace {

using testing::Id;
using testing::Update;

// The rows of the updates, every one for the game "Lantern Run".
Results LanternRunResults(std::vector<Update> updates) {
    for (Update& update : updates) {
        update.titleName = u"Lantern Run";
    }
    return testing::ResultsOf(updates);
}

std::string HexId(std::uint32_t titleId, std::uint32_t mediaId) {
    char name[32];
    std::snprintf(name, sizeof name, "%08X_%08X", titleId, mediaId);
    return name;
}

GameLibrary LibraryOf(std::vector<std::pair<std::uint32_t, std::uint32_t>> games) {
    GameLibrary library;
    GameSearch search;
    for (const auto& [titleId, mediaId] : games) {
        Game game;
        game.TitleId = Id(titleId);
        game.MediaId = Id(mediaId);
        game.DiscNumber = 1;
        game.DiscCount = 1;
        search.Games.push_back({"games/" + HexId(titleId, mediaId), game});
    }
    library.Add("games", std::move(search));
    return library;
}

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// Two versions of a game's update, one equal to the newest, a damaged newer one, an
// update for another edition and one for a title with no game.
const std::vector<Update> kCollection = {
    {"old.tu", 0xAAAA0001, 0x11111111, 0x00000100},
    {"new.tu", 0xAAAA0001, 0x11111111, 0x00000300},
    {"same.tu", 0xAAAA0001, 0x11111111, 0x00000300},
    {"broken.tu", 0xAAAA0001, 0x11111111, 0x00000900, true},
    {"edition.tu", 0xAAAA0001, 0x22222222, 0x00000500},
    {"alone.tu", 0xBBBB0002, 0x33333333, 0x00000100},
};

TEST(NewestView, MarksTheNewestAndTheSupersededWithWhatSupersedesThem) {
    const Results results = LanternRunResults(kCollection);
    const std::vector<RowStanding> marks = RowStandings(results, LibraryOf({{0xAAAA0001, 0x11111111}}));
    ASSERT_EQ(marks.size(), results.Rows.size());
    const RowMark expected[] = {RowMark::Superseded, RowMark::Newest, RowMark::Superseded,
                                RowMark::Superseded, RowMark::None,   RowMark::None};
    for (std::size_t row = 0; row < marks.size(); ++row) {
        EXPECT_EQ(marks[row].Mark, expected[row]) << results.Rows[row].Name;
    }
    EXPECT_EQ(Utf8(marks[0].ToolTip), "superseded by new.tu, version 0.0.3.0");
    EXPECT_EQ(Utf8(marks[2].ToolTip), "the same version as new.tu, version 0.0.3.0");
    EXPECT_EQ(Utf8(marks[3].ToolTip), "superseded by new.tu, version 0.0.3.0");  // damaged: never the newest
    EXPECT_EQ(Utf8(MarkedFitsText(u"fits Lantern Run", RowMark::Newest)), "fits Lantern Run (newest)");
    EXPECT_EQ(Utf8(MarkedFitsText(u"fits Lantern Run", RowMark::Superseded)), "fits Lantern Run (superseded)");
    EXPECT_EQ(Utf8(MarkedFitsText(u"other disc or edition", RowMark::None)), "other disc or edition");

    // Without games nothing is marked.
    for (const RowStanding& mark : RowStandings(results, GameLibrary())) {
        EXPECT_EQ(mark.Mark, RowMark::None);
    }
}

TEST(NewestView, NewestOnlyKeepsTheNewestOfEachGameOrWithoutGamesOfEachGroup) {
    const Results results = LanternRunResults(kCollection);
    EXPECT_EQ(NewestOnlyRows(results, LibraryOf({{0xAAAA0001, 0x11111111}})),
              (std::vector<bool>{false, true, false, false, false, false}));
    EXPECT_EQ(NewestOnlyRows(results, GameLibrary()), (std::vector<bool>{false, true, false, false, true, true}));
    EXPECT_EQ(NewestOnlyRows(Results(), GameLibrary()), std::vector<bool>{});
}

TEST(NewestView, TheGamesViewHasARowPerGameWithItsNewestUpdateOrWhyThereIsNone) {
    const Results results = LanternRunResults(kCollection);
    const GameLibrary library =
        LibraryOf({{0xAAAA0001, 0x11111111}, {0xAAAA0001, 0x99999999}, {0xCCCC0003, 0x44444444}, {0xAAAA0001, 0}});
    const std::vector<GameRow> rows = GameRows(results, library);
    ASSERT_EQ(rows.size(), 4u);
    struct Expected {
        std::vector<std::string> cells;
        std::optional<std::size_t> newest, icon;
    };
    const Expected expected[] = {
        {{"Lantern Run", "AAAA0001", "11111111", "1 of 1", "new.tu", "0.0.3.0", "3 other fitting updates"}, 1, 1},
        {{"Lantern Run", "AAAA0001", "99999999", "1 of 1", "no update", "", "5 for other discs or editions"},
         std::nullopt, 0},
        {{"CCCC0003_44444444", "CCCC0003", "44444444", "1 of 1", "no update", "", ""}, std::nullopt, std::nullopt},
        {{"Lantern Run", "AAAA0001", "00000000", "1 of 1", "no update", "", "media ID cleared: 5 candidates"},
         std::nullopt, 0},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::string> cells;
        for (const std::u16string& cell : rows[i].Cells) {
            cells.push_back(Utf8(cell));
        }
        EXPECT_EQ(cells, expected[i].cells);
        EXPECT_EQ(rows[i].Game, i);
        EXPECT_EQ(rows[i].Newest, expected[i].newest);
        EXPECT_EQ(rows[i].IconRow, expected[i].icon);
    }
    // Only a damaged update fits.
    const Results damaged = LanternRunResults({{"broken.tu", 0xAAAA0001, 0x11111111, 0x00000900, true}});
    EXPECT_EQ(Utf8(GameRows(damaged, LibraryOf({{0xAAAA0001, 0x11111111}}))[0].Cells[kGameColOthers]),
              "1 damaged update fits");
}

}  // namespace
}  // namespace korvane::gui
