// TForm2: the game library, its menu and what the grid shows of it.
#include "gui/qt/form2.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>

#include "gui/shared/window_design.h"

namespace korvane::qt {

namespace {

const gui::WindowDesign& kDesign = gui::kForm2Design;

}  // namespace

void TForm2::AddGames(const std::string& path) { controller_.AddGames(path); }

void TForm2::AddGamesFolder() {
    const QString path = QFileDialog::getExistingDirectory(this, QString::fromUtf8(kDesign.BoxCaption) + QStringLiteral(": add a folder of games"));
    if (!path.isEmpty()) {
        AddGames(QFile::encodeName(path).toStdString());
    }
}

void TForm2::AddGameFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString::fromUtf8(kDesign.BoxCaption) + QStringLiteral(": add a game"), QString(),
        QStringLiteral("Games (*.iso *.xex *);;All files (*)"));
    if (!path.isEmpty()) {
        AddGames(QFile::encodeName(path).toStdString());
    }
}

void TForm2::ClearGames() { controller_.ClearGames(); }

void TForm2::ShowGames() {
    QMenu* menu = GamesButton->menu();
    menu->clear();
    menu->addAction(QStringLiteral("Add a folder of games..."), this, &TForm2::AddGamesFolder);
    menu->addAction(QStringLiteral("Add a game file..."), this, &TForm2::AddGameFile);
    QAction* clear = menu->addAction(QStringLiteral("Clear games"), this, &TForm2::ClearGames);
    const gui::GameLibrary& library = controller_.Games();
    clear->setEnabled(!library.Empty());
    menu->addSeparator();
    QAction* newest = menu->addAction(QStringLiteral("Newest only"), this, &TForm2::SetNewestOnly);
    newest->setCheckable(true);
    newest->setChecked(newestOnly_);
    QAction* view = menu->addAction(QStringLiteral("Games view"), this, &TForm2::ShowGamesView);
    view->setCheckable(true);
    view->setChecked(GamesViewShown());
    view->setEnabled(!library.Games().empty() || GamesViewShown());
    const QStringList lines = QString::fromStdU16String(gui::LibraryText(library)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty()) {
        menu->addSeparator();
    }
    for (const QString& line : lines) {
        menu->addAction(line)->setEnabled(false);
    }
}

void TForm2::GameChanged() {
    const bool hide = controller_.Games().Games().empty();
    if (Grid->isColumnHidden(gui::kColFits) != hide) {
        Grid->setColumnHidden(gui::kColFits, hide);
        if (!hide) {
            Grid->setColumnWidth(gui::kColFits, wanted_[gui::kColFits]);
        }
        FitColumns();
    }
    rows_->FitsChanged();
    if (hide && GamesViewShown()) {
        ShowGamesView(false);  // no game left to show
    }
    RefreshStandings();
}

void TForm2::RefreshStandings() {
    // Only the rows shown: a running scan's rows not yet refreshed come with the next.
    standingRows_ = controller_.RowCount();
    const Results& results = controller_.CurrentResults();
    rows_->SetStandings(gui::RowStandings(results, controller_.Games()));
    sorted_->SetKept(newestOnly_ ? gui::NewestOnlyRows(results, controller_.Games()) : std::vector<bool>());
    games_->Refresh(Grid->iconSize().height() - 2, devicePixelRatioF());
}

void TForm2::SetNewestOnly(bool on) {
    newestOnly_ = on;
    RefreshStandings();
}

void TForm2::ShowGamesView(bool on) {
    if (on) {
        RefreshStandings();
        GamesGrid->resizeColumnsToContents();
    }
    GamesGrid->setVisible(on);
    Grid->setVisible(!on);
}

}  // namespace korvane::qt
