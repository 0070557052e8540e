#include "scan/game_finder.h"

#include <utility>

#include "platform/platform.h"

namespace korvane {

namespace {

using platform::EntryKind;
using platform::ReadOnlyFile;

struct Entry {
    std::string name;
    EntryKind kind;
};

// A folder's entries, each with its kind, or the error that kept it from being read
// whole (then none of it counts).
struct Listing {
    std::vector<Entry> entries;
    platform::ErrorCode error = 0;
};

// The entries of `folder` (with its separator). With `noLink`, a folder that is itself
// a link is not opened; links among its entries are never followed.
Listing ListOf(const std::string& folder, bool noLink) {
    Listing listing;
    platform::FolderNames names;
    listing.error = platform::ListFolder(folder, names, noLink);
    if (listing.error != 0) {
        return listing;
    }
    for (std::size_t i = 0; i < names.Size(); ++i) {
        Entry entry{std::string(names.Name(i)), names.Kind(i)};
        if (entry.kind == EntryKind::Unknown) {
            entry.kind = platform::StatusOf(folder + entry.name);
        }
        listing.entries.push_back(std::move(entry));
    }
    return listing;
}

GameRead ReadPath(const std::string& path) {
    ReadOnlyFile file;
    if (const platform::ErrorCode error = file.Open(path); error != 0) {
        return GameRead{std::nullopt, platform::SystemErrorText(error)};
    }
    return ReadGameFile(file);
}

// The one rule for "this folder is a game": its top level holds a file named
// default.xex in any letter case. Then the game that file is (or why it is none);
// otherwise nothing.
std::optional<GameRead> FolderGame(const std::string& folder, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
        if (entry.kind == EntryKind::File && IsDefaultXexName(entry.name)) {
            GameRead read = ReadPath(folder + entry.name);
            if (!read.Value) {
                read.Problem = "its " + entry.name + ": " + read.Problem;
            }
            return read;
        }
    }
    return std::nullopt;
}

// Adds the games below `folder` (with its separator), whose entries are `entries`,
// naming them `prefix` followed by their path below it. A folder that is a game counts
// once and is not searched further; files that are no game are passed over; links to
// folders are never followed; a folder that cannot be read is added to `unread`.
void Search(const std::string& folder, const std::vector<Entry>& entries, const std::string& prefix,
            GameSearch& search) {
    for (const Entry& entry : entries) {
        if (entry.kind == EntryKind::File) {
            if (GameRead read = ReadPath(folder + entry.name); read.Value) {
                search.Games.push_back({prefix + entry.name, *read.Value});
            }
        } else if (entry.kind == EntryKind::Folder) {
            const std::string sub = folder + entry.name + platform::PathSeparator();
            const Listing listing = ListOf(sub, true);
            if (listing.error != 0) {
                search.Unread.push_back({prefix + entry.name, listing.error});
                continue;
            }
            if (std::optional<GameRead> game = FolderGame(sub, listing.entries); game) {
                if (game->Value) {
                    search.Games.push_back({prefix + entry.name, *game->Value});
                }
                continue;
            }
            Search(sub, listing.entries, prefix + entry.name + "/", search);
        }
        // Links to folders and other kinds of entries are passed over.
    }
}

// Whether the path the user named is a folder, following it when it is a link.
bool IsFolder(EntryKind kind) { return kind == EntryKind::Folder || kind == EntryKind::FolderLink; }

}  // namespace

bool IsGameFolder(const std::string& path) {
    if (!IsFolder(platform::StatusOf(path))) {
        return false;
    }
    const std::string folder = platform::FolderWithSeparator(path);
    return FolderGame(folder, ListOf(folder, false).entries).has_value();
}

GameRead ReadGameAt(const std::string& path) {
    if (!IsFolder(platform::StatusOf(path))) {
        return ReadPath(path);
    }
    const std::string folder = platform::FolderWithSeparator(path);
    const Listing listing = ListOf(folder, false);
    if (listing.error != 0) {
        return GameRead{std::nullopt, platform::SystemErrorText(listing.error)};
    }
    return FolderGame(folder, listing.entries).value_or(GameRead{std::nullopt, "the folder holds no default.xex"});
}

GameSearch FindGames(const std::string& path) {
    GameSearch search;
    if (!IsFolder(platform::StatusOf(path))) {
        GameRead read = ReadPath(path);
        if (read.Value) {
            search.Games.push_back({path, *read.Value});
        } else {
            search.Problem = std::move(read.Problem);
        }
        return search;
    }
    const std::string folder = platform::FolderWithSeparator(path);
    const Listing listing = ListOf(folder, false);
    if (listing.error != 0) {
        search.Problem = platform::SystemErrorText(listing.error);
        return search;
    }
    if (std::optional<GameRead> game = FolderGame(folder, listing.entries); game) {
        if (game->Value) {
            search.Games.push_back({path, *game->Value});
        } else {
            search.Problem = std::move(game->Problem);
        }
        return search;
    }
    std::string prefix = path;
    if (!prefix.empty() && prefix.back() != '/' && platform::FolderOfPath(prefix) != prefix) {
        prefix += '/';
    }
    Search(folder, listing.entries, prefix, search);
    if (search.Games.empty()) {
        search.Problem = "no game was found in the folder";
    }
    return search;
}

}  // namespace korvane
