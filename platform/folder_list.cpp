// Reading a folder's names whole, the same on every system.
#include <algorithm>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "platform/name_key.h"
#include "platform/platform.h"

namespace korvane::platform {

namespace {

constexpr std::size_t kEntryHead = 3;  // the kind, and the name's length in two bytes
constexpr std::size_t kLongestName = 0xFFFF;

}  // namespace

void FolderNames::Sort() {
    std::vector<std::string_view> names;
    names.reserve(starts_.size());
    for (const std::uint32_t start : starts_) {
        names.push_back(NameAt(start));
    }
    // Each key made once, beside its entry, rather than twice in every comparison.
    std::vector<NameKey> keys = NameKeys(names);
    std::vector<std::pair<NameKey, std::uint32_t>> keyed;
    keyed.reserve(starts_.size());
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        keyed.emplace_back(std::move(keys[i]), starts_[i]);
    }
    std::sort(keyed.begin(), keyed.end(), [this](const auto& a, const auto& b) {
        if (const int order = CompareNameKeys(a.first, b.first); order != 0) {
            return order < 0;
        }
        return CompareNames(NameAt(a.second), NameAt(b.second)) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        starts_[i] = keyed[i].second;
    }
}

std::string_view FolderNames::Name(std::size_t index) const { return NameAt(starts_[index]); }

std::string_view FolderNames::NameAt(std::uint32_t start) const {
    const char* entry = bytes_.data() + start;
    const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(entry[1])) |
                               static_cast<std::size_t>(static_cast<unsigned char>(entry[2])) << 8;
    return std::string_view(entry + kEntryHead, length);
}

EntryKind FolderNames::Kind(std::size_t index) const {
    return static_cast<EntryKind>(static_cast<unsigned char>(bytes_[starts_[index]]));
}

void FolderNames::Add(std::string_view name, EntryKind kind) {
    // No file system has names near this long; one that claimed one is refused like a
    // listing too large to hold.
    if (name.size() > kLongestName ||
        bytes_.size() > std::numeric_limits<std::uint32_t>::max() - name.size() - kEntryHead) {
        throw std::bad_alloc();
    }
    starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    const char head[kEntryHead] = {static_cast<char>(kind), static_cast<char>(name.size() & 0xFF),
                                   static_cast<char>(name.size() >> 8)};
    bytes_.append(head, kEntryHead);
    bytes_.append(name);
}

void FolderNames::Clear() {
    bytes_.clear();
    starts_.clear();
}

namespace {

// Reads the rest of an open listing into `names` and closes it; the error that cut it
// short, or 0.
ErrorCode ReadNames(FolderListing& listing, FolderNames& names, bool askKinds) {
    std::string name;
    EntryKind kind = EntryKind::Unknown;
    while (listing.Next(name, kind)) {
        if (name != "." && name != "..") {
            names.Add(name, askKinds && kind == EntryKind::Unknown ? listing.KindOf(name) : kind);
        }
    }
    const ErrorCode error = listing.Error();
    listing.Close();
    names.Sort();
    return error;
}

}  // namespace

ErrorCode ListFolder(const std::string& folder, FolderNames& names, bool noLink) {
    names.Clear();
    FolderListing listing;
    if (const ErrorCode error = listing.Open(folder, noLink); error != 0) {
        return error;
    }
    return ReadNames(listing, names, false);
}

ErrorCode ListFolderBelow(const ScanRoot& root, const std::string& below, const std::string& folder,
                          FolderNames& names, bool askKinds) {
    names.Clear();
    FolderListing listing;
    if (const ErrorCode error = listing.Open(root, below, folder); error != 0) {
        return error;
    }
    return ReadNames(listing, names, askKinds);
}

}  // namespace korvane::platform
