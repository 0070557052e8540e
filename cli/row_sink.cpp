#include "cli/row_sink.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "results/csv_record.h"
#include "results/json_record.h"
#include "results/tsv.h"

namespace korvane::cli {

namespace {

// The summary lines, each followed by LF, byte for byte as the list file holds them.
class SummaryLines final : public RowSink {
public:
    explicit SummaryLines(Output& out) : out_(out) {}
    void Row(std::int32_t /*number*/, const ResultRow& row) override { out_.Write(BuildSummaryLine(row) + '\n'); }

private:
    Output& out_;
};

// The result table: the title line, then one line per row.
class TsvRows final : public RowSink {
public:
    explicit TsvRows(Output& out) : out_(out) {}
    void Begin() override { out_.Write(TsvTitleLine()); }
    void Row(std::int32_t number, const ResultRow& row) override { out_.Write(TsvLine(number, row)); }

private:
    Output& out_;
};

// CSV (UTF-8, as its byte order mark says): the byte order mark and the titles, then
// one record per row.
class CsvRows final : public RowSink {
public:
    explicit CsvRows(Output& out) : out_(out) {}
    void Begin() override { out_.Write(CsvHeader(), Encoding::Utf8); }
    void Row(std::int32_t number, const ResultRow& row) override {
        out_.Write(CsvLine(number, row), Encoding::Utf8);
    }

private:
    Output& out_;
};

// One JSON record per row (JSON Lines), written as it is built; with games given each
// says which of them it fits.
class JsonRows final : public RowSink {
public:
    JsonRows(Output& out, const GameMatch* match) : out_(out), match_(match) {}
    void Row(std::int32_t number, const ResultRow& row) override {
        const JsonSink sink = [this](std::string_view piece) { out_.Write(piece, Encoding::Utf8); };
        if (match_ == nullptr) {
            WriteJsonLine(number, row, sink);
            return;
        }
        const std::vector<std::string> fits = match_->Fitted(row.Package);
        WriteJsonLine(number, row, sink, &fits);
    }

private:
    Output& out_;
    const GameMatch* match_;  // null without --game
};

// --xlsx: the rows into the spreadsheet, which is written once the scan has ended.
class XlsxRows final : public RowSink {
public:
    explicit XlsxRows(Spreadsheet& sheet) : sheet_(sheet) {}
    void Row(std::int32_t number, const ResultRow& row) override { sheet_.Row(number, row); }

private:
    Spreadsheet& sheet_;
};

// --fitting: only the rows that fit at least one game.
class FittingRows final : public RowSink {
public:
    FittingRows(std::unique_ptr<RowSink> next, const GameMatch& match) : next_(std::move(next)), match_(match) {}
    void Begin() override { next_->Begin(); }
    void Row(std::int32_t number, const ResultRow& row) override {
        if (!match_.index.GamesFitted(row.Package).empty()) {
            next_->Row(number, row);
        }
    }
    void End() override { next_->End(); }

private:
    std::unique_ptr<RowSink> next_;
    const GameMatch& match_;
};

}  // namespace

std::unique_ptr<RowSink> MakeRowSink(const Options& options, const GameMatch& match, Output& out,
                                     Spreadsheet* sheet) {
    std::unique_ptr<RowSink> sink;
    if (sheet != nullptr) {
        sink = std::make_unique<XlsxRows>(*sheet);
    } else if (options.json) {
        sink = std::make_unique<JsonRows>(out, options.games.empty() ? nullptr : &match);
    } else if (options.csv) {
        sink = std::make_unique<CsvRows>(out);
    } else if (options.tsv) {
        sink = std::make_unique<TsvRows>(out);
    } else {
        sink = std::make_unique<SummaryLines>(out);
    }
    if (options.fitting) {
        sink = std::make_unique<FittingRows>(std::move(sink), match);
    }
    return sink;
}

}  // namespace korvane::cli
