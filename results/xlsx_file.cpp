#include "results/xlsx_file.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdint>

#include "platform/errors.h"
#include "platform/platform.h"
#include "results/list_file.h"

namespace korvane {

namespace {

// The cell as the writer takes it: libxlsxwriter refuses a string longer than the
// format's cell limit of 32,767 (LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED,
// https://docs.rs/libxlsxwriter-sys/latest/libxlsxwriter_sys/fn.worksheet_write_string.html;
// the limit: https://learn.microsoft.com/en-us/openspecs/office_file_formats/ms-xls/504b6cfc-d57b-4296-92f4-ceefc0a2ca9b).
std::string CellText(const std::string& text) {
    if (text.size() <= kLongestXlsxCell) {
        return text;
    }
    std::size_t end = kLongestXlsxCell - 3;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;  // not inside a character's bytes
    }
    return text.substr(0, end) + "...";
}

// The spreadsheet made, read back whole.
std::string MadeBytes(const std::string& path) {
    platform::ReadOnlyFile file;
    const std::int64_t size = file.Open(path) == 0 ? file.Size() : -1;
    std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), '\0');
    std::size_t done = 0;
    while (size >= 0 && done < bytes.size()) {
        const std::int64_t read = file.ReadAt(done, bytes.data() + done, bytes.size() - done);
        if (read <= 0) {
            break;
        }
        done += static_cast<std::size_t>(read);
    }
    if (size < 0 || done < bytes.size()) {
        throw Exception("Cannot read the spreadsheet made");
    }
    return bytes;
}

void Check(lxw_error error) {
    if (error != LXW_NO_ERROR) {
        throw Exception(std::string("Cannot make the spreadsheet: ") + lxw_strerror(error));
    }
}

}  // namespace

// The workbook in its temporary file; dropped unless closed.
struct XlsxSheet::Book {
    platform::TemporaryFile made;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_row_t next = 0;  // the next row's number

    ~Book() {
        if (workbook != nullptr) {
            lxw_workbook_free(workbook);  // its own temporary files are closed and go
        }
    }
    // Closes the workbook, which writes it to `made`.
    void Close() {
        lxw_workbook* closing = workbook;
        workbook = nullptr;
        Check(workbook_close(closing));
    }
};

bool XlsxAvailable() { return true; }

XlsxSheet::XlsxSheet(const std::vector<std::string>& titles) : book_(std::make_unique<Book>()) {
    // Row by row with inline strings: memory bounded by a row, whatever the count.
    if (book_->made.Path().empty()) {
        throw Exception("Cannot make a temporary file for the spreadsheet");
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    book_->workbook = workbook_new_opt(book_->made.Path().c_str(), &options);
    if (book_->workbook == nullptr) {
        throw Exception("Cannot make the spreadsheet");
    }
    book_->sheet = workbook_add_worksheet(book_->workbook, nullptr);
    if (book_->sheet == nullptr) {
        throw Exception("Cannot make the spreadsheet");
    }
    AddRow(titles);
    worksheet_freeze_panes(book_->sheet, 1, 0);
}

XlsxSheet::~XlsxSheet() = default;

void XlsxSheet::AddRow(const std::vector<std::string>& cells) {
    for (std::size_t column = 0; column < cells.size(); ++column) {
        Check(worksheet_write_string(book_->sheet, book_->next, static_cast<lxw_col_t>(column),
                                     CellText(cells[column]).c_str(), nullptr));
    }
    ++book_->next;
}

void XlsxSheet::Save(const std::string& path) {
    // Made in a temporary file of its own, then written to `path` as any export is, so
    // that `path` holds the whole spreadsheet or what it held before.
    book_->Close();
    const std::string bytes = MadeBytes(book_->made.Path());
    SaveFile(path, bytes);
}

}  // namespace korvane
