// The folder scan: lists a folder once and reads every file in it, reporting the
// packages found strictly in listing order.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/platform.h"
#include "scan/package.h"

namespace korvane {

// Told what the scan finds, on the thread that called ScanFolder, in listing order
// (with ScanOptions::Recursive, a subfolder's entries come right after the subfolder's
// own). Entry names are paths below the scanned folder, joined by "/" on every system.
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
    // A subfolder that could not be listed (recursive scans only); the scan went on
    // with the next entry.
    virtual void FolderSkipped(const std::string& entryName, platform::ErrorCode error) {
        static_cast<void>(entryName);
        static_cast<void>(error);
    }
    // `entries` entries have been dealt with so far, counting those of every listing
    // walked, a subfolder's own entry before the entries inside it.
    virtual void Progress(std::size_t entries) { static_cast<void>(entries); }
};

// Files read at once when ScanOptions::Jobs is 0.
inline constexpr unsigned kDefaultJobs = 64;
// More jobs than this read as this many.
inline constexpr unsigned kMaxJobs = 256;

struct ScanOptions {
    // Files read at once: by Jobs - 1 reader threads and, when it would otherwise wait,
    // the calling thread; 0 picks kDefaultJobs. With 1 every file is read on the calling
    // thread and no thread is started.
    unsigned Jobs = 0;
    // When set, the scan stops soon after it reads true: the reader threads take no
    // new file, the files being read are finished, and once the flag is seen no more
    // listener call is made (it is read before each one). What was reported stays.
    const std::atomic<bool>* Cancel = nullptr;
    // Subfolders too, depth first, each walked where its entry comes in its parent's
    // listing. A symbolic link to a folder is never walked into.
    bool Recursive = false;
};

// Lists `folder` (ending with its separator, or empty for the current folder) and
// tells `listener` about every package and every file that could not be opened.
// Returns 0, or the error that kept the folder from being listed.
platform::ErrorCode ScanFolder(const std::string& folder, ScanListener& listener,
                               const ScanOptions& options = {});

}  // namespace korvane
