#include "scan/package_reader.h"

#include <array>
#include <cstring>
#include <string_view>

#include "text/text.h"

namespace korvane {

namespace {

using platform::InputStream;
using Word = Bytes4;

constexpr Word kLive = {'L', 'I', 'V', 'E'};
constexpr Word kPirs = {'P', 'I', 'R', 'S'};
constexpr Word kCon = {'C', 'O', 'N', ' '};
constexpr Word kTupd = {'T', 'U', 'P', 'D'};
constexpr Word kXex2 = {'X', 'E', 'X', '2'};

// Reads `field` whole at `offset`; false when it did not come whole. `fill`: see
// InputStream::ReadAt.
template <std::size_t N>
bool ReadField(InputStream& stream, std::uint64_t offset, std::array<std::uint8_t, N>& field,
               std::size_t fill = InputStream::kBufferSize) {
    return stream.ReadAt(offset, field.data(), N, fill) == N;
}

std::uint32_t StartBlockOf(const std::array<std::uint8_t, kTableEntrySize>& entry) {
    // 24 bits, least significant byte first.
    return static_cast<std::uint32_t>(entry[kStartBlockOffset]) |
           static_cast<std::uint32_t>(entry[kStartBlockOffset + 1]) << 8 |
           static_cast<std::uint32_t>(entry[kStartBlockOffset + 2]) << 16;
}

// True when the entry's name (up to its first zero byte) is "default.xexp" in any
// letter case.
bool IsPatchExecutable(const std::array<std::uint8_t, kTableEntrySize>& entry) {
    constexpr std::string_view kName = "default.xexp";
    const std::string_view name(reinterpret_cast<const char*>(entry.data()), kName.size());
    return EqualIgnoringAsciiCase(name, kName) && entry[kName.size()] == 0;
}

std::uint32_t ReadWord(InputStream& stream, std::uint64_t offset) {
    Word word{};
    ReadField(stream, offset, word);
    return ReadBigEndian32(word.data());
}

// 64 16-bit characters, high byte first, up to the first zero one.
std::u16string ReadText(InputStream& stream, std::uint64_t offset) {
    std::array<std::uint8_t, kMetadataTextUnits * 2> area{};
    ReadField(stream, offset, area);
    return Utf16BeUpToZero(area);
}

// The icon whose size lies at `sizeOffset` and whose bytes start at `offset`: none
// unless the size is within `maxSize` and the bytes begin with the PNG signature.
std::vector<std::uint8_t> ReadIcon(InputStream& stream, std::uint64_t sizeOffset, std::uint64_t offset,
                                   std::uint32_t maxSize) {
    static constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::uint32_t size = ReadWord(stream, sizeOffset);
    if (size < kPngSignature.size() || size > maxSize) {
        return {};
    }
    std::array<std::uint8_t, 8> signature{};
    if (!ReadField(stream, offset, signature) || signature != kPngSignature) {
        return {};
    }
    std::vector<std::uint8_t> icon(size);
    if (stream.ReadAt(offset, icon.data(), size) != size) {
        return {};
    }
    return icon;
}

}  // namespace

std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

std::uint64_t BlockOffset(std::uint32_t block) { return BlockOffset(BlockLayout{}, block); }

std::uint64_t BlockOffset(const BlockLayout& layout, std::uint32_t block) {
    // Block 0 follows the first hash table. Every 170 blocks of data are followed by
    // hash tables: one level of them from block 170 on, two from 170 * 170, three from
    // 170 * 170 * 170. Each table takes TablesPerLevel blocks.
    std::uint64_t tables = 1;
    for (std::uint64_t b = block; b >= kBlocksPerGroup;) {
        b /= kBlocksPerGroup;
        tables += b + 1;
    }
    return layout.DataStart + (block + tables * layout.TablesPerLevel) * BlockSize;
}

bool ReadBlockLayout(InputStream& stream, BlockLayout& layout, Package& package) {
    layout = BlockLayout{};
    if (const std::uint32_t headerSize = ReadWord(stream, kHeaderSizeOffset); headerSize != 0) {
        if (headerSize < kMarkerOffset + sizeof(Word)) {
            package.Problem = "the header says it is " + std::to_string(headerSize) + " bytes, too short for its fields";
            return false;
        }
        layout.DataStart = (std::uint64_t{headerSize} + BlockSize - 1) / BlockSize * BlockSize;
        layout.Told = true;
    }
    std::array<std::uint8_t, kVolumeDescriptorSize> descriptor{};
    ReadField(stream, kVolumeDescriptorOffset, descriptor);
    if (descriptor[0] == 0) {
        return true;
    }
    if (descriptor[0] != kVolumeDescriptorSize) {
        package.Problem = "the volume descriptor says it is " + std::to_string(descriptor[0]) + " bytes, not 36";
        return false;
    }
    // The descriptor's byte at file offset `at`.
    const auto byte = [&](std::uint64_t at) -> std::uint32_t { return descriptor[at - kVolumeDescriptorOffset]; };
    layout.TablesPerLevel = (byte(kBlockSeparationOffset) & 1) != 0 ? 1 : 2;
    layout.TableBlocks = byte(kTableBlockCountOffset) | byte(kTableBlockCountOffset + 1) << 8;
    layout.TableBlock =
        byte(kTableBlockOffset) | byte(kTableBlockOffset + 1) << 8 | byte(kTableBlockOffset + 2) << 16;
    layout.Told = true;
    if (layout.TableBlocks != 0 && layout.TableBlock + (layout.TableBlocks - 1) > kLastBlock) {
        package.Problem = "the file table runs past the last block a package can have";
        return false;
    }
    return true;
}

void ReadPatchExecutables(InputStream& stream, const BlockLayout& layout, Package& package) {
    const auto damaged = [&](const char* problem) {
        if (package.Problem.empty()) {
            package.Problem = problem;
        }
    };
    // The table's entries: its blocks one after the other in block order, or, when its
    // length is not told, from its first block on up to its terminating entry.
    const std::uint64_t tableStart = BlockOffset(layout, layout.TableBlock);
    const std::uint64_t entries =
        layout.TableBlocks == 0 ? UINT64_MAX : std::uint64_t{layout.TableBlocks} * kTableEntriesPerBlock;
    std::array<std::uint8_t, kTableEntrySize> entry{};
    for (std::uint64_t k = 0; k < entries; ++k) {
        const std::uint64_t at =
            layout.TableBlocks == 0
                ? tableStart + k * kTableEntrySize
                : BlockOffset(layout, layout.TableBlock + static_cast<std::uint32_t>(k / kTableEntriesPerBlock)) +
                      k % kTableEntriesPerBlock * kTableEntrySize;
        // A table entry that does not come whole ends the walk: it never mixes in
        // bytes of an earlier entry.
        if (!ReadField(stream, at, entry)) {
            damaged(k == 0 && layout.Told ? "the file table lies beyond the end of the file"
                                          : "the file table ends before its last entry");
            return;
        }
        if (entry[0] == 0) {
            return;
        }
        if (!IsPatchExecutable(entry)) {
            continue;
        }
        const std::uint64_t data = BlockOffset(layout, StartBlockOf(entry));
        // Its marker, security info offset, media ID and region flags where the
        // security info lies at its fixed place, and nothing more, in one read.
        Word marker{};
        if (!ReadField(stream, data, marker, kXexRegionsOffset + sizeof(Bytes4))) {
            damaged("a patch executable lies beyond the end of the file");
            return;
        }
        if (marker != kXex2) {
            // Contributes nothing; the walk goes on with the next entry.
            damaged("a patch executable does not begin with \"XEX2\"");
            continue;
        }
        // An executable that does not tell where its security info lies (or is cut
        // short before it tells) has it at the fixed place.
        std::uint64_t security = ReadWord(stream, data + kXexSecurityInfoOffset);
        if (security == 0) {
            security = kFixedSecurityInfo;
        }
        PatchExecutable executable;
        if (!ReadField(stream, data + security + kSecurityMediaIdOffset, executable.MediaId) ||
            !ReadField(stream, data + security + kSecurityRegionsOffset, executable.Regions)) {
            damaged("a patch executable is cut short before its region flags");
            return;  // it contributes nothing
        }
        package.Executables.push_back(executable);
    }
}

void ReadMetadata(InputStream& stream, Package& package, bool icons) {
    package.ContentType = ReadWord(stream, kContentTypeOffset);
    package.MetadataVersion = ReadWord(stream, kMetadataVersionOffset);
    package.Version = ReadWord(stream, kVersionOffset);
    package.BaseVersion = ReadWord(stream, kBaseVersionOffset);
    package.Description = ReadText(stream, kDescriptionOffset);
    package.Publisher = ReadText(stream, kPublisherOffset);
    package.TitleName = ReadText(stream, kTitleNameOffset);
    if (!icons) {
        return;
    }
    const std::uint32_t maxIcon = package.MetadataVersion == 2 ? kIconMaxSizeVersion2 : kIconMaxSize;
    package.PackageIcon = ReadIcon(stream, kPackageIconSizeOffset, kPackageIconOffset, maxIcon);
    package.GameIcon = ReadIcon(stream, kGameIconSizeOffset, kGameIconOffset, maxIcon);
}

std::optional<Package> ReadPackageHeader(InputStream& stream, bool icons, bool metadata) {
    Word magic{};
    // Signed by the publisher ("LIVE", "PIRS") or by a console ("CON "): the same header
    // and file table.
    if (!ReadField(stream, kMagicOffset, magic) || (magic != kLive && magic != kPirs && magic != kCon)) {
        return std::nullopt;
    }
    // Nothing else lies near the marker: it alone is read.
    Word marker{};
    if (!ReadField(stream, kMarkerOffset, marker, marker.size()) || marker != kTupd) {
        return std::nullopt;
    }

    // A file with the marker at 38682 holds every header field whole.
    Package package;
    ReadField(stream, kMediaIdOffset, package.MediaId);
    ReadField(stream, kTitleIdOffset, package.TitleId);
    ReadField(stream, kDisplayNameOffset, package.DisplayName);
    std::array<std::uint8_t, kPatchNameAreaSize> nameArea{};
    ReadField(stream, kPatchNameOffset, nameArea);
    // The low byte of each 16-bit character, up to the first zero one.
    for (std::size_t i = 0; i < nameArea.size() && nameArea[i] != 0; i += 2) {
        package.PatchName.push_back(static_cast<char>(nameArea[i]));
    }

    // The layout lies in the same page as the fields above.
    BlockLayout layout;
    const bool layoutRight = ReadBlockLayout(stream, layout, package);
    if (metadata) {
        ReadMetadata(stream, package, icons);
    }
    if (layoutRight) {
        ReadPatchExecutables(stream, layout, package);
    }
    return package;
}

std::optional<Package> ReadPackage(platform::ByteSource& source, bool icons, bool metadata) {
    InputStream stream;
    stream.Attach(source);
    return ReadPackageHeader(stream, icons, metadata);
}

}  // namespace korvane
