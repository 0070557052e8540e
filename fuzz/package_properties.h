// Properties every file must keep when the package reader or the scan looks at it,
// shared by the fuzz targets and the replay test that keeps their findings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane::fuzz {

// The entry name the checks give the file.
inline constexpr const char* kEntryName = "fuzzed.pkg";

// What a file should show, worked out straight from its bytes without the input
// stream: an independent model of the reader.
struct ExpectedRow {
    bool listed = false;
    std::string patchName;
    std::string mediaId;
    std::string xexMediaIds;
    std::string regions;
    // The table ended before its terminating entry, or a patch executable was missing,
    // did not begin with "XEX2" or was cut short.
    bool damaged = false;
};
ExpectedRow ModelRow(std::span<const std::uint8_t> bytes);

// Builds a package from a compact description: media ID, patch name, table entries
// (names from a list of near-misses, start blocks, executables with their media IDs
// and region flags) and a cut. Lets the fuzzer reach the fields deep inside a package
// with a few bytes instead of mutating hundreds of kilobytes.
std::vector<std::uint8_t> PackageFromFields(std::span<const std::uint8_t> fields);

// Reads the bytes through a memory source and the input stream, as the scan reads a
// file, and checks the answer and the row against the model and the column rules.
// Returns an empty text, or what was violated.
std::string CheckReaderOnBytes(std::span<const std::uint8_t> bytes);

// What the reader's fuzz target checks: the bytes, and when they are too short to be a
// package, also the package they describe (PackageFromFields).
std::string CheckPackageReaderInput(std::span<const std::uint8_t> bytes);

// Scans `folder`, which holds only the file `kEntryName` with these bytes, and
// checks that the scan lists it exactly as the reader over memory does.
std::string CheckScanOfFolder(const std::string& folder, std::span<const std::uint8_t> bytes);

// What the folder scan's fuzz target checks: writes the bytes into `folder` as
// `kEntryName`, checks the reader on them and the scan of the folder; when they are too
// short to be a package, the same for the package they describe.
std::string CheckFolderScanInput(const std::string& folder, std::span<const std::uint8_t> bytes);

}  // namespace korvane::fuzz
