// Writes synthetic games from their fields: default.xex files, disc images (sparse,
// with the game partition at any of its starts) and Games on Demand headers, for the
// demo folder, the tests, the benchmarks and the fuzzing seeds. Written independently
// of the readers so the two check each other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/package_writer.h"

namespace korvane::tools {

// What a game's execution info holds, in a default.xex and in a Games on Demand header
// alike: 24 bytes in this order, the numbers big-endian.
struct ExecutionInfoPlan {
    Id mediaId{};
    std::uint32_t version = 0;
    std::uint32_t baseVersion = 0;
    Id titleId{};
    std::uint8_t platform = 0;
    std::uint8_t executableType = 0;
    std::uint8_t discNumber = 1;
    std::uint8_t discCount = 1;
};

struct XexPlan : ExecutionInfoPlan {
    bool xex2 = true;             // begin with "XEX2"
    bool executionInfo = true;    // list the execution info among the optional headers
    std::uint32_t otherHeaders = 2;  // optional headers of other keys listed before it
    // When set, the header count written instead of the true one.
    std::optional<std::uint32_t> headerCount;
    // When set, the offset the execution info's header gives instead of its own.
    std::optional<std::uint32_t> executionInfoOffset;
    std::optional<std::uint64_t> truncateAt;
};

std::vector<std::uint8_t> BuildXex(const XexPlan& plan);

// Bytes at an offset of a sparse file.
struct SparsePiece {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
};

// A file of `size` bytes, zero but for its pieces.
struct SparseFile {
    std::uint64_t size = 0;
    std::vector<SparsePiece> pieces;
};

// Copies up to `count` bytes of `file` from `offset` into `out`, as a read of the
// written file would give them; returns how many (0 at or past the end).
std::size_t ReadSparse(const SparseFile& file, std::uint64_t offset, std::uint8_t* out, std::size_t count);

// One entry of the root folder's table.
struct DiscEntry {
    std::string name;
    std::uint32_t sector = 0;  // from the partition's start
    std::uint32_t size = 0;
    std::uint8_t attributes = 0;  // 0x10: a folder
    // The subtrees as positions in DiscPlan::root (-1: none), or raw offsets in 4-byte
    // units when set.
    int left = -1;
    int right = -1;
    std::optional<std::uint16_t> rawLeft;
    std::optional<std::uint16_t> rawRight;
};

struct DiscPlan {
    std::uint64_t partitionStart = 0;  // 0, 0x18300000, 0xFD90000 or 0x2080000
    bool volume = true;                // the volume descriptor at sector 32
    std::uint32_t rootSector = 48;
    std::optional<std::uint32_t> rootSize;  // default: the table's size, 4-byte aligned
    std::vector<DiscEntry> root;            // entry 0 is the tree's top, at offset 0
    // File data by sector from the partition's start.
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> files;
    std::optional<std::uint64_t> size;  // default: up to the end of the last data
};

// A disc whose root folder holds default.xex (`xex`) between two folders.
DiscPlan GameDisc(std::uint64_t partitionStart, const std::vector<std::uint8_t>& xex);

SparseFile BuildDiscImage(const DiscPlan& plan);

struct GamesOnDemandPlan : ExecutionInfoPlan {
    std::string magic = "LIVE";  // 4 bytes: "LIVE", "PIRS" or "CON "
    std::uint32_t contentType = 0x00007000;
    std::u16string titleName;
    std::optional<std::uint64_t> truncateAt;
};

std::vector<std::uint8_t> BuildGamesOnDemandHeader(const GamesOnDemandPlan& plan);

// Writes the file with its gaps as holes. False with `error` set when it cannot.
bool WriteSparse(const std::string& path, const SparseFile& file, std::string* error = nullptr);
// The file's bytes in memory (only for small files).
std::vector<std::uint8_t> Flatten(const SparseFile& file);

}  // namespace korvane::tools
