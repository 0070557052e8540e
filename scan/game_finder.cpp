#include "scan/game_finder.h"

#include <algorithm>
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

// Below a folder searched for games, folders and files are opened through one
// platform::ScanRoot of it by their paths below it ("/" between the names; ScanRoot's
// rule), so neither depth nor path length keep a game from being found, and the
// handles held do not grow with either. `folder` is the searched folder's whole path,
// ending with its separator: the same entries by their whole paths, where no handle
// is held.
struct Root {
    platform::ScanRoot handle;
    std::string folder;
    explicit Root(const std::string& searched) : handle(searched), folder(searched) {}
};

// The entries of the folder whose path below the root is `below` (empty: the root
// itself, followed when it is a link). A folder below the root that is itself a link
// is not opened; links among its entries are never followed.
Listing ListOf(const Root& root, const std::string& below) {
    Listing listing;
    platform::FolderNames names;
    const std::string path = root.folder + below + (below.empty() ? "" : platform::PathSeparator());
    listing.error = platform::ListFolderBelow(root.handle, below, path, names, true);
    if (listing.error != 0) {
        return listing;
    }
    listing.entries.reserve(names.Size());
    for (std::size_t i = 0; i < names.Size(); ++i) {
        listing.entries.push_back(Entry{std::string(names.Name(i)), names.Kind(i)});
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

// The file whose path below the root is `below`.
GameRead ReadBelow(const Root& root, const std::string& below) {
    ReadOnlyFile file;
    if (const platform::ErrorCode error = file.Open(root.handle, below, root.folder + below); error != 0) {
        return GameRead{std::nullopt, platform::SystemErrorText(error)};
    }
    return ReadGameFile(file);
}

// The one rule for "this folder is a game": its top level holds a file named
// default.xex in any letter case. Then the game that file is (or why it is none);
// otherwise nothing. `below` is the folder's path below the root, ending with "/"
// (empty for the root).
std::optional<GameRead> FolderGame(const Root& root, const std::string& below, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
        if (entry.kind == EntryKind::File && IsDefaultXexName(entry.name)) {
            GameRead read = ReadBelow(root, below + entry.name);
            if (!read.Value) {
                read.Problem = "its " + entry.name + ": " + read.Problem;
            }
            return read;
        }
    }
    return std::nullopt;
}

// The name a game (or a folder) found below the searched folder is shown by: the path
// searched as given (`prefix`, ending with a separator), then its path below, whose
// "/" become the system's separator, so that a Windows path reads with "\" throughout
// ("Z:\games\god\..."). Names on Windows hold no "/", so none is taken for another.
std::string Shown(const std::string& prefix, std::string below) {
    const char separator = platform::PathSeparator()[0];
    std::replace(below.begin(), below.end(), '/', separator);
    return prefix + below;
}

// Adds the games below the root, whose entries are `entries`, naming them `prefix`
// followed by their path below it (Shown), depth first in listing order. A folder that is a
// game counts once and is not searched further; files that are no game are passed
// over; links to folders are never followed; a folder that cannot be read is added to
// Unread. A loop over a stack of folders, not a call per level, so no depth runs the
// stack out.
void Search(const Root& root, std::vector<Entry> entries, const std::string& prefix, GameSearch& search) {
    struct Level {
        std::vector<Entry> entries;
        std::size_t next = 0;
        std::size_t belowEnd = 0;  // where the folder's path ends in `below`
    };
    std::vector<Level> levels;
    levels.push_back(Level{std::move(entries), 0, 0});
    // The deepest folder's path below the root, ending with "/" (empty for the root).
    std::string below;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.entries.size()) {
            levels.pop_back();
            if (!levels.empty()) {
                below.resize(levels.back().belowEnd);
            }
            continue;
        }
        const Entry& entry = level.entries[level.next++];
        const std::string name = below + entry.name;
        if (entry.kind == EntryKind::File) {
            if (GameRead read = ReadBelow(root, name); read.Value) {
                search.Games.push_back({Shown(prefix, name), *read.Value});
            }
        } else if (entry.kind == EntryKind::Folder) {
            Listing listing = ListOf(root, name);
            if (listing.error != 0) {
                search.Unread.push_back({Shown(prefix, name), listing.error});
                continue;
            }
            if (std::optional<GameRead> game = FolderGame(root, name + "/", listing.entries); game) {
                if (game->Value) {
                    search.Games.push_back({Shown(prefix, name), *game->Value});
                }
                continue;
            }
            below = name + "/";
            levels.push_back(Level{std::move(listing.entries), 0, below.size()});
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
    const Root root(platform::FolderWithSeparator(path));
    return FolderGame(root, "", ListOf(root, "").entries).has_value();
}

GameRead ReadGameAt(const std::string& path) {
    if (!IsFolder(platform::StatusOf(path))) {
        return ReadPath(path);
    }
    const Root root(platform::FolderWithSeparator(path));
    const Listing listing = ListOf(root, "");
    if (listing.error != 0) {
        return GameRead{std::nullopt, platform::SystemErrorText(listing.error)};
    }
    return FolderGame(root, "", listing.entries).value_or(GameRead{std::nullopt, "the folder holds no default.xex"});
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
    const Root root(platform::FolderWithSeparator(path));
    Listing listing = ListOf(root, "");
    if (listing.error != 0) {
        search.Problem = platform::SystemErrorText(listing.error);
        return search;
    }
    if (std::optional<GameRead> game = FolderGame(root, "", listing.entries); game) {
        if (game->Value) {
            search.Games.push_back({path, *game->Value});
        } else {
            search.Problem = std::move(game->Problem);
        }
        return search;
    }
    std::string prefix = path;
    if (!prefix.empty() && platform::FolderOfPath(prefix) != prefix) {
        prefix += platform::PathSeparator();
    }
    Search(root, std::move(listing.entries), prefix, search);
    if (search.Games.empty()) {
        search.Problem = "no game was found in the folder";
    }
    return search;
}

}  // namespace korvane
