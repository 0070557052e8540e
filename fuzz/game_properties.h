// Properties the game readers keep on any bytes, shared by the fuzz targets and the
// replay test that keeps their findings.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tools/game_writer.h"

namespace korvane::fuzz {

// Builds a disc image from a compact description: where the partition starts, the
// root folder's entries (names from a list of near-misses, subtrees as raw offsets so
// they can loop or point outside, sectors and sizes) and the default.xex's fields. Lets
// the fuzzer reach a partition 400 MB in with a few bytes.
tools::SparseFile DiscFromFields(std::span<const std::uint8_t> fields);

// Reads the bytes as a game file and checks that they give a game or say why not, and that the reads stay bounded by the input's size whatever its offsets claim.
// Returns an empty text, or what was violated.
std::string CheckGameReadersOn(const tools::SparseFile& file);

// What the game readers' fuzz target checks: the bytes as a file, and when they are
// short, also the disc image they describe (DiscFromFields).
std::string CheckGameReaderInput(std::span<const std::uint8_t> bytes);

}  // namespace korvane::fuzz
