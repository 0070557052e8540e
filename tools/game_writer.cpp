#include "tools/game_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace korvane::tools {

namespace {

void PutBig32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 24);
    out[at + 1] = static_cast<std::uint8_t>(value >> 16);
    out[at + 2] = static_cast<std::uint8_t>(value >> 8);
    out[at + 3] = static_cast<std::uint8_t>(value);
}

void PutLittle32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void PutLittle16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutId(std::vector<std::uint8_t>& out, std::size_t at, const Id& id) {
    std::copy(id.begin(), id.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

void PutExecutionInfo(std::vector<std::uint8_t>& out, std::size_t at, const ExecutionInfoPlan& info) {
    PutId(out, at, info.mediaId);
    PutBig32(out, at + 4, info.version);
    PutBig32(out, at + 8, info.baseVersion);
    PutId(out, at + 12, info.titleId);
    out[at + 16] = info.platform;
    out[at + 17] = info.executableType;
    out[at + 18] = info.discNumber;
    out[at + 19] = info.discCount;
}

void Cut(std::vector<std::uint8_t>& bytes, const std::optional<std::uint64_t>& at) {
    if (at && *at < bytes.size()) {
        bytes.resize(static_cast<std::size_t>(*at));
    }
}

constexpr std::uint64_t kSector = 2048;

}  // namespace

std::vector<std::uint8_t> BuildXex(const XexPlan& plan) {
    // The header, the optional headers' (key, value) pairs, then the execution info.
    const std::uint32_t headers = plan.otherHeaders + (plan.executionInfo ? 1 : 0);
    const std::uint32_t infoAt = 0x18 + 8 * headers + 8;
    std::vector<std::uint8_t> bytes(std::max<std::uint32_t>(infoAt + 24, 0x200), 0);
    if (plan.xex2) {
        std::memcpy(bytes.data(), "XEX2", 4);
    }
    PutBig32(bytes, 0x14, plan.headerCount.value_or(headers));
    std::size_t at = 0x18;
    for (std::uint32_t i = 0; i < plan.otherHeaders; ++i, at += 8) {
        PutBig32(bytes, at, 0x000002FF + 0x100 * i);  // keys of other headers
        PutBig32(bytes, at + 4, 0x1000 + i);
    }
    if (plan.executionInfo) {
        PutBig32(bytes, at, 0x00040006);
        PutBig32(bytes, at + 4, plan.executionInfoOffset.value_or(infoAt));
    }
    PutExecutionInfo(bytes, infoAt, plan);
    Cut(bytes, plan.truncateAt);
    return bytes;
}

DiscPlan GameDisc(std::uint64_t partitionStart, const std::vector<std::uint8_t>& xex) {
    DiscPlan plan;
    plan.partitionStart = partitionStart;
    // A tree ordered by name: default.xex at its top, a folder on each side.
    DiscEntry xexEntry{"default.xex", 64, static_cast<std::uint32_t>(xex.size()), 0x80, 1, 2, {}, {}};
    DiscEntry system{"$SystemUpdate", 50, 2048, 0x10, -1, -1, {}, {}};
    DiscEntry media{"media", 52, 2048, 0x10, -1, -1, {}, {}};
    plan.root = {xexEntry, system, media};
    plan.files = {{64, xex}};
    return plan;
}

SparseFile BuildDiscImage(const DiscPlan& plan) {
    SparseFile file;
    const std::uint64_t base = plan.partitionStart;
    // The root folder's table: each entry 4-byte aligned.
    std::vector<std::uint32_t> offsets;
    std::uint32_t tableSize = 0;
    for (const DiscEntry& entry : plan.root) {
        offsets.push_back(tableSize);
        tableSize += (14 + static_cast<std::uint32_t>(std::min<std::size_t>(entry.name.size(), 255)) + 3) & ~3u;
    }
    std::vector<std::uint8_t> table(std::max<std::uint32_t>(tableSize, 4), 0xFF);
    const auto subtree = [&](int index, const std::optional<std::uint16_t>& raw) -> std::uint16_t {
        if (raw) {
            return *raw;
        }
        if (index < 0 || static_cast<std::size_t>(index) >= offsets.size()) {
            return 0;
        }
        return static_cast<std::uint16_t>(offsets[static_cast<std::size_t>(index)] / 4);
    };
    for (std::size_t k = 0; k < plan.root.size(); ++k) {
        const DiscEntry& entry = plan.root[k];
        const std::size_t at = offsets[k];
        PutLittle16(table, at, subtree(entry.left, entry.rawLeft));
        PutLittle16(table, at + 2, subtree(entry.right, entry.rawRight));
        PutLittle32(table, at + 4, entry.sector);
        PutLittle32(table, at + 8, entry.size);
        table[at + 12] = entry.attributes;
        const std::size_t nameLength = std::min<std::size_t>(entry.name.size(), 255);
        table[at + 13] = static_cast<std::uint8_t>(nameLength);
        std::memcpy(table.data() + at + 14, entry.name.data(), nameLength);
    }
    if (plan.volume) {
        std::vector<std::uint8_t> volume(kSector, 0);
        std::memcpy(volume.data(), "MICROSOFT*XBOX*MEDIA", 20);
        PutLittle32(volume, 20, plan.rootSector);
        PutLittle32(volume, 24, plan.rootSize.value_or(tableSize));
        std::memcpy(volume.data() + kSector - 20, "MICROSOFT*XBOX*MEDIA", 20);
        file.pieces.push_back({base + 32 * kSector, std::move(volume)});
    }
    file.pieces.push_back({base + std::uint64_t{plan.rootSector} * kSector, std::move(table)});
    for (const auto& [sector, bytes] : plan.files) {
        file.pieces.push_back({base + std::uint64_t{sector} * kSector, bytes});
    }
    for (const SparsePiece& piece : file.pieces) {
        // Whole sectors, as on a disc.
        const std::uint64_t end = piece.offset + piece.bytes.size();
        file.size = std::max(file.size, (end + kSector - 1) / kSector * kSector);
    }
    if (plan.size) {
        file.size = *plan.size;
    }
    return file;
}

std::vector<std::uint8_t> BuildGamesOnDemandHeader(const GamesOnDemandPlan& plan) {
    std::vector<std::uint8_t> bytes(0xB000, 0);
    std::memcpy(bytes.data(), plan.magic.data(), std::min<std::size_t>(plan.magic.size(), 4));
    PutBig32(bytes, 0x344, plan.contentType);
    PutBig32(bytes, 0x348, 2);  // metadata version
    PutExecutionInfo(bytes, 0x354, plan);
    const std::size_t chars = std::min<std::size_t>(plan.titleName.size(), 64);
    for (std::size_t i = 0; i < chars; ++i) {
        bytes[0x1691 + 2 * i] = static_cast<std::uint8_t>(plan.titleName[i] >> 8);
        bytes[0x1691 + 2 * i + 1] = static_cast<std::uint8_t>(plan.titleName[i]);
    }
    Cut(bytes, plan.truncateAt);
    return bytes;
}

bool WriteSparse(const std::string& path, const SparseFile& file, std::string* error) {
    const auto fail = [&](const std::string& what) {
        if (error != nullptr) {
            *error = what + " " + path + ": " + std::strerror(errno);
        }
        return false;
    };
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) {
            return fail("cannot create");
        }
        for (const SparsePiece& piece : file.pieces) {
            if (piece.offset >= file.size) {
                continue;
            }
            const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(piece.bytes.size(), file.size - piece.offset));
            out.seekp(static_cast<std::streamoff>(piece.offset));
            out.write(reinterpret_cast<const char*>(piece.bytes.data()), n);
        }
        out.close();
        if (out.fail()) {
            return fail("cannot write");
        }
    }
    std::error_code resized;
    std::filesystem::resize_file(path, file.size, resized);
    if (resized) {
        return fail("cannot write");
    }
    return true;
}

std::vector<std::uint8_t> Flatten(const SparseFile& file) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size), 0);
    for (const SparsePiece& piece : file.pieces) {
        for (std::size_t i = 0; i < piece.bytes.size() && piece.offset + i < file.size; ++i) {
            bytes[static_cast<std::size_t>(piece.offset + i)] = piece.bytes[i];
        }
    }
    return bytes;
}

std::size_t ReadSparse(const SparseFile& file, std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    if (offset >= file.size) {
        return 0;
    }
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, file.size - offset));
    std::memset(out, 0, n);
    for (const SparsePiece& piece : file.pieces) {
        const std::uint64_t begin = std::max(offset, piece.offset);
        const std::uint64_t end = std::min(offset + n, piece.offset + piece.bytes.size());
        for (std::uint64_t at = begin; at < end; ++at) {
            out[at - offset] = piece.bytes[static_cast<std::size_t>(at - piece.offset)];
        }
    }
    return n;
}

}  // namespace korvane::tools
