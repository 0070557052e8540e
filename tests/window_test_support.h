// Helpers for the window tests: seeing the error box without blocking the test.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <string>

namespace korvane::testing {

// Watches for the next modal error box, records what it shows and presses its OK
// button, so code that runs the box's own message loop returns to the test. Arm it
// before the action that should show the box.
class ErrorBoxWatcher {
public:
    struct Seen {
        int boxes = 0;
        std::string caption;
        std::string text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality = Qt::NonModal;
    };

    ErrorBoxWatcher() {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    ~ErrorBoxWatcher() { timer_.stop(); }

    const Seen& seen() const { return seen_; }

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            timer_.start();  // the box is not up yet: look again on the next turn
            return;
        }
        ++seen_.boxes;
        seen_.caption = box->windowTitle().toStdString();
        seen_.text = box->text().toStdString();
        seen_.icon = box->icon();
        seen_.buttons = box->standardButtons();
        seen_.modality = box->windowModality();
        box->button(QMessageBox::Ok)->click();
    }

    QTimer timer_;
    Seen seen_;
};

}  // namespace korvane::testing
