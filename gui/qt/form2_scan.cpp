// TForm2 while a scan runs: its progress, the rows as they come (at the pace of the
// grid's refreshes), the captions and the status.
#include <QStyle>
#include <algorithm>
#include <climits>

#include "gui/qt/form2.h"
#include "gui/shared/status_parts.h"
#include "gui/shared/window_design.h"

namespace korvane::qt {

namespace {

const gui::WindowDesign& kDesign = gui::kForm2Design;

// How often the grid shows the rows a running scan adds, at most: 25 times a second.
// Every refresh repaints the visible cells and the scroll bars, which costs more than
// the rows themselves; a scan of a thousand packages needs no more than its last one.
constexpr int kRefreshIntervalMs = 40;

}  // namespace

void TForm2::CancelScan() {
    if (controller_.Running()) {
        // The rows its thread queued while the drains were held back are shown too.
        controller_.Cancel(/*keepQueued=*/true);
    }
}

void TForm2::ShowProgress(bool ticked) {
    const gui::ScanProgress progress = controller_.Progress();
    if (progress.Total == 0) {
        // How many files there are is not known yet. Until the first tick the bar stays
        // at its start, without text: a busy indicator's animation would repaint it all
        // through a scan of a few milliseconds, taking processor time from the scan. A
        // listing still going at the first tick (a large folder, a slow share) shows it.
        if (ticked) {
            Progress->setRange(0, 0);
        } else {
            Progress->setRange(0, 1);
            Progress->setValue(0);
            Progress->setFormat(QString());
        }
        return;
    }
    const auto clamp = [](std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, INT_MAX)); };
    Progress->setRange(0, clamp(progress.Total));
    Progress->setValue(clamp(std::min(progress.Done, progress.Total)));
    Progress->setFormat(QStringLiteral("%v of %m files"));
}

void TForm2::RowCountChanged(int, int newCount) {
    if (!controller_.Running()) {
        RefreshRows();  // the scan's last rows, or the rows left by a cancel
        return;
    }
    if (newCount < rows_->rowCount()) {
        // A new scan takes the last one's rows away. The grid keeps its picture of them
        // until its first refresh, so that a scan that ends by then replaces the old rows
        // with its own instead of flashing an empty grid in between.
        Grid->setUpdatesEnabled(false);
        rows_->RowCountChanged(newCount);
        Grid->LayOutRowsNow();
        refresh_.start(kRefreshIntervalMs);
        return;
    }
    RefreshSoon();
}

void TForm2::RefreshRows() {
    refresh_.stop();
    sinceRefresh_.start();
    const int newCount = controller_.RowCount();
    if (newCount != rows_->rowCount()) {
        rows_->RowCountChanged(newCount);
        // The number column grows to fit its widest number (it never narrows on its own).
        const int digitWidth = DigitWidthsIn(Grid->font()).Digit;
        // A damaged package's sign stands before its number: room for it too.
        const int sign = controller_.Status().Damaged > 0
                             ? Grid->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, Grid) + 2 * Grid->TextMargin()
                             : 0;
        const int needed = gui::NumberColumnWidth(newCount, digitWidth, 2 * Grid->TextMargin() + 1 + sign);
        if (Grid->columnWidth(kColNumber) < needed) {
            Grid->setColumnWidth(kColNumber, needed);
        }
        Grid->LayOutRowsNow();
    }
    if (!Grid->updatesEnabled()) {
        Grid->setUpdatesEnabled(true);  // repaints the whole grid
    }
}

void TForm2::StateChanged() {
    // "Scan" is "Stop" while a scan runs.
    const bool running = controller_.Running();
    Button1->setText(QString::fromStdString(gui::CaptionWithAccessKey(running ? kDesign.StopCaption : kDesign.ScanCaption,
                                                                     running ? kDesign.StopAccessKey : kDesign.ScanAccessKey)));
    Button1->setEnabled(running || controller_.ScanEnabled());
    GamesButton->setToolTip(QString::fromStdU16String(gui::LibraryText(controller_.Games())));
    Button2->setEnabled(controller_.SaveEnabled());
    if (controller_.Running()) {
        if (!scanning_) {
            scanning_ = true;
            // The last scan's standings say nothing of the new rows: none until this
            // scan's end (and "Newest only" shows every row meanwhile).
            standingRows_ = -1;
            rows_->SetStandings({});
            sorted_->SetKept({});
            sinceRefresh_.start();
            Progress->reset();
            ShowProgress(/*ticked=*/false);
            Status->hide();
            Progress->show();
            progressTimer_.start();
        }
        if (controller_.RowCount() != rows_->rowCount()) {
            return;  // the count is shown with the rows it counts, at the next refresh
        }
    } else {
        scanning_ = false;
        progressTimer_.stop();
        Progress->hide();
        Status->show();
        if (refresh_.isActive()) {
            RefreshRows();  // ended or cancelled before the next refresh
        }
        if (standingRows_ != controller_.RowCount()) {
            RefreshStandings();  // the rows the scan left
        }
    }
    ShowStatus();
}

void TForm2::ShowStatus() {
    const gui::StatusFacts facts = controller_.Status();
    const gui::StatusParts parts = gui::MakeStatusParts(facts);
    StatusCounts->setText(QString::fromStdU16String(parts.Counts));
    StatusCounts->setVisible(!parts.Counts.empty());
    // The folder is shortened in the middle, by its parts first, to the room it gets.
    StatusFolder->SetWhole(QString::fromStdU16String(parts.Folder), [facts](const QFontMetrics& metrics, int width) {
        return QString::fromStdU16String(gui::FittedFolderPart(
            facts,
            [&metrics](std::u16string_view text) {
                return metrics.horizontalAdvance(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
            },
            width));
    });
    StatusGames->SetWhole(QString::fromStdU16String(parts.Games), Qt::ElideRight);
    // A message names a path or a file at its end as often as at its start.
    StatusMessage->SetWhole(QString::fromStdU16String(parts.Message), Qt::ElideMiddle);
    Status->setToolTip(QString::fromStdU16String(gui::StatusText(facts)));
    // While a scan runs the bar stands in the status's place; its tooltip tells the rest.
    Progress->setToolTip(Status->toolTip());
}

void TForm2::DrainScan() {
    if (controller_.Running() && !controller_.EndQueued()) {
        RefreshSoon();
        return;
    }
    FinishQueued();
}

void TForm2::FinishQueued() {
    try {
        controller_.Drain();
    } catch (...) {
        ShowError(this, std::current_exception());
    }
}

void TForm2::RefreshSoon() {
    if (!refresh_.isActive()) {
        refresh_.start(static_cast<int>(std::max<qint64>(0, kRefreshIntervalMs - sinceRefresh_.elapsed())));
    }
}

}  // namespace korvane::qt
