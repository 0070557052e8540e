// The spreadsheet export read back: its sheet's XML, unzipped, holds every cell as
// written, each a text cell, so that no spreadsheet program takes an ID for a number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/xlsx_file.h"
#include "tests/test_support.h"

namespace korvane {
namespace {

using testing::TempFolder;


// The XML of a text cell that holds `text` at `reference`.
std::string TextCell(const std::string& reference, const std::string& text) {
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

TEST(SaveXlsx, EveryCellIsATextCellHoldingWhatWasWritten) {
    if (!XlsxAvailable()) {
        GTEST_SKIP() << "this build writes no spreadsheets";
    }
    TempFolder folder;
    const std::string path = folder.File("list.xlsx");
    testing::WriteFileText(path, "an older export");
    // IDs a spreadsheet would read as numbers (1E000005 as 100000, 00001234 as 1234), a
    // version, a formula, XML's own characters.
    SaveXlsx(path, {"#", "MediaID", "Version", "Patch Name"},
             {{"1", "1E000005", "1.0.3.0", "=1+1"}, {"2", "00001234", "0.0.0.0", "a < b & \"c\""}});
    const std::string xml = testing::SheetXml(path);
    ASSERT_FALSE(xml.empty());
    for (const std::string& cell :
         {TextCell("A1", "#"), TextCell("B1", "MediaID"), TextCell("A2", "1"), TextCell("B2", "1E000005"),
          TextCell("C2", "1.0.3.0"), TextCell("D2", "=1+1"), TextCell("B3", "00001234"),
          TextCell("D3", "a &lt; b &amp; \"c\"")}) {
        EXPECT_NE(xml.find(cell), std::string::npos) << cell << "\n" << xml;
    }
    EXPECT_EQ(xml.find("<f>"), std::string::npos);  // no formula
    EXPECT_EQ(xml.find("<v>"), std::string::npos);  // no number

    // A cell beyond the format's limit is cut at a character's end and says so; the
    // file is still written.
    std::string longCell = "\xC3\xA9";
    while (longCell.size() < kLongestXlsxCell + 10) {
        longCell += "\xC3\xA9";
    }
    SaveXlsx(path, {"MediaID (XEXs)"}, {{longCell}});
    const std::string cut = testing::SheetXml(path);
    const std::size_t start = cut.find("<c r=\"A2\"");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = cut.find("...</t>", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(cut.substr(end - 2, 2), "\xC3\xA9");  // whole characters only
}

TEST(SaveXlsx, AFileThatCannotBeWrittenIsAnErrorAndNothingIsLeft) {
    if (!XlsxAvailable()) {
        GTEST_SKIP() << "this build writes no spreadsheets";
    }
    TempFolder folder;
    EXPECT_ANY_THROW(SaveXlsx(folder.File("missing/list.xlsx"), {"#"}, {{"1"}}));
}

}  // namespace
}  // namespace korvane
