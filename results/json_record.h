// korvane-scan --json: each package as one JSON object on one line (JSON Lines), in
// UTF-8. The texts are shown as everywhere else (display_text.h); the IDs and region
// flags as upper-case hexadecimal digits like the table's.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "scan/package.h"

namespace korvane {

// The record of the package in row `number`, read from the entry `entryName`, its
// fields in this order:
//   number       the row number
//   file         the entry name (UTF-8 when valid, otherwise Windows-1252)
//   patch_name   the whole display name
//   media_id     8 hex digits
//   title_id     8 hex digits
//   executables  the patch executables in table order, each {media_id, regions (the
//                flags, 8 hex digits), region_names (["PAL", "NTSC/U"], ["Region Free"],
//                [] when none)}
//   damaged      true when something in the package did not come whole or is wrong
//   problem      what is wrong when damaged, otherwise null (always present, so every
//                record has the same fields)
nlohmann::ordered_json JsonRecord(std::int32_t number, const std::string& entryName, const Package& package);

// The record as one line ending with LF; characters beyond ASCII are written as
// UTF-8, not escaped.
std::string JsonLine(std::int32_t number, const std::string& entryName, const Package& package);

}  // namespace korvane
