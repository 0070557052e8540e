#include "gui/shared/window_design.h"

#include <algorithm>

namespace korvane::gui {

bool Overlap(const Rect& a, const Rect& b) {
    if (a.Width <= 0 || a.Height <= 0 || b.Width <= 0 || b.Height <= 0) {
        return false;
    }
    return a.Left < b.Right() && b.Left < a.Right() && a.Top < b.Bottom() && b.Top < a.Bottom();
}

std::string CaptionWithAccessKey(const char* caption, char key) {
    std::string text(caption);
    const std::size_t at = text.find(key);
    if (at != std::string::npos) {
        text.insert(at, 1, '&');
    }
    return text;
}

int RowHeightFor(int textHeight) { return textHeight + (kForm2Design.RowHeight - kForm2Design.TextHeight); }

int MinimumColumnWidth(int titleWidth, int sortArrowWidth, int padding) {
    return titleWidth + sortArrowWidth + padding;
}

Layout LayoutFor(int clientWidth, int clientHeight) {
    const WindowDesign& d = kForm2Design;
    Layout layout;
    layout.Grid = {d.Grid.Left, d.Grid.Top, clientWidth - 15, clientHeight - 100};
    layout.ScanButton = {d.ScanButton.Left, clientHeight - 50, d.ScanButton.Width, d.ScanButton.Height};
    layout.SaveButton = {clientWidth - 120, clientHeight - 50, d.SaveButton.Width, d.SaveButton.Height};
    const int statusLeft = layout.ScanButton.Right() + kStatusGap;
    layout.Status = {statusLeft, layout.ScanButton.Top, layout.SaveButton.Left - kStatusGap - statusLeft,
                     d.ScanButton.Height};
    return layout;
}

Point CentredOn(const Rect& desktop, int width, int height) {
    return {std::max(0, desktop.Left + (desktop.Width - width) / 2),
            std::max(0, desktop.Top + (desktop.Height - height) / 2)};
}

int NumberColumnWidth(std::int32_t lastNumber, int digitWidth, int padding) {
    int digits = 1;
    for (std::int32_t rest = lastNumber; rest >= 10; rest /= 10) {
        ++digits;
    }
    return std::max(kForm2Design.ColumnWidths[kColNumber], digits * digitWidth + padding);
}

}  // namespace korvane::gui
