// How the folder scan reads one listed entry. Every reader thread of a scan has an
// EntryReader of its own; the tests put theirs in front of the file reader to hold
// some reads back or make them fail.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/file_batch.h"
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

    // Whether this reader reads ahead: the scan then gives its thread runs of entries
    // at once, announced by ReadAhead, and reads them one by one on that thread. Only
    // a reader none of whose reads ever waits on another entry's read may.
    virtual bool ReadsAhead() { return false; }
    // The entries of the run this reader reads next (at most kMostAhead; listing
    // order). It may open them and read their first bytes at once, and sets ready[i]
    // for each whose Read will take no waiting: the scan reads those first. Read is
    // then called for some or all of them (none once the scan is cancelled) before
    // ReadAhead is called again; an entry announced by an earlier call is read as
    // any other. An empty run (the thread is about to sleep) lets it close what it
    // holds open.
    virtual void ReadAhead(std::span<const ListedEntry* const> entries, std::span<bool> ready) {
        static_cast<void>(entries);
        static_cast<void>(ready);
    }
    static constexpr std::size_t kMostAhead = platform::FileBatch::kMostFiles;
};

// Opens a file entry read-only by its path and reads it as a package; folders, FIFOs,
// sockets and devices are never opened. Keeps one stream for all its files.
class FileEntryReader final : public EntryReader {
public:
    // With `root` (the scanned folder), files are opened by their names below it.
    explicit FileEntryReader(bool icons = true, bool metadata = true, const platform::ScanRoot* root = nullptr)
        : icons_(icons), metadata_(metadata), root_(root) {}
    EntryOutcome Read(const ListedEntry& entry) override;
    // With a root, where the system can: each run's files are opened, and their first
    // bytes read, in a few system calls (platform::FileBatch).
    bool ReadsAhead() override;
    void ReadAhead(std::span<const ListedEntry* const> entries, std::span<bool> ready) override;

private:
    // Reads the package in the file the stream is attached to.
    EntryOutcome ReadAttached();

    bool icons_;     // read the packages' icons
    bool metadata_;  // read the packages' metadata
    const platform::ScanRoot* root_;
    platform::InputStream stream_;
    platform::ReadOnlyFile file_;
    std::unique_ptr<platform::FileBatch> batch_;  // made at the first ReadsAhead, with a root
    // The entries of the batch, by their place in it; null once read.
    std::array<const ListedEntry*, platform::FileBatch::kMostFiles> ahead_{};
    std::size_t aheadCount_ = 0;
};

// Makes the reader of one reader thread; called on one of the scan's threads at a time.
using EntryReaderFactory = std::function<std::unique_ptr<EntryReader>()>;

// ScanFolder with the readers `makeReader` makes.
platform::ErrorCode ScanFolderWith(const std::string& folder, ScanListener& listener, const ScanOptions& options,
                                   const EntryReaderFactory& makeReader);

}  // namespace korvane
