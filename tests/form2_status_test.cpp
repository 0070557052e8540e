// The Qt window's status bar: its parts as shown, with a hostile game title and in the
// narrowest window.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "gui/qt/form2.h"
#include "gui/shared/window_design.h"
#include "tests/test_fixtures.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane::qt {
namespace {

using testing::TempFolder;

class Form2StatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::WriteHostileTitleUpdate(folder_, games_);
        form_ = std::make_unique<TForm2>(folder_.Folder());
        form_->AddGames(games_.File("default.xex"));
    }

    void ShowAndScan(int width, int height) {
        form_->setWindowState(Qt::WindowNoState);
        form_->show();
        form_->resize(width, height);
        QCoreApplication::processEvents();
        form_->Button1Click();
        while (form_->Controller().Running()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QCoreApplication::processEvents();
    }

    std::vector<const QLabel*> Parts() const {
        return {form_->StatusFolder, form_->StatusGames, form_->StatusMessage, form_->StatusCounts};
    }

    TempFolder folder_;
    TempFolder games_;
    std::unique_ptr<TForm2> form_;
};

TEST_F(Form2StatusTest, AHostileTitleIsShownEscapedInItsOwnPartAndTheCountsStayWhole) {
    ShowAndScan(881, 522);
    EXPECT_EQ(form_->StatusCounts->text().toStdString(), "1 package, 1 fitting");
    const QString games = form_->StatusGames->toolTip();
    EXPECT_EQ(games.toStdString(), "Game: \u2068[U+202E]eltit [U+2066]x\u2069, title ID 4D5307E6, media ID 22222222, disc 1 of 1");
    for (const QLabel* part : Parts()) {
        EXPECT_FALSE(part->text().contains(QChar(0x202E))) << part->text().toStdString();
        EXPECT_FALSE(part->text().contains(QChar(0x2066))) << part->text().toStdString();
    }
}

TEST_F(Form2StatusTest, InTheNarrowestWindowTheCountsAreWholeAndThePartsDoNotOverlap) {
    for (const int width : {gui::kMinClientWidth, 800, 1280}) {
        SCOPED_TRACE(width);
        ShowAndScan(width, 600);
        EXPECT_EQ(form_->StatusCounts->text().toStdString(), "1 package, 1 fitting");
        QRect taken;
        for (const QLabel* part : Parts()) {
            if (!part->isVisible()) {
                continue;
            }
            EXPECT_LE(part->fontMetrics().horizontalAdvance(part->text()), part->contentsRect().width())
                << part->text().toStdString();
            EXPECT_TRUE(form_->Status->rect().contains(part->geometry())) << part->text().toStdString();
            EXPECT_FALSE(taken.intersects(part->geometry())) << part->text().toStdString();
            taken |= part->geometry();
        }
        // The bar lies between the buttons of its band.
        EXPECT_LE(form_->GamesButton->geometry().right(), form_->Status->geometry().left());
        EXPECT_LE(form_->Status->geometry().right(), form_->Button2->geometry().left());
    }
}

}  // namespace
}  // namespace korvane::qt
