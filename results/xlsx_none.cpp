#include "platform/errors.h"
#include "results/xlsx_file.h"

namespace korvane {

struct XlsxSheet::Book {};

bool XlsxAvailable() { return false; }

XlsxSheet::XlsxSheet(const std::vector<std::string>&) {
    throw Exception("This build cannot write spreadsheets (.xlsx): save as CSV instead");
}

XlsxSheet::~XlsxSheet() = default;

void XlsxSheet::AddRow(const std::vector<std::string>&) {}

void XlsxSheet::Save(const std::string&) {}

}  // namespace korvane
