/*
 * Matches packages with games by title ID first, then by media ID. FitIndex groups the positions
 * of the games under their title ID read as a big-endian number, so a query compares media IDs
 * just within one group. The index keeps a span, not copies: the games must outlive it and must
 * not be reordered or changed meanwhile.
 */
#include "scan/game_fit.h"

#include "scan/package_reader.h"

namespace korvane {

bool PackageFitsGame(const Package& package, const Game& game) {
    if (package.TitleId != game.TitleId) {
        return false;
    }
    if (package.MediaId == game.MediaId) {
        return true;
    }
    for (const PatchExecutable& executable : package.Executables) {
        if (executable.MediaId == game.MediaId) {
            return true;
        }
    }
    return false;
}

FitIndex::FitIndex(std::span<const Game> games) : games_(games) {
    for (std::size_t i = 0; i < games.size(); ++i) {
        // Positions go in ascending, which is what keeps the results of GamesFitted in the games'
        // order.
        byTitle_[ReadBigEndian32(games[i].TitleId.data())].push_back(i);
    }
}

std::vector<std::size_t> FitIndex::GamesFitted(const Package& package) const {
    std::vector<std::size_t> fitted;
    const auto found = byTitle_.find(ReadBigEndian32(package.TitleId.data()));
    if (found == byTitle_.end()) {
        return fitted;
    }
    for (const std::size_t i : found->second) {
        if (PackageFitsGame(package, games_[i])) {
            fitted.push_back(i);
        }
    }
    return fitted;
}

Fit FitIndex::FitOf(const Package& package) const {
    if (!byTitle_.contains(ReadBigEndian32(package.TitleId.data()))) {
        return Fit::None;
    }
    return GamesFitted(package).empty() ? Fit::OtherDiscOrEdition : Fit::Fits;
}

}  // namespace korvane
