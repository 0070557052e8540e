// Reading a folder's names whole, the same on every system.
#include <limits>
#include <new>

#include "platform/platform.h"

namespace korvane::platform {

std::string_view FolderNames::Name(std::size_t index) const {
    const char* start = bytes_.data() + starts_[index] + 1;
    return std::string_view(start);
}

EntryKind FolderNames::Kind(std::size_t index) const {
    return static_cast<EntryKind>(static_cast<unsigned char>(bytes_[starts_[index]]));
}

void FolderNames::Add(std::string_view name, EntryKind kind) {
    if (bytes_.size() > std::numeric_limits<std::uint32_t>::max() - name.size() - 2) {
        throw std::bad_alloc();
    }
    starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    bytes_.push_back(static_cast<char>(kind));
    bytes_.append(name);
    bytes_.push_back('\0');
}

void FolderNames::Clear() {
    bytes_.clear();
    starts_.clear();
}

ErrorCode ListFolder(const std::string& folder, FolderNames& names, bool noLink) {
    names.Clear();
    FolderListing listing;
    if (const ErrorCode error = listing.Open(folder, noLink); error != 0) {
        return error;
    }
    std::string name;
    EntryKind kind = EntryKind::Unknown;
    while (listing.Next(name, kind)) {
        if (name != "." && name != "..") {
            names.Add(name, kind);
        }
    }
    const ErrorCode error = listing.Error();
    listing.Close();
    names.Sort();
    return error;
}

}  // namespace korvane::platform
