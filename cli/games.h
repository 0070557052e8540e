// The games given with --game, and which of them each package fits.
#pragma once

#include <string>
#include <vector>

#include "scan/game.h"
#include "scan/game_fit.h"
#include "scan/package.h"

namespace korvane::cli {

struct GameMatch {
    GameMatch() = default;
    // Moved, never copied: `index` points into `games`, whose elements a move keeps.
    GameMatch(GameMatch&&) = default;
    GameMatch& operator=(GameMatch&&) = default;
    GameMatch(const GameMatch&) = delete;
    GameMatch& operator=(const GameMatch&) = delete;

    std::vector<std::string> names;  // each game's name, as --json's "fits" gives it
    std::vector<Game> games;
    FitIndex index;  // over `games`

    // The names of the games the package fits.
    std::vector<std::string> Fitted(const Package& package) const;
};

// Reads the games at every PATH given, in order. A PATH that holds no game is told on
// stderr; `ok` is then false (exit status 1), and the scan runs all the same.
GameMatch FindGivenGames(const std::vector<std::string>& paths, bool& ok);

}  // namespace korvane::cli
