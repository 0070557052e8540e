// The "Games" view's model: one row per game of the library (gui::GameRows), with the
// icon of its newest update (else of an update for its title).
#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <vector>

#include "gui/shared/newest_view.h"
#include "gui/shared/scan_controller.h"

namespace korvane::qt {

class GameModel final : public QAbstractTableModel {
public:
    explicit GameModel(const gui::ScanController& controller, QObject* parent = nullptr)
        : QAbstractTableModel(parent), controller_(controller) {}

    // Makes the rows again from the controller's rows and library.
    void Refresh(int iconSide, qreal pixelRatio);
    const std::vector<gui::GameRow>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const gui::ScanController& controller_;
    std::vector<gui::GameRow> rows_;
    std::vector<QPixmap> icons_;  // one a row, null for none
};

}  // namespace korvane::qt
