/*
 * Shows the scan's rows in a table: the model turns controller rows into Qt roles, the proxy
 * orders and hides them, the delegate makes tooltips and the view handles copying and the menu.
 * The cells stay in the controller; the model keeps the row count it has announced, the standings
 * and a cache of icons. RowCountChanged therefore has to follow a change in the controller's row
 * count. An index from the view counts rows in the shown order, so the delegate asks for
 * kSourceRowRole to get back to the controller's row.
 */
#include "gui/qt/result_grid.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QHelpEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "gui/shared/row_order.h"
#include "gui/shared/window_design.h"
#include "gui/shared/window_texts.h"

namespace korvane::qt {

namespace {

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

QColor DamagedTint() {
    const gui::Colour& tint = gui::kDamagedRow.Tint;
    return QColor(tint.Red, tint.Green, tint.Blue);
}

}  // namespace

QPixmap DecodeIcon(const std::vector<std::uint8_t>& png, int side, qreal pixelRatio) {
    if (png.empty() || side <= 0) {
        return {};
    }
    // fromRawData does not copy: bytes points into png, which outlives the buffer and the reader
    // because both end with this call.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(png.data()),
                                               static_cast<qsizetype>(png.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Asks for the size the PNG header claims before the pixels are decoded, so an oversized image
    // is turned down without memory for it. A side exactly kLargestIconSide long still passes.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > gui::kLargestIconSide || size.height() > gui::kLargestIconSide) {
        return {};
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return {};
    }
    // Rounds to the nearest device pixel: side 16 at ratio 1.5 gives 24.5, cut to 24. A 64 by 32
    // image then becomes 24 by 12, since the aspect ratio is kept, and the ratio set on the pixmap
    // makes Qt draw it 16 units wide.
    const int pixels = static_cast<int>(side * pixelRatio + 0.5);
    QPixmap icon = QPixmap::fromImage(image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon.setDevicePixelRatio(pixelRatio);
    return icon;
}

ResultModel::ResultModel(const gui::ScanController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller), shownRows_(controller.RowCount()) {}

int ResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int ResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : gui::kWindowColumnCount; }

void ResultModel::SetIconSize(int side, qreal pixelRatio) {
    if (side == iconSide_ && pixelRatio == pixelRatio_) {
        return;
    }
    iconSide_ = side;
    pixelRatio_ = pixelRatio;
    icons_.assign(icons_.size(), std::nullopt);
    if (shownRows_ > 0) {
        emit dataChanged(index(0, gui::kColGame), index(shownRows_ - 1, gui::kColGame), {Qt::DecorationRole});
    }
}

void ResultModel::FitsChanged() {
    if (shownRows_ > 0) {
        emit dataChanged(index(0, gui::kColFits), index(shownRows_ - 1, gui::kColFits), {Qt::DisplayRole});
    }
}

void ResultModel::SetStandings(std::vector<gui::RowStanding> standings) {
    standings_ = std::move(standings);
    if (shownRows_ > 0) {
        emit dataChanged(index(0, 0), index(shownRows_ - 1, gui::kWindowColumnCount - 1),
                         {Qt::DisplayRole, Qt::ForegroundRole});
    }
}

// Standings may be fewer than the rows, as when rows arrive after SetStandings, so a row past them
// gets nullptr and callers have to check. The pointer goes stale with the next SetStandings.
const gui::RowStanding* ResultModel::StandingOf(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < standings_.size() ? &standings_[static_cast<std::size_t>(row)]
                                                                          : nullptr;
}

// An empty optional means not decoded yet, while a null pixmap means decoded without result, so a
// package without a usable icon is not tried again on each paint. Asking for row 5 first grows the
// cache to six entries. That growth can move the entries, so the returned reference must not be
// kept across another call.
const QPixmap& ResultModel::IconOf(int row) const {
    const auto at = static_cast<std::size_t>(row);
    if (icons_.size() <= at) {
        icons_.resize(at + 1);
    }
    if (!icons_[at]) {
        icons_[at] = DecodeIcon(gui::RowIcon(controller_.PackageOf(row)), iconSide_, pixelRatio_);
    }
    return *icons_[at];
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shownRows_) {
        return {};
    }
    const int row = index.row();
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            if (const gui::RowStanding* standing = StandingOf(row); standing != nullptr && column == gui::kColFits) {
                return ToQString(gui::MarkedFitsText(controller_.Row(row)[gui::kColFits], standing->Mark));
            }
            return ToQString(controller_.Row(row)[static_cast<std::size_t>(column)]);
        case Qt::ForegroundRole:
            // A superseded update is dimmed: the newest that fits its game is another.
            if (const gui::RowStanding* standing = StandingOf(row);
                standing != nullptr && standing->Mark == gui::RowMark::Superseded) {
                return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
            }
            return {};
        // The proxy passes this role through to the source row, so the answer is the controller's
        // row however the view is sorted or filtered.
        case kSourceRowRole:
            return row;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue((gui::RightAligned(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (controller_.PackageOf(row).Damaged()) {
                return DamagedTint();
            }
            return {};
        case Qt::DecorationRole:
            if (column == gui::kDamagedRow.SignColumn && controller_.PackageOf(row).Damaged()) {
                return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            }
            if (column == gui::kColGame) {
                if (const QPixmap& icon = IconOf(row); !icon.isNull()) {
                    return icon;
                }
            }
            return {};
        default:
            return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= gui::kWindowColumnCount) {
        return {};
    }
    return QString::fromUtf8(gui::kForm2Design.ColumnTitles[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    // Never editable: only the scan changes the cells.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Turns the difference into one insertion or removal at the end: from 3 to 5 rows inserts 3 to 4,
// from 5 to 0 removes 0 to 4. Qt wants the range announced before rowCount changes, so shownRows_
// is set between the begin and end calls. An equal count does nothing.
void ResultModel::RowCountChanged(int newCount) {
    if (newCount > shownRows_) {
        beginInsertRows(QModelIndex(), shownRows_, newCount - 1);
        shownRows_ = newCount;
        endInsertRows();
    } else if (newCount < shownRows_) {
        beginRemoveRows(QModelIndex(), newCount, shownRows_ - 1);
        shownRows_ = newCount;
        // Drops the icons of the rows taken away, or later rows at those positions would show
        // them. The cache may already be shorter, as it grows on demand, and min keeps it from
        // being stretched.
        icons_.resize(std::min(icons_.size(), static_cast<std::size_t>(newCount)));
        endRemoveRows();
    }
}

bool ResultSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const int column = left.column();
    const auto key = [&](const QModelIndex& index) {
        const int row = index.row();
        return gui::SortKey{row, controller_.Row(row)[static_cast<std::size_t>(column)]};
    };
    // Qt sorts descending with lessThan(right, left); the shared order wants to be asked
    // which row comes first in the order shown, so it is asked the other way round.
    if (sortOrder() == Qt::DescendingOrder) {
        return gui::RowBefore(column, true, key(right), key(left));
    }
    return gui::RowBefore(column, false, key(left), key(right));
}

void ResultSortProxy::SetKept(std::vector<bool> kept) {
    kept_ = std::move(kept);
    invalidateRowsFilter();
}

// With the flags true and false, row 0 is shown, row 1 is hidden and row 2, past the flags, is
// shown.
bool ResultSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const auto at = static_cast<std::size_t>(sourceRow);
    return kept_.empty() || at >= kept_.size() || kept_[at];
}

// initStyleOption fills in the cell's text and icon, so the style's text rectangle already leaves
// out the icon's space. With a margin of 3 on either side, a rectangle 100 wide counts text over
// 94 as clipped. TextMargin uses the same sum, so change the two together.
bool ResultDelegate::Clipped(const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget* view) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QStyle* style = view != nullptr ? view->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return item.fontMetrics.horizontalAdvance(item.text) > text.width() - 2 * margin;
}

QString ResultDelegate::ToolTip(const QStyleOptionViewItem& option, const QModelIndex& index,
                                const QWidget* view) const {
    const QVariant source = index.data(kSourceRowRole);
    if (!source.isValid()) {
        return {};
    }
    const int row = source.toInt();
    const std::u16string text = index.data(Qt::DisplayRole).toString().toStdU16String();
    std::u16string tip = gui::CellToolTip(text, Clipped(option, index, view), controller_.PackageOf(row), index.column());
    // A superseded row names the update that supersedes it, whatever cell is pointed at.
    if (const gui::RowStanding* standing = rows_.StandingOf(row); standing != nullptr && !standing->ToolTip.empty()) {
        tip += (tip.empty() ? u"" : u"\n") + standing->ToolTip;
    }
    return ToQString(tip);
}

bool ResultDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString tip = ToolTip(option, index, view);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // Giving the cell's rectangle lets Qt hide the tip as soon as the pointer leaves the cell.
    QToolTip::showText(event->globalPos(), tip, view, option.rect);
    return true;
}

int ResultView::TextMargin() const { return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1; }

// Copy's state is taken from the selection at this moment, so the menu is made anew for each
// opening. The callbacks are looked up when an action fires and may be unset; the actions hold
// this view, which must outlive the menu's use.
QMenu* ResultView::MakeContextMenu(QWidget* owner) {
    auto* menu = new QMenu(owner);
    QAction* copy = menu->addAction(QStringLiteral("Copy"), [this] {
        if (CopyRequested) {
            CopyRequested();
        }
    });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selectionModel() != nullptr && selectionModel()->hasSelection());
    menu->addAction(QStringLiteral("Export..."), [this] {
        if (ExportRequested) {
            ExportRequested();
        }
    });
    return menu;
}

void ResultView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = MakeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void ResultView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && CopyRequested) {
        CopyRequested();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace korvane::qt
