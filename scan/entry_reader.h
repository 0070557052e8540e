// How the folder scan reads one listed entry. Every reader thread of a scan has an
// EntryReader of its own; the tests put theirs in front of the file reader to hold
// some reads back or make them fail.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/input_stream.h"
#include "platform/platform.h"
#include "scan/folder_scan.h"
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
    // Why the subfolder could not be listed (FolderSkipped), or 0.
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

// Opens a file entry read-only by its path and reads it as a package; folders, FIFOs,
// sockets and devices are never opened. Keeps one stream for all its files.
class FileEntryReader final : public EntryReader {
public:
    // With `root` (the scanned folder), files are opened by their names below it.
    explicit FileEntryReader(bool icons = true, bool metadata = true, const platform::ScanRoot* root = nullptr)
        : icons_(icons), metadata_(metadata), root_(root) {}
    EntryOutcome Read(const ListedEntry& entry) override;

private:
    bool icons_;     // read the packages' icons
    bool metadata_;  // read the packages' metadata
    const platform::ScanRoot* root_;
    platform::InputStream stream_;
    platform::ReadOnlyFile file_;
};

// Makes the reader of one reader thread; called on one of the scan's threads at a time.
using EntryReaderFactory = std::function<std::unique_ptr<EntryReader>()>;

// ScanFolder with the readers `makeReader` makes.
platform::ErrorCode ScanFolderWith(const std::string& folder, ScanListener& listener, const ScanOptions& options,
                                   const EntryReaderFactory& makeReader);

}  // namespace korvane
