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

// The metadata: content type and metadata version, the update's version and the
// version it applies to (32 bits each, most significant first).
inline constexpr std::uint64_t kContentTypeOffset = 0x344;
inline constexpr std::uint64_t kMetadataVersionOffset = 0x348;
inline constexpr std::uint64_t kVersionOffset = 0x358;
inline constexpr std::uint64_t kBaseVersionOffset = 0x35C;
inline constexpr std::uint32_t kTitleUpdateContentType = 0x000B0000;
// Texts of 64 16-bit characters each, high byte first, ending at the first zero one.
inline constexpr std::uint64_t kDescriptionOffset = 0xD11;
inline constexpr std::uint64_t kPublisherOffset = 0x1611;
inline constexpr std::uint64_t kTitleNameOffset = 0x1691;
inline constexpr std::size_t kMetadataTextUnits = 64;
// The package's icon and the game's icon: PNG images whose sizes (32 bits, most
// significant first) lie at the first two offsets and whose bytes start at the others.
inline constexpr std::uint64_t kPackageIconSizeOffset = 0x1712;
inline constexpr std::uint64_t kGameIconSizeOffset = 0x1716;
inline constexpr std::uint64_t kPackageIconOffset = 0x171A;
inline constexpr std::uint64_t kGameIconOffset = 0x571A;
// The most bytes an icon may have; less with metadata version 2.
inline constexpr std::uint32_t kIconMaxSize = 0x4000;
inline constexpr std::uint32_t kIconMaxSizeVersion2 = 0x3D00;

inline constexpr std::size_t kTableEntrySize = 64;
inline constexpr std::size_t kStartBlockOffset = 47;  // 24 bits, least significant first

// Relative to the start of a patch executable's data.
inline constexpr std::uint64_t kXexMediaIdOffset = 372;
inline constexpr std::uint64_t kXexRegionsOffset = 416;  // 32 bits, most significant first

}  // namespace korvane
