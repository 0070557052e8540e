// The order the grid shows its rows in when a column title is clicked. Both front ends
// sort through RowBefore (Qt from its sorting proxy, Win32 from its own comparator), so
// a column sorts the same way on every platform.
#pragma once

#include <string_view>

namespace korvane::gui {

// One row as a sort sees it: its position in the listing (from 0) and its text in the
// sorted column.
struct SortKey {
    int Row = 0;
    std::u16string_view Text;
};

// Orders two cell texts: letters compared without their case (folded to upper case, as
// the listing orders names), then the raw code units, so texts that differ only in case
// still have a fixed order. Negative, zero or positive.
int CompareCellTexts(std::u16string_view a, std::u16string_view b);

// True when row `a` comes before row `b` in the grid sorted by `column`, ascending or
// descending. The number column sorts by listing position (so 9 comes before 10), the
// Version column by the version's numbers (1.0.9.0 before 1.0.10.0), the Fits column
// the packages that fit first (then those for another disc or edition); the others by
// their text, and rows whose texts are equal keep the listing order whichever
// way the column is sorted.
bool RowBefore(int column, bool descending, const SortKey& a, const SortKey& b);

}  // namespace korvane::gui
