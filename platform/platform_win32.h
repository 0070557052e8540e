// Win32-only parts of the platform services that the Windows tests reach directly.
// Included only by Win32 sources; the shared header is platform.h.
#pragma once

#include <string>

namespace korvane::platform {

// FolderOfPath for a given ANSI code page: the path up to and including its last "\",
// "/" or ":"; a "\" that is the second byte of a double-byte character of `codePage`
// is part of that character, not a separator.
std::string FolderOfPathInCodePage(const std::string& path, unsigned codePage);

}  // namespace korvane::platform
