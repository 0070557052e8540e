// One record per game: what the collection holds for it. This is also where a game
// that no update fits is explained: the updates for its title that fit another disc
// or edition, or a game whose media ID a patch tool has cleared to 00000000 (which no
// update can fit), with the title's updates offered as candidates.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "results/result_table.h"
#include "scan/game.h"

namespace korvane {

struct GameRecord {
    // The newest whole update that fits the game (an index into the rows); none when
    // none fits.
    std::optional<std::size_t> Newest;
    // The rows that fit the game, newest first (NewestFirst).
    std::vector<std::size_t> Fitting;
    // The rows with the game's title ID that do not fit it (another disc or edition,
    // another media ID), in the rows' order.
    std::vector<std::size_t> OtherEditions;
    // The game's media ID is 00000000, as a patch tool leaves it: the title's updates
    // (the other editions) newest first, as candidates; empty otherwise.
    bool MediaIdCleared = false;
    std::vector<std::size_t> Candidates;
    // The game's title name, else that of the first of its updates (fitting, then
    // other editions) that names one; empty when nothing does.
    std::u16string TitleName;
};

// One record per game, in the games' order.
std::vector<GameRecord> RecordsByGame(const Results& results, std::span<const Game> games);

// The distinct media IDs of the packages of `rows`, in the rows' order.
std::vector<Bytes4> MediaIdsOf(const Results& results, std::span<const std::size_t> rows);

}  // namespace korvane
