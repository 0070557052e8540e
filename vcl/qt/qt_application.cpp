// The application: one QApplication, the message loop and the error boxes.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <cstdlib>
#include <exception>

#include "vcl/application.h"
#include "vcl/qt/qt_native.h"

namespace korvane::vcl::qt {

namespace {

// The last line of defence: an exception that escapes the handling of any event
// (the layer's own handlers are already guarded) is reported instead of reaching Qt.
class GuardedApplication final : public QApplication {
public:
    GuardedApplication(int& argc, char** argv, TApplication& application)
        : QApplication(argc, argv), application_(application) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            application_.HandleException(std::current_exception());
            return false;
        }
    }

private:
    TApplication& application_;
};

bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// The program takes no options: Qt sees the program's name only.
int gArgc = 1;
char gProgramName[] = "korvane";
char* gArgv[] = {gProgramName, nullptr};

// The executable's icon, when it carries one as a resource.
constexpr const char* kIconResource = ":/korvane/icon.png";

class QtApplicationPeer final : public backend::ApplicationPeer {
public:
    explicit QtApplicationPeer(TApplication& application) {
        if (QApplication::instance() == nullptr) {
            if (!HasDisplay()) {
                throw Exception("There is no display to show the window on (DISPLAY is not set)");
            }
            owned_ = std::make_unique<GuardedApplication>(gArgc, gArgv, application);
        }
        if (QFile::exists(kIconResource)) {
            QApplication::setWindowIcon(QIcon(kIconResource));
        }
    }

    void Run(TForm& mainForm) override {
        mainForm.Show();
        QApplication::exec();
    }

    void ShowErrorBox(const std::string& caption, const std::string& text) override {
        QMessageBox box(QMessageBox::Critical, ToQString(caption), ToQString(text), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

private:
    std::unique_ptr<QApplication> owned_;
};

}  // namespace

}  // namespace korvane::vcl::qt

namespace korvane::vcl::backend {

std::unique_ptr<ApplicationPeer> CreateApplicationPeer(TApplication& application) {
    return std::make_unique<qt::QtApplicationPeer>(application);
}

}  // namespace korvane::vcl::backend
