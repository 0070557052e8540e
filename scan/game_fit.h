// Which games a package fits: their title IDs are equal and the game's media ID is the
// package's own or that of one of its patch executables. A package with a game's title
// ID that fits none of the games with it is for another disc or edition of that game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "scan/game.h"
#include "scan/package.h"

namespace korvane {

enum class Fit { None, Fits, OtherDiscOrEdition };

// The rule for one package and one game.
bool PackageFitsGame(const Package& package, const Game& game);

// The games indexed by title ID, so matching many packages against many games costs
// what the packages and the games with their title IDs cost.
class FitIndex {
public:
    FitIndex() = default;
    explicit FitIndex(std::span<const Game> games);

    // The positions in the given games of those the package fits, in their order.
    std::vector<std::size_t> GamesFitted(const Package& package) const;
    // Fits when it fits a game; OtherDiscOrEdition when it fits none but a game has its
    // title ID; otherwise None.
    Fit FitOf(const Package& package) const;

private:
    std::span<const Game> games_;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> byTitle_;
};

}  // namespace korvane
