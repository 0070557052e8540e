#include "cli/spreadsheet.h"

#include <utility>

#include "cli/output.h"
#include "cli/save.h"
#include "platform/errors.h"
#include "results/csv_record.h"

namespace korvane::cli {

Spreadsheet::Spreadsheet(std::string path, const GameMatch* match) : path_(std::move(path)), match_(match) {
    std::vector<std::string> titles(kColumnTitles.begin(), kColumnTitles.end());
    titles[kColNumber] = "#";
    if (match_ != nullptr) {
        titles.emplace_back("Fits");
    }
    try {
        sheet_ = std::make_unique<XlsxSheet>(titles);
    } catch (const Exception& e) {
        failure_ = e.Message;
    }
}

void Spreadsheet::Row(std::int32_t number, const ResultRow& row) {
    if (Failed()) {
        return;
    }
    const RowCells cells = CsvCells(number, row);
    std::vector<std::string> shown(cells.begin(), cells.end());
    if (match_ != nullptr) {
        std::string& fits = shown.emplace_back();
        for (const std::string& game : match_->Fitted(row.Package)) {
            fits += (fits.empty() ? "" : "; ") + game;
        }
    }
    try {
        sheet_->AddRow(shown);
    } catch (const Exception& e) {
        failure_ = e.Message;
        sheet_.reset();
    }
}

void Spreadsheet::TellFailure() const { Complain("cannot write \"" + path_ + "\": " + failure_); }

bool Spreadsheet::Save() {
    if (Failed()) {
        TellFailure();
        return false;
    }
    return SaveFileTold([this] { sheet_->Save(path_); }, path_);
}

}  // namespace korvane::cli
