#include "gui/shared/row_order.h"

#include <algorithm>

#include "results/result_table.h"

namespace korvane::gui {

namespace {

// The upper-case form of the letters that have a simple one: ASCII, Latin-1, Greek and
// Cyrillic. Other characters compare as they are.
char16_t FoldedToUpper(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) ||
        (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2) || (c >= 0x0430 && c <= 0x044F)) {
        return static_cast<char16_t>(c - 0x20);
    }
    if (c >= 0x0450 && c <= 0x045F) {
        return static_cast<char16_t>(c - 0x50);
    }
    return c;
}

}  // namespace

int CompareCellTexts(std::u16string_view a, std::u16string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t left = FoldedToUpper(a[i]);
        const char16_t right = FoldedToUpper(b[i]);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool RowBefore(int column, bool descending, const SortKey& a, const SortKey& b) {
    if (column != kColNumber) {
        const int order = CompareCellTexts(a.Text, b.Text);
        if (order != 0) {
            return descending ? order > 0 : order < 0;
        }
        return a.Row < b.Row;
    }
    return descending ? a.Row > b.Row : a.Row < b.Row;
}

}  // namespace korvane::gui
