// The window's game library: the games the rows are matched against, read from every
// path the user added (`korvane --game PATH`, "Games...", a dropped game or folder of
// games) as `korvane-scan --game` reads them (scan/game_finder.h), in the order added.
// The paths that held no game stay listed with the reason until the library is
// cleared, so the user can read them after any number of scans.
//
// Front ends: the Fits column shows FitsText; "Games..." adds with Add and clears with
// Clear; Problems is shown where it stays (a list under "Games...", a tooltip), never
// only in a status line the next message replaces.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scan/game_finder.h"
#include "scan/game_fit.h"
#include "scan/package.h"

namespace korvane::gui {

class GameLibrary {
public:
    GameLibrary() = default;
    // Copies get their own index (it points into the games it was made over).
    GameLibrary(const GameLibrary& other) : added_(other.added_) { Flatten(); }
    GameLibrary& operator=(const GameLibrary& other) {
        added_ = other.added_;
        Flatten();
        return *this;
    }

    // Reads the games at `path` and adds them; a path added before is read again in
    // its place. Returns how many games it held (0: it is listed among Problems).
    std::size_t Add(const std::string& path);
    // The same with the path already searched.
    std::size_t Add(const std::string& path, GameSearch search);
    void Clear();

    // One path added and what it held.
    struct Source {
        std::string Path;
        std::vector<FoundGame> Games;
        std::string Problem;  // its Problems line when it held none
        // The folders below it that could not be read, each as an Unsearched line.
        std::vector<std::string> Unsearched;
    };
    const std::vector<Source>& Sources() const { return added_; }

    bool Empty() const { return paths_.empty(); }
    // The paths added, in order (what the window remembers).
    const std::vector<std::string>& Paths() const { return paths_; }
    const std::vector<FoundGame>& Games() const { return games_; }
    // One line per path that held no game: "\"PATH\" is not a game: why".
    const std::vector<std::string>& Problems() const { return problems_; }
    // One line per folder below a path added that could not be read, none of it
    // searched: "Cannot search "FOLDER" for games: why".
    const std::vector<std::string>& Unsearched() const { return unsearched_; }

    Fit FitOf(const Package& package) const { return index_.FitOf(package); }
    // The games the package fits, by their place in Games().
    std::vector<std::size_t> GamesFitted(const Package& package) const { return index_.GamesFitted(package); }

private:
    // Makes the lists and the index from added_.
    void Flatten();

    std::vector<Source> added_;
    std::vector<std::string> paths_;
    std::vector<FoundGame> games_;
    std::vector<std::string> problems_;
    std::vector<std::string> unsearched_;
    std::vector<Game> values_;  // games_'s values, for index_
    FitIndex index_;            // over values_
};

// The title a game goes by in the window: the title name it tells (a Games on Demand
// header), else the one `package` tells (a package with the game's title ID: the same
// game), else the last part of the path it was found at.
std::u16string GameTitle(const FoundGame& game, const Package* package = nullptr);
// GameTitle with ", disc n" when the game is one disc of several.
std::u16string GameName(const FoundGame& game, const Package* package = nullptr);
// The Fits cell: "fits" and the names of the games the package fits, joined by "; "
// ("fits Lantern Coast, disc 1"; "fits Lantern Coast, disc 1; Lantern Coast GOTY"), "other disc or edition" when it fits none but a game of
// the library has its title ID, empty otherwise.
std::u16string FitsText(const Package& package, const GameLibrary& library);

// The library as "Games..." lists it (its menu, its tooltip): one line per path added,
// each ending with LF: "PATH: N games" for a path that held games, the Problems line for
// one that held none; empty when nothing was added.
std::u16string LibraryText(const GameLibrary& library);

}  // namespace korvane::gui
