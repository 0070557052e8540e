#include "cli/games.h"

#include <utility>

#include "cli/output.h"
#include "platform/platform.h"
#include "scan/game_finder.h"

namespace korvane::cli {

std::vector<std::string> GameMatch::Fitted(const Package& package) const {
    std::vector<std::string> fitted;
    for (const std::size_t i : index.GamesFitted(package)) {
        fitted.push_back(names[i]);
    }
    return fitted;
}

GameMatch FindGivenGames(const std::vector<std::string>& paths, bool& ok) {
    ok = true;
    GameMatch match;
    for (const std::string& path : paths) {
        GameSearch search = FindGames(path);
        if (search.Games.empty()) {
            Complain("\"" + path + "\" is not a game: " + search.Problem);
            ok = false;
        }
        // A folder that could not be read may hold the very game a package fits: the
        // answer would be incomplete, so it is named and the run fails.
        for (const UnreadFolder& folder : search.Unread) {
            Complain("cannot search \"" + folder.Name + "\" for games: " + platform::SystemErrorText(folder.Error));
            ok = false;
        }
        for (FoundGame& game : search.Games) {
            match.names.push_back(std::move(game.Name));
            match.games.push_back(game.Value);
        }
    }
    match.index = FitIndex(match.games);
    return match;
}

}  // namespace korvane::cli
