// TForm2: copying and exporting what the grid shows, columns and rows in screen order.
#include "gui/qt/form2.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>

#include "gui/shared/window_design.h"
#include "results/xlsx_file.h"

namespace korvane::qt {

namespace {

// Turns what the grid shows into clipboard text or a file. Both ways out give the controller two
// lists in screen order: rows as the controller's own indexes and columns as logical numbers. An
// export passes through three steps: ExportRows asks for a name and type, ExportChosen settles the
// suffix, and ExportTo writes and shows errors.
const gui::WindowDesign& kDesign = gui::kForm2Design;

}  // namespace

// Walks the header by screen position and maps each position to its logical column, so a column
// dragged to the front comes first but keeps its own number.
std::vector<int> TForm2::ColumnsShown() const {
    std::vector<int> columns;
    const QHeaderView* titles = Grid->horizontalHeader();
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int column = titles->logicalIndex(visual);
        if (!titles->isSectionHidden(column)) {
            columns.push_back(column);
        }
    }
    return columns;
}

// Proxy rows are screen positions; kSourceRowRole turns each into the controller's index, so the
// top row may yield 7 after sorting. Rows the proxy filters out are missing even when selectedOnly
// is false.
std::vector<int> TForm2::RowsShown(bool selectedOnly) const {
    std::vector<int> rows;
    const QItemSelectionModel* selection = Grid->selectionModel();
    for (int row = 0; row < sorted_->rowCount(); ++row) {
        const QModelIndex index = sorted_->index(row, 0);
        if (!selectedOnly || selection->isRowSelected(row, QModelIndex())) {
            rows.push_back(index.data(kSourceRowRole).toInt());
        }
    }
    return rows;
}

void TForm2::CopySelectedRows() {
    const std::vector<int> rows = RowsShown(/*selectedOnly=*/true);
    // With nothing selected the clipboard keeps what it held.
    if (!rows.empty()) {
        QGuiApplication::clipboard()->setText(QString::fromStdU16String(controller_.CopyText(rows, ColumnsShown())));
    }
}

void TForm2::ExportRows() {
    // The spreadsheet first, where the build has it: a spreadsheet program keeps its IDs
    // as written. CSV is for scripts.
    const QString xlsx = QStringLiteral("Spreadsheet (*.xlsx)");
    const QString csv = QStringLiteral("CSV, UTF-8 (*.csv)");
    const QString jsonLines = QStringLiteral("JSON Lines (*.jsonl)");
    const bool spreadsheets = XlsxAvailable();
    // Goes in as the preselected filter and comes back as the one picked. It is compared by text
    // below, so the filter list must be built from these same strings.
    QString chosen = spreadsheets ? xlsx : csv;
    const QString start = QFile::decodeName(QByteArray::fromStdString(controller_.Folder())) +
                          (spreadsheets ? QStringLiteral("Title_Update_List.xlsx") : QStringLiteral("Title_Update_List.csv"));
    const QString filters = (spreadsheets ? xlsx + QStringLiteral(";;") : QString()) + csv + QStringLiteral(";;") + jsonLines;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export"), start, filters, &chosen);
    if (!path.isEmpty()) {
        ExportChosen(path, chosen == jsonLines ? gui::ExportFormat::JsonLines
                           : chosen == xlsx    ? gui::ExportFormat::Xlsx
                                               : gui::ExportFormat::Csv);
    }
}

void TForm2::ExportChosen(QString path, gui::ExportFormat format) {
    // The suffix is what follows the last dot: "list" becomes "list.csv" for CSV, while "list.v2"
    // stays as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        // The dialog asked about replacing the file as named; with the suffix added it
        // is another file, which may be there too.
        path += format == gui::ExportFormat::JsonLines ? QStringLiteral(".jsonl")
                : format == gui::ExportFormat::Xlsx    ? QStringLiteral(".xlsx")
                                                       : QStringLiteral(".csv");
        if (QFileInfo::exists(path) && !ConfirmReplace(path)) {
            return;
        }
    }
    ExportTo(path, format);
}

bool TForm2::ConfirmReplace(const QString& path) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kDesign.BoxCaption),
                    QStringLiteral("%1 already exists. Do you want to replace it?").arg(QFileInfo(path).fileName()),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Enter alone leaves the existing file in place.
    box.setDefaultButton(QMessageBox::No);
    // A file name may hold characters that would otherwise be read as markup.
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

void TForm2::ExportTo(const QString& path, gui::ExportFormat format) {
    try {
        controller_.Export(QFile::encodeName(path).toStdString(), format, RowsShown(/*selectedOnly=*/false),
                           ColumnsShown());
    } catch (...) {
        // Caught here because an exception must not leave a slot into Qt's event loop.
        ShowError(this, std::current_exception());
    }
}

}  // namespace korvane::qt
