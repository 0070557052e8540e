/*
 * Recognises a game by its first bytes and pulls its IDs, versions and disc numbers out of one of
 * three layouts. ReadGameFile picks the reader: an executable is parsed directly, a content
 * package from its fixed header offsets, and anything else is tried as a disc image. The disc path
 * finds the volume descriptor, walks the root folder's entries to default.xex and hands a slice of
 * the image to the same executable parser. Each step checks what it read before using it, and a
 * failure travels back as a GameRead with a reason and no game.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/input_stream.h"
#include "scan/game.h"
#include "scan/package_reader.h"
#include "text/text.h"

namespace korvane {

namespace {

using platform::ByteSource;
using platform::InputStream;

// The bytes [start, start + size) of another source, as a source of their own.
class SliceSource final : public ByteSource {
public:
    // Holds a reference to the inner source, which must outlive the slice. Offsets given to the
    // slice count from its own start, so a parser written for a whole file works on a file inside
    // an image.
    SliceSource(ByteSource& inner, std::uint64_t start, std::uint64_t size)
        : inner_(inner), start_(start), size_(size) {}
    std::int64_t ReadAt(std::uint64_t offset, void* destination, std::size_t count) override {
        // This test must come before the subtraction below, which would wrap around for an offset
        // past the end.
        if (offset >= size_) {
            return 0;
        }
        const std::uint64_t room = size_ - offset;
        // A read crossing the end is shortened: with size 100, offset 90 and count 24, 10 bytes
        // are asked for, so nothing behind the slice is returned.
        return inner_.ReadAt(start_ + offset, destination, static_cast<std::size_t>(std::min<std::uint64_t>(count, room)));
    }
    std::int64_t Size() override { return static_cast<std::int64_t>(size_); }

private:
    ByteSource& inner_;
    std::uint64_t start_;
    std::uint64_t size_;
};

template <std::size_t N>
bool ReadExact(InputStream& stream, std::uint64_t offset, std::array<std::uint8_t, N>& field) {
    // A short read counts as failure, so callers use the field only when all N bytes arrived.
    return stream.ReadAt(offset, field.data(), N) == N;
}

std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
    // Each byte is widened before its shift, as shifting a promoted int by 24 could reach the sign
    // bit. Bytes 78 56 34 12 (hex) give 0x12345678.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t LittleEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

Bytes4 Word(const std::uint8_t* bytes) { return {bytes[0], bytes[1], bytes[2], bytes[3]}; }

// Shared by ReadDiscImageFrom and ReadGameFile, which compares the text to tell "no disc image at
// all" from a damaged one.
constexpr const char* kNoVolume = "no disc volume descriptor at any partition start";

GameRead NotAGame(std::string why) { return GameRead{std::nullopt, std::move(why)}; }

// Expects the executable to start at offset 0 of the stream; for a disc image that is the start of
// the slice.
GameRead ReadXexFrom(InputStream& stream) {
    std::array<std::uint8_t, kXexHeadersOffset> head{};
    const std::size_t got = stream.ReadAt(0, head.data(), head.size());
    // The magic is judged before the length, so a short file of another kind is not called a
    // truncated executable.
    if (got < 4 || std::memcmp(head.data(), "XEX2", 4) != 0) {
        return NotAGame("it does not begin with \"XEX2\"");
    }
    if (got < head.size()) {
        return NotAGame("the executable is cut short before its optional headers");
    }
    const std::uint32_t count = ReadBigEndian32(head.data() + kXexHeaderCountOffset);
    if (count > kXexMostHeaders) {
        return NotAGame("the executable claims " + std::to_string(count) + " optional headers");
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, 8> pair{};
        // Headers are pairs of big-endian words, key then value, 8 bytes apart: the third one (i =
        // 2) lies at 0x18 + 16 = 0x28. The index is widened so the sum is done in 64 bits.
        if (!ReadExact(stream, kXexHeadersOffset + 8 * std::uint64_t{i}, pair)) {
            return NotAGame("the optional headers run past the end of the executable");
        }
        if (ReadBigEndian32(pair.data()) != kXexExecutionInfoKey) {
            continue;
        }
        std::array<std::uint8_t, kXexExecutionInfoSize> info{};
        // For this key the value is the offset of the info, counted from the start of the
        // executable. The first matching header decides; later ones are not looked at.
        if (!ReadExact(stream, ReadBigEndian32(pair.data() + 4), info)) {
            return NotAGame("the execution info lies beyond the end of the executable");
        }
        Game game;
        game.MediaId = Word(info.data());
        game.Version = ReadBigEndian32(info.data() + 4);
        game.BaseVersion = ReadBigEndian32(info.data() + 8);
        game.TitleId = Word(info.data() + 12);
        game.Platform = info[16];
        game.ExecutableType = info[17];
        game.DiscNumber = info[18];
        game.DiscCount = info[19];
        return GameRead{game, {}};
    }
    return NotAGame("the executable has no execution info");
}

// The root folder's table of the partition at `base`: finds default.xex in its tree of
// entries, visiting each entry once.
GameRead ReadDiscPartition(ByteSource& source, InputStream& stream, std::uint64_t base, std::uint32_t rootSector,
                           std::uint32_t rootSize) {
    const std::int64_t imageSize = source.Size();
    // Sectors count from the partition's start, not the image's: with base 0 and root sector 33
    // the table begins at byte 67584. The 64-bit product cannot overflow for any 32-bit sector.
    const std::uint64_t table = base + std::uint64_t{rootSector} * kDiscSectorSize;
    if (rootSize < kDiscEntryHeaderSize) {
        return NotAGame("the disc image's root folder is empty");
    }
    // A negative size means the length is not known; then only the reads themselves reveal a
    // truncated image.
    if (imageSize >= 0 && table + rootSize > static_cast<std::uint64_t>(imageSize)) {
        return NotAGame("the disc image's root folder lies beyond the end of the image");
    }
    // Entries still to visit, as offsets in 4-byte units from the table's start; the walk begins
    // with the entry at 0. The tree is searched in full rather than by name order, so a badly
    // sorted folder still yields its file.
    std::vector<std::uint32_t> pending = {0};
    std::unordered_set<std::uint32_t> visited;
    while (!pending.empty()) {
        const std::uint32_t at = pending.back() * 4;  // a 16-bit offset in 4-byte units: no overflow
        pending.pop_back();
        // Ends the walk on links that form a cycle. An entry reached from two parents is refused
        // the same way, since a proper tree has one path to each entry.
        if (!visited.insert(at).second) {
            return NotAGame("the disc image's root folder has entries that loop");
        }
        std::array<std::uint8_t, kDiscEntryHeaderSize> entry{};
        // The header must fit in the table before it is read; the name's length is known only
        // afterwards and gets its own check below.
        if (std::uint64_t{at} + entry.size() > rootSize) {
            return NotAGame("an entry of the disc image's root folder lies outside it");
        }
        if (!ReadExact(stream, table + at, entry)) {
            return NotAGame("the disc image is cut short inside its root folder");
        }
        const std::uint8_t nameLength = entry[13];
        // A nameless entry at offset 0 is taken as a folder without files; anywhere else it is
        // damage.
        if (nameLength == 0) {
            return NotAGame(at == 0 ? "the disc image's root folder is empty"
                                    : "an entry of the disc image's root folder has no name");
        }
        if (std::uint64_t{at} + entry.size() + nameLength > rootSize) {
            return NotAGame("an entry of the disc image's root folder lies outside it");
        }
        std::string name(nameLength, '\0');
        if (stream.ReadAt(table + at + entry.size(), name.data(), name.size()) != name.size()) {
            return NotAGame("the disc image is cut short inside its root folder");
        }
        // A folder called default.xex does not match, and the walk goes on through its left and
        // right links.
        if ((entry[12] & kDiscFolderAttribute) == 0 && IsDefaultXexName(name)) {
            const std::uint64_t start = base + std::uint64_t{LittleEndian32(entry.data() + 4)} * kDiscSectorSize;
            const std::uint32_t size = LittleEndian32(entry.data() + 8);
            if (imageSize >= 0 && start + size > static_cast<std::uint64_t>(imageSize)) {
                return NotAGame("the disc image's default.xex lies beyond the end of the image");
            }
            // The slice confines the parser to the file's own bytes: a header offset past its end
            // fails as a short read instead of picking up data of a neighbouring file.
            SliceSource xex(source, start, size);
            InputStream xexStream;
            xexStream.Attach(xex);
            GameRead read = ReadXexFrom(xexStream);
            if (!read.Value) {
                read.Problem = "the disc image's default.xex: " + read.Problem;
            }
            return read;
        }
        // Zero means no link on that side, which is unambiguous because offset 0 is the first
        // entry. A link of 5 leads to byte 20 of the table.
        for (const std::size_t side : {std::size_t{0}, std::size_t{2}}) {
            const std::uint16_t next = LittleEndian16(entry.data() + side);
            if (next != 0) {
                pending.push_back(next);
            }
        }
    }
    return NotAGame("the disc image's root folder holds no default.xex");
}

GameRead ReadDiscImageFrom(ByteSource& source, InputStream& stream) {
    for (const std::uint64_t base : kDiscPartitionStarts) {
        std::array<std::uint8_t, 28> volume{};
        // The descriptor sits 32 sectors, 0x10000 bytes, into a partition, so for the start
        // 0x2080000 it is read at 0x2090000.
        const std::uint64_t at = base + kDiscVolumeSector * kDiscSectorSize;
        const std::size_t got = stream.ReadAt(at, volume.data(), volume.size());
        // A start beyond the end of a small image merely reads short and the next one is tried.
        if (got < 20 || std::memcmp(volume.data(), kDiscVolumeMagic, 20) != 0) {
            continue;
        }
        if (got < volume.size()) {
            return NotAGame("the disc image is cut short inside its volume descriptor");
        }
        // The first start with the magic decides. If its root folder turns out damaged, that
        // reason is returned and the remaining starts are not tried.
        return ReadDiscPartition(source, stream, base, LittleEndian32(volume.data() + 20),
                                 LittleEndian32(volume.data() + 24));
    }
    return NotAGame(kNoVolume);
}

bool IsContentPackageMagic(const std::array<std::uint8_t, 4>& magic) {
    return std::memcmp(magic.data(), "LIVE", 4) == 0 || std::memcmp(magic.data(), "PIRS", 4) == 0 ||
           std::memcmp(magic.data(), "CON ", 4) == 0;
}

GameRead ReadGamesOnDemandFrom(InputStream& stream) {
    std::array<std::uint8_t, 4> magic{};
    if (!ReadExact(stream, 0, magic) || !IsContentPackageMagic(magic)) {
        return NotAGame("it does not begin with \"LIVE\", \"PIRS\" or \"CON \"");
    }
    // Everything up to the end of the title name must be there.
    std::array<std::uint8_t, kTitleNameOffset + kMetadataTextUnits * 2> header{};
    const std::size_t got = stream.ReadAt(0, header.data(), header.size());
    // Only the content type is needed at first, so a short package of another type is refused for
    // its type and not for its length.
    if (got < kContentTypeOffset + 4) {
        return NotAGame("the content package is cut short before its content type");
    }
    const std::uint32_t contentType = ReadBigEndian32(header.data() + kContentTypeOffset);
    if (contentType != kGamesOnDemandContentType) {
        return NotAGame("a content package of type " + HexWord(contentType) + ", not a Games on Demand header");
    }
    if (got < header.size()) {
        return NotAGame("the Games on Demand header is cut short");
    }
    Game game;
    game.MediaId = Word(header.data() + kMediaIdOffset);
    game.Version = ReadBigEndian32(header.data() + kVersionOffset);
    game.BaseVersion = ReadBigEndian32(header.data() + kBaseVersionOffset);
    game.TitleId = Word(header.data() + kTitleIdOffset);
    game.Platform = header[kGodPlatformOffset];
    game.ExecutableType = header[kGodExecutableTypeOffset];
    game.DiscNumber = header[kGodDiscNumberOffset];
    game.DiscCount = header[kGodDiscCountOffset];
    // The header array ends where the title name field does, so the remaining length is exactly
    // that field and a name without a zero stays within it.
    game.TitleName = Utf16BeUpToZero(header.data() + kTitleNameOffset, header.size() - kTitleNameOffset);
    return GameRead{game, {}};
}

}  // namespace

bool IsDefaultXexName(const std::string& name) { return EqualIgnoringAsciiCase(name, "default.xex"); }

GameRead ReadGameFile(ByteSource& source) {
    InputStream stream;
    stream.Attach(source);
    std::array<std::uint8_t, 4> magic{};
    // The result may be ignored: the array starts zeroed, so a source under four bytes matches no
    // magic and falls through to the disc image reader, which finds no volume.
    ReadExact(stream, 0, magic);
    if (std::memcmp(magic.data(), "XEX2", 4) == 0) {
        return ReadXexFrom(stream);
    }
    if (IsContentPackageMagic(magic)) {
        return ReadGamesOnDemandFrom(stream);
    }
    GameRead read = ReadDiscImageFrom(source, stream);
    // Only the "no volume" reason is replaced, since the file may then be of any kind. A disc
    // image that was recognised but is damaged keeps its more precise reason.
    if (!read.Value && read.Problem == kNoVolume) {
        read.Problem = "neither a default.xex, a disc image nor a Games on Demand header";
    }
    return read;
}

}  // namespace korvane
