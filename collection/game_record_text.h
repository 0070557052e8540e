// A game's record as korvane-scan --by-game prints it: one line of text, or one JSON
// object (JSON Lines). Both in UTF-8, each ending with LF.
#pragma once

#include <string>

#include "collection/by_game.h"

namespace korvane {

// What the game is told by, and what was scanned.
struct GameRecordContext {
    std::string GameName;  // the game's path, as --json's "fits" names it
    std::string Folder;    // the scanned folder as the user named it ("." for the current one)
};

// "<path> - <title name> - <title ID> - <media ID> - disc <n> of <m> - " followed by
//   "newest: <file> (<version>)" when an update fits, else
//   "no update in <folder>", and then
//     "; media ID cleared: updates for this title are listed as candidates: <file>
//      (<version>), ..." for a game whose media ID is 00000000, or
//     "; <N> updates for other discs or editions (media IDs <id> <id>)" when there are
//      other editions, or
//     "; <N> damaged updates fit" when only damaged ones fit.
std::string ByGameLine(const Results& results, const Game& game, const GameRecord& record,
                       const GameRecordContext& context);

// {"game", "title_id", "media_id", "title_name", "disc", "discs", "newest" (file or
// null), "newest_version" (or null), "fitting" (files, newest first), "other_editions"
// (files), "media_id_cleared" (true or false), "candidates" (files, newest first; []
// unless the media ID is cleared)}.
std::string ByGameJson(const Results& results, const Game& game, const GameRecord& record,
                       const GameRecordContext& context);

}  // namespace korvane
