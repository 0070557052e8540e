// Win32-only parts of the platform services: the conversions between the program's
// UTF-8 names and the UTF-16 the system's calls take, which the window and the
// command reach too. Included only by Win32 sources; the shared header is platform.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::platform {

// UTF-16 to UTF-8. A lone surrogate, which a Windows name may hold, keeps its
// three-byte form so that WideFromUtf8 gives the same name back.
std::string Utf8FromWide(std::wstring_view text);
// UTF-8 (with those three-byte surrogates) to UTF-16; a byte that is no part of a
// character becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
// The text in `codePage` by the system's own conversion: a near character where the
// code page has one, its default character ("?") where it has none.
std::string CodePageBytes(std::wstring_view text, unsigned codePage);

// A path as the system's wide functions take it at any length: one of MAX_PATH
// characters or more is made whole (GetFullPathNameW, which also turns "/" into "\")
// and given the "\\?\" form ("\\?\UNC\" for a share), which no length limit
// applies to; a shorter one goes as it is.
std::wstring SystemPath(const std::string& path);

// A handle (the system's HANDLE, a void*) kept as the platform classes keep it
// (std::intptr_t), and back.
inline void* AsHandle(std::intptr_t handle) { return reinterpret_cast<void*>(handle); }
inline std::intptr_t FromHandle(void* handle) { return reinterpret_cast<std::intptr_t>(handle); }

}  // namespace korvane::platform
