// Finds the games a path names: a game file, a folder whose top level holds
// default.xex (an extracted disc), or a folder holding games at any depth.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "scan/game.h"

namespace korvane {

struct FoundGame {
    // The path as given, or for a game found inside a given folder, that path, the
    // system's separator and the game's path below it with that separator between the
    // names.
    std::string Name;
    Game Value;
};

// A folder below the path searched that could not be read (or not whole): none of it
// was searched.
struct UnreadFolder {
    std::string Name;  // as a game found in it would be named
    platform::ErrorCode Error = 0;
};

struct GameSearch {
    std::vector<FoundGame> Games;  // in listing order
    std::string Problem;           // why the path holds no game, when Games is empty
    std::vector<UnreadFolder> Unread;  // in listing order
};

// Reads the game or games at `path`, following `path` itself when it is a link. A
// folder that is itself a game (its top level holds default.xex) counts once, by its
// folder, and is not searched further; inside a folder, files that are no game are
// passed over without a word, links to folders are never followed, and folders that
// cannot be read are named in Unread.
GameSearch FindGames(const std::string& path);

// True when `path` (followed when it is a link) is a folder whose top level holds a file
// named default.xex (an extracted disc).
bool IsGameFolder(const std::string& path);
// The one game `path` (followed when it is a link) is: a game file, or a folder whose
// top level holds default.xex. Any other folder is no game; nothing below a folder's
// top level is searched.
GameRead ReadGameAt(const std::string& path);

}  // namespace korvane
