// Which update to use for each game. Title updates are cumulative, so the one to use
// is the newest: among the whole (not damaged) packages that fit a game, the one with
// the highest version; of equal versions the first in the list's order. Without
// games, the packages are grouped by title ID and the package's media ID, and each
// group has its newest the same way. Values in, values out: no disk, no threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "results/result_table.h"
#include "scan/game.h"

namespace korvane {

// Orders two versions by their numbers, major, minor, build, then qfe: negative when
// `a` is older, 0 when they are equal, positive when `a` is newer.
int CompareVersions(std::uint32_t a, std::uint32_t b);

// Where one row stands among the updates for its games (or its group).
struct Standing {
    // The newest for at least one game it fits (without games: for its group).
    bool Newest = false;
    // For a row that is not newest but fits a game (belongs to a group) that has a
    // newest: that newest row (an index into the rows), of the first such game.
    std::optional<std::size_t> SupersededBy;
    // SupersededBy has the same version: it is newest only by coming first.
    bool SameVersion = false;
};

// One standing per row, in the rows' order. With games, relative to the games each
// row fits (a row that fits none has neither); without games, to the groups.
std::vector<Standing> Standings(const Results& results, std::span<const Game> games);

// The rows of each game (without games: of each group) as the newest rule orders
// them: the whole rows by version, highest first, equal versions in the rows' order;
// then the damaged ones the same way. The first is the newest when it is whole.
std::vector<std::size_t> NewestFirst(const Results& results, std::vector<std::size_t> rows);

// The newest of `rows` (indexes into the results): none when none of them is whole.
std::optional<std::size_t> NewestOf(const Results& results, std::span<const std::size_t> rows);

// The newest rows, each once, in the rows' order: with games the newest that fits each
// game, without games the newest of each group.
std::vector<std::size_t> NewestRows(const Results& results, std::span<const Game> games);

}  // namespace korvane
