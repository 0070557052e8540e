// What the scan learns from a game: a default.xex, an extracted disc, a disc image or
// a Games on Demand header. Read from a byte source with the few reads each format
// needs; every read is bounds-checked and a damaged game is refused with a reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/byte_source.h"
#include "scan/package.h"

namespace korvane {

struct Game {
    Bytes4 TitleId{};
    Bytes4 MediaId{};
    std::uint32_t Version = 0;
    std::uint32_t BaseVersion = 0;
    std::uint8_t Platform = 0;
    std::uint8_t ExecutableType = 0;
    std::uint8_t DiscNumber = 0;
    std::uint8_t DiscCount = 0;
    // Only a Games on Demand header names its game; 16-bit characters up to the first
    // zero one.
    std::u16string TitleName;
};

// A game, or why the bytes are none.
struct GameRead {
    std::optional<Game> Value;
    std::string Problem;  // set when there is no game
};

// Where the game formats' fields lie.
inline constexpr std::uint64_t kXexHeaderCountOffset = 0x14;
inline constexpr std::uint64_t kXexHeadersOffset = 0x18;
inline constexpr std::uint32_t kXexExecutionInfoKey = 0x00040006;
inline constexpr std::size_t kXexExecutionInfoSize = 24;
// More optional headers than this are taken for damage: real executables have a few
// dozen, and the walk must not be as long as a hostile count says.
inline constexpr std::uint32_t kXexMostHeaders = 4096;

inline constexpr std::uint64_t kDiscSectorSize = 2048;
inline constexpr std::uint64_t kDiscVolumeSector = 32;
inline constexpr std::uint64_t kDiscPartitionStarts[] = {0, 0x18300000, 0xFD90000, 0x2080000};
inline constexpr char kDiscVolumeMagic[] = "MICROSOFT*XBOX*MEDIA";  // 20 bytes, no terminator
inline constexpr std::size_t kDiscEntryHeaderSize = 14;  // left, right, sector, size, attributes, name length
inline constexpr std::uint8_t kDiscFolderAttribute = 0x10;

// A Games on Demand header is a content package's header: its version and base
// version lie where a package's do, then one byte each for the platform, the
// executable type, the disc number and the disc count
// (https://free60.org/System-Software/Formats/STFS/, "Metadata").
inline constexpr std::uint32_t kGamesOnDemandContentType = 0x00007000;
inline constexpr std::uint64_t kGodPlatformOffset = 0x364;
inline constexpr std::uint64_t kGodExecutableTypeOffset = 0x365;
inline constexpr std::uint64_t kGodDiscNumberOffset = 0x366;
inline constexpr std::uint64_t kGodDiscCountOffset = 0x367;

// A game file: a default.xex (or any file beginning with "XEX2": the execution info
// among its optional headers), a Games on Demand header (a content package, "LIVE",
// "PIRS" or "CON ", of the Games on Demand content type), or a disc image (default.xex
// in the root folder of the game partition, which starts at one of
// kDiscPartitionStarts), told apart by the first bytes.
GameRead ReadGameFile(platform::ByteSource& source);

// True when `name` is "default.xex" in any letter case (A-Z folded only).
bool IsDefaultXexName(const std::string& name);

}  // namespace korvane
