/*
 * Holds the grid's properties and passes them to a native peer, while the texts and the row count
 * stay in the result table. The table reports changes to the grid as its observer, and the grid
 * hands them on to the peer. The peer must therefore exist before the grid registers with the
 * table.
 */
#include "vcl/string_grid.h"

#include "platform/errors.h"
#include "vcl/backend.h"

namespace korvane::vcl {

TStringGrid::TStringGrid(TForm* owner, ResultTable& table) : TControl(owner), table_(table) {
    // The peer gets a grid still under construction; table_ is already bound, so Table() can be
    // used. gridPeer_ is taken before ownership moves to AttachPeer and does not own the peer.
    std::unique_ptr<backend::GridPeer> peer = backend::CreateGridPeer(*this, owner->Peer());
    gridPeer_ = peer.get();
    AttachPeer(std::move(peer));
    gridPeer_->SetDefaultColWidth(defaultColWidth_);
    gridPeer_->SetDefaultRowHeight(defaultRowHeight_);
    gridPeer_->SetOptions(options_);
    gridPeer_->SetScrollBars(scrollBars_);
    table_.SetObserver(this);
}

TStringGrid::~TStringGrid() {
    // The table outlives the grid and must not keep a pointer to a destroyed observer.
    table_.SetObserver(nullptr);
}

void TStringGrid::SetColCount(int count) {
    if (count != kColumnCount) {
        throw Exception("The grid has " + std::to_string(kColumnCount) + " columns, not " + std::to_string(count));
    }
}

void TStringGrid::SetFixedCols(int count) {
    if (count != 1) {
        throw Exception("The grid has one fixed column, not " + std::to_string(count));
    }
}

void TStringGrid::SetFixedRows(int count) {
    if (count != 1) {
        throw Exception("The grid has one fixed row, not " + std::to_string(count));
    }
}

void TStringGrid::SetDefaultColWidth(int width) {
    defaultColWidth_ = width;
    gridPeer_->SetDefaultColWidth(width);
}

void TStringGrid::SetDefaultRowHeight(int height) {
    defaultRowHeight_ = height;
    gridPeer_->SetDefaultRowHeight(height);
}

int TStringGrid::ColWidths(int column) const {
    return gridPeer_->ColWidth(column);
}

void TStringGrid::SetColWidths(int column, int width) {
    if (column < 0 || column >= kColumnCount) {
        throw Exception("No grid column " + std::to_string(column));
    }
    gridPeer_->SetColWidth(column, width);
}

void TStringGrid::SetOptions(TGridOptions options) {
    options_ = options;
    gridPeer_->SetOptions(options);
}

void TStringGrid::SetScrollBars(TScrollStyle style) {
    scrollBars_ = style;
    gridPeer_->SetScrollBars(style);
}

void TStringGrid::RowCountChanged(int oldCount, int newCount) {
    gridPeer_->RowCountChanged(oldCount, newCount);
}

void TStringGrid::CellChanged(int column, int row) {
    gridPeer_->CellChanged(column, row);
}

}  // namespace korvane::vcl
