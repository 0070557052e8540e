/*
 * Fills a read-only table of games and answers Qt's questions about it. Refresh takes the rows
 * from the controller and decodes their icons in the same pass, so painting reads two vectors that
 * run in parallel. The title's tooltip still goes back to the controller's library through the
 * index kept in the row, so Refresh has to run after the library changes, before the view asks
 * again.
 */
#include "gui/qt/game_grid.h"

#include <QFile>

#include "gui/qt/result_grid.h"
#include "gui/shared/window_texts.h"

namespace korvane::qt {

void GameModel::Refresh(int iconSide, qreal pixelRatio) {
    beginResetModel();
    rows_ = gui::GameRows(controller_.CurrentResults(), controller_.Games());
    icons_.clear();
    // Pushes a null pixmap for a row without an icon, which keeps icons_ as long as rows_; data()
    // checks the row against rows_ alone.
    for (const gui::GameRow& row : rows_) {
        icons_.push_back(row.IconRow ? DecodeIcon(gui::RowIcon(controller_.PackageOf(static_cast<int>(*row.IconRow))),
                                                  iconSide, pixelRatio)
                                     : QPixmap());
    }
    endResetModel();
}

int GameModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GameModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : gui::kGameColumnCount; }

QVariant GameModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size()) {
        return {};
    }
    const gui::GameRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdU16String(row.Cells[static_cast<std::size_t>(index.column())]);
        case Qt::ToolTipRole:
            if (index.column() == gui::kGameColTitle) {
                // Name is taken as file system bytes, so it goes through decodeName rather than a
                // UTF-8 conversion.
                return QFile::decodeName(QByteArray::fromStdString(controller_.Games().Games()[row.Game].Name));
            }
            return {};
        case Qt::DecorationRole:
            if (index.column() == gui::kGameColTitle && !icons_[static_cast<std::size_t>(index.row())].isNull()) {
                return icons_[static_cast<std::size_t>(index.row())];
            }
            return {};
        default:
            return {};
    }
}

QVariant GameModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= gui::kGameColumnCount) {
        return {};
    }
    return QString::fromUtf8(gui::kGameColumnTitles[static_cast<std::size_t>(section)]);
}

}  // namespace korvane::qt
