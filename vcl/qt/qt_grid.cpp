// The string grid: a QTableView over a table model of the result table. Row 0 of the
// table is the view's horizontal header and column 0 its vertical header, so the
// fixed cells never scroll; the model's rows and columns are the table's from 1 on.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

#include "vcl/qt/qt_native.h"

namespace korvane::vcl::qt {

namespace {

// Presents the table to Qt with an offset of one: model index row 0, column 0 is the table's cell
// at column 1, row 1. The row count is kept here and not read from the table on demand, because Qt
// requires rowCount to change between the begin and end calls of an insertion or removal.
class ResultTableModel final : public QAbstractTableModel {
public:
    // The title row is not a model row, so a table of 5 rows starts with 4 shown; an empty table
    // gives 0, not -1.
    explicit ResultTableModel(const ResultTable& table)
        : table_(table), shownRows_(std::max(0, table.RowCount() - 1)) {}

    // A valid parent stands for a cell, and the cells of a flat table have no children; Qt asks
    // for the top level with an invalid parent.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : shownRows_; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumnCount - 1; }

    // Roles other than the display text get an empty variant, which leaves font, colours and
    // alignment to the view.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) {
            return {};
        }
        return ToQString(table_.Cell(index.column() + 1, index.row() + 1));
    }

    // Section 0 of the titles is table column 1 and section 0 of the numbers is table row 1, so
    // the corner cell (0, 0) is not asked for by either header.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        if (orientation == Qt::Horizontal) {
            return ToQString(table_.Cell(section + 1, 0));
        }
        return ToQString(table_.Cell(0, section + 1));
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Never editable: only the scan changes the cells.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // The table already holds the new count; the model follows with an insertion or a
    // removal, so the view keeps its scroll position, selection and column widths.
    void RowCountChanged(int newCount) {
        // If the table grows from 1 row to 4, shownRows_ goes from 0 to 3 and rows 0 to 2 are
        // announced; the last index is inclusive. A change from 0 to 1 table rows announces
        // nothing.
        const int newRows = std::max(0, newCount - 1);
        if (newRows > shownRows_) {
            beginInsertRows(QModelIndex(), shownRows_, newRows - 1);
            shownRows_ = newRows;
            endInsertRows();
        } else if (newRows < shownRows_) {
            beginRemoveRows(QModelIndex(), newRows, shownRows_ - 1);
            shownRows_ = newRows;
            endRemoveRows();
        }
    }

    // Sends a changed table cell to the part of the view that displays it: a title, a row number
    // or a normal cell. The corner cell belongs to no header section and is passed over.
    void CellChanged(int column, int row) {
        if (row == 0) {
            if (column > 0) {
                emit headerDataChanged(Qt::Horizontal, column - 1, column - 1);
            }
        } else if (row - 1 < shownRows_) {
            // A row not yet announced to the view gets no signal, as its index would lie outside
            // the model. With 3 shown rows, table row 3 passes and row 4 does not.
            if (column == 0) {
                emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
            } else {
                const QModelIndex cell = index(row - 1, column - 1);
                emit dataChanged(cell, cell, {Qt::DisplayRole});
            }
        }
    }

private:
    // Held by reference, so the table must outlive the model.
    const ResultTable& table_;
    // The number of rows last announced to the view, without the title row.
    int shownRows_;
};

// Joins the view and the model behind the grid peer interface. In its methods column 0 means the
// vertical header, and a column n above 0 means section n - 1 of the horizontal header.
class QtGridPeer final : public backend::GridPeer, public WidgetPeer {
public:
    QtGridPeer(TStringGrid& grid, QWidget* parent) : view_(new QTableView(parent)), model_(grid.Table()) {
        // setModel does not take ownership; the model stays a member of this peer.
        view_->setModel(&model_);
        view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view_->setCornerButtonEnabled(false);
        view_->setWordWrap(false);
        view_->setTextElideMode(Qt::ElideNone);  // a cell clips its text as a grid does
        view_->setTabKeyNavigation(false);       // Tab moves on to the next control
        view_->setSelectionBehavior(QAbstractItemView::SelectItems);

        QHeaderView* titles = view_->horizontalHeader();
        // Lets a column shrink to 1 pixel, the smallest width SetColWidth passes on; the style's
        // own minimum is larger.
        titles->setMinimumSectionSize(1);
        titles->setStretchLastSection(false);
        titles->setHighlightSections(false);
        titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

        QHeaderView* numbers = view_->verticalHeader();
        numbers->setMinimumSectionSize(1);
        numbers->setSectionResizeMode(QHeaderView::Fixed);
        numbers->setHighlightSections(false);
        numbers->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    ~QtGridPeer() override {
        // Members are destroyed after this body, so the view is gone before the model it reads.
        // The peer owns the view although it also has a Qt parent, and so must be destroyed before
        // that parent.
        delete view_;
    }

    QWidget* Widget() const override { return view_; }
    void SetBounds(int left, int top, int width, int height) override {
        SetWidgetBounds(view_, left, top, width, height);
    }
    void SetVisible(bool visible) override { view_->setVisible(visible); }
    void SetFont(const TFont& font) override { view_->setFont(ToQFont(font)); }

    void SetDefaultColWidth(int width) override {
        view_->horizontalHeader()->setDefaultSectionSize(std::max(1, width));
        // The fixed column is the width of the vertical header and not a section, so it needs its
        // own call and is remembered for ColWidth.
        firstColWidth_ = std::max(1, width);
        view_->verticalHeader()->setFixedWidth(firstColWidth_);
    }

    void SetDefaultRowHeight(int height) override {
        const int rowHeight = std::max(1, height);
        view_->verticalHeader()->setDefaultSectionSize(rowHeight);
        view_->horizontalHeader()->setFixedHeight(rowHeight);  // row 0 has the same height
    }

    int ColWidth(int column) const override {
        if (column == 0) {
            return firstColWidth_;
        }
        return view_->horizontalHeader()->sectionSize(column - 1);
    }

    void SetColWidth(int column, int width) override {
        if (column == 0) {
            firstColWidth_ = std::max(1, width);
            view_->verticalHeader()->setFixedWidth(firstColWidth_);
        } else {
            // A width of 0 or less becomes 1, so the column stays visible.
            view_->horizontalHeader()->resizeSection(column - 1, std::max(1, width));
        }
    }

    void SetOptions(TGridOptions options) override {
        // Qt has one switch for both directions, so either line option turns on vertical and
        // horizontal lines together. The two options for lines between fixed cells have no effect
        // here.
        view_->setShowGrid((options & (goVertLine | goHorzLine)) != 0);
        view_->setSelectionMode((options & goRangeSelect) != 0 ? QAbstractItemView::ContiguousSelection
                                                               : QAbstractItemView::SingleSelection);
        view_->horizontalHeader()->setSectionResizeMode((options & goColSizing) != 0 ? QHeaderView::Interactive
                                                                                     : QHeaderView::Fixed);
        // Row heights stay fixed; cells are never edited (goRowSizing and goEditing
        // are not offered by this grid).
    }

    void SetScrollBars(TScrollStyle style) override {
        const bool horizontal = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
        const bool vertical = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
        view_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        view_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }

    // The old count is not needed: the model compares the new one with what it last announced.
    void RowCountChanged(int, int newCount) override { model_.RowCountChanged(newCount); }
    void CellChanged(int column, int row) override { model_.CellChanged(column, row); }

private:
    QTableView* view_;
    ResultTableModel model_;
    int firstColWidth_ = 64;
};

}  // namespace

}  // namespace korvane::vcl::qt

namespace korvane::vcl::backend {

// The reference cast throws std::bad_cast when the form's peer is not a WidgetPeer.
std::unique_ptr<GridPeer> CreateGridPeer(TStringGrid& grid, FormPeer& parent) {
    return std::make_unique<qt::QtGridPeer>(grid, dynamic_cast<qt::WidgetPeer&>(parent).Widget());
}

}  // namespace korvane::vcl::backend
