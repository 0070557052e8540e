// The newest rule (collection/newest.h, collection/by_game.h) as the window shows it:
// the marks of the Fits column, the rows "Newest only" keeps, and the "Games" view's
// one row per game of the library. Values in, values out, as both front ends take them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "gui/shared/game_library.h"
#include "results/result_table.h"

namespace korvane::gui {

enum class RowMark {
    None,        // fits no game (or no game is chosen)
    Newest,      // the newest update that fits one of its games
    Superseded,  // fits, but another update is the newest for its games
};

struct RowStanding {
    RowMark Mark = RowMark::None;
    // For a superseded row: "superseded by FILE, version V", or "the same version as
    // FILE, version V" when the newest is newest only by coming first.
    std::u16string ToolTip;
};

// One standing per row, relative to the library's games; all None without games.
std::vector<RowStanding> RowStandings(const Results& results, const GameLibrary& library);

// The Fits cell with its row's mark: "fits Lantern Run, disc 1 (newest)",
// "... (superseded)"; as it is for RowMark::None.
std::u16string MarkedFitsText(const std::u16string& fits, RowMark mark);

// The rows "Newest only" keeps, one flag per row: with games, the newest update that
// fits each game; without, the newest of each group of title ID and media ID.
std::vector<bool> NewestOnlyRows(const Results& results, const GameLibrary& library);

// The "Games" view's columns.
enum GameColumn {
    kGameColTitle,
    kGameColTitleId,
    kGameColMediaId,
    kGameColDisc,
    kGameColNewest,
    kGameColVersion,
    kGameColOthers,
    kGameColumnCount
};
inline constexpr std::array<const char*, kGameColumnCount> kGameColumnTitles = {
    "Game", "Title ID", "Media ID", "Disc", "Newest update", "Version", "Other updates"};

// One game of the library as the "Games" view shows it.
struct GameRow {
    std::size_t Game = 0;                // its place in the library's games
    std::optional<std::size_t> Newest;   // the newest fitting update's row
    // The row whose icon stands for the game: the newest, else an update with its
    // title ID; none when there is none.
    std::optional<std::size_t> IconRow;
    std::array<std::u16string, kGameColumnCount> Cells;
};

// The cells: the game's title (GameTitle), its IDs, "n of m" (empty when it tells no
// count), the newest update's file name and version, or "no update" and nothing; then
// "N other fitting updates" (empty for none), and for a game no update fits, "N for
// other discs or editions" or "media ID cleared: N candidates".
std::vector<GameRow> GameRows(const Results& results, const GameLibrary& library);

}  // namespace korvane::gui
