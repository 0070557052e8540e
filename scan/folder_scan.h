// The folder scan: lists a folder once and reads every file in it, reporting the
// packages found strictly in listing order.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/platform.h"
#include "scan/package.h"

namespace korvane {

// Told what the scan finds, on the thread that called ScanFolder, in listing order.
class ScanListener {
public:
    virtual ~ScanListener() = default;
    // A title update package (damaged ones too).
    virtual void PackageFound(const std::string& entryName, Package package) {
        static_cast<void>(entryName);
        static_cast<void>(package);
    }
    // A file that could not be opened; the scan went on with the next entry.
    virtual void FileSkipped(const std::string& entryName, platform::ErrorCode error) {
        static_cast<void>(entryName);
        static_cast<void>(error);
    }
    // `entries` entries of the listing have been dealt with so far.
    virtual void Progress(std::size_t entries) { static_cast<void>(entries); }
};

struct ScanOptions {
    // Files read at once; 0 picks the default.
    unsigned Jobs = 0;
    // When set, the scan stops soon after it reads true; what was reported stays.
    const std::atomic<bool>* Cancel = nullptr;
};

// Lists `folder` (ending with its separator, or empty for the current folder) and
// tells `listener` about every package and every file that could not be opened.
// Returns 0, or the error that kept the folder from being listed.
platform::ErrorCode ScanFolder(const std::string& folder, ScanListener& listener,
                               const ScanOptions& options = {});

}  // namespace korvane
