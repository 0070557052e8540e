// Buttons, the hidden memo and what every widget peer shares.
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "vcl/button.h"
#include "vcl/display_text.h"
#include "vcl/memo.h"
#include "vcl/qt/qt_native.h"

namespace korvane::vcl::qt {

QWidget* NativeWidget(const TControl& control) {
    const auto* peer = dynamic_cast<const WidgetPeer*>(&control.Peer());
    return peer != nullptr ? peer->Widget() : nullptr;
}

QWidget* NativeWindow(const TForm& form) {
    const auto* peer = dynamic_cast<const WidgetPeer*>(&form.Peer());
    return peer != nullptr ? peer->Widget() : nullptr;
}

QString ToQString(const std::string& bytes) {
    const std::u16string text = DisplayText(bytes);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QFont ToQFont(const TFont& font) {
    QFont result(QString::fromStdString(font.Name));
    // Qt has no cell height; a positive height is taken as the characters' height.
    result.setPixelSize(std::max(1, font.Height < 0 ? -font.Height : font.Height));
    return result;
}

void SetWidgetBounds(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

namespace {

class QtButtonPeer final : public backend::ButtonPeer, public WidgetPeer {
public:
    QtButtonPeer(TButton& button, QWidget* parent) : widget_(new QPushButton(parent)) {
        // Return and Enter press the button that has the focus, as Space does.
        widget_->setAutoDefault(true);
        QObject::connect(widget_, &QPushButton::clicked, [&button] { button.Click(); });
    }
    ~QtButtonPeer() override { delete widget_; }

    QWidget* Widget() const override { return widget_; }
    void SetBounds(int left, int top, int width, int height) override {
        SetWidgetBounds(widget_, left, top, width, height);
    }
    void SetVisible(bool visible) override { widget_->setVisible(visible); }
    void SetFont(const TFont& font) override { widget_->setFont(ToQFont(font)); }
    void SetCaption(const std::string& caption) override { widget_->setText(ToQString(caption)); }

private:
    QPushButton* widget_;
};

// The memo is never shown; its widget stays empty and only takes part in geometry and
// visibility. The lines live in the layer's SummaryList.
class QtMemoPeer final : public backend::ControlPeer, public WidgetPeer {
public:
    explicit QtMemoPeer(QWidget* parent) : widget_(new QPlainTextEdit(parent)) {
        widget_->setReadOnly(true);
        widget_->hide();
    }
    ~QtMemoPeer() override { delete widget_; }

    QWidget* Widget() const override { return widget_; }
    void SetBounds(int left, int top, int width, int height) override {
        SetWidgetBounds(widget_, left, top, width, height);
    }
    void SetVisible(bool visible) override { widget_->setVisible(visible); }
    void SetFont(const TFont& font) override { widget_->setFont(ToQFont(font)); }

private:
    QPlainTextEdit* widget_;
};

QWidget* ParentWidget(backend::FormPeer& parent) {
    return dynamic_cast<WidgetPeer&>(parent).Widget();
}

}  // namespace

}  // namespace korvane::vcl::qt

namespace korvane::vcl::backend {

std::unique_ptr<ButtonPeer> CreateButtonPeer(TButton& button, FormPeer& parent) {
    return std::make_unique<qt::QtButtonPeer>(button, qt::ParentWidget(parent));
}

std::unique_ptr<ControlPeer> CreateMemoPeer(TMemo&, FormPeer& parent) {
    return std::make_unique<qt::QtMemoPeer>(qt::ParentWidget(parent));
}

}  // namespace korvane::vcl::backend
