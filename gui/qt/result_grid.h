// The result grid: a table model over the controller's rows, a sorting proxy in front of
// it, and the view that shows them with tooltips and copies the selected rows.
#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "gui/shared/newest_view.h"
#include "gui/shared/scan_controller.h"

namespace korvane::qt {

// The row's index in the controller (its listing position from 0).
inline constexpr int kSourceRowRole = Qt::UserRole + 1;

// A package's icon (PNG bytes) as the Game column shows it: decoded by Qt's image
// classes and made `side` pixels square, or nothing when the bytes are no image Qt
// reads or claim an image far larger than an icon (so hostile bytes cannot make it
// decode hundreds of megabytes).
QPixmap DecodeIcon(const std::vector<std::uint8_t>& png, int side, qreal pixelRatio);

// The scan's rows as the controller has finished them. Rows are only ever added at the
// end or all taken away, so the model follows with insertions and removals and never
// resets: the view keeps its scroll position, selection and column widths.
class ResultModel final : public QAbstractTableModel {
public:
    explicit ResultModel(const gui::ScanController& controller, QObject* parent = nullptr);

    // The side of the Game column's icons, in device-independent pixels, and the
    // screen's pixel ratio they are made for.
    void SetIconSize(int side, qreal pixelRatio);
    // Another game was chosen: the Fits column changed.
    void FitsChanged();
    // The rows' standings by the newest rule (one per row, or none): the Fits column
    // marks the newest and the superseded, which are dimmed.
    void SetStandings(std::vector<gui::RowStanding> standings);
    // Row `row`'s standing (none past those given).
    const gui::RowStanding* StandingOf(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The controller now has `newCount` rows.
    void RowCountChanged(int newCount);

private:
    // Row `row`'s icon, decoded the first time it is asked for; null when it has none.
    const QPixmap& IconOf(int row) const;

    const gui::ScanController& controller_;
    std::vector<gui::RowStanding> standings_;
    int shownRows_ = 0;
    int iconSide_ = 16;
    qreal pixelRatio_ = 1.0;
    // One entry a row, decoded at the icon size when first shown: a few KiB a row at
    // most, whatever the packages' images are.
    mutable std::vector<std::optional<QPixmap>> icons_;
};

// The rows in the order of the clicked column, by the order both windows share
// (gui/shared/row_order.h).
class ResultSortProxy final : public QSortFilterProxyModel {
public:
    explicit ResultSortProxy(const gui::ScanController& controller, QObject* parent = nullptr)
        : QSortFilterProxyModel(parent), controller_(controller) {}

    // "Newest only": the rows to show, one flag per row; rows past the flags (added
    // since) are shown. Empty: every row.
    void SetKept(std::vector<bool> kept);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const gui::ScanController& controller_;
    std::vector<bool> kept_;
};

// Draws the cells as the default delegate does; its tooltips show a clipped cell's whole
// text and a damaged package's reason.
class ResultDelegate final : public QStyledItemDelegate {
public:
    ResultDelegate(const gui::ScanController& controller, const ResultModel& rows, QObject* parent)
        : QStyledItemDelegate(parent), controller_(controller), rows_(rows) {}

    // The tooltip of the cell at `index` (of the view's model) as laid out in `option`.
    QString ToolTip(const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget* view) const;
    // True when the cell's text does not fit its text area.
    bool Clipped(const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget* view) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    const gui::ScanController& controller_;
    const ResultModel& rows_;
};

// The view: copies the selected rows with the copy key (Ctrl+C); its context menu holds
// Copy and "Export...".
class ResultView final : public QTableView {
public:
    explicit ResultView(QWidget* parent) : QTableView(parent) {}
    std::function<void()> CopyRequested;
    std::function<void()> ExportRequested;

    // The context menu as it opens (its owner deletes it).
    class QMenu* MakeContextMenu(QWidget* owner);

    // The style's margin on either side of a cell's text.
    int TextMargin() const;
    // Lays out rows just added or taken away now. Left to itself the view does it on a
    // zero-time timer, which usually fires after the window has repainted for the same
    // change, and repaints the whole grid a second time.
    void LayOutRowsNow() { executeDelayedItemsLayout(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace korvane::qt
