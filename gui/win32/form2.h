// The main window on Windows: a top-level window of our own class with the "Scan",
// "Open folder...", "Games..." and "Save list" buttons, a report-mode list view over the scan's rows (a virtual list:
// the rows stay in the controller, the list view asks for the texts it draws) and the
// status bar between the buttons. The window procedure finds its TForm2 through
// GWLP_USERDATA. The list's columns are the table's six, "Game" (with the icon) and
// "Version", and "Fits" once a game is chosen (dropped, or named with --game).
//
// Its parts, by concern: the window, its controls, buttons, status and drops
// (form2.cpp); layout and DPI (form2_layout.cpp); the list view's columns, rows and
// sorting (form2_list.cpp) and its drawing (form2_draw.cpp); the tooltips
// (form2_tooltips.cpp); the window procedure and the message loop (form2_messages.cpp);
// the status bar's parts (form2_status.cpp); the folder and file dialogs and what the
// window remembers (form2_dialogs.cpp); "Games...", the newest update's marks, "Newest
// only" and the "Games" view (form2_games.cpp); "Copy newest to..." and its window
// (form2_copy.cpp). What they share is in form2_parts.h.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "gui/shared/copy_job.h"
#include "gui/shared/newest_view.h"
#include "gui/shared/scan_controller.h"
#include "gui/shared/window_design.h"
#include "gui/win32/row_icons.h"
#include "gui/win32/win32_settings.h"

namespace korvane::win32 {

// Posted to the window when the scan's thread has queued something for the window.
inline constexpr UINT kScanEventsMessage = WM_APP + 1;
// Posted to the window by the copy's thread: the bytes copied changed, or it ended.
inline constexpr UINT kCopyEventsMessage = WM_APP + 2;

class TForm2 final : public gui::ControllerView {
public:
    // Creates the window, hidden, for scanning `folder` (with its final separator).
    // When `endsProgram` is set, destroying the window ends the message loop.
    TForm2(HINSTANCE instance, std::string folder, bool endsProgram);
    ~TForm2() override;
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;

    // Shows the window maximised; restored, it has the design's client size, centred on
    // the desktop.
    void Show();

    // "Scan": scans the folder, off the window's thread.
    void Button1Click();
    // "Save list": writes the list file of the last scan.
    void Button2Click();
    // The layout rule for the current client size, at the window's DPI.
    void FormResize();
    // The pixels per inch of the screen the window is on: every design size is scaled
    // by it (WM_DPICHANGED tells when it changes).
    int Dpi() const { return dpi_; }

    // Scans the folder given (a dropped folder).
    void ScanFolder(std::string folder);
    // "Open folder..." (Ctrl+O): chooses a folder in the folder dialog and lists it.
    void OpenFolder();
    // Lists `folder` (a path as the user names it) and makes it the window's folder.
    void OpenFolderAt(const std::string& folder);
    // "Games...": its menu (add a folder of games, add a game file, clear them, then
    // what each path added held), under the button.
    void GamesClick();
    // That menu, made for showing; the caller destroys it.
    HMENU MakeGamesMenu() const;
    // Ends the game library: the Fits column goes.
    void ClearGames();
    // What the window remembers: the folder, the game library, the column widths (at
    // 96 DPI, as the user chose them).
    gui::WindowSettings Settings() const;
    // The column widths remembered (at 96 DPI; 0: the design's).
    void SetColumnWidths(const std::vector<int>& widths);
    // Writes Settings() to `place` when the window is closed.
    void RememberIn(SettingsPlace place) { remembered_ = std::move(place); }
    // The window's keyboard shortcuts (Ctrl+O), for the message loop.
    HACCEL Accelerators() const { return accelerators_; }
    // Matches the rows against the game at `path` (--game); a path that is no game is
    // told in the status. Returns whether it was one.
    bool ChooseGame(const std::string& path);
    // The list's columns: the table's six, "Game" and "Version", then "Fits" while a
    // game is chosen.
    int ColumnCount() const { return columns_; }
    // The width a column has as designed, at the window's DPI (the media ID column wide
    // enough for its eight digits in the list's font).
    int DesignWidth(int column) const;
    // Whether the Game cell of the row shown at a view index has an icon to show
    // (decoding it when it was not yet).
    bool HasIcon(int viewIndex) const;
    // Sorts the view by a column; the same column again turns the order around.
    void SortByColumn(int column);
    // Puts the selected rows on the clipboard as tab-separated text: the titles of the
    // columns shown, then the rows' cells, in the order on screen.
    void CopySelection();
    // The columns the list shows, in their order on screen.
    std::vector<int> ShownColumns() const;
    // Selects every row (Ctrl+A).
    void SelectAll();
    // Escape: stops a running scan; the rows read so far stay.
    void CancelScan();
    // "Export...": asks for a file in the common item dialog and writes every row to it,
    // as CSV or JSON Lines by the type chosen.
    void ExportRows();
    // Writes every row to `path` (a path as the core's file calls take it), in the order
    // on screen, with the columns shown.
    void ExportTo(const std::string& path, gui::ExportFormat format);
    // The grid's context menu (Copy, "Export..."), made for showing; the caller destroys it.
    HMENU MakeContextMenu() const;
    // Whether the row shown at a view index is drawn as a damaged package's: decided
    // when the row is painted, from the row the list view paints.
    bool DamagedAt(int viewIndex) const;
    // The width a column is wanted at (the design's or the one the user dragged it to),
    // at the window's DPI; the list shows it narrower where it needs to (FitColumns).
    int WantedWidth(int column) const { return wanted_[static_cast<std::size_t>(column)]; }
    // The narrowest a column may be: its title and the sort arrow.
    int MinimumColumnWidth(int column) const;
    // The tooltip of a cell (by view index and column): its whole text when the cell
    // clips it, and the damage of a damaged package's row; empty for nothing to tell.
    std::wstring ToolTipText(int viewIndex, int column) const;

    // "Games..." > "Newest only": the list shows only the newest update that fits each
    // game (without games, the newest of each title and media ID); Copy and Export take
    // what it shows. A new scan keeps the switch; its rows are all shown until it ends.
    void SetNewestOnly(bool on);
    bool NewestOnly() const { return newestOnly_; }
    // "Games..." > "Games view": one row per game of the library in the list's place.
    void ShowGamesView(bool on);
    bool GamesViewShown() const { return GamesList != nullptr && IsWindowVisible(GamesList); }
    // The "Games" view's rows, as it shows them.
    const std::vector<gui::GameRow>& GameRows() const { return gameRows_; }
    // How the row (listing order) stands by the newest rule; null when it is not known
    // (a scan runs, or the row came after).
    const gui::RowStanding* StandingOf(int row) const;
    // The text of a cell (by row in listing order): the Fits cell with the newest rule's
    // mark ("(newest)", "(superseded)").
    std::u16string ShownCell(int row, int column) const;
    // "Games..." > "Copy newest to...": asks for a folder, then CopyNewestTo.
    void CopyNewest();
    // Plans copying the newest updates into `target` (a path as the user names it) and
    // shows the plan in the copy window, which copies when "Copy" is pressed. What keeps
    // anything from being copied is shown in an error box.
    void CopyNewestTo(const std::string& target);
    // Whether the copy's thread runs (from "Copy" until the window has its report).
    bool Copying() const { return copyJob_.Running(); }

    // The rows in the order the list view shows them (indexes into the controller's
    // rows, which stay in listing order).
    const std::vector<int>& ViewOrder() const { return order_; }
    const gui::ScanController& Controller() const { return controller_; }

    HWND Window = nullptr;
    HWND Button1 = nullptr;  // "Scan"
    HWND ListView = nullptr;
    HWND Status = nullptr;
    HWND Progress = nullptr;  // in the status's place while a scan runs
    HWND OpenButton = nullptr;  // "Open folder..."
    HWND GamesButton = nullptr;  // "Games..."
    HWND Button2 = nullptr;  // "Save list"
    HWND ToolTip = nullptr;  // the whole text of a clipped cell, the damage of a row
    HWND StatusTip = nullptr;  // the whole status text
    HWND GamesList = nullptr;  // the "Games" view, in the list's place while it is chosen
    // The copy window, while it is open (the main window is disabled meanwhile): the
    // plan, then the progress with "Stop", then the report with "Close".
    HWND CopyBox = nullptr;
    HWND CopyHeading = nullptr;  // what is asked, done or reported
    HWND CopyDetails = nullptr;  // the plan's steps, then the problems met
    HWND CopyProgress = nullptr;
    HWND CopyButton = nullptr;   // "Copy"
    HWND CopyCancelButton = nullptr;  // "Cancel", "Stop" while copying, "Close" at the end

private:
    // The window (form2.cpp).
    void CreateControls();
    HFONT MakeFont() const;
    // Destroys the window and frees the font and the images.
    void Release();
    void Drop(HDROP drop);
    // Shows the status in the bar's parts, each fitted to its width, and whole in its
    // tooltip (form2_status.cpp).
    void ShowStatus();
    // Shows how far a running scan is: the bar, and "N of M files" on it.
    void ShowProgress();
    // The progress bar draws its text over itself.
    static LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data);
    void PaintProgress(HDC dc);
    void ShowContextMenu(LPARAM at);

    // The dialogs (form2_dialogs.cpp).
    // The common item dialog's choice of a folder (or a file), starting at `start`;
    // nothing when the user chose none.
    std::optional<std::string> ChooseWithDialog(bool folder, const wchar_t* title, const std::string& start) const;
    void AddGamesFolder();
    void AddGameFile();
    // The tooltip of "Games...": what the library holds.
    void ShowGamesToolTip();
    // WM_CLOSE: the settings go where RememberIn said.
    void Remember();

    // Layout and DPI (form2_layout.cpp).
    // A design size in pixels at the window's DPI.
    int Scaled(int pixels) const;
    // Restored, the window has the design's client size at its screen's DPI, centred on
    // the desktop.
    void PlaceRestored();
    void MeasureDigits();
    // The rows' height for the font at the window's DPI.
    void SetRowHeight();
    // The warning sign at the window's DPI.
    void LoadWarning();
    // The window's icons at its DPI.
    void LoadIcons();
    // WM_DPICHANGED: the font, images, column widths and layout follow the new DPI.
    void DpiChanged(int dpi, const RECT& suggested);
    // The window's smallest outer size: the controls still fit in it.
    SIZE SmallestOuterSize() const;
    // WM_GETMINMAXINFO: the smallest size when the user sizes the window.
    void LimitTrackSize(MINMAXINFO& limits) const;
    // WM_WINDOWPOSCHANGING: a restored window is never made smaller than that.
    void KeepSmallestSize(WINDOWPOS& position) const;

    // The list view (form2_list.cpp, its drawing in form2_draw.cpp).
    static LRESULT CALLBACK ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data);
    void CreateColumns();
    // Every column shown in sight: the widths wanted, the long columns narrowed in
    // proportion where the list is too narrow for them (gui::FittedColumnWidths).
    void FitColumns();
    // LVN_GETDISPINFO: the text of a cell the list view asks for.
    void CellText(LVITEMW& item) const;
    LRESULT CustomDraw(NMLVCUSTOMDRAW& draw);
    // Draws the number, and the warning sign of a damaged package, of the row painted at
    // `viewIndex`.
    void DrawNumberAndSign(HDC dc, int viewIndex);
    // Draws the Game cell of the row painted at `viewIndex`: the icon, then the title name.
    void DrawGameCell(HDC dc, int viewIndex);
    // The icon's size (the small icon's at the window's DPI, no higher than a row).
    int IconSize() const;
    // The icon of row `row` (listing order), or null.
    const SmallPicture* IconOf(int row) const;
    // Adds the "Fits" column (when the library has a game) or takes it away (when it
    // has none).
    void ShowFitsColumn(bool show);
    // The view index of the first row from `start` on (wrapping round) whose file
    // name matches `find`, or -1.
    int FindRow(int start, const LVFINDINFOW& find) const;
    bool RowBefore(int a, int b) const;
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int>& rows);
    void ShowSortArrow();
    int NumberPadding() const;
    void FitNumberColumn();

    // The tooltips (form2_tooltips.cpp).
    // The cell tooltip, tracked by the window, and the status's.
    void CreateToolTips();
    // Both tooltips' longest line at the window's DPI.
    void SetToolTipWidths();
    // The status's tooltip: `text` over the status and the progress bar.
    void SetStatusToolTip(std::wstring text);
    // The mouse moved to a point of the list: the tooltip follows it from cell to cell.
    void TrackToolTip(LPARAM mousePosition);
    void ShowToolTip();
    void HideToolTip();

    // "Games...", the newest rule's views (form2_games.cpp).
    void CreateGamesList();
    // Makes the marks, the rows "Newest only" keeps and the "Games" view's rows again
    // from the rows and the library.
    void RefreshStandings();
    // After a scan has ended (or been stopped): the standings of its rows.
    void StandingsFollowScan();
    // The rows the list shows (every row, or those "Newest only" keeps), in its order.
    void ShowKeptRows();
    void FitGameColumns();
    void GameCellText(LVITEMW& item) const;
    LRESULT HandleGamesNotify(const NMHDR& header, LPARAM lParam);
    // The colour of the text of the row painted at `viewIndex`: dimmed when superseded.
    COLORREF TextColourAt(int viewIndex) const;
    bool SupersededAt(int viewIndex) const;

    // "Copy newest to..." (form2_copy.cpp).
    void OpenCopyBox(const std::string& target, CopyPlan plan);
    void StartCopy();
    // The copy's thread woke the window: the bar, and at the end the report.
    void ShowCopyProgress();
    void CloseCopyBox();
    // Stops a running copy and waits for the file being copied.
    void EndCopy();
    void PlaceCopyControls();
    static LRESULT CALLBACK CopyBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The messages (form2_messages.cpp).
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleNotify(const NMHDR& header, LPARAM lParam);

    // gui::ControllerView
    void RowCountChanged(int oldCount, int newCount) override;
    void StateChanged() override;
    void GameChanged() override;

    HINSTANCE instance_;
    bool endsProgram_;
    HACCEL accelerators_ = nullptr;
    std::optional<SettingsPlace> remembered_;
    int dpi_ = gui::kDesignDpi;
    HFONT font_ = nullptr;
    HIMAGELIST rowHeight_ = nullptr;  // an empty image as high as a row: sets the rows' height
    HICON warning_ = nullptr;  // the system's warning sign at the window's DPI
    HICON smallIcon_ = nullptr;
    HICON bigIcon_ = nullptr;
    bool signs_ = false;  // the rows shown include a damaged package's
    // While the list paints, it gets no number texts: the window draws them at the
    // column's right edge itself (a list view keeps its first column's text at the left).
    bool painting_ = false;
    HWND focus_ = nullptr;  // the control that had the focus when the window lost it
    std::vector<int> order_;
    int sortColumn_ = -1;  // -1: listing order
    bool descending_ = false;
    gui::DigitWidths digits_;  // the digits' widths in the list's font
    int columns_ = gui::kColFits;
    // The columns' widths as the design or the user made them (at the window's DPI);
    // FitColumns shows them narrower where the list needs it. A width set while
    // fitting is not one wanted.
    std::array<int, gui::kWindowColumnCount> wanted_{};
    bool fitting_ = false;
    bool tracking_ = false;  // the user drags a column's border
    int listWidth_ = 0;      // the list's client width the columns were last fitted to  // the list's columns: "Fits" only while a game is chosen
    // COM on the window's thread while the icons' decoder lives (declared before it, so
    // it goes after it).
    struct ComApartment {
        ComApartment();
        ~ComApartment();
        ComApartment(const ComApartment&) = delete;
        ComApartment& operator=(const ComApartment&) = delete;
        bool Initialised = false;
    } com_;
    mutable RowIcons icons_;  // a cache, filled as rows are painted
    // The newest rule's view of the rows (form2_games.cpp): one standing per row and,
    // with "Newest only", one flag per row for the rows shown (none: every row).
    std::vector<gui::RowStanding> standings_;
    std::vector<bool> kept_;
    int standingRows_ = -1;  // the rows the standings are of (-1: none yet)
    bool newestOnly_ = false;
    std::vector<gui::GameRow> gameRows_;
    HIMAGELIST gameIcons_ = nullptr;  // the "Games" view's icons
    std::vector<int> gameIconIndex_;  // per game row: its image, or I_IMAGENONE
    // The copy (form2_copy.cpp): the plan shown until it is carried out, and the flag
    // that keeps the copy's thread from posting more than one message at a time. Before
    // the job, so the job's thread has ended before the flag goes.
    std::string copyTarget_;
    CopyPlan copyPlan_;
    HFONT copyFont_ = nullptr;  // the copy window's own (the main window's changes with its DPI)
    std::atomic<bool> copyPosted_{false};
    gui::CopyJob copyJob_;
    int tipRow_ = -1;  // the cell under the mouse, as a view index, and where it was seen
    int tipColumn_ = -1;
    POINT tipPoint_{};
    // Last, so it goes first: its scan's thread is stopped before the rest goes.
    gui::ScanController controller_;
};

// Shows the error box for what an operation raised, modal to `owner` (or to the program
// when it is null), captioned "Korvane" or, for the list file's errors, "KRV04".
void ShowErrorBox(HWND owner, std::exception_ptr error, const char* caption = gui::kForm2Design.BoxCaption);
// Shows an information box captioned "Korvane" (the help, the version).
void ShowInformationBox(HWND owner, const std::string& text);

// Runs the message loop until the window of a form made with `endsProgram` is
// destroyed; returns the exit status.
int RunMessageLoop(const TForm2& form);

}  // namespace korvane::win32
