#include "gui/qt/form2.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <algorithm>

#include "gui/shared/window_design.h"
#include "results/display_text.h"

namespace korvane::qt {

namespace {

const gui::WindowDesign& kDesign = gui::kForm2Design;

// How often the grid shows the rows a running scan adds, at most: 25 times a second.
// Every refresh repaints the visible cells and the scroll bars, which costs more than
// the rows themselves; a scan of a thousand packages needs no more than its last one.
constexpr int kRefreshIntervalMs = 40;

void Place(QWidget* widget, const gui::Rect& rect) {
    // A negative size (below the minimum client size) shows as none.
    widget->setGeometry(rect.Left, rect.Top, std::max(0, rect.Width), std::max(0, rect.Height));
}

QPushButton* MakeButton(QWidget* parent, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    // Return and Enter press the button that has the focus, as Space does.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

TForm2::TForm2(std::string folder, QWidget* parent)
    : QWidget(parent),
      controller_(
          std::move(folder),
          [this] { QMetaObject::invokeMethod(this, [this] { DrainScan(); }, Qt::QueuedConnection); }, this) {
    setWindowTitle(QString::fromUtf8(kDesign.Caption));
    QFont font(QString::fromUtf8(kDesign.FontName));
    font.setPixelSize(-kDesign.FontHeight);
    setFont(font);
    resize(kDesign.ClientWidth, kDesign.ClientHeight);
    setMinimumSize(gui::kMinClientWidth, gui::kMinClientHeight);
    setAcceptDrops(true);

    Button1 = MakeButton(this, kDesign.ScanCaption);
    Place(Button1, kDesign.ScanButton);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    Grid = new ResultView(this);
    Place(Grid, kDesign.Grid);
    rows_ = new ResultModel(controller_, this);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(rows_);
    sorted_->setSortRole(kSortRole);
    sorted_->setSortCaseSensitivity(Qt::CaseInsensitive);
    Grid->setModel(sorted_);
    cells_ = new ResultDelegate(controller_, Grid);
    Grid->setItemDelegate(cells_);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setWordWrap(false);
    Grid->setTextElideMode(Qt::ElideRight);
    Grid->setTabKeyNavigation(false);  // Tab moves on to the next control
    Grid->setCornerButtonEnabled(false);
    Grid->CopyRequested = [this] { CopySelectedRows(); };
    QHeaderView* titles = Grid->horizontalHeader();
    titles->setMinimumSectionSize(1);
    titles->setStretchLastSection(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setFixedHeight(kDesign.RowHeight);
    for (int column = 0; column < kColumnCount; ++column) {
        Grid->setColumnWidth(column, kDesign.ColumnWidths[static_cast<std::size_t>(column)]);
    }
    QHeaderView* rowHeads = Grid->verticalHeader();
    rowHeads->hide();  // the number column numbers the rows
    rowHeads->setMinimumSectionSize(1);
    rowHeads->setSectionResizeMode(QHeaderView::Fixed);
    rowHeads->setDefaultSectionSize(kDesign.RowHeight);
    // The rows stay in listing order until a column title is clicked.
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    Grid->setSortingEnabled(true);

    Status = new QLabel(this);
    Status->setTextFormat(Qt::PlainText);
    Status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Button2 = MakeButton(this, kDesign.SaveCaption);
    Place(Button2, kDesign.SaveButton);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);

    sinceRefresh_.start();
    refresh_.setSingleShot(true);
    connect(&refresh_, &QTimer::timeout, this, [this] {
        RefreshRows();
        ShowStatus();
    });

    setTabOrder(Button1, Grid);
    setTabOrder(Grid, Button2);
    FormResize();
    StateChanged();
}

TForm2::~TForm2() {
    // The scan's thread wakes this window: it ends while the window is still whole.
    controller_.Cancel();
}

void TForm2::ShowAsDesigned() {
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        const QRect desktop = screen->virtualGeometry();
        const gui::Point at = gui::CentredOn({desktop.x(), desktop.y(), desktop.width(), desktop.height()},
                                             width(), height());
        move(at.X, at.Y);
    }
    setWindowState(kDesign.OpensMaximised ? Qt::WindowMaximized : Qt::WindowNoState);
    show();
}

void TForm2::ShowError(QWidget* parent, std::exception_ptr error) {
    const std::string text = gui::ErrorBoxTextFor(error);
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kDesign.ErrorCaption),
                    QString::fromStdU16String(DisplayText(text)), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TForm2::Button1Click() {
    try {
        controller_.StartScan();
    } catch (...) {
        ShowError(this, std::current_exception());
    }
}

void TForm2::Button2Click() {
    try {
        controller_.Save();
    } catch (...) {
        ShowError(this, std::current_exception());
    }
}

void TForm2::FormResize() {
    const gui::Layout layout = gui::LayoutFor(width(), height());
    Place(Grid, layout.Grid);
    Place(Button1, layout.ScanButton);
    Place(Button2, layout.SaveButton);
    Place(Status, layout.Status);
}

void TForm2::CopySelectedRows() {
    QModelIndexList selected = Grid->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(selected.size()));
    for (const QModelIndex& index : selected) {
        rows.push_back(index.data(kSourceRowRole).toInt());
    }
    if (!rows.empty()) {
        QGuiApplication::clipboard()->setText(QString::fromStdU16String(controller_.CopyText(rows)));
    }
}

void TForm2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm2::closeEvent(QCloseEvent* event) {
    controller_.Cancel();
    QWidget::closeEvent(event);
}

std::string TForm2::DroppedFolder(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl& url = data->urls().front();
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isDir()) {
        return {};
    }
    // The file system's own bytes for the name, as the scan lists them.
    return gui::FolderFromArgument(QFile::encodeName(url.toLocalFile()).toStdString());
}

void TForm2::dragEnterEvent(QDragEnterEvent* event) {
    if (controller_.ScanEnabled() && !DroppedFolder(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void TForm2::dropEvent(QDropEvent* event) {
    const std::string folder = DroppedFolder(event->mimeData());
    if (folder.empty() || !controller_.ScanEnabled()) {
        return;
    }
    event->acceptProposedAction();
    try {
        controller_.StartScan(folder);
    } catch (...) {
        ShowError(this, std::current_exception());
    }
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
    if (!refresh_.isActive()) {
        refresh_.start(static_cast<int>(std::max<qint64>(0, kRefreshIntervalMs - sinceRefresh_.elapsed())));
    }
}

void TForm2::RefreshRows() {
    refresh_.stop();
    sinceRefresh_.start();
    const int newCount = controller_.RowCount();
    if (newCount != rows_->rowCount()) {
        rows_->RowCountChanged(newCount);
        // The number column grows to fit its widest number (it never narrows on its own).
        const QFontMetrics metrics(Grid->font());
        int digitWidth = 0;
        for (char digit = '0'; digit <= '9'; ++digit) {
            digitWidth = std::max(digitWidth, metrics.horizontalAdvance(QLatin1Char(digit)));
        }
        const int needed = gui::NumberColumnWidth(newCount, digitWidth, 2 * Grid->TextMargin() + 1);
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
    Button1->setEnabled(controller_.ScanEnabled());
    Button2->setEnabled(controller_.SaveEnabled());
    if (controller_.Running()) {
        if (!scanning_) {
            scanning_ = true;
            sinceRefresh_.start();
        }
        if (controller_.RowCount() != rows_->rowCount()) {
            return;  // the count is shown with the rows it counts, at the next refresh
        }
    } else {
        scanning_ = false;
        if (refresh_.isActive()) {
            RefreshRows();  // ended or cancelled before the next refresh
        }
    }
    ShowStatus();
}

void TForm2::ShowStatus() {
    const QString status = QString::fromStdU16String(controller_.StatusText());
    Status->setText(status);
    Status->setToolTip(status);
}

void TForm2::DrainScan() {
    try {
        controller_.Drain();
    } catch (...) {
        ShowError(this, std::current_exception());
    }
}

}  // namespace korvane::qt
