// korvane-scan's outputs that need the whole list, so they wait for the end of the
// scan: --newest (in every format; its --json records carry their standing, newest
// and superseded_by) and --by-game. --copy-to keeps the list the same way and copies
// once the scan has read it whole (copy_to.h). The other outputs stream (row_sink.h),
// plain --json too: a package's standing is known only once every package is read,
// and a record once written cannot be amended, so the streamed records leave it out.
#pragma once

#include <memory>

#include "cli/games.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/row_sink.h"
#include "results/result_table.h"

namespace korvane::cli {

// True when the options ask for an output of the whole list.
bool NeedsWholeList(const Options& options);

// Keeps every row the scan commits; at the end writes the whole list's output: --by-game
// lines or objects, or the newest rows (through the format's own sink; in --json with
// their standing). With --copy-to it writes nothing.
class WholeList final : public RowSink {
public:
    // `sheet`: where the rows go with --xlsx, else null.
    WholeList(const Options& options, const GameMatch& match, Output& out, Spreadsheet* sheet);
    void Row(std::int32_t number, const ResultRow& row) override;
    void End() override;
    // The rows kept, in listing order; row r (from 1) is Rows[r - 1].
    const Results& Rows() const { return results_; }

private:
    void WriteByGame();
    void WriteJson();
    const Options& options_;
    const GameMatch& match_;
    Output& out_;
    Spreadsheet* sheet_;
    Results results_;
};

}  // namespace korvane::cli
