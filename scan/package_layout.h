// Where the fields of a title update package and of its patch executables lie. The
// reader, the package writer and the fuzzers' model all take them from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// The file table, and package block 0, start here.
inline constexpr std::uint64_t FileTableOffset = 49152;
inline constexpr std::uint64_t BlockSize = 4096;
// Blocks of data between two hash blocks of one level.
inline constexpr std::uint32_t kBlocksPerGroup = 170;

inline constexpr std::uint64_t kMagicOffset = 0;          // "LIVE"
inline constexpr std::uint64_t kMarkerOffset = 38682;     // "TUPD", not block aligned
inline constexpr std::uint64_t kMediaIdOffset = 852;
inline constexpr std::uint64_t kTitleIdOffset = 864;
// The display name: 128 16-bit characters, high byte first. The row's patch name is
// the low byte of each, so its area starts one byte later.
inline constexpr std::uint64_t kDisplayNameOffset = 1041;
inline constexpr std::size_t kDisplayNameSize = 256;
inline constexpr std::uint64_t kPatchNameOffset = kDisplayNameOffset + 1;
inline constexpr std::size_t kPatchNameAreaSize = 256;

inline constexpr std::size_t kTableEntrySize = 64;
inline constexpr std::size_t kStartBlockOffset = 47;  // 24 bits, least significant first

// Relative to the start of a patch executable's data.
inline constexpr std::uint64_t kXexMediaIdOffset = 372;
inline constexpr std::uint64_t kXexRegionsOffset = 416;  // 32 bits, most significant first

}  // namespace korvane
