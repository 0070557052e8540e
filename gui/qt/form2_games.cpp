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
#include "gui/shared/window_texts.h"
#include "results/display_text.h"
#include "platform/errors.h"

namespace korvane::qt {

namespace {

// Ties the game library to the menu, the grid and the copying of the newest updates. Menu actions
// change the library through the controller; GameChanged brings the grid in line with it, and
// RefreshStandings derives the marks, the "Newest only" filter and the games view from results and
// library together. A copy runs from CopyNewest through CopyNewestTo to StartCopy, after which a
// timer calls ShowCopyProgress until the job is done and the report opens. copyTarget_ holds the
// folder named in the texts during that time and is emptied at the end.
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

// Builds the menu anew on each call, so check marks and enabled states are those of the moment of
// the call. Clearing deletes the menu's own actions, so no pointer to one may be kept beyond this
// method.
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
    // A checkable action passes its new check state to the slot, which is how SetNewestOnly learns
    // on from off.
    newest->setCheckable(true);
    newest->setChecked(newestOnly_);
    QAction* view = menu->addAction(QStringLiteral("Games view"), this, &TForm2::ShowGamesView);
    view->setCheckable(true);
    view->setChecked(GamesViewShown());
    // Stays enabled while the view is shown, so that it can be left even with no games.
    view->setEnabled(!library.Games().empty() || GamesViewShown());
    QAction* copy = menu->addAction(QStringLiteral("Copy newest to..."), this, &TForm2::CopyNewest);
    copy->setEnabled(controller_.RowCount() > 0 && !controller_.Running() && !Copying());
    const QStringList lines = QString::fromStdU16String(gui::LibraryText(library)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty()) {
        menu->addSeparator();
    }
    for (const QString& line : lines) {
        // These lines only inform; disabled, they cannot be chosen.
        menu->addAction(line)->setEnabled(false);
    }
}

void TForm2::GameChanged() {
    const bool hide = controller_.Games().Games().empty();
    // The column is touched and the widths fitted again only when the library turns from empty to
    // filled or back, not for every game added.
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
    // An empty list means no filter: every row is shown.
    sorted_->SetKept(newestOnly_ ? gui::NewestOnlyRows(results, controller_.Games()) : std::vector<bool>());
    games_->Refresh(Grid->iconSize().height() - 2, devicePixelRatioF());
}

void TForm2::SetNewestOnly(bool on) {
    newestOnly_ = on;
    RefreshStandings();
}

void TForm2::CopyNewest() {
    const QString path = QFileDialog::getExistingDirectory(
        this, QString::fromUtf8(kDesign.BoxCaption) + QStringLiteral(": copy the newest updates to"));
    if (!path.isEmpty()) {
        CopyNewestTo(QFile::encodeName(path).toStdString());
    }
}

void TForm2::CopyNewestTo(const std::string& target) {
    // A running scan is still changing the results a plan would be made from.
    if (Copying() || controller_.Running()) {
        return;
    }
    gui::CopyPreparation preparation =
        gui::PrepareCopy(controller_.CurrentResults(), controller_.Games(), controller_.Folder(), target);
    if (!preparation.Problem.empty()) {
        // Wrapped as an exception so that it goes through the same error box as raised errors.
        ShowError(this, std::make_exception_ptr(Exception(preparation.Problem)));
        return;
    }
    // The plan before anything is written: its counts, and every step in the details.
    const QString plan = QString::fromStdU16String(gui::CopyPlanText(preparation.Plan));
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kDesign.BoxCaption),
                    QStringLiteral("Copy the newest updates to %1?")
                        .arg(QString::fromStdU16String(gui::WithVisibleControls(DisplayText(target)))),
                    QMessageBox::Yes | QMessageBox::Cancel, this);
    box.setTextFormat(Qt::PlainText);
    // The plan's first line is its summary; the whole text goes into the details.
    box.setInformativeText(plan.section(QLatin1Char('\n'), 0, 0));
    box.setDetailedText(plan);
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() != QMessageBox::Yes) {
        return;
    }
    copyTarget_ = target;
    StartCopy(std::move(preparation.Plan));
}

void TForm2::StartCopy(CopyPlan plan) {
    // CopyNewestTo has set the target already; a direct call with a plan falls back on the plan's
    // root.
    if (copyTarget_.empty()) {
        copyTarget_ = plan.Root;
    }
    if (!copyJob_.Start(std::move(plan))) {
        return;
    }
    CopyProgress = new QProgressDialog(this);
    // Closing deletes the dialog and the QPointer turns null, hence the null checks in
    // ShowCopyProgress.
    CopyProgress->setAttribute(Qt::WA_DeleteOnClose);
    CopyProgress->setWindowTitle(QString::fromUtf8(kDesign.BoxCaption));
    CopyProgress->setLabelText(
        QStringLiteral("Copying to %1").arg(QString::fromStdU16String(gui::WithVisibleControls(DisplayText(copyTarget_)))));
    CopyProgress->setCancelButtonText(QStringLiteral("Stop"));
    // Reaching the maximum must neither hide nor reset the dialog: Done alone decides when the
    // copy has ended.
    CopyProgress->setAutoClose(false);
    CopyProgress->setAutoReset(false);
    // Thousandths, because byte totals can exceed the int the bar takes.
    CopyProgress->setRange(0, 1000);
    CopyProgress->setMinimumDuration(0);
    CopyProgress->setWindowModality(Qt::WindowModal);
    // The signal comes from the "Stop" button and also from closing the dialog, so Stop is called
    // as well when ShowCopyProgress closes it after Finish.
    connect(CopyProgress, &QProgressDialog::canceled, this, [this] { copyJob_.Stop(); });
    CopyProgress->show();
    copyTimer_.setInterval(100);
    // The timer outlives each copy; without the unique connection a second copy would have every
    // tick handled twice.
    connect(&copyTimer_, &QTimer::timeout, this, &TForm2::ShowCopyProgress, Qt::UniqueConnection);
    copyTimer_.start();
}

void TForm2::ShowCopyProgress() {
    if (!copyJob_.Done()) {
        const std::uint64_t total = copyJob_.TotalBytes();
        if (CopyProgress != nullptr && total > 0) {
            // Multiplies before dividing, since whole-number division would give 0 until the end:
            // 1,500,000 of 4,000,000 bytes gives 375. The cap keeps the value within 1000.
            CopyProgress->setValue(static_cast<int>(std::min<std::uint64_t>(copyJob_.CopiedBytes(), total) * 1000 / total));
        }
        return;
    }
    // Stopped before Finish, so no further tick polls a job already finished.
    copyTimer_.stop();
    const gui::CopyReport report = copyJob_.Finish();
    if (CopyProgress != nullptr) {
        CopyProgress->close();
    }
    const bool trouble = report.Counts.Conflicts + report.Counts.Failed > 0;
    CopyReportBox = new QMessageBox(trouble ? QMessageBox::Warning : QMessageBox::Information,
                                    QString::fromUtf8(kDesign.BoxCaption),
                                    QString::fromStdU16String(gui::CopyReportText(report)), QMessageBox::Ok, this);
    CopyReportBox->setAttribute(Qt::WA_DeleteOnClose);
    CopyReportBox->setTextFormat(Qt::PlainText);
    CopyReportBox->setInformativeText(
        QStringLiteral("In %1").arg(QString::fromStdU16String(gui::WithVisibleControls(DisplayText(copyTarget_)))));
    QString problems;
    for (const std::string& problem : report.Problems) {
        problems += QString::fromStdU16String(gui::WithVisibleControls(DisplayText(problem))) + QLatin1Char('\n');
    }
    if (!problems.isEmpty()) {
        CopyReportBox->setDetailedText(problems);
    }
    // Emptied so that the next direct StartCopy takes its own plan's root instead of this folder.
    copyTarget_.clear();
    // Returns at once, unlike exec; the box deletes itself when closed.
    CopyReportBox->open();
}

void TForm2::ShowGamesView(bool on) {
    if (on) {
        // The games' rows are filled first, since the column widths are measured from their
        // contents.
        RefreshStandings();
        GamesGrid->resizeColumnsToContents();
    }
    // Exactly one of the two grids is left visible; GamesViewShown reads this state, so no
    // separate flag has to be kept.
    GamesGrid->setVisible(on);
    Grid->setVisible(!on);
}

}  // namespace korvane::qt
