/*
 * Turns the newest rule's results into marks, tooltips, filter flags and table cells. Each builder
 * copies the library's game values in library order, hands them with the rows to the collection
 * code, and maps the positions that come back onto rows and games. Nothing is kept between calls,
 * so the results describe the rows and library passed in and must be built again when either
 * changes.
 */
#include "gui/shared/newest_view.h"

#include <span>

#include "collection/by_game.h"
#include "collection/newest.h"
#include "results/display_text.h"
#include "text/text.h"

namespace korvane::gui {

namespace {

// Keeps the order of Games(), which lets GameRows use one index for the record, the value and the
// library's game.
std::vector<Game> GameValues(const GameLibrary& library) {
    std::vector<Game> games;
    games.reserve(library.Games().size());
    for (const FoundGame& found : library.Games()) {
        games.push_back(found.Value);
    }
    return games;
}

std::u16string Words(const std::string& text) { return DisplayText(text); }

std::u16string Count(std::size_t count, const char* one, const char* many) {
    return Words(std::to_string(count) + " " + (count == 1 ? one : many));
}

}  // namespace

// Rows start as None, and a row that is neither newest nor superseded by a listed row stays so.
std::vector<RowStanding> RowStandings(const Results& results, const GameLibrary& library) {
    std::vector<RowStanding> marks(results.Rows.size());
    if (library.Games().empty()) {
        return marks;
    }
    const std::vector<Game> games = GameValues(library);
    const std::vector<Standing> standings = Standings(results, games);
    for (std::size_t row = 0; row < standings.size() && row < marks.size(); ++row) {
        const Standing& standing = standings[row];
        if (standing.Newest) {
            marks[row].Mark = RowMark::Newest;
        } else if (standing.SupersededBy && *standing.SupersededBy < results.Rows.size()) {
            const ResultRow& newest = results.Rows[*standing.SupersededBy];
            marks[row].Mark = RowMark::Superseded;
            // SupersededBy is a row position, so the tooltip reads that row's name and version:
            // "superseded by FILE, version V".
            marks[row].ToolTip = Words(standing.SameVersion ? "the same version as " : "superseded by ") +
                                 DisplayText(newest.Name) + Words(", version " + VersionText(newest.Package.Version));
        }
    }
    return marks;
}

std::u16string MarkedFitsText(const std::u16string& fits, RowMark mark) {
    switch (mark) {
        case RowMark::Newest: return fits + u" (newest)";
        case RowMark::Superseded: return fits + u" (superseded)";
        case RowMark::None: break;
    }
    return fits;
}

std::vector<bool> NewestOnlyRows(const Results& results, const GameLibrary& library) {
    std::vector<bool> keep(results.Rows.size(), false);
    // An empty library is passed on as an empty game list instead of returning early as
    // RowStandings does, since the filter also works without games.
    for (const std::size_t row : NewestRows(results, GameValues(library))) {
        if (row < keep.size()) {
            keep[row] = true;
        }
    }
    return keep;
}

std::vector<GameRow> GameRows(const Results& results, const GameLibrary& library) {
    const std::vector<Game> games = GameValues(library);
    const std::vector<GameRecord> records = RecordsByGame(results, games);
    std::vector<GameRow> rows;
    rows.reserve(records.size());
    for (std::size_t index = 0; index < records.size() && index < games.size(); ++index) {
        const GameRecord& record = records[index];
        const Game& game = games[index];
        GameRow row;
        row.Game = index;
        row.Newest = record.Newest;
        // The icon falls back from the newest update to the first fitting one, then to the first
        // for another edition. The same row lends its title name below when the game has none.
        if (record.Newest) {
            row.IconRow = record.Newest;
        } else if (!record.Fitting.empty()) {
            row.IconRow = record.Fitting.front();
        } else if (!record.OtherEditions.empty()) {
            row.IconRow = record.OtherEditions.front();
        }
        const Package* named = row.IconRow ? &results.Rows[*row.IconRow].Package : nullptr;
        row.Cells[kGameColTitle] = GameTitle(library.Games()[index], named);
        row.Cells[kGameColTitleId] = Words(HexBytes(game.TitleId));
        row.Cells[kGameColMediaId] = Words(HexBytes(game.MediaId));
        // A count of zero leaves the cell empty, while a single disc still shows "1 of 1".
        if (game.DiscCount > 0) {
            row.Cells[kGameColDisc] =
                Words(std::to_string(game.DiscNumber) + " of " + std::to_string(game.DiscCount));
        }
        std::u16string others;
        if (record.Newest) {
            const ResultRow& newest = results.Rows[*record.Newest];
            row.Cells[kGameColNewest] = DisplayText(newest.Name);
            row.Cells[kGameColVersion] = Words(VersionText(newest.Package.Version));
            // The newest is itself one of the fitting updates, so three fitting give "2 other
            // fitting updates". With just one the cell stays empty.
            if (record.Fitting.size() > 1) {
                others = Count(record.Fitting.size() - 1, "other fitting update", "other fitting updates");
            }
        } else {
            row.Cells[kGameColNewest] = u"no update";
            // Updates that fit although none is newest are reported as damaged, so the user sees
            // why the row says "no update".
            if (!record.Fitting.empty()) {
                others = Count(record.Fitting.size(), "damaged update fits", "damaged updates fit");
            }
            // A cleared media ID takes precedence, so the count for other editions is left out
            // then. Either text follows the damaged count after "; ", as in "2 damaged updates
            // fit; media ID cleared: 3 candidates", and stands alone without one.
            if (record.MediaIdCleared) {
                others += (others.empty() ? u"" : u"; ") +
                          Words("media ID cleared: " + std::to_string(record.Candidates.size()) + " candidates");
            } else if (!record.OtherEditions.empty()) {
                others += (others.empty() ? u"" : u"; ") +
                          Count(record.OtherEditions.size(), "for another disc or edition", "for other discs or editions");
            }
        }
        row.Cells[kGameColOthers] = std::move(others);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace korvane::gui
