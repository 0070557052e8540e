// Writes synthetic title update packages from their fields, for the demo folder,
// the tests, the benchmarks and the fuzzing seeds.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane::tools {

using Id = std::array<std::uint8_t, 4>;

// One entry of the package's file table. When `executable` is set, an executable is
// written at the entry's start block.
struct Executable {
    bool xex2 = true;  // begin the data with "XEX2"
    Id mediaId{};
    std::uint32_t regions = 0;
    // Where the security info lies, written at 0x10; 0 writes nothing there and puts
    // the fields where an executable with two optional headers has them (0x28).
    std::uint32_t securityInfo = 0;
};

struct TableEntry {
    std::string name;          // up to 64 bytes; longer names are cut
    std::uint32_t startBlock = 0;  // 24 bits
    std::optional<Executable> executable;
};

// The volume descriptor a package may tell (at 0x379).
struct VolumeDescriptor {
    std::uint8_t size = 0x24;
    std::uint8_t blockSeparation = 1;  // bit 0 clear: every hash table is a pair of blocks
    std::uint16_t tableBlocks = 1;
    std::uint32_t tableBlock = 0;  // 24 bits
};

struct PackagePlan {
    bool live = true;   // `magic` at offset 0
    std::string magic = "LIVE";  // 4 bytes: "LIVE", "PIRS" or "CON "
    bool tupd = true;   // "TUPD" at offset 38682
    Id mediaId{};
    Id titleId{};
    std::string patchName;  // each byte stored as the low byte of a 16-bit character
    // When set, the whole display name (16-bit characters) instead of `patchName`.
    std::optional<std::u16string> displayName;
    std::vector<TableEntry> entries;  // the terminating zero entry follows them
    // The metadata.
    std::uint32_t contentType = 0x000B0000;  // a title update
    std::uint32_t metadataVersion = 2;
    std::uint32_t version = 0;
    std::uint32_t baseVersion = 0;
    std::u16string titleName;    // at most 64 characters are kept
    std::u16string publisher;
    std::u16string description;
    // The icons' bytes; their sizes are written as the bytes' count unless the
    // matching size is set (to write a size that does not fit the bytes).
    std::vector<std::uint8_t> packageIcon;
    std::vector<std::uint8_t> gameIcon;
    std::optional<std::uint32_t> packageIconSize;
    std::optional<std::uint32_t> gameIconSize;
    // The header's size at 0x340 (0 writes nothing: the fixed data area at 0xB000).
    std::uint32_t headerSize = 0;
    // When set, the descriptor is written, the file table starts at its block, 64
    // entries to a block, in block order, and every block lies where the descriptor's
    // layout puts it. Without it, nothing is written there and the table starts at
    // block 0.
    std::optional<VolumeDescriptor> descriptor;
    // Cut the file to this many bytes after writing (the default keeps it whole).
    std::optional<std::uint64_t> truncateAt;
};

// A patch executable entry named "default.xexp".
TableEntry PatchEntry(std::uint32_t startBlock, Id mediaId, std::uint32_t regions);
Id IdFromValue(std::uint32_t value);

// The file offset of a package block (same rule as the reader's).
std::uint64_t DataOffset(std::uint32_t block);
// The same in the layout the plan's header tells.
std::uint64_t DataOffset(const PackagePlan& plan, std::uint32_t block);

// A small opaque PNG image of `width` x `height` pixels in one colour (0xRRGGBB),
// stored without compression.
std::vector<std::uint8_t> MakePng(std::uint32_t width, std::uint32_t height, std::uint32_t rgb);

// The package as bytes in memory. Gaps are zero bytes.
std::vector<std::uint8_t> BuildPackage(const PackagePlan& plan);

// Writes the package to `path`, leaving gaps as holes so large start blocks make
// sparse files. Returns false with `error` set when the file cannot be written.
bool WritePackage(const std::string& path, const PackagePlan& plan, std::string* error = nullptr);

// A path as the program keeps paths (UTF-8 on Windows, the file system's bytes
// elsewhere) for the standard library's file calls.
std::filesystem::path FilePath(const std::string& path);

// Writes `bytes` to `path` whole.
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);

}  // namespace korvane::tools
