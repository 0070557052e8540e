// How the folder scan reads one listed entry. Every reader thread of a scan has an
// EntryReader of its own; the tests put theirs in front of the file reader to hold
// some reads back or make them fail.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "scan/package.h"

namespace korvane {

// One entry as the folder walk found it.
struct ListedEntry {
    // The path below the scanned folder, "/" between folders: what the listener hears.
    std::string Name;
    // The path the entry is opened by: the scanned folder's, the folders' below it and
    // the entry's name, joined by the system's separator.
    std::string Path;
    // What the listing said it is; Unknown leaves the question to the reader.
    platform::EntryKind Kind = platform::EntryKind::Unknown;
};

// What became of one entry.
struct EntryOutcome {
    std::optional<Package> Found;
    // Why the file could not be opened (FileSkipped), or 0.
    platform::ErrorCode OpenError = 0;
    // Why the file could not be read whole into memory (FileFailed): the memory for
    // what it holds could not be had. Or 0.
    platform::ErrorCode ReadError = 0;
    // Why the subfolder could not be listed (FolderSkipped or FolderFailed), or 0.
    platform::ErrorCode ListError = 0;
};

class EntryReader {
public:
    virtual ~EntryReader() = default;
    // Called on one thread at a time. A std::bad_alloc is the file's failure
    // (EntryOutcome::ReadError); any other exception reaches the caller of the scan
    // when the entry's turn in listing order comes.
    virtual EntryOutcome Read(const ListedEntry& entry) = 0;
};

// Makes the reader of one reader thread; called on the scan's calling thread.
using EntryReaderFactory = std::function<std::unique_ptr<EntryReader>()>;

}  // namespace korvane
