/*
 * Works out sizes and positions for the main window as plain arithmetic on kForm2Design and the
 * caller's numbers, keeping nothing between calls. Scaled is the base: LayoutFor and MinClientSize
 * both build on it and have to add up the same terms. Column widths take another path:
 * MeasureDigits supplies digit widths, NumberColumnWidth and MediaIdColumnWidth turn them into
 * column widths, and FittedColumnWidths squeezes a set of widths into the room available.
 */
#include "gui/shared/window_design.h"

#include <algorithm>

namespace korvane::gui {

// The comparisons are strict, so rectangles that merely touch do not overlap: one ending at
// Right() 108 and one starting at Left 108 share no pixel. Sizes of zero or less are sorted out
// first, since LayoutFor can produce them.
bool Overlap(const Rect& a, const Rect& b) {
    if (a.Width <= 0 || a.Height <= 0 || b.Width <= 0 || b.Height <= 0) {
        return false;
    }
    return a.Left < b.Right() && b.Left < a.Right() && a.Top < b.Bottom() && b.Top < a.Bottom();
}

std::string CaptionWithAccessKey(const char* caption, char key) {
    std::string text(caption);
    const std::size_t at = text.find(key);
    // The search minds case and takes the first match, so 'l' turns "Save list" into "Save &list".
    // A key that is not in the caption leaves it unmarked.
    if (at != std::string::npos) {
        text.insert(at, 1, '&');
    }
    return text;
}

int Scaled(int pixels, int dpi) {
    if (dpi == kDesignDpi) {
        return pixels;
    }
    // The rounding is done on the magnitude and the sign put back after, so negative sizes mirror
    // positive ones: -11 at 144 DPI is 16.5, which becomes -17. The product is 64 bits wide so
    // that it cannot overflow before the division.
    const long long scaled = static_cast<long long>(pixels < 0 ? -pixels : pixels) * dpi;
    const int magnitude = static_cast<int>((scaled + kDesignDpi / 2) / kDesignDpi);
    return pixels < 0 ? -magnitude : magnitude;
}

int RowHeightFor(int textHeight, int dpi) {
    // The design leaves 20 - 13 = 7 pixels around a line. Only that room is scaled, because
    // textHeight is already in screen pixels: 26 at 192 DPI gives 26 + 14 = 40.
    return textHeight + Scaled(kForm2Design.RowHeight - kForm2Design.TextHeight, dpi);
}

int MinimumColumnWidth(int titleWidth, int sortArrowWidth, int padding) {
    return titleWidth + sortArrowWidth + padding;
}

Layout LayoutFor(int clientWidth, int clientHeight, int dpi) {
    const WindowDesign& d = kForm2Design;
    const auto s = [dpi](int pixels) { return Scaled(pixels, dpi); };
    Layout layout;
    layout.Grid = {s(d.Grid.Left), s(d.Grid.Top), clientWidth - s(15), clientHeight - s(100)};
    layout.ScanButton = {s(d.ScanButton.Left), clientHeight - s(50), s(d.ScanButton.Width), s(d.ScanButton.Height)};
    layout.SaveButton = {clientWidth - s(120), clientHeight - s(50), s(d.SaveButton.Width), s(d.SaveButton.Height)};
    const int statusLeft = layout.ScanButton.Right() + s(kStatusGap);
    // At 881 pixels and 96 DPI the band runs from 33 + 75 + 8 = 116 to 761 - 8 = 753, so it is 637
    // wide. A narrow client area makes this width negative, and it is passed on as it is.
    layout.Status = {statusLeft, layout.ScanButton.Top, layout.SaveButton.Left - s(kStatusGap) - statusLeft,
                     s(d.ScanButton.Height)};
    layout.OpenButton = {statusLeft, layout.Status.Top, s(kOpenButtonWidth), layout.Status.Height};
    layout.GamesButton = {layout.OpenButton.Right() + s(kStatusGap), layout.Status.Top, s(kGamesButtonWidth),
                          layout.Status.Height};
    const int textLeft = layout.GamesButton.Right() + s(kStatusGap);
    // Ends at the band's right edge, so the two buttons take their room from the text alone: 753 -
    // 308 = 445 pixels in the same example.
    layout.StatusText = {textLeft, layout.Status.Top, layout.Status.Right() - textLeft, layout.Status.Height};
    return layout;
}

Size MinClientSize(int dpi) {
    const auto s = [dpi](int pixels) { return Scaled(pixels, dpi); };
    const WindowDesign& d = kForm2Design;
    // Follows LayoutFor from left to right, each term scaled by itself. At 144 DPI the terms add
    // up to 895, while scaling the sum 596 at once would give 894, one pixel short. A control
    // added to the band needs its terms here too.
    return {s(d.ScanButton.Left) + s(d.ScanButton.Width) + s(kStatusGap) + s(kOpenButtonWidth) + s(kStatusGap) +
                s(kGamesButtonWidth) + s(kStatusGap) + s(kMinStatusWidth) + s(kStatusGap) + s(120),
            s(kMinGridHeight) + s(100)};
}

Point CentredOn(const Rect& desktop, int width, int height) {
    return {std::max(0, desktop.Left + (desktop.Width - width) / 2),
            std::max(0, desktop.Top + (desktop.Height - height) / 2)};
}

int NumberColumnWidth(std::int32_t lastNumber, int digitWidth, int padding) {
    // Starts at 1, so 0 still counts as one digit; 1000 is divided three times and counts as four.
    int digits = 1;
    for (std::int32_t rest = lastNumber; rest >= 10; rest /= 10) {
        ++digits;
    }
    return std::max(kForm2Design.ColumnWidths[kColNumber], digits * digitWidth + padding);
}

std::array<int, kWindowColumnCount> FittedColumnWidths(const std::array<int, kWindowColumnCount>& widths,
                                                       const std::array<int, kWindowColumnCount>& least,
                                                       const std::array<bool, kWindowColumnCount>& shown,
                                                       int available) {
    const auto gives = [](int column) {
        return column == kColFileName || column == kColPatchName || column == kColXexMediaIds ||
               column == kColRegions || column == kColGame || column == kColFits;
    };
    int total = 0;
    int spare = 0;  // what the long columns have above their least
    std::array<int, kWindowColumnCount> floor{};
    for (int column = 0; column < kWindowColumnCount; ++column) {
        const auto c = static_cast<std::size_t>(column);
        if (!shown[c]) {
            continue;
        }
        total += widths[c];
        if (gives(column)) {
            // The outer min keeps a column that is already narrower than its least at its present
            // width, so no column adds a negative amount to spare.
            floor[c] = std::min(widths[c], std::max(least[c], column == kColFits ? kLeastFitsColumn : kLeastTextColumn));
            spare += widths[c] - floor[c];
        }
    }
    const int excess = total - available;
    // Leaving when spare is 0 also protects the division by spare below.
    if (excess <= 0 || spare <= 0) {
        return widths;
    }
    std::array<int, kWindowColumnCount> fitted = widths;
    const int taken = std::min(excess, spare);
    int given = 0;
    for (int column = 0; column < kWindowColumnCount; ++column) {
        const auto c = static_cast<std::size_t>(column);
        if (!shown[c] || !gives(column) || widths[c] == floor[c]) {
            continue;
        }
        // Division rounds down, so the shares never add up to more than taken. With 100, 50 and 50
        // pixels to spare and 99 to take, they are 49, 24 and 24, which leaves 2 for the last
        // loop.
        const int share = static_cast<int>(static_cast<long long>(widths[c] - floor[c]) * taken / spare);
        fitted[c] -= share;
        given += share;
    }
    // What rounding left goes from the columns that still have room above their least,
    // the last first (the last that gave may have none left).
    int left = taken - given;
    for (int column = kWindowColumnCount - 1; column >= 0 && left > 0; --column) {
        const auto c = static_cast<std::size_t>(column);
        if (shown[c] && gives(column)) {
            const int give = std::min(left, fitted[c] - floor[c]);
            fitted[c] -= give;
            left -= give;
        }
    }
    return fitted;
}

int MediaIdColumnWidth(int eightDigitsWidth, int padding) {
    return std::max(kForm2Design.ColumnWidths[kColMediaId], eightDigitsWidth + padding);
}

DigitWidths MeasureDigits(const std::function<int(std::u16string_view)>& width) {
    DigitWidths widths;
    for (const char16_t digit : std::u16string_view(u"0123456789ABCDEF")) {
        if (digit <= u'9') {
            widths.Digit = std::max(widths.Digit, width(std::u16string_view(&digit, 1)));
        }
        // Measured as one text, because eight characters need not be exactly eight times as wide
        // as one.
        const std::u16string eight(8, digit);
        widths.EightDigits = std::max(widths.EightDigits, width(eight));
    }
    return widths;
}

}  // namespace korvane::gui
