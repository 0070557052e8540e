// How texts read from the folder and the packages are shown: file names and the
// other byte texts as UTF-8 when they are valid UTF-8, otherwise byte by byte as
// Windows-1252 (the code page the package names were made for); patch names from
// the package's whole display name. The window and the JSON export both show texts
// through these, so they read the same everywhere. The list file and --tsv keep the
// bytes unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scan/package.h"

namespace korvane {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// A byte text as UTF-16 code units, and as UTF-8.
std::u16string DisplayText(std::string_view bytes);
std::string DisplayTextUtf8(std::string_view bytes);

// The package's display name: its 16-bit characters (high byte first) up to the
// first zero character; a lone surrogate becomes U+FFFD.
std::u16string DisplayName(const Package& package);
std::string DisplayNameUtf8(const Package& package);
// 16-bit characters as read (the package's title name, a game's) made fit to show:
// surrogate pairs kept, a lone surrogate replaced by U+FFFD.
std::u16string DisplayUtf16(std::u16string_view units);

// A version as "major.minor.build.qfe" in decimal: bits 28-31, 24-27, 8-23 and 0-7.
std::string VersionText(std::uint32_t version);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace korvane
