// Tab-separated rows, as korvane-scan --tsv prints them and the window copies them:
// cells joined by TAB, each row ending with LF, and inside a cell backslash, TAB, LF
// and CR written \\, \t, \n and \r, so every row stays one line of six cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "results/result_table.h"

namespace korvane {

// Appends `cell` escaped; for byte texts and for the window's UTF-16 texts alike.
template <typename Char>
void AppendTsvCell(std::basic_string<Char>& out, std::basic_string_view<Char> cell) {
    for (const Char c : cell) {
        Char escaped = 0;
        switch (c) {
            case Char('\\'): escaped = Char('\\'); break;
            case Char('\t'): escaped = Char('t'); break;
            case Char('\n'): escaped = Char('n'); break;
            case Char('\r'): escaped = Char('r'); break;
            default: out.push_back(c); continue;
        }
        out.push_back(Char('\\'));
        out.push_back(escaped);
    }
}

// Appends one row: `cells` (any texts of `Char`) escaped, joined by TAB, and the LF
// that ends the row.
template <typename Char, typename Cells>
void AppendTsvLine(std::basic_string<Char>& out, const Cells& cells) {
    bool first = true;
    for (const auto& cell : cells) {
        if (!first) {
            out.push_back(Char('\t'));
        }
        first = false;
        AppendTsvCell(out, std::basic_string_view<Char>(cell));
    }
    out.push_back(Char('\n'));
}

// The title line: the column titles.
std::string TsvTitleLine();
// The line of row `number`: its six cells.
std::string TsvLine(std::int32_t number, const ResultRow& row);

}  // namespace korvane
