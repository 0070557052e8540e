// A memo that holds a list of lines. The window never shows it here: it only holds the
// summary list of the last scan.
#pragma once

#include "results/result_table.h"
#include "vcl/control.h"

namespace korvane::vcl {

class TMemo : public TControl {
public:
    // `lines` is the list the memo holds; it must outlive the memo.
    TMemo(TForm* owner, SummaryList& lines);

    SummaryList& Lines() { return lines_; }
    const SummaryList& Lines() const { return lines_; }
    void Clear() { lines_.Clear(); }

private:
    SummaryList& lines_;
};

}  // namespace korvane::vcl
