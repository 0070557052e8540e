// How the window shows a byte string: as UTF-8 when it is valid UTF-8, otherwise byte
// by byte as Windows-1252 (the code page the package names were made for). Both
// backends show texts through this, so cells read the same everywhere.
#pragma once

#include <string>
#include <string_view>

namespace korvane::vcl {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The text as UTF-16 code units.
std::u16string DisplayText(std::string_view bytes);

}  // namespace korvane::vcl
