// The Qt window's spreadsheet export: the columns shown with their titles, every ID a
// text cell, and the suffix added for a name typed without one.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>

#include "gui/qt/form2.h"
#include "results/xlsx_file.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"

namespace korvane::qt {
namespace {

using testing::TempFolder;


TEST(Form2Export, TheSpreadsheetHoldsTheColumnsShownWithEveryIdAsText) {
    if (!XlsxAvailable()) {
        GTEST_SKIP() << "this build writes no spreadsheets";
    }
    TempFolder folder;
    tools::PackagePlan plan;
    plan.mediaId = tools::IdFromValue(0x1E000005);
    plan.patchName = "Update";
    plan.entries = {tools::PatchEntry(20, tools::IdFromValue(0x00001234), 0xFFFFFFFF)};
    ASSERT_TRUE(tools::WritePackage(folder.File("a.tu"), plan));
    TForm2 form(folder.Folder());
    form.show();
    form.Button1Click();
    while (form.Controller().Running()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents();
    // Typed without its suffix: the spreadsheet's is added.
    form.ExportChosen(QString::fromStdString(folder.File("list")), gui::ExportFormat::Xlsx);
    const std::string xml = testing::SheetXml(folder.File("list.xlsx"));
    for (const char* text : {"#", "MediaID", "MediaID (XEXs)", "1E000005", "00001234", "a.tu"}) {
        EXPECT_NE(xml.find(std::string("t=\"inlineStr\"><is><t>") + text + "</t></is>"), std::string::npos) << text << "\n" << xml;
    }
    EXPECT_EQ(xml.find("<v>"), std::string::npos);  // no number cell
    EXPECT_NE(form.StatusMessage->toolTip().toStdString().find("Exported 1 row to " + folder.File("list.xlsx")),
              std::string::npos);
}

}  // namespace
}  // namespace korvane::qt
