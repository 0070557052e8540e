// TForm2: a folder or file dropped onto the window, taken as updates or as games.
#include "gui/qt/form2.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace korvane::qt {

QString TForm2::DroppedPath(const QMimeData* data) {
    // One local file or folder that is there; anything else is not taken.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl& url = data->urls().front();
    if (!url.isLocalFile()) {
        return {};
    }
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return {};
    }
    return path;
}

void TForm2::dragEnterEvent(QDragEnterEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    if (!path.isEmpty() && controller_.TakesDrop(QFile::encodeName(path).toStdString())) {
        event->acceptProposedAction();
    }
}

void TForm2::dropEvent(QDropEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    try {
        // The file system's own bytes for the name, as the scan lists them. What is not
        // taken now (a folder while a scan runs) is refused there.
        controller_.Drop(QFile::encodeName(path).toStdString());
    } catch (...) {
        ShowError(this, std::current_exception());
    }
}

}  // namespace korvane::qt
