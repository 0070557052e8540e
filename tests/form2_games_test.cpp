// The Qt window's collection views: the newest and superseded updates marked in the
// Fits column, "Newest only", and the "Games" view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <algorithm>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/qt/form2.h"
#include "gui/shared/copy_job.h"
#include "gui/shared/newest_view.h"
#include "gui/shared/window_design.h"
#include "tests/test_fixtures.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane::qt {
namespace {

using testing::TempFolder;

class Form2GamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two versions of an update for the game, one for another edition, one for no game.
        testing::WriteLanternRunUpdates(folder_, 0x22222222);
        ASSERT_TRUE(tools::WriteBytes(games_.File("default.xex"), testing::GameXex(0x4D5307E6, 0x22222222)));
        form_ = std::make_unique<TForm2>(folder_.Folder());
        form_->setWindowState(Qt::WindowNoState);
        form_->show();
        form_->resize(1280, 800);
        form_->Button1Click();
        while (form_->Controller().Running()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QCoreApplication::processEvents();
    }

    // A column of the grid as shown, top to bottom.
    std::vector<std::string> ShownColumn(int column) const {
        std::vector<std::string> cells;
        const QAbstractItemModel* model = form_->Grid->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            cells.push_back(model->index(row, column).data().toString().toStdString());
        }
        return cells;
    }

    TempFolder folder_;
    TempFolder games_;
    std::unique_ptr<TForm2> form_;
};

TEST_F(Form2GamesTest, TheFitsColumnMarksTheNewestAndDimsTheSupersededNamingWhatSupersedesThem) {
    form_->AddGames(games_.File("default.xex"));
    EXPECT_EQ(ShownColumn(gui::kColFits),
              (std::vector<std::string>{"fits Lantern Run (superseded)", "fits Lantern Run (newest)",
                                        "other disc or edition", ""}));
    // Dimmed, and every cell's tooltip names the newest.
    const QModelIndex old = form_->Grid->model()->index(0, kColFileName);
    EXPECT_EQ(old.data(Qt::ForegroundRole).value<QBrush>().color(),
              QApplication::palette().brush(QPalette::Disabled, QPalette::Text).color());
    EXPECT_FALSE(form_->Grid->model()->index(1, kColFileName).data(Qt::ForegroundRole).isValid());
    QStyleOptionViewItem option;
    option.rect = form_->Grid->visualRect(old);
    option.font = form_->Grid->font();
    option.fontMetrics = form_->Grid->fontMetrics();
    EXPECT_EQ(form_->Cells()->ToolTip(option, old, form_->Grid).toStdString(), "superseded by b_new.tu, version 0.0.3.0");

    // Without games nothing is marked.
    form_->ClearGames();
    EXPECT_EQ(ShownColumn(gui::kColFits), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_FALSE(old.data(Qt::ForegroundRole).isValid());
}

TEST_F(Form2GamesTest, NewestOnlyShowsTheNewestOfEachGameOrOfEachGroupAndExportTakesWhatIsShown) {
    form_->SetNewestOnly(true);
    // Without games: the newest of each title and media ID.
    EXPECT_EQ(ShownColumn(kColFileName), (std::vector<std::string>{"b_new.tu", "c_edition.tu", "d_other.tu"}));
    form_->AddGames(games_.File("default.xex"));
    EXPECT_EQ(ShownColumn(kColFileName), (std::vector<std::string>{"b_new.tu"}));
    const std::string csv = folder_.File("newest.csv");
    form_->ExportTo(QString::fromStdString(csv), gui::ExportFormat::Csv);
    const std::string written = testing::ReadFileText(csv);
    EXPECT_NE(written.find("b_new.tu"), std::string::npos);
    EXPECT_EQ(written.find("a_old.tu"), std::string::npos);
    // A new scan keeps the switch.
    form_->Button1Click();
    while (form_->Controller().Running()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownColumn(kColFileName), (std::vector<std::string>{"b_new.tu"}));
    form_->SetNewestOnly(false);
    EXPECT_EQ(ShownColumn(kColFileName).size(), 4u);
}

TEST_F(Form2GamesTest, TheGamesViewHasARowPerGameInTheGridsPlace) {
    tools::XexPlan xex;
    xex.titleId = tools::IdFromValue(0x4D5307E6);
    xex.mediaId = tools::IdFromValue(0x99999999);
    TempFolder digital;
    ASSERT_TRUE(tools::WriteBytes(digital.File("digital.xex"), tools::BuildXex(xex)));
    form_->AddGames(games_.File("default.xex"));
    form_->AddGames(digital.File("digital.xex"));
    form_->ShowGamesView(true);
    EXPECT_TRUE(form_->GamesViewShown());
    EXPECT_TRUE(form_->Grid->isHidden());
    EXPECT_EQ(form_->GamesGrid->geometry(), form_->Grid->geometry());
    const QAbstractItemModel* model = form_->GamesGrid->model();
    ASSERT_EQ(model->rowCount(), 2);
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            cells.push_back(model->index(row, column).data().toString().toStdString());
        }
        rows.push_back(cells);
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[2] < b[2]; });
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Lantern Run", "4D5307E6", "22222222", "1 of 1", "b_new.tu", "0.0.3.0",
                                                 "1 other fitting update"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Lantern Run", "4D5307E6", "99999999", "1 of 1", "no update", "",
                                                 "3 for other discs or editions"}));
    EXPECT_EQ(model->headerData(gui::kGameColNewest, Qt::Horizontal).toString().toStdString(), "Newest update");

    // With no game left the updates come back.
    form_->ClearGames();
    EXPECT_FALSE(form_->GamesViewShown());
    EXPECT_FALSE(form_->Grid->isHidden());
}

TEST_F(Form2GamesTest, CopyNewestCopiesWithAProgressAndStopAndReportsInABox) {
    form_->AddGames(games_.File("default.xex"));
    TempFolder usb;
    const auto copy = [&] {
        gui::CopyPreparation preparation = gui::PrepareCopy(form_->Controller().CurrentResults(),
                                                            form_->Controller().Games(), folder_.Folder(), usb.Path());
        EXPECT_EQ(preparation.Problem, "");
        form_->StartCopy(std::move(preparation.Plan));
        EXPECT_TRUE(form_->Copying());
        EXPECT_NE(form_->CopyProgress, nullptr);
        const auto* stop = form_->CopyProgress->findChild<QPushButton*>();
        EXPECT_TRUE(stop != nullptr && stop->text() == QStringLiteral("Stop"));
        while (form_->CopyReportBox == nullptr) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        EXPECT_FALSE(form_->Copying());
        const std::string report = form_->CopyReportBox->text().toStdString();
        form_->CopyReportBox->close();
        QCoreApplication::processEvents();
        return report;
    };
    EXPECT_EQ(copy(), "Copied 1, already there 0, conflicts 0, failed 0");
    EXPECT_TRUE(std::filesystem::exists(usb.File("Content/0000000000000000/4D5307E6/000B0000/b_new.tu")));
    EXPECT_FALSE(std::filesystem::exists(usb.File("Content/0000000000000000/4D5307E6/000B0000/a_old.tu")));
    EXPECT_EQ(copy(), "Copied 0, already there 1, conflicts 0, failed 0");
}

}  // namespace
}  // namespace korvane::qt
