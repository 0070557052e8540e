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

// The entries of `folder` (with its separator), each with its kind; links to folders
// never opened.
std::vector<Entry> EntriesOf(const std::string& folder, platform::ErrorCode& error) {
    platform::FolderNames names;
    error = platform::ListFolder(folder, names, true);
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < names.Size(); ++i) {
        Entry entry{std::string(names.Name(i)), names.Kind(i)};
        if (entry.kind == EntryKind::Unknown) {
            entry.kind = platform::StatusOf(folder + entry.name);
        }
        entries.push_back(std::move(entry));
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

GameRead ReadPath(const std::string& path) {
    ReadOnlyFile file;
    if (const platform::ErrorCode error = file.Open(path); error != 0) {
        return GameRead{std::nullopt, platform::SystemErrorText(error)};
    }
    return ReadGameFile(file);
}

// Adds the games below `folder` (with its separator), whose entries are `entries`,
// naming them `prefix` followed by their path below it.
void Search(const std::string& folder, const std::vector<Entry>& entries, const std::string& prefix,
            std::vector<FoundGame>& games) {
    for (const Entry& entry : entries) {
        if (entry.kind == EntryKind::File) {
            if (GameRead read = ReadPath(folder + entry.name); read.Value) {
                games.push_back({prefix + entry.name, *read.Value});
            }
        } else if (entry.kind == EntryKind::Folder) {
            const std::string sub = folder + entry.name + platform::PathSeparator();
            platform::ErrorCode error = 0;
            const std::vector<Entry> subEntries = EntriesOf(sub, error);
            if (error != 0 && subEntries.empty()) {
                continue;  // passed over, like a file that is no game
            }
            if (const Entry* xex = DefaultXexOf(subEntries); xex != nullptr) {
                if (GameRead read = ReadPath(sub + xex->name); read.Value) {
                    games.push_back({prefix + entry.name, *read.Value});
                }
                continue;
            }
            Search(sub, subEntries, prefix + entry.name + "/", games);
        }
        // Links to folders and other kinds of entries are passed over.
    }
}

bool IsFolder(const std::string& path) {
    const EntryKind kind = platform::StatusOf(path);
    return kind == EntryKind::Folder || kind == EntryKind::FolderLink;
}

}  // namespace

bool IsGameFolder(const std::string& path) {
    if (!IsFolder(path)) {
        return false;
    }
    platform::ErrorCode error = 0;
    return DefaultXexOf(EntriesOf(platform::FolderWithSeparator(path), error)) != nullptr;
}

GameRead ReadGameAt(const std::string& path) {
    if (!IsFolder(path)) {
        return ReadPath(path);
    }
    const std::string folder = platform::FolderWithSeparator(path);
    platform::ErrorCode error = 0;
    const std::vector<Entry> entries = EntriesOf(folder, error);
    if (error != 0 && entries.empty()) {
        return GameRead{std::nullopt, platform::SystemErrorText(error)};
    }
    const Entry* xex = DefaultXexOf(entries);
    if (xex == nullptr) {
        return GameRead{std::nullopt, "the folder holds no default.xex"};
    }
    GameRead read = ReadPath(folder + xex->name);
    if (!read.Value) {
        read.Problem = "its " + xex->name + ": " + read.Problem;
    }
    return read;
}

GameSearch FindGames(const std::string& path) {
    GameSearch search;
    const std::string folder = platform::FolderWithSeparator(path);
    if (platform::StatusOf(path) == EntryKind::Folder || platform::StatusOf(path) == EntryKind::FolderLink) {
        platform::ErrorCode error = 0;
        const std::vector<Entry> entries = EntriesOf(folder, error);
        if (error != 0 && entries.empty()) {
            search.Problem = platform::SystemErrorText(error);
            return search;
        }
        if (const Entry* xex = DefaultXexOf(entries); xex != nullptr) {
            GameRead read = ReadPath(folder + xex->name);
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
        Search(folder, entries, prefix, search.Games);
        if (search.Games.empty()) {
            search.Problem = "no game was found in the folder";
        }
        return search;
    }
    GameRead read = ReadPath(path);
    if (read.Value) {
        search.Games.push_back({path, *read.Value});
    } else {
        search.Problem = std::move(read.Problem);
    }
    return search;
}

}  // namespace korvane
