// Finds the games a path names: a game file, a folder whose top level holds
// default.xex (an extracted disc), or a folder holding games at any depth.
#pragma once

#include <string>
#include <vector>

#include "scan/game.h"

namespace korvane {

struct FoundGame {
    // The path as given, or for a game found inside a given folder, that path, "/" and
    // the game's path below it.
    std::string Name;
    Game Value;
};

struct GameSearch {
    std::vector<FoundGame> Games;  // in listing order
    std::string Problem;           // why the path holds no game, when Games is empty
};

// Reads the game or games at `path`. A folder that is itself a game (its top level
// holds default.xex) counts once, by its folder, and is not searched further; inside a
// folder, files that are no game are passed over without a word and links to folders
// are never followed.
GameSearch FindGames(const std::string& path);

// True when `path` is a folder whose top level holds a file named default.xex (an
// extracted disc).
bool IsGameFolder(const std::string& path);
// The one game `path` is: a game file, or a folder whose top level holds default.xex.
// Any other folder is no game; nothing below a folder's top level is searched.
GameRead ReadGameAt(const std::string& path);

}  // namespace korvane
