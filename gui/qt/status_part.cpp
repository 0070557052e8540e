/*
 * Keeps the whole text beside the shortened one it displays: SetWhole and every resize lead to
 * Refit, which works the shown text out afresh from the whole text, so a wider label gets its
 * words back.
 */
#include "gui/qt/status_part.h"

#include <QResizeEvent>
#include <algorithm>

namespace korvane::qt {

StatusPart::StatusPart(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hide();
}

void StatusPart::SetWhole(const QString& whole, Fitter fitter) {
    whole_ = whole;
    fitter_ = std::move(fitter);
    setToolTip(whole_);
    setVisible(!whole_.isEmpty());
    // The wanted width follows the whole text, so the layout is told; Refit still runs at once
    // because an unchanged width brings no resize event.
    updateGeometry();
    Refit();
}

void StatusPart::SetWhole(const QString& whole, Qt::TextElideMode mode) {
    SetWhole(whole, [whole, mode](const QFontMetrics& metrics, int width) {
        return metrics.elidedText(whole, mode, std::max(0, width));
    });
}

QSize StatusPart::sizeHint() const {
    const QSize base = QLabel::sizeHint();
    return {fontMetrics().horizontalAdvance(whole_) + 2 * margin() + 2 * frameWidth(), base.height()};
}

QSize StatusPart::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void StatusPart::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Refit();
}

void StatusPart::Refit() {
    const int width = contentsRect().width();
    QString shown = fitter_ ? fitter_(fontMetrics(), width) : whole_;
    // What the part's own rule cannot make short enough is cut at its end.
    if (fontMetrics().horizontalAdvance(shown) > width) {
        shown = fontMetrics().elidedText(shown, Qt::ElideRight, std::max(0, width));
    }
    // Setting the same text again would ask for a needless layout on each resize.
    if (shown != text()) {
        setText(shown);
    }
}

}  // namespace korvane::qt
