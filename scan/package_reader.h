// Recognises title update packages and reads what the system shows of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/byte_source.h"
#include "platform/input_stream.h"
#include "scan/package.h"

namespace korvane {

// Where a package's blocks lie, as its header tells (the fixed layout where it tells
// nothing).
struct BlockLayout {
    std::uint64_t DataStart = kFixedDataStart;  // the first hash table, then block 0
    std::uint32_t TablesPerLevel = 1;           // blocks each hash table takes
    std::uint32_t TableBlock = 0;               // the file table's first block
    std::uint32_t TableBlocks = 0;              // its length; 0: up to its terminating entry
    bool Told = false;                          // the header told the table's place
};

// The package in `source`, or nothing when it is no title update package ("LIVE",
// "PIRS" or "CON " at 0 and "TUPD" at 38682). Never throws; a damaged package is still a package.
// Without `icons`, the package's icons are not read and stay empty; without
// `metadata`, none of the metadata is (ReadMetadata: the numbers stay 0, the texts and
// icons empty), which spares a package one read.
std::optional<Package> ReadPackage(platform::ByteSource& source, bool icons = true, bool metadata = true);
// The same through a stream already attached to the source (a reader thread keeps
// one stream for all its files).
std::optional<Package> ReadPackageHeader(platform::InputStream& stream, bool icons = true, bool metadata = true);
// Reads the package's metadata (content type, versions, texts, icons) from its header.
// Every field lies before the marker, so a title update package holds them whole.
void ReadMetadata(platform::InputStream& stream, Package& package, bool icons = true);
// The layout the package's header tells; false with the package's problem set when
// what it tells cannot be right.
bool ReadBlockLayout(platform::InputStream& stream, BlockLayout& layout, Package& package);
// Walks the file table and adds the package's patch executables; the walk ends at
// the terminating entry, at the table's last block or at the first read that fails.
void ReadPatchExecutables(platform::InputStream& stream, const BlockLayout& layout, Package& package);

// The file offset of a package block in the fixed layout.
std::uint64_t BlockOffset(std::uint32_t block);
// The file offset of a package block in `layout`.
std::uint64_t BlockOffset(const BlockLayout& layout, std::uint32_t block);
// Four bytes as a number, the first byte most significant.
std::uint32_t ReadBigEndian32(const std::uint8_t* bytes);

}  // namespace korvane
