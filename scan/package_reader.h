// Recognises title update packages and reads what the system shows of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/byte_source.h"
#include "platform/input_stream.h"
#include "scan/package.h"

namespace korvane {

// The package in `source`, or nothing when it is no title update package ("LIVE" at
// 0 and "TUPD" at 38682). Never throws; a damaged package is still a package.
// Without `icons`, the package's icons are not read and stay empty; without
// `metadata`, none of the metadata is (ReadMetadata: the numbers stay 0, the texts and
// icons empty), which spares a package one read.
std::optional<Package> ReadPackage(platform::ByteSource& source, bool icons = true, bool metadata = true);
// The same through a stream already attached to the source (a reader thread keeps
// one stream for all its files).
std::optional<Package> ReadPackageHeader(platform::InputStream& stream, bool icons = true, bool metadata = true);
// Reads the package's metadata (content type, versions, texts, icons) from its header.
// Every field lies before the marker, so a title update package holds them whole.
void ReadMetadata(platform::InputStream& stream, Package& package, bool icons = true);
// Walks the file table and adds the package's patch executables; the walk ends at
// the terminating entry or at the first read that fails.
void ReadPatchExecutables(platform::InputStream& stream, Package& package);

// The file offset of a package block.
std::uint64_t BlockOffset(std::uint32_t block);
// Four bytes as a number, the first byte most significant.
std::uint32_t ReadBigEndian32(const std::uint8_t* bytes);

}  // namespace korvane
