// The scan's own entry reader: a file opened read-only, read as a package, closed.
#pragma once

#include "platform/input_stream.h"
#include "platform/platform.h"
#include "scan/entry_reader.h"

namespace korvane {

// Opens a file entry read-only and reads it as a package; folders, FIFOs, sockets and
// devices are never opened. Keeps one stream for all its files.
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

}  // namespace korvane
