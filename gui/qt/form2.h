// The main window: the result grid, the "Scan" and "Save list" buttons and the status
// text between them, placed by the shared layout rule.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <array>
#include <exception>
#include <string>
#include <vector>

#include "gui/qt/game_grid.h"
#include "gui/qt/result_grid.h"
#include "gui/qt/status_part.h"
#include "gui/shared/copy_job.h"
#include "gui/shared/scan_controller.h"
#include "gui/shared/window_design.h"
#include "gui/shared/window_start.h"

namespace korvane::qt {

class TForm2 final : public QWidget, private gui::ControllerView {
    Q_OBJECT

public:
    // A window over `folder` (with its final separator), at its designed client size;
    // it is shown by ShowAsDesigned.
    explicit TForm2(std::string folder, QWidget* parent = nullptr);
    ~TForm2() override;

    // Shows the window maximised; restored, it is centred on the desktop.
    void ShowAsDesigned();

    QPushButton* Button1;  // "Scan"; "Stop" while a scan runs
    ResultView* Grid;
    // The "Games" view, in the grid's place while it is chosen: one row per game.
    QTableView* GamesGrid;
    QPushButton* OpenButton;   // "Open folder..."
    QPushButton* GamesButton;  // "Games...": its menu adds and clears games, lists those not read
    // The status in parts (gui::StatusParts): the folder, the game library and the
    // messages share the room left by the counts, which are always shown whole. Its
    // tooltip is the whole status in one sentence.
    QStatusBar* Status;
    StatusPart* StatusFolder;
    StatusPart* StatusGames;
    StatusPart* StatusMessage;
    QLabel* StatusCounts;
    QProgressBar* Progress;  // in the status's place while a scan runs
    QPushButton* Button2;  // "Save list"

    const gui::ScanController& Controller() const { return controller_; }
    // The grid's sorting proxy in front of the rows in listing order.
    QSortFilterProxyModel* SortedRows() const { return sorted_; }
    // The narrowest a column may be made: its title and the sort arrow.
    int MinimumColumnWidth(int column) const;
    ResultModel* Rows() const { return rows_; }
    GameModel* GameRows() const { return games_; }
    bool Copying() const { return copyJob_.Running(); }
    // While copying: the progress, whose "Stop" ends the copying before the next file.
    QPointer<QProgressDialog> CopyProgress;
    // The last copy's report, open until the user closes it.
    QPointer<QMessageBox> CopyReportBox;
    bool NewestOnly() const { return newestOnly_; }
    bool GamesViewShown() const { return !GamesGrid->isHidden(); }
    ResultDelegate* Cells() const { return cells_; }

    // Shows what an operation raised in an error box captioned `caption`: "Korvane", or
    // "KRV04" for the list file's errors, whose box keeps the caption it always had.
    static void ShowError(QWidget* parent, std::exception_ptr error,
                          const char* caption = gui::kForm2Design.BoxCaption);

    // What the window remembers: the folder, the game library and the column widths.
    gui::WindowSettings Settings() const;
    // Sets the columns' widths remembered (0: the design's; never below a column's least).
    void SetColumnWidths(const std::vector<int>& widths);
    // Where the settings are written when the window closes (none: nowhere).
    void RememberIn(QSettings* store) { settings_ = store; }

public slots:
    // "Open folder..." (Ctrl+O): asks for a folder in the folder dialog and lists it.
    void OpenFolder();
    // Lists `folder` (the file system's bytes for it), which becomes the window's folder.
    void OpenFolderAt(const std::string& folder);
    // "Scan": scans the folder on a thread of its own; rows appear as they are read.
    void Button1Click();
    // "Save list": writes the list file into the folder.
    void Button2Click();
    // The layout rule for the current client size.
    void FormResize();
    // Copies the selected rows, in the order shown, with the columns shown and their
    // titles, to the clipboard.
    void CopySelectedRows();
    // "Export...": asks for a file in the file dialog and writes every row to it, as CSV
    // or JSON Lines by the type chosen.
    void ExportRows();
    // The path the save dialog gave: a name without a suffix gets the format's, and when
    // a file of that name is there the user is asked before it is replaced (the dialog
    // asked only about the name as typed). Then ExportTo.
    void ExportChosen(QString path, gui::ExportFormat format);
    // Writes every row to `path`, the columns shown in their order on screen, the rows
    // in the order shown; the error box tells what went wrong, the status where it went.
    void ExportTo(const QString& path, gui::ExportFormat format);
    // Escape: stops a running scan; the rows read so far stay.
    void CancelScan();
    // Adds the game or games at `path` (the file system's bytes for it) to the library the
    // rows are matched against; a path that holds none is listed under "Games...".
    void AddGames(const std::string& path);
    // "Games..." > "Add a folder of games..." / "Add a game file...": the folder or file
    // dialog, then AddGames.
    void AddGamesFolder();
    void AddGameFile();
    // "Games..." > "Clear games".
    void ClearGames();
    // "Games..." > "Newest only": the grid shows only the newest update that fits each
    // game (without games, the newest of each title and media ID).
    void SetNewestOnly(bool on);
    // "Games..." > "Games view": one row per game of the library instead of the updates.
    void ShowGamesView(bool on);
    // "Games..." > "Copy newest to...": asks for a folder, then CopyNewestTo.
    void CopyNewest();
    // Plans copying the newest updates into `target` (the file system's bytes for it)
    // where the console looks for them, shows the plan and, when the user agrees,
    // StartCopy. What keeps anything from being copied is shown in an error box.
    void CopyNewestTo(const std::string& target);
    // Copies on a thread of its own, with a progress bar and "Stop"; the report box
    // (CopyReportBox) tells what was copied, already there, in conflict or failed.
    void StartCopy(CopyPlan plan);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void RowCountChanged(int oldCount, int newCount) override;
    void StateChanged() override;
    void GameChanged() override;
    // Shows in the grid every row the controller has finished (and lets the grid paint
    // again if a new scan had kept it from it).
    void RefreshRows();
    // Shows the controller's status in its parts, which count the rows.
    void ShowStatus();
    // Woken by the scan's thread (a queued invocation): finishes what it queued once
    // the scan has ended; while it runs, leaves it to the next refresh, which finishes
    // the rows it shows. A wake-up for every few packages cost the scan's thread a posted
    // event each, and the window's thread more than the rows themselves.
    void DrainScan();
    // Finishes what the scan's thread queued; an error it raised shows in the error box.
    void FinishQueued();
    // Starts the refresh timer for the next refresh interval, unless it runs.
    void RefreshSoon();
    // The digits' widths in a font, for the number and media ID columns.
    static gui::DigitWidths DigitWidthsIn(const QFont& font);
    // The one local path a drag carries that exists, or empty.
    static QString DroppedPath(const class QMimeData* data);
    // The columns shown, in their order on screen; the rows (controller indexes) in the
    // order shown, all or the selected ones.
    std::vector<int> ColumnsShown() const;
    std::vector<int> RowsShown(bool selectedOnly) const;
    // Asks whether an existing file is to be replaced; true for yes.
    bool ConfirmReplace(const QString& path);
    // Fits the columns shown into the grid (gui::FittedColumnWidths) from the widths
    // wanted.
    void FitColumns();
    // Fills the "Games..." menu and its tooltip from the library.
    void ShowGames();
    // Makes the newest rule's marks, the rows "Newest only" keeps and the "Games" view
    // again from the rows finished and the library.
    void RefreshStandings();
    // The copy's progress, and its end: the report box.
    void ShowCopyProgress();
    // Shows the progress of a running scan.
    // `ticked`: called by the progress timer rather than as the scan starts.
    void ShowProgress(bool ticked);

    gui::ScanController controller_;
    ResultModel* rows_;
    ResultSortProxy* sorted_;
    ResultDelegate* cells_;
    GameModel* games_;
    bool newestOnly_ = false;
    gui::CopyJob copyJob_;
    QTimer copyTimer_;  // polls the copy while it runs
    std::string copyTarget_;
    int standingRows_ = -1;  // the rows the standings were made for; -1: made again next time
    // While a scan runs, the rows it adds are shown at most once per refresh interval
    // (the first time one interval after it started); the rest of the time at once.
    // Single shot: the next refresh, while rows wait for it or while the grid still
    // shows the last scan's rows. It finishes the rows the scan's thread queued first.
    QTimer refresh_;
    QTimer progressTimer_;  // while a scan runs
    QElapsedTimer sinceRefresh_;  // since the last refresh or the scan's start
    bool scanning_ = false;      // the scan StateChanged last saw running
    QSettings* settings_ = nullptr;
    // The columns' widths as designed or as the user dragged them; those shown are
    // these, made narrower where the grid is too narrow for them all.
    std::array<int, gui::kWindowColumnCount> wanted_{};
    bool fitting_ = false;  // the widths being set are the fit's
};

}  // namespace korvane::qt
