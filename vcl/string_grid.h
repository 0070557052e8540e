// A grid of text cells over a result table. Row 0 and column 0 are fixed cells that do
// not scroll (the column titles and the row numbers); RowCount rows are shown. When
// RowCount grows the new rows are inserted into the view, which is never rebuilt.
#pragma once

#include <array>
#include <string>

#include "results/result_table.h"
#include "vcl/control.h"

namespace korvane::vcl {

namespace backend {
class GridPeer;
}

enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,  // vertical lines between fixed cells
    goFixedHorzLine = 1u << 1,  // horizontal lines between fixed cells
    goVertLine = 1u << 2,       // vertical lines between normal cells
    goHorzLine = 1u << 3,       // horizontal lines between normal cells
    goRangeSelect = 1u << 4,    // the user can select a block of cells
    goColSizing = 1u << 5,      // the user can drag column borders
    goRowSizing = 1u << 6,      // the user can drag row borders
    goEditing = 1u << 7,        // the user can type into cells
};
using TGridOptions = unsigned;

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TStringGrid : public TControl, private ResultTableObserver {
public:
    // `table` is the table the grid shows; it must outlive the grid. The grid becomes
    // the table's observer.
    TStringGrid(TForm* owner, ResultTable& table);
    ~TStringGrid() override;

    const std::string& Cells(int column, int row) const { return table_.Cell(column, row); }
    void SetCells(int column, int row, std::string text) { table_.SetCell(column, row, std::move(text)); }
    int RowCount() const { return table_.RowCount(); }
    void SetRowCount(int count) { table_.SetRowCount(count); }
    ResultTable& Table() { return table_; }

    // The shape is fixed: kColumnCount columns, one fixed row and one fixed column.
    // The setters accept only those values and raise Exception otherwise.
    int ColCount() const { return kColumnCount; }
    void SetColCount(int count);
    int FixedCols() const { return 1; }
    void SetFixedCols(int count);
    int FixedRows() const { return 1; }
    void SetFixedRows(int count);

    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height);
    // The current width of a column, also after the user dragged its border.
    int ColWidths(int column) const;
    void SetColWidths(int column, int width);

    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions options);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);

private:
    void RowCountChanged(int oldCount, int newCount) override;
    void CellChanged(int column, int row) override;

    ResultTable& table_;
    backend::GridPeer* gridPeer_;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    TScrollStyle scrollBars_ = TScrollStyle::ssBoth;
};

}  // namespace korvane::vcl
