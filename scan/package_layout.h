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

inline constexpr std::uint64_t kMagicOffset = 0;          // "LIVE", "PIRS" or "CON "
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

// Where the header tells the package's own layout
// (https://free60.org/System-Software/Formats/STFS/, "Metadata" and "Volume
// Descriptor"). A field that holds zero tells nothing: the fixed layout above applies.
// The header's size (32 bits, most significant first); the data area, block 0's hash
// table first, starts at the next multiple of BlockSize.
inline constexpr std::uint64_t kHeaderSizeOffset = 0x340;
// The data area when the header does not tell its size: FileTableOffset less the one
// hash table before block 0.
inline constexpr std::uint64_t kFixedDataStart = 0xB000;
// The volume descriptor: its size first (36 when it is there), then a reserved byte.
inline constexpr std::uint64_t kVolumeDescriptorOffset = 0x379;
inline constexpr std::uint8_t kVolumeDescriptorSize = 0x24;
// The block separation: with bit 0 set every hash table is one block ("read-only
// format"); without it each is a pair of blocks, the table and its spare
// (https://github.com/xenia-project/xenia/blob/master/src/xenia/vfs/devices/stfs_xbox.h,
// StfsVolumeDescriptor).
inline constexpr std::uint64_t kBlockSeparationOffset = 0x37B;
// The file table's length in blocks (16 bits, least significant first) and its first
// block (24 bits, least significant first); its blocks follow in block order.
inline constexpr std::uint64_t kTableBlockCountOffset = 0x37C;
inline constexpr std::uint64_t kTableBlockOffset = 0x37E;
inline constexpr std::uint32_t kLastBlock = 0xFFFFFF;
// Each block of the file table holds this many entries.
inline constexpr std::size_t kTableEntriesPerBlock = 64;

inline constexpr std::size_t kTableEntrySize = 64;
inline constexpr std::size_t kStartBlockOffset = 47;  // 24 bits, least significant first

// Relative to the start of a patch executable's data: where its security info starts
// (32 bits, most significant first; https://free60.org/System-Software/Formats/XEX/,
// "XEX Header"), and within the security info its 16-byte media ID, of which the last
// four bytes are the media ID shown, and its region flags ("FileHeaderOffset").
inline constexpr std::uint64_t kXexSecurityInfoOffset = 0x10;
inline constexpr std::uint64_t kSecurityMediaIdOffset = 0x140 + 12;
inline constexpr std::uint64_t kSecurityRegionsOffset = 0x178;  // 32 bits, most significant first
// Where the security info lies in an executable that does not tell it (two optional
// headers before it): the media ID shown at 372 and the region flags at 416.
inline constexpr std::uint64_t kFixedSecurityInfo = 0x28;
inline constexpr std::uint64_t kXexMediaIdOffset = kFixedSecurityInfo + kSecurityMediaIdOffset;
inline constexpr std::uint64_t kXexRegionsOffset = kFixedSecurityInfo + kSecurityRegionsOffset;
static_assert(kXexMediaIdOffset == 372 && kXexRegionsOffset == 416);

}  // namespace korvane
