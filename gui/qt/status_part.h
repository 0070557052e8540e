// One part of the window's status bar: a label that shows as much of its text as its
// width allows, shortened as its part asks (the folder in the middle by
// gui::FittedFolderPart, a message in the middle, the game library at its end), and
// shortens it again whenever the status bar gives it another width. The whole text is
// its tooltip.
#pragma once

#include <QLabel>
#include <functional>

namespace korvane::qt {

class StatusPart final : public QLabel {
    Q_OBJECT

public:
    // A text as it fits in a width in pixels.
    using Fitter = std::function<QString(const QFontMetrics&, int)>;

    explicit StatusPart(QWidget* parent = nullptr);

    // Shows `whole`, shortened by `fitter` to the label's width; hidden when empty.
    void SetWhole(const QString& whole, Fitter fitter);
    // The same, shortened with an ellipsis where `mode` puts it.
    void SetWhole(const QString& whole, Qt::TextElideMode mode);
    const QString& Whole() const { return whole_; }

    // The width the whole text wants; the label takes less when the bar has less.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Refit();

    QString whole_;
    Fitter fitter_;
};

}  // namespace korvane::qt
