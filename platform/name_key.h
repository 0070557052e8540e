// How this system orders a folder's names (FolderNames::Sort): a key for each name,
// made once for the whole folder. Names whose keys differ come in the order of their
// keys; the others in CompareNames' order. Only the platform layer uses these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

#ifdef _WIN32
using NameKey = std::wstring;  // the UTF-16 name, compared as NTFS orders names
#else
using NameKey = std::uint64_t;  // eight bytes, a-z made A-Z, past the folder's shared beginning
#endif

// The key of each of `names`, the names of one folder, in their order.
std::vector<NameKey> NameKeys(const std::vector<std::string_view>& names);
// Negative when `a` comes first, 0 for equal keys.
int CompareNameKeys(const NameKey& a, const NameKey& b);

}  // namespace korvane::platform
