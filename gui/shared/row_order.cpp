#include "gui/shared/row_order.h"

#include <algorithm>

#include "gui/shared/window_design.h"
#include "gui/shared/window_texts.h"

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

// The Fits column sorts the packages that fit first ("fits NAME"), then those for
// another disc or edition, then the rest.
int FitRank(std::u16string_view text) {
    if (text.starts_with(FitText(Fit::Fits))) {
        return 0;
    }
    return text == FitText(Fit::OtherDiscOrEdition) ? 1 : 2;
}

// Orders two texts of the Version column ("1.2.34.0") by their numbers, part by part; a
// missing version comes first.
int CompareVersionTexts(std::u16string_view a, std::u16string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (i >= a.size() || j >= b.size()) {
            return i >= a.size() ? -1 : 1;
        }
        unsigned long long left = 0;
        unsigned long long right = 0;
        // The parts are at most five digits: no overflow.
        for (; i < a.size() && a[i] >= u'0' && a[i] <= u'9'; ++i) {
            left = left * 10 + static_cast<unsigned>(a[i] - u'0');
        }
        for (; j < b.size() && b[j] >= u'0' && b[j] <= u'9'; ++j) {
            right = right * 10 + static_cast<unsigned>(b[j] - u'0');
        }
        if (left != right) {
            return left < right ? -1 : 1;
        }
        // Past the separator (or whatever stopped the number).
        if (i < a.size()) {
            ++i;
        }
        if (j < b.size()) {
            ++j;
        }
    }
    return 0;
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
        int order = 0;
        if (column == kColFits) {
            // The fits first, grouped by the games they fit.
            order = FitRank(a.Text) - FitRank(b.Text);
            if (order == 0 && FitRank(a.Text) == 0) {
                order = CompareCellTexts(a.Text, b.Text);
            }
        } else if (column == kColVersion) {
            order = CompareVersionTexts(a.Text, b.Text);
        } else {
            order = CompareCellTexts(a.Text, b.Text);
        }
        if (order != 0) {
            return descending ? order > 0 : order < 0;
        }
        return a.Row < b.Row;
    }
    return descending ? a.Row > b.Row : a.Row < b.Row;
}

}  // namespace korvane::gui
