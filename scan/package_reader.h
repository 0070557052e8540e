// Recognises title update packages and reads the fields of their result row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/input_stream.h"
#include "results/result_table.h"

namespace korvane {

// The file table, and package block 0, start here.
inline constexpr std::uint64_t FileTableOffset = 49152;
inline constexpr std::uint64_t BlockSize = 4096;

inline constexpr std::uint64_t kMagicOffset = 0;
inline constexpr std::uint64_t kMarkerOffset = 38682;
inline constexpr std::uint64_t kMediaIdOffset = 852;
inline constexpr std::uint64_t kPatchNameOffset = 1042;
inline constexpr std::size_t kPatchNameAreaSize = 256;
inline constexpr std::size_t kTableEntrySize = 64;
inline constexpr std::size_t kStartBlockOffset = 47;
inline constexpr std::uint64_t kXexMediaIdOffset = 372;
inline constexpr std::uint64_t kXexRegionsOffset = 416;

// True when the stream's file is a title update package ("LIVE" at 0, "TUPD" at
// 38682); row `row` of the table then holds its six texts. False for any other file,
// with nothing written. Reads only through the stream; never throws.
bool ReadPackageHeader(platform::InputStream& stream, const std::string& entryName,
                       ResultTable& table, std::int32_t row);
// Walks the file table and writes columns 4 and 5 of `row`.
void ReadPatchExecutables(platform::InputStream& stream, ResultTable& table, std::int32_t row);
// The file offset of a package block.
std::uint64_t BlockOffset(std::uint32_t block);
// The region names of a region flags value.
std::string DecodeRegions(std::uint32_t flags);
std::uint32_t ReadBigEndian32(const std::uint8_t* bytes);
// Each byte as two upper-case hexadecimal digits, in storage order.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);

}  // namespace korvane
