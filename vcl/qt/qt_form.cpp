// A form is one top-level QWidget whose whole area is the client area; the controls
// are its children at absolute positions (no layout managers).
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

#include "vcl/qt/qt_native.h"

namespace korvane::vcl::qt {

namespace {

class FormWidget final : public QWidget {
public:
    explicit FormWidget(TForm& form) : form_(form) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        form_.Resize();
    }

private:
    TForm& form_;
};

Qt::WindowStates ToQtState(TWindowState state) {
    switch (state) {
        case TWindowState::wsMaximized:
            return Qt::WindowMaximized;
        case TWindowState::wsMinimized:
            return Qt::WindowMinimized;
        case TWindowState::wsNormal:
            break;
    }
    return Qt::WindowNoState;
}

class QtFormPeer final : public backend::FormPeer, public WidgetPeer {
public:
    explicit QtFormPeer(TForm& form) : widget_(new FormWidget(form)) {}
    ~QtFormPeer() override { delete widget_; }

    QWidget* Widget() const override { return widget_; }

    // The title goes to the window manager as it is: the application's display name
    // is never set, so Qt appends nothing to it.
    void SetCaption(const std::string& caption) override { widget_->setWindowTitle(ToQString(caption)); }
    int ClientWidth() const override { return widget_->width(); }
    int ClientHeight() const override { return widget_->height(); }
    void SetClientSize(int width, int height) override { widget_->resize(std::max(0, width), std::max(0, height)); }
    void SetFont(const TFont& font) override { widget_->setFont(ToQFont(font)); }

    void SetTabOrder(const std::vector<backend::ControlPeer*>& order) override {
        QWidget* previous = nullptr;
        for (backend::ControlPeer* peer : order) {
            auto* widgetPeer = dynamic_cast<WidgetPeer*>(peer);
            if (widgetPeer == nullptr) {
                continue;
            }
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, widgetPeer->Widget());
            }
            previous = widgetPeer->Widget();
        }
    }

    void Show(TWindowState state, TPosition position, int left, int top) override {
        if (!placed_) {
            placed_ = true;
            Place(position, left, top);
        }
        widget_->setWindowState(ToQtState(state));
        widget_->show();
    }

    void SetWindowState(TWindowState state) override { widget_->setWindowState(ToQtState(state)); }
    bool Visible() const override { return widget_->isVisible(); }
    void Close() override { widget_->close(); }

private:
    // Sets the restored (normal) position of the window. The frame is not known before
    // the window is first mapped, so the client size stands for the outer size.
    void Place(TPosition position, int left, int top) {
        if (position == TPosition::poDesktopCenter) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            if (screen != nullptr) {
                const QRect desktop = screen->virtualGeometry();
                left = std::max(0, desktop.x() + (desktop.width() - widget_->width()) / 2);
                top = std::max(0, desktop.y() + (desktop.height() - widget_->height()) / 2);
            }
        }
        widget_->move(left, top);
    }

    FormWidget* widget_;
    bool placed_ = false;
};

}  // namespace

}  // namespace korvane::vcl::qt

namespace korvane::vcl::backend {

std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) {
    return std::make_unique<qt::QtFormPeer>(form);
}

}  // namespace korvane::vcl::backend
