#include "scan/game_finder.h"

#include <utility>

#include "platform/platform.h"

namespace korvane {

namespace {

using platform::EntryKind;
using platform::FolderListing;
using platform::ReadOnlyFile;

struct Entry {
    std::string name;
    EntryKind kind;
};

// The entries of an open listing but "." and "..", each with its kind.
std::vector<Entry> EntriesOf(FolderListing& listing) {
    std::vector<Entry> entries;
    std::string name;
    EntryKind kind = EntryKind::Unknown;
    while (listing.Next(name, kind)) {
        if (name == "." || name == "..") {
            continue;
        }
        if (kind == EntryKind::Unknown) {
            kind = listing.StatusOf(name);
        }
        entries.push_back({name, kind});
    }
    return entries;
}

// The entry named default.xex in any letter case, if there is one that is a file.
const Entry* DefaultXexOf(const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
        if (entry.kind == EntryKind::File && IsDefaultXexName(entry.name)) {
            return &entry;
        }
    }
    return nullptr;
}

GameRead ReadEntry(const FolderListing& listing, const std::string& name) {
    ReadOnlyFile file;
    if (const platform::ErrorCode error = file.OpenEntry(listing, name); error != 0) {
        return GameRead{std::nullopt, platform::SystemErrorText(error)};
    }
    return ReadGameFile(file);
}

// Adds the games below the open folder `listing`, whose entries are `entries`, naming
// them `prefix` followed by their path below it.
void Search(FolderListing& listing, const std::vector<Entry>& entries, const std::string& prefix,
            std::vector<FoundGame>& games) {
    for (const Entry& entry : entries) {
        if (entry.kind == EntryKind::File) {
            if (GameRead read = ReadEntry(listing, entry.name); read.Value) {
                games.push_back({prefix + entry.name, *read.Value});
            }
        } else if (entry.kind == EntryKind::Folder) {
            FolderListing sub;
            if (sub.OpenSubfolder(listing, entry.name) != 0) {
                continue;  // passed over, like a file that is no game
            }
            const std::vector<Entry> subEntries = EntriesOf(sub);
            if (const Entry* xex = DefaultXexOf(subEntries); xex != nullptr) {
                if (GameRead read = ReadEntry(sub, xex->name); read.Value) {
                    games.push_back({prefix + entry.name, *read.Value});
                }
                continue;
            }
            Search(sub, subEntries, prefix + entry.name + "/", games);
        }
        // Links to folders and other kinds of entries are passed over.
    }
}

}  // namespace

GameSearch FindGames(const std::string& path) {
    GameSearch search;
    FolderListing listing;
    const platform::ErrorCode listError = listing.Open(path);
    if (listError == 0) {
        const std::vector<Entry> entries = EntriesOf(listing);
        if (const Entry* xex = DefaultXexOf(entries); xex != nullptr) {
            GameRead read = ReadEntry(listing, xex->name);
            if (read.Value) {
                search.Games.push_back({path, *read.Value});
            } else {
                search.Problem = "its " + xex->name + ": " + read.Problem;
            }
            return search;
        }
        std::string prefix = path;
        if (!prefix.empty() && prefix.back() != '/' && platform::FolderOfPath(prefix) != prefix) {
            prefix += '/';
        }
        Search(listing, entries, prefix, search.Games);
        if (search.Games.empty()) {
            search.Problem = "no game was found in the folder";
        }
        return search;
    }
    ReadOnlyFile file;
    if (const platform::ErrorCode error = file.Open(path); error != 0) {
        search.Problem = platform::SystemErrorText(error);
        return search;
    }
    GameRead read = ReadGameFile(file);
    if (read.Value) {
        search.Games.push_back({path, *read.Value});
    } else {
        search.Problem = std::move(read.Problem);
    }
    return search;
}

}  // namespace korvane
