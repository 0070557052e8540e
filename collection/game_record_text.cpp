#include "collection/game_record_text.h"

#include "results/display_text.h"
#include "results/json_record.h"
#include "text/text.h"

namespace korvane {

namespace {

std::string FileOf(const Results& results, std::size_t row) { return DisplayTextUtf8(results.Rows[row].Name); }

std::string VersionOf(const Results& results, std::size_t row) {
    return VersionText(results.Rows[row].Package.Version);
}

std::string JsonFiles(const Results& results, const std::vector<std::size_t>& rows) {
    std::string array = "[";
    for (const std::size_t row : rows) {
        if (array.size() > 1) {
            array += ',';
        }
        AppendJsonString(array, FileOf(results, row));
    }
    return array + "]";
}

}  // namespace

std::string ByGameLine(const Results& results, const Game& game, const GameRecord& record,
                       const GameRecordContext& context) {
    std::string line = DisplayTextUtf8(context.GameName) + " - " + Utf16ToUtf8(DisplayUtf16(record.TitleName)) +
                       " - " + HexBytes(game.TitleId) + " - " + HexBytes(game.MediaId) + " - disc " +
                       std::to_string(game.DiscNumber) + " of " + std::to_string(game.DiscCount) + " - ";
    if (record.Newest) {
        return line + "newest: " + FileOf(results, *record.Newest) + " (" + VersionOf(results, *record.Newest) + ")\n";
    }
    line += "no update in " + DisplayTextUtf8(context.Folder);
    if (record.MediaIdCleared) {
        line += "; media ID cleared: updates for this title are listed as candidates";
        for (std::size_t i = 0; i < record.Candidates.size(); ++i) {
            line += (i == 0 ? ": " : ", ") + FileOf(results, record.Candidates[i]) + " (" +
                    VersionOf(results, record.Candidates[i]) + ")";
        }
    } else if (!record.OtherEditions.empty()) {
        line += "; " + std::to_string(record.OtherEditions.size()) + " updates for other discs or editions (media IDs";
        for (const Bytes4& id : MediaIdsOf(results, record.OtherEditions)) {
            line += " " + HexBytes(id);
        }
        line += ")";
    } else if (!record.Fitting.empty()) {
        line += "; " + std::to_string(record.Fitting.size()) + " damaged updates fit";
    }
    return line + "\n";
}

std::string ByGameJson(const Results& results, const Game& game, const GameRecord& record,
                       const GameRecordContext& context) {
    std::string json = "{\"game\":";
    AppendJsonString(json, DisplayTextUtf8(context.GameName));
    json += ",\"title_id\":\"" + HexBytes(game.TitleId) + "\",\"media_id\":\"" + HexBytes(game.MediaId) +
            "\",\"title_name\":";
    AppendJsonString(json, Utf16ToUtf8(DisplayUtf16(record.TitleName)));
    json += ",\"disc\":" + std::to_string(game.DiscNumber) + ",\"discs\":" + std::to_string(game.DiscCount) +
            ",\"newest\":";
    if (record.Newest) {
        AppendJsonString(json, FileOf(results, *record.Newest));
        json += ",\"newest_version\":\"" + VersionOf(results, *record.Newest) + "\"";
    } else {
        json += "null,\"newest_version\":null";
    }
    json += ",\"fitting\":" + JsonFiles(results, record.Fitting);
    json += ",\"other_editions\":" + JsonFiles(results, record.OtherEditions);
    json += std::string(",\"media_id_cleared\":") + (record.MediaIdCleared ? "true" : "false");
    json += ",\"candidates\":" + JsonFiles(results, record.Candidates);
    return json + "}\n";
}

}  // namespace korvane
