/*
 * Lays a package out as a list of byte runs at file offsets, then either copies them into one
 * zero-filled buffer or writes them to a file with gaps between them. BuildPackage and
 * WritePackage both take the list and the final length from Pieces and apply it in the same order,
 * so memory and file hold the same bytes. The DataOffset that takes a plan places the file table
 * and the executables. MakePng stands apart from this and makes image bytes that a plan can carry
 * as its icons.
 */
#include "tools/package_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "scan/package_layout.h"

namespace korvane::tools {

namespace {

// A piece of the file: bytes to put at an offset.
struct Piece {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
};

void PutBigEndian32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// At most 64 16-bit characters, high byte first; the rest of the area stays zero.
void PutText(std::vector<std::uint8_t>& header, std::uint64_t offset, const std::u16string& text) {
    const std::size_t chars = std::min(text.size(), kMetadataTextUnits);
    for (std::size_t i = 0; i < chars; ++i) {
        header[offset + 2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
        header[offset + 2 * i + 1] = static_cast<std::uint8_t>(text[i]);
    }
}

// The icon's bytes, cut to the room before the next icon (or the marker).
void PutIcon(std::vector<std::uint8_t>& header, std::uint64_t sizeOffset, std::uint64_t offset,
             const std::vector<std::uint8_t>& icon, const std::optional<std::uint32_t>& size) {
    // The size told is the icon's full length even when the copy below is cut to kIconMaxSize.
    PutBigEndian32(header.data() + sizeOffset, size.value_or(static_cast<std::uint32_t>(icon.size())));
    const std::size_t room = kIconMaxSize;
    std::copy_n(icon.begin(), std::min(icon.size(), room), header.begin() + static_cast<std::ptrdiff_t>(offset));
}

// CRC-32 as PNG chunks use it, bit by bit with the reflected polynomial. The complement on entry
// undoes the one on return, so a result can be passed back as crc to go on with further bytes.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction gives all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void PutChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    std::uint8_t word[4];
    PutBigEndian32(word, static_cast<std::uint32_t>(data.size()));
    png.insert(png.end(), word, word + 4);
    // The checksum covers the type and the data but not the length, so its start is noted once the
    // length is in. An index is kept because insert may move the bytes.
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBigEndian32(word, Crc32(png.data() + typeAt, png.size() - typeAt));
    png.insert(png.end(), word, word + 4);
}

// Turns the plan into pieces in write order: header, executables, then the file table. Where two
// overlap the later one wins, so an executable at block 0 loses its first bytes to a table there.
// end receives the file's length, which callers must apply themselves, as pieces may reach past it
// when truncateAt is set.
std::vector<Piece> Pieces(const PackagePlan& plan, std::uint64_t& end) {
    std::vector<Piece> pieces;
    // Header up to the end of the marker; the name is 16-bit characters, high byte
    // first.
    std::vector<std::uint8_t> header(kMarkerOffset + 4, 0);
    if (plan.live) {
        std::memcpy(header.data() + kMagicOffset, plan.magic.data(), std::min<std::size_t>(plan.magic.size(), 4));
    }
    PutBigEndian32(header.data() + 0x340, plan.headerSize);
    if (plan.descriptor) {
        const VolumeDescriptor& descriptor = *plan.descriptor;
        std::uint8_t* out = header.data() + 0x379;
        out[0] = descriptor.size;
        out[2] = descriptor.blockSeparation;
        out[3] = static_cast<std::uint8_t>(descriptor.tableBlocks);  // least significant first
        out[4] = static_cast<std::uint8_t>(descriptor.tableBlocks >> 8);
        out[5] = static_cast<std::uint8_t>(descriptor.tableBlock);
        out[6] = static_cast<std::uint8_t>(descriptor.tableBlock >> 8);
        out[7] = static_cast<std::uint8_t>(descriptor.tableBlock >> 16);
    }
    std::copy(plan.mediaId.begin(), plan.mediaId.end(), header.begin() + kMediaIdOffset);
    std::copy(plan.titleId.begin(), plan.titleId.end(), header.begin() + kTitleIdOffset);
    constexpr std::size_t kNameChars = kDisplayNameSize / 2;
    if (plan.displayName) {
        const std::size_t chars = std::min(plan.displayName->size(), kNameChars);
        for (std::size_t i = 0; i < chars; ++i) {
            header[kDisplayNameOffset + 2 * i] = static_cast<std::uint8_t>((*plan.displayName)[i] >> 8);
            header[kDisplayNameOffset + 2 * i + 1] = static_cast<std::uint8_t>((*plan.displayName)[i]);
        }
    } else {
        const std::size_t chars = std::min(plan.patchName.size(), kNameChars);
        for (std::size_t i = 0; i < chars; ++i) {
            header[kPatchNameOffset + 2 * i] = static_cast<std::uint8_t>(plan.patchName[i]);
        }
    }
    PutBigEndian32(header.data() + kContentTypeOffset, plan.contentType);
    PutBigEndian32(header.data() + kMetadataVersionOffset, plan.metadataVersion);
    PutBigEndian32(header.data() + kVersionOffset, plan.version);
    PutBigEndian32(header.data() + kBaseVersionOffset, plan.baseVersion);
    PutText(header, kDescriptionOffset, plan.description);
    PutText(header, kPublisherOffset, plan.publisher);
    PutText(header, kTitleNameOffset, plan.titleName);
    PutIcon(header, kPackageIconSizeOffset, kPackageIconOffset, plan.packageIcon, plan.packageIconSize);
    PutIcon(header, kGameIconSizeOffset, kGameIconOffset, plan.gameIcon, plan.gameIconSize);
    if (plan.tupd) {
        std::memcpy(header.data() + kMarkerOffset, "TUPD", 4);
    }
    pieces.push_back({0, std::move(header)});

    std::vector<std::uint8_t> table((plan.entries.size() + 1) * kTableEntrySize, 0);
    for (std::size_t k = 0; k < plan.entries.size(); ++k) {
        const TableEntry& entry = plan.entries[k];
        std::uint8_t* out = table.data() + kTableEntrySize * k;
        std::memcpy(out, entry.name.data(), std::min(entry.name.size(), kTableEntrySize));
        // Written after the name, so a name long enough to reach these bytes is overlaid by the
        // block number.
        out[kStartBlockOffset] = static_cast<std::uint8_t>(entry.startBlock);
        out[kStartBlockOffset + 1] = static_cast<std::uint8_t>(entry.startBlock >> 8);
        out[kStartBlockOffset + 2] = static_cast<std::uint8_t>(entry.startBlock >> 16);
        if (entry.executable) {
            // The security info's 16-byte media ID at 0x140 (the last four bytes are
            // the ID) and its region flags at 0x178.
            const std::uint32_t told = entry.executable->securityInfo;
            const std::size_t security = told != 0 ? told : 0x28;
            // Just long enough for the region flags, which are its last four bytes. With told 0
            // the security info is at 0x28, so the media ID lands at 0x174, the flags at 0x1A0,
            // and the data is 0x1A4 bytes long.
            std::vector<std::uint8_t> data(security + 0x17C, 0);
            if (entry.executable->xex2) {
                std::memcpy(data.data(), "XEX2", 4);
            }
            PutBigEndian32(data.data() + 0x10, told);
            // 0x14C is 0x140 plus 12: the first twelve bytes of the 16-byte ID stay zero.
            std::copy(entry.executable->mediaId.begin(), entry.executable->mediaId.end(),
                      data.begin() + static_cast<std::ptrdiff_t>(security + 0x14C));
            PutBigEndian32(data.data() + security + 0x178, entry.executable->regions);
            pieces.push_back({DataOffset(plan, entry.startBlock), std::move(data)});
        }
    }
    if (plan.descriptor && plan.descriptor->tableBlocks != 0) {
        // 64 entries to a block, the blocks in block order wherever the layout puts them.
        const std::size_t perBlock = BlockSize / kTableEntrySize * kTableEntrySize;
        // The number of blocks written follows the table's size, not tableBlocks, which is only
        // told in the header. With 64 entries the zero entry is the 65th and goes alone into a
        // second block. Each block gets its own offset because hash tables may lie between
        // neighbours, as they do between blocks 169 and 170.
        for (std::size_t at = 0, block = plan.descriptor->tableBlock; at < table.size(); at += perBlock, ++block) {
            const std::size_t n = std::min(perBlock, table.size() - at);
            pieces.push_back({DataOffset(plan, static_cast<std::uint32_t>(block)),
                              std::vector<std::uint8_t>(table.begin() + static_cast<std::ptrdiff_t>(at),
                                                        table.begin() + static_cast<std::ptrdiff_t>(at + n))});
        }
    } else {
        pieces.push_back({DataOffset(plan, plan.descriptor ? plan.descriptor->tableBlock : 0), std::move(table)});
    }

    end = 0;
    for (const Piece& piece : pieces) {
        end = std::max(end, piece.offset + piece.bytes.size());
    }
    if (plan.truncateAt) {
        // Replaces the length outright: a smaller value cuts pieces off, a larger one adds zero
        // bytes after the last.
        end = *plan.truncateAt;
    }
    return pieces;
}

bool Fail(std::string* error, const std::string& what) {
    if (error != nullptr) {
        *error = what + ": " + std::strerror(errno);
    }
    return false;
}

}  // namespace

std::vector<std::uint8_t> MakePng(std::uint32_t width, std::uint32_t height, std::uint32_t rgb) {
    // Rows of a filter byte and RGB pixels, in one zlib stream of stored blocks.
    std::vector<std::uint8_t> raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (std::uint32_t x = 0; x < width; ++x) {
            raw.push_back(static_cast<std::uint8_t>(rgb >> 16));
            raw.push_back(static_cast<std::uint8_t>(rgb >> 8));
            raw.push_back(static_cast<std::uint8_t>(rgb));
        }
    }
    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    std::size_t at = 0;
    // A stored block holds at most 65535 bytes, as its length is 16 bits. A 32 x 32 image has 32 *
    // 97 = 3104 bytes and takes one block. Testing at the end of the loop gives an empty image its
    // one final block too.
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        zlib.push_back(last ? 1 : 0);
        // Length, low byte first, then its complement: 3104 is 0x0C20, stored as 20 0C DF F3.
        zlib.push_back(static_cast<std::uint8_t>(n));
        zlib.push_back(static_cast<std::uint8_t>(n >> 8));
        zlib.push_back(static_cast<std::uint8_t>(~n));
        zlib.push_back(static_cast<std::uint8_t>(~n >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed rows, which closes a zlib stream. Both sums stay below 65521,
    // so b fits the upper 16 bits of the word.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    std::uint8_t word[4];
    PutBigEndian32(word, b << 16 | a);
    zlib.insert(zlib.end(), word, word + 4);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The last three bytes stay 0: deflate, the standard filters and no interlacing.
    std::vector<std::uint8_t> header(13, 0);
    PutBigEndian32(header.data(), width);
    PutBigEndian32(header.data() + 4, height);
    header[8] = 8;  // bits per sample
    header[9] = 2;  // RGB
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});
    return png;
}

TableEntry PatchEntry(std::uint32_t startBlock, Id mediaId, std::uint32_t regions) {
    return TableEntry{"default.xexp", startBlock, Executable{true, mediaId, regions}};
}

// Most significant byte first: 0x1A2B3C4D becomes the bytes 1A 2B 3C 4D.
Id IdFromValue(std::uint32_t value) {
    Id id{};
    PutBigEndian32(id.data(), value);
    return id;
}

std::uint64_t DataOffset(std::uint32_t block) {
    // Written out again rather than taken from the reader, so the two check each other.
    std::uint64_t offset = std::uint64_t{block} * BlockSize + FileTableOffset;
    // Each pass goes up one level and adds that level's tables. Block 169 adds none; block 170
    // gives b = 1 and adds two blocks, so it lies 172 blocks after FileTableOffset; block 28900
    // adds 171 and then 2.
    for (std::uint64_t b = block; b >= kBlocksPerGroup;) {
        b /= kBlocksPerGroup;
        offset += (b + 1) * BlockSize;
    }
    return offset;
}

std::uint64_t DataOffset(const PackagePlan& plan, std::uint32_t block) {
    // The data area starts with the header's size rounded up to a whole block, then
    // holds the first hash table, then block 0; counted level by level, every group
    // of 170 blocks (of 170 groups, ...) that the block lies in or after adds one hash
    // table, which takes two blocks where the descriptor's block separation has bit 0
    // clear.
    const std::uint64_t dataStart = plan.headerSize != 0 ? (plan.headerSize + BlockSize - 1) / BlockSize * BlockSize : 0xB000;
    const std::uint64_t tableBlocks = plan.descriptor && (plan.descriptor->blockSeparation & 1) == 0 ? 2 : 1;
    // Starts at 1 for the hash table ahead of block 0. Block 169 adds none; block 170 adds 170 /
    // 170 + 1 = 2, so it begins 170 + 3 = 173 blocks after dataStart with single tables and 176
    // with pairs.
    std::uint64_t tables = 1;
    for (std::uint64_t group = kBlocksPerGroup; group <= block; group *= kBlocksPerGroup) {
        tables += block / group + 1;
    }
    return dataStart + (block + tables * tableBlocks) * BlockSize;
}

// Allocates the whole length, gaps included, so a large start block costs that much memory;
// WritePackage leaves the gaps to the file system.
std::vector<std::uint8_t> BuildPackage(const PackagePlan& plan) {
    std::uint64_t end = 0;
    std::vector<Piece> pieces = Pieces(plan, end);
    std::vector<std::uint8_t> bytes(end, 0);
    for (const Piece& piece : pieces) {
        for (std::size_t i = 0; i < piece.bytes.size() && piece.offset + i < end; ++i) {
            bytes[piece.offset + i] = piece.bytes[i];
        }
    }
    return bytes;
}

// Standard streams rather than POSIX calls, so the Windows build writes the same bytes
// (binary mode, no line-end translation). Seeking past the end before writing and
// resizing at the end leave holes where the file system makes sparse files.
std::filesystem::path FilePath(const std::string& path) {
#ifdef _WIN32
    // Only a char8_t string is taken as UTF-8 here; a plain char path would be read in the
    // system's narrow encoding.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
#else
    return std::filesystem::path(path);
#endif
}

bool WritePackage(const std::string& path, const PackagePlan& plan, std::string* error) {
    std::uint64_t end = 0;
    const std::vector<Piece> pieces = Pieces(plan, end);
    bool ok = true;
    {
        std::ofstream out(FilePath(path), std::ios::binary | std::ios::trunc);
        if (!out) {
            return Fail(error, "cannot create " + path);
        }
        for (const Piece& piece : pieces) {
            // Without this skip, end - piece.offset would wrap round to a huge count for a piece
            // that starts past the cut.
            if (piece.offset >= end) {
                continue;
            }
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(piece.bytes.size(), end - piece.offset));
            out.seekp(static_cast<std::streamoff>(piece.offset));
            out.write(reinterpret_cast<const char*>(piece.bytes.data()), static_cast<std::streamsize>(n));
        }
        out.close();
        // close flushes what is buffered, and a stream's failure state sticks, so this one test
        // covers the seeks and writes above.
        ok = !out.fail();
    }
    std::error_code resized;
    if (ok) {
        // The writes never pass end, so this can only lengthen the file. It matters when
        // truncateAt falls in a gap or past the last piece, where the last write stops short of
        // end. The stream is closed by then, as the file is reopened by its path.
        std::filesystem::resize_file(FilePath(path), end, resized);
        ok = !resized;
    }
    if (!ok) {
        return Fail(error, "cannot write " + path);
    }
    return true;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    std::ofstream out(FilePath(path), std::ios::binary | std::ios::trunc);
    if (!out) {
        return Fail(error, "cannot create " + path);
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after close, since buffered bytes may be written only then.
    if (out.fail()) {
        return Fail(error, "cannot write " + path);
    }
    return true;
}

}  // namespace korvane::tools
