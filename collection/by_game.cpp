#include "collection/by_game.h"

#include <algorithm>

#include "collection/newest.h"
#include "scan/game_fit.h"

namespace korvane {

namespace {

constexpr Bytes4 kClearedMediaId = {0, 0, 0, 0};

}  // namespace

std::vector<GameRecord> RecordsByGame(const Results& results, std::span<const Game> games) {
    std::vector<GameRecord> records(games.size());
    for (std::size_t i = 0; i < games.size(); ++i) {
        const Game& game = games[i];
        GameRecord& record = records[i];
        std::vector<std::size_t> fitting;
        for (std::size_t row = 0; row < results.Rows.size(); ++row) {
            const Package& package = results.Rows[row].Package;
            if (package.TitleId != game.TitleId) {
                continue;
            }
            (PackageFitsGame(package, game) ? fitting : record.OtherEditions).push_back(row);
        }
        record.Newest = NewestOf(results, fitting);
        record.Fitting = NewestFirst(results, std::move(fitting));
        record.MediaIdCleared = game.MediaId == kClearedMediaId;
        if (record.MediaIdCleared) {
            record.Candidates = NewestFirst(results, record.OtherEditions);
        }
        record.TitleName = game.TitleName;
        for (const auto* rows : {&record.Fitting, &record.OtherEditions}) {
            for (const std::size_t row : *rows) {
                if (record.TitleName.empty()) {
                    record.TitleName = results.Rows[row].Package.TitleName;
                }
            }
        }
    }
    return records;
}

std::vector<Bytes4> MediaIdsOf(const Results& results, std::span<const std::size_t> rows) {
    std::vector<Bytes4> ids;
    for (const std::size_t row : rows) {
        const Bytes4& id = results.Rows[row].Package.MediaId;
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            ids.push_back(id);
        }
    }
    return ids;
}

}  // namespace korvane
