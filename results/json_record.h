// korvane-scan --json: each package as one JSON object on one line (JSON Lines), in
// UTF-8. The texts are shown as everywhere else (display_text.h); the IDs and region
// flags as upper-case hexadecimal digits like the table's.
//
// A record is written as it is built, in pieces, so a package with a huge file table
// costs no more than its executables already do: nothing holds the whole record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/result_table.h"

namespace korvane {

// Takes the record's bytes in order, in pieces of at most about 64 KiB.
using JsonSink = std::function<void(std::string_view)>;

// Appends `text` (valid UTF-8) as a JSON string: quotation mark, backslash and the
// control characters escaped, everything else as it is.
void AppendJsonString(std::string& out, std::string_view text);

// Where a package stands among the updates for its games (or its group): newest, or
// superseded by another package, named by its entry name.
struct JsonStanding {
    bool Newest = false;
    std::optional<std::string> SupersededBy;
};

// Writes the record of row `number` followed by LF, its fields in this order:
//   number       the row number
//   file         the entry name (UTF-8 when valid, otherwise Windows-1252)
//   patch_name   the whole display name
//   media_id     8 hex digits
//   title_id     8 hex digits
//   title_name, publisher, description   the metadata texts ("" when empty)
//   version, base_version                "major.minor.build.qfe"
//   content_type 8 hex digits
//   executables  the patch executables in table order, each {media_id, regions (the
//                flags, 8 hex digits), region_names (["PAL", "NTSC/U"], ["Region Free"],
//                [] when none)}
//   damaged      true when something in the package did not come whole or is wrong
//   problem      what is wrong when damaged, otherwise null (always present, so every
//                record has the same fields)
//   newest, superseded_by   only when `standing` is given: true or false, and the
//                file of the newest package that supersedes it or null
//   fits         only when `fits` is given: the names of the games the package fits
// No blanks between the tokens; characters beyond ASCII are written as UTF-8, not
// escaped; quotation mark, backslash and the control characters are escaped.
void WriteJsonLine(std::int32_t number, const ResultRow& row, const JsonSink& sink,
                   const std::vector<std::string>* fits = nullptr, const JsonStanding* standing = nullptr);

// The same line as one text.
std::string JsonLine(std::int32_t number, const ResultRow& row, const std::vector<std::string>* fits = nullptr,
                     const JsonStanding* standing = nullptr);

}  // namespace korvane
