/*
 * Builds the results window and connects its controls to the scan controller. The constructor
 * makes the controls, models, shortcuts and timers first and lays them out last, since the layout
 * touches nearly all of them. Wake-ups from the scan arrive as queued calls, so DrainScan runs on
 * the window's own thread. Column widths exist twice: wanted_ holds the chosen ones and the grid
 * shows those fitted to the window, with fitting_ telling the resize handler which kind of change
 * it sees. Errors from starting a scan or saving end in a message box, and closing stops the work
 * before the settings are written.
 */
#include "gui/qt/form2.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QMenu>
#include <QFileDialog>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <algorithm>
#include <string_view>

#include "gui/qt/window_settings.h"
#include "gui/shared/window_design.h"
#include "results/display_text.h"

namespace korvane::qt {

namespace {

const gui::WindowDesign& kDesign = gui::kForm2Design;

void Place(QWidget* widget, const gui::Rect& rect) {
    // A negative size (below the minimum client size) shows as none.
    widget->setGeometry(rect.Left, rect.Top, std::max(0, rect.Width), std::max(0, rect.Height));
}

QPushButton* MakeButton(QWidget* parent, const char* caption, char accessKey) {
    // "&" marks the access key (Alt and the letter); the caption shows without it.
    auto* button = new QPushButton(QString::fromStdString(gui::CaptionWithAccessKey(caption, accessKey)), parent);
    // Return and Enter press the button that has the focus, as Space does.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

// Lends the shared measuring code a callback that asks Qt for the width of a text, so that code
// needs no Qt types. The callback refers to the local metrics and must not be kept after the call.
gui::DigitWidths TForm2::DigitWidthsIn(const QFont& font) {
    const QFontMetrics metrics(font);
    return gui::MeasureDigits([&metrics](std::u16string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    });
}

// The controller's wake-up may come from the scan's thread, where widgets must not be touched. The
// queued call posts DrainScan to the event loop of the window's thread, and Qt drops it if the
// window is destroyed first.
TForm2::TForm2(std::string folder, QWidget* parent)
    : QWidget(parent),
      controller_(
          std::move(folder),
          [this] { QMetaObject::invokeMethod(this, [this] { DrainScan(); }, Qt::QueuedConnection); }, this) {
    setWindowTitle(QString::fromUtf8(kDesign.Caption));
    QFont font(QString::fromUtf8(kDesign.FontName));
    // The design gives the font height as a negative number of pixels, while Qt wants a positive
    // one: -11 would become 11.
    font.setPixelSize(-kDesign.FontHeight);
    setFont(font);
    resize(kDesign.ClientWidth, kDesign.ClientHeight);
    setMinimumSize(gui::kMinClientWidth, gui::kMinClientHeight);
    setAcceptDrops(true);

    Button1 = MakeButton(this, kDesign.ScanCaption, kDesign.ScanAccessKey);
    Place(Button1, kDesign.ScanButton);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    Grid = new ResultView(this);
    Place(Grid, kDesign.Grid);
    // Rows pass from rows_ through sorted_ to the grid. Indexes taken from the grid therefore
    // belong to the proxy and must be mapped to the source before they are used as rows of rows_.
    rows_ = new ResultModel(controller_, this);
    sorted_ = new ResultSortProxy(controller_, this);
    sorted_->setSourceModel(rows_);
    Grid->setModel(sorted_);
    cells_ = new ResultDelegate(controller_, *rows_, Grid);
    Grid->setItemDelegate(cells_);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setWordWrap(false);
    Grid->setTextElideMode(Qt::ElideRight);
    Grid->setTabKeyNavigation(false);  // Tab moves on to the next control
    Grid->setCornerButtonEnabled(false);
    Grid->CopyRequested = [this] { CopySelectedRows(); };
    Grid->ExportRequested = [this] { ExportRows(); };
    // One row height from the font, as on every platform.
    const int rowHeight = gui::RowHeightFor(QFontMetrics(Grid->font()).height());
    QHeaderView* titles = Grid->horizontalHeader();
    // Takes away the style's own lower limit, so that the limit in the sectionResized handler
    // below is the one that counts.
    titles->setMinimumSectionSize(1);
    titles->setStretchLastSection(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setFixedHeight(rowHeight);
    for (int column = 0; column < gui::kWindowColumnCount; ++column) {
        Grid->setColumnWidth(column, std::max(kDesign.ColumnWidths[static_cast<std::size_t>(column)],
                                              MinimumColumnWidth(column)));
    }
    // The media ID's eight digits are never cut short.
    {
        const int width = gui::MediaIdColumnWidth(DigitWidthsIn(Grid->font()).EightDigits, 2 * Grid->TextMargin() + 1);
        Grid->setColumnWidth(kColMediaId, std::max(width, MinimumColumnWidth(kColMediaId)));
    }
    // The Game column's icons: the style's small icons, inside the row.
    rows_->SetIconSize(std::min(Grid->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, Grid), rowHeight - 2),
                       devicePixelRatioF());
    Grid->setIconSize(QSize(rowHeight, rowHeight));
    // Whether a package fits is shown while a game is chosen.
    Grid->setColumnHidden(gui::kColFits, true);
    // A column dragged narrower stops at its title and the sort arrow.
    connect(titles, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Setting the width here emits sectionResized again, and that inner call records the
        // corrected width. With a least width of 40, a drag to 25 first sets 40, then the nested
        // call stores 40 in wanted_; the return keeps 25 from being stored.
        if (const int least = MinimumColumnWidth(column); width < least) {
            Grid->setColumnWidth(column, least);
            return;
        }
        // A width the user (or the number column's growth) chose is the one wanted; a
        // width the fit gave is not.
        if (!fitting_ && width > 0) {
            wanted_[static_cast<std::size_t>(column)] = width;
        }
    });
    // The handler was connected only after the first widths were set, so it has not seen them;
    // they are copied into wanted_ here.
    for (int column = 0; column < gui::kWindowColumnCount; ++column) {
        wanted_[static_cast<std::size_t>(column)] = Grid->columnWidth(column);
    }
    // A hidden column reports a width of 0, so the wanted width of this one comes from the design
    // instead of the grid.
    wanted_[gui::kColFits] = std::max(kDesign.ColumnWidths[gui::kColFits], MinimumColumnWidth(gui::kColFits));
    GamesGrid = new QTableView(this);
    games_ = new GameModel(controller_, this);
    GamesGrid->setModel(games_);
    GamesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GamesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    GamesGrid->setWordWrap(false);
    GamesGrid->setTabKeyNavigation(false);
    GamesGrid->verticalHeader()->hide();
    GamesGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
    GamesGrid->horizontalHeader()->setFixedHeight(rowHeight);
    GamesGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    GamesGrid->horizontalHeader()->setStretchLastSection(true);
    GamesGrid->setIconSize(QSize(rowHeight, rowHeight));
    // This table shares its rectangle with Grid, see FormResize, so it starts hidden to leave the
    // results in view.
    GamesGrid->hide();
    QHeaderView* rowHeads = Grid->verticalHeader();
    rowHeads->hide();  // the number column numbers the rows
    rowHeads->setMinimumSectionSize(1);
    rowHeads->setSectionResizeMode(QHeaderView::Fixed);
    rowHeads->setDefaultSectionSize(rowHeight);
    // The rows stay in listing order until a column title is clicked.
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the current indicator. The indicator must already be -1
    // here, or the rows would start out sorted by a column.
    Grid->setSortingEnabled(true);

    OpenButton = MakeButton(this, kDesign.OpenCaption, kDesign.OpenAccessKey);
    connect(OpenButton, &QPushButton::clicked, this, &TForm2::OpenFolder);
    auto* open = new QShortcut(QKeySequence::Open, this);
    // Window context lets the shortcut work whichever control of the window has the focus.
    open->setContext(Qt::WindowShortcut);
    connect(open, &QShortcut::activated, this, &TForm2::OpenFolder);
    GamesButton = MakeButton(this, kDesign.GamesCaption, kDesign.GamesAccessKey);
    auto* games = new QMenu(GamesButton);
    // With a menu set, a click opens the menu, so the button needs no clicked handler. ShowGames
    // runs each time just before the menu appears.
    GamesButton->setMenu(games);
    connect(games, &QMenu::aboutToShow, this, &TForm2::ShowGames);

    Status = new QStatusBar(this);
    Status->setSizeGripEnabled(false);  // the window's edges resize it
    StatusFolder = new StatusPart(Status);
    StatusGames = new StatusPart(Status);
    StatusMessage = new StatusPart(Status);
    // The stretch factors share the room left by the counts as 3:2:3, so 800 spare pixels would go
    // as 300, 200 and 300, as far as the parts' own size limits allow.
    Status->addWidget(StatusFolder, 3);
    Status->addWidget(StatusGames, 2);
    Status->addWidget(StatusMessage, 3);
    // A permanent widget keeps the width its text wants: the others give way first.
    StatusCounts = new QLabel(Status);
    // Plain text keeps Qt from guessing at markup, so a "<" in the text shows as it is.
    StatusCounts->setTextFormat(Qt::PlainText);
    StatusCounts->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    Status->addPermanentWidget(StatusCounts);
    // The bar is a child of the window, not of the status bar, and is later given the same
    // rectangle. Being created after Status, it lies above it when shown.
    Progress = new QProgressBar(this);
    Progress->setTextVisible(true);
    Progress->hide();

    Button2 = MakeButton(this, kDesign.SaveCaption, kDesign.SaveAccessKey);
    Place(Button2, kDesign.SaveButton);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);

    progressTimer_.setInterval(100);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(/*ticked=*/true); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &TForm2::CancelScan);

    sinceRefresh_.start();
    // Each start of this timer gives one refresh, which takes in all rows queued up to then.
    refresh_.setSingleShot(true);
    connect(&refresh_, &QTimer::timeout, this, [this] {
        FinishQueued();  // the rows found since the last refresh come with this one
        RefreshRows();
        ShowStatus();
    });

    // The tab order follows the window from top to bottom, left to right.
    setTabOrder(Grid, GamesGrid);
    // Each call puts its second control right after its first, so the pairs must run in chain
    // order. Tab skips hidden controls, so both tables can stand in the chain.
    setTabOrder(GamesGrid, Button1);
    setTabOrder(Button1, OpenButton);
    setTabOrder(OpenButton, GamesButton);
    setTabOrder(GamesButton, Button2);
    // "Scan" has the keyboard when the window opens.
    Button1->setFocus(Qt::OtherFocusReason);
    // Qt holds back the resize event of a hidden window until it is shown, so the first layout is
    // done by hand, once all the controls exist.
    FormResize();
    StateChanged();
}

// Measures the title in the header's own font and style and leaves the sum to the shared rule. A
// title of 60 pixels with a margin of 4 and an arrow of 12 passes on 60, 16 and 16. It is worked
// out on each call, so a changed font or style is followed.
int TForm2::MinimumColumnWidth(int column) const {
    const QHeaderView* titles = Grid->horizontalHeader();
    const QStyle* style = titles->style();
    const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titles);
    const int arrow = style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, titles);
    const QString title = QString::fromUtf8(kDesign.ColumnTitles[static_cast<std::size_t>(column)]);
    return gui::MinimumColumnWidth(titles->fontMetrics().horizontalAdvance(title), arrow + margin, 4 * margin);
}

// closeEvent cancels too, but a window can be destroyed without ever being closed.
TForm2::~TForm2() {
    // The scan's thread wakes this window: it ends while the window is still whole.
    controller_.Cancel();
}

void TForm2::ShowAsDesigned() {
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        // The virtual geometry spans all screens of the desktop together, not just the primary
        // one.
        const QRect desktop = screen->virtualGeometry();
        const gui::Point at = gui::CentredOn({desktop.x(), desktop.y(), desktop.width(), desktop.height()},
                                             width(), height());
        // Moved before the window state is set, so that a maximised window has this place to
        // return to when restored.
        move(at.X, at.Y);
    }
    setWindowState(kDesign.OpensMaximised ? Qt::WindowMaximized : Qt::WindowNoState);
    show();
}

// Blocks until the box is closed, but exec runs an event loop of its own, so timers and queued
// scan wake-ups are still handled meanwhile. Callers pass the exception from inside their catch
// block, where std::current_exception is not null.
void TForm2::ShowError(QWidget* parent, std::exception_ptr error, const char* caption) {
    const std::string text = gui::ErrorBoxTextFor(error);
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(caption),
                    QString::fromStdU16String(DisplayText(text)), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// One button both starts and stops, and the controller's state decides which. Exceptions are
// caught here because they must not pass through Qt's event loop.
void TForm2::Button1Click() {
    if (controller_.Running()) {
        CancelScan();  // "Stop"
        return;
    }
    try {
        controller_.StartScan();
    } catch (...) {
        ShowError(this, std::current_exception());
    }
}

void TForm2::OpenFolder() {
    // The controller keeps the folder as bytes in the file system's encoding. It is decoded for
    // the dialog and the choice encoded again on the way back; a cancelled dialog gives an empty
    // path and changes nothing.
    const QString start = QFile::decodeName(QByteArray::fromStdString(controller_.Folder()));
    const QString path = QFileDialog::getExistingDirectory(
        this, QString::fromUtf8(kDesign.BoxCaption) + QStringLiteral(": open a folder of title updates"), start);
    if (!path.isEmpty()) {
        OpenFolderAt(QFile::encodeName(path).toStdString());
    }
}

void TForm2::OpenFolderAt(const std::string& folder) {
    try {
        // The argument is converted inside the try, so a failure there is shown in the same way as
        // a failed start.
        controller_.StartScan(gui::FolderFromArgument(folder));
    } catch (...) {
        ShowError(this, std::current_exception());
    }
}

gui::WindowSettings TForm2::Settings() const {
    gui::WindowSettings settings;
    settings.UpdatesFolder = controller_.Folder();
    settings.GamePaths = controller_.Games().Paths();
    // One width for each column in column order, hidden ones included, because SetColumnWidths
    // matches them by position alone.
    for (const int width : wanted_) {
        // The widths chosen, not those a small window gave them.
        settings.ColumnWidths.push_back(width);
    }
    return settings;
}

// Takes widths by position. Missing ones leave their columns as they were, surplus ones are
// ignored, and zero or negative ones are skipped. With a least width of 40, {120, 0, 5} sets the
// first column to 120, leaves the second and sets the third to 40.
void TForm2::SetColumnWidths(const std::vector<int>& widths) {
    for (int column = 0; column < gui::kWindowColumnCount && column < static_cast<int>(widths.size()); ++column) {
        const int width = widths[static_cast<std::size_t>(column)];
        if (width > 0) {
            wanted_[static_cast<std::size_t>(column)] = std::max(width, MinimumColumnWidth(column));
        }
    }
    FitColumns();
}

void TForm2::Button2Click() {
    try {
        controller_.Save();
    } catch (...) {
        ShowError(this, std::current_exception(), kDesign.ErrorCaption);
    }
}

// Starts from wanted_ each time, not from the widths on show, so that narrowing the window does
// not wear away the chosen widths. A grid 800 wide with a frame of 1 and a scroll bar of 17 has
// 800 - 2 - 17 - 1 = 780 pixels to share.
void TForm2::FitColumns() {
    std::array<int, gui::kWindowColumnCount> least{};
    std::array<bool, gui::kWindowColumnCount> shown{};
    for (int column = 0; column < gui::kWindowColumnCount; ++column) {
        least[static_cast<std::size_t>(column)] = MinimumColumnWidth(column);
        shown[static_cast<std::size_t>(column)] = !Grid->isColumnHidden(column);
    }
    // The room inside the frame, with the vertical scroll bar's place kept for it.
    const int available = Grid->width() - 2 * Grid->frameWidth() -
                          Grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grid) - 1;
    const std::array<int, gui::kWindowColumnCount> fitted = gui::FittedColumnWidths(wanted_, least, shown, available);
    // setColumnWidth calls the sectionResized handler before it returns, so the flag must stay set
    // for the whole loop; otherwise fitted widths would be stored as chosen ones.
    fitting_ = true;
    for (int column = 0; column < gui::kWindowColumnCount; ++column) {
        if (shown[static_cast<std::size_t>(column)] && Grid->columnWidth(column) != fitted[static_cast<std::size_t>(column)]) {
            Grid->setColumnWidth(column, fitted[static_cast<std::size_t>(column)]);
        }
    }
    fitting_ = false;
}

void TForm2::FormResize() {
    const gui::Layout layout = gui::LayoutFor(width(), height());
    // The grid must have its new size before FitColumns, which reads its width.
    Place(Grid, layout.Grid);
    Place(GamesGrid, layout.Grid);
    FitColumns();
    Place(Button1, layout.ScanButton);
    Place(Button2, layout.SaveButton);
    Place(OpenButton, layout.OpenButton);
    Place(GamesButton, layout.GamesButton);
    Place(Status, layout.StatusText);
    Place(Progress, layout.StatusText);
    ShowStatus();  // the folder shortened to the new width
}

void TForm2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm2::closeEvent(QCloseEvent* event) {
    controller_.Cancel();
    // A copy ends with the file it is copying: none is left part-written.
    copyJob_.Stop();
    copyJob_.Finish();
    copyTimer_.stop();
    // Without a settings object nothing is written. What is saved are the wanted widths, so
    // closing a small window does not store its squeezed columns.
    if (settings_ != nullptr) {
        WriteSettings(*settings_, Settings());
    }
    QWidget::closeEvent(event);
}

}  // namespace korvane::qt
