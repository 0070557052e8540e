#include "platform/errors.h"
#include "results/xlsx_file.h"

namespace korvane {

bool XlsxAvailable() { return false; }

void SaveXlsx(const std::string&, const std::vector<std::string>&, const std::vector<std::vector<std::string>>&) {
    throw Exception("This build cannot write spreadsheets (.xlsx): save as CSV instead");
}

}  // namespace korvane
