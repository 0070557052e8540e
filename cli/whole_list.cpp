#include "cli/whole_list.h"

#include <string_view>
#include <vector>

#include "collection/by_game.h"
#include "collection/game_record_text.h"
#include "collection/newest.h"
#include "results/json_record.h"

namespace korvane::cli {

bool NeedsWholeList(const Options& options) {
    return options.newest || options.byGame || options.copyTo.has_value();
}

WholeList::WholeList(const Options& options, const GameMatch& match, Output& out, Spreadsheet* sheet)
    : options_(options), match_(match), out_(out), sheet_(sheet) {}

void WholeList::Row(std::int32_t /*number*/, const ResultRow& row) {
    // Every row comes, in order: its number is its place.
    results_.Rows.push_back(row);
}

void WholeList::End() {
    if (options_.copyTo) {
        return;
    }
    if (options_.byGame) {
        WriteByGame();
    } else if (options_.json) {
        WriteJson();
    } else {
        // --newest in the other formats (and --xlsx): their own sink, fed the newest rows alone.
        const std::unique_ptr<RowSink> rows = MakeRowSink(options_, match_, out_, sheet_);
        rows->Begin();
        for (const std::size_t row : NewestRows(results_, match_.games)) {
            rows->Row(static_cast<std::int32_t>(row + 1), results_.Rows[row]);
        }
        rows->End();
    }
}

void WholeList::WriteByGame() {
    const std::vector<GameRecord> records = RecordsByGame(results_, match_.games);
    const GameRecordContext base{std::string(), options_.folder.value_or(".")};
    for (std::size_t i = 0; i < records.size(); ++i) {
        GameRecordContext context = base;
        context.GameName = match_.names[i];
        out_.Write(options_.json ? ByGameJson(results_, match_.games[i], records[i], context)
                                 : ByGameLine(results_, match_.games[i], records[i], context),
                   Encoding::Utf8);
    }
}

// One record per newest row (with --fitting per newest row that fits), each with its
// standing and, with games, the games it fits.
void WholeList::WriteJson() {
    const std::vector<Standing> standings = Standings(results_, match_.games);
    const JsonSink sink = [this](std::string_view piece) { out_.Write(piece, Encoding::Utf8); };
    for (std::size_t i = 0; i < results_.Rows.size(); ++i) {
        const ResultRow& row = results_.Rows[i];
        if (!standings[i].Newest ||
            (options_.fitting && match_.index.GamesFitted(row.Package).empty())) {
            continue;
        }
        JsonStanding standing;
        standing.Newest = standings[i].Newest;
        if (standings[i].SupersededBy) {
            standing.SupersededBy = results_.Rows[*standings[i].SupersededBy].Name;
        }
        const std::vector<std::string> fits = match_.Fitted(row.Package);
        WriteJsonLine(static_cast<std::int32_t>(i + 1), row, sink, options_.games.empty() ? nullptr : &fits,
                      &standing);
    }
}

}  // namespace korvane::cli
