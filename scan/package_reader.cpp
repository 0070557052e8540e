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

std::uint64_t BlockOffset(std::uint32_t block) {
    // Every 170 blocks of data are followed by hash blocks: one level of them from
    // block 170 on, two from 170 * 170, three from 170 * 170 * 170.
    std::uint64_t offset = std::uint64_t{block} * BlockSize + FileTableOffset;
    std::uint64_t b = block;
    while (b >= kBlocksPerGroup) {
        b /= kBlocksPerGroup;
        offset += (b + 1) * BlockSize;
    }
    return offset;
}

void ReadPatchExecutables(InputStream& stream, Package& package) {
    const auto damaged = [&](const char* problem) {
        if (package.Problem.empty()) {
            package.Problem = problem;
        }
    };
    std::array<std::uint8_t, kTableEntrySize> entry{};
    for (std::uint64_t at = FileTableOffset;; at += kTableEntrySize) {
        // A table entry that does not come whole ends the walk: it never mixes in
        // bytes of an earlier entry.
        if (!ReadField(stream, at, entry)) {
            damaged("the file table ends before its last entry");
            return;
        }
        if (entry[0] == 0) {
            return;
        }
        if (!IsPatchExecutable(entry)) {
            continue;
        }
        const std::uint64_t data = BlockOffset(StartBlockOf(entry));
        // Its marker, media ID and region flags, and nothing more, in one read.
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
        PatchExecutable executable;
        if (!ReadField(stream, data + kXexMediaIdOffset, executable.MediaId) ||
            !ReadField(stream, data + kXexRegionsOffset, executable.Regions)) {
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
    if (!ReadField(stream, kMagicOffset, magic) || magic != kLive) {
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

    if (metadata) {
        ReadMetadata(stream, package, icons);
    }
    ReadPatchExecutables(stream, package);
    return package;
}

std::optional<Package> ReadPackage(platform::ByteSource& source, bool icons, bool metadata) {
    InputStream stream;
    stream.Attach(source);
    return ReadPackageHeader(stream, icons, metadata);
}

}  // namespace korvane
