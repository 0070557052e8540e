// The folder scan: lists a folder once and reads every file in it, reporting the
// packages found strictly in the order of their names.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>

#include "platform/platform.h"
#include "scan/entry_reader.h"
#include "scan/package.h"

namespace korvane {

// Told what the scan finds, on the thread that called ScanFolder, in listing order.
// Each folder's entries are taken sorted by name (platform::CompareNames), the same on
// every system; with ScanOptions::Recursive a subfolder's entries come right after the
// subfolder's own. Entry names are paths below the scanned folder, joined by "/" on
// every system.
class ScanListener {
public:
    virtual ~ScanListener() = default;
    // A title update package (damaged ones too).
    virtual void PackageFound(const std::string& entryName, Package package) {
        static_cast<void>(entryName);
        static_cast<void>(package);
    }
    // A file that could not be opened; the scan went on with the next entry. Never for
    // the program's own limits (see ScanFailed).
    virtual void FileSkipped(const std::string& entryName, platform::ErrorCode error) {
        static_cast<void>(entryName);
        static_cast<void>(error);
    }
    // A file that was opened but could not be read into memory (the memory for what
    // it holds could not be had); the scan went on with the next entry.
    virtual void FileFailed(const std::string& entryName, platform::ErrorCode error) {
        static_cast<void>(entryName);
        static_cast<void>(error);
    }
    // A subfolder that could not be opened for want of permission (recursive scans
    // only; platform::IsPermissionDenied): none of its entries are taken, and the scan
    // went on with the next entry, as with a file that could not be opened.
    virtual void FolderSkipped(const std::string& entryName, platform::ErrorCode error) {
        static_cast<void>(entryName);
        static_cast<void>(error);
    }
    // A subfolder that could not be opened for another reason, or not listed to its end
    // (recursive scans only): none of its entries are taken. The scan goes on with the
    // next entry, but what it found is not the whole folder: a failure, as the scanned
    // folder's own listing failing is, which the listener must not take for a whole
    // result. ScanFolder's result does not tell it.
    virtual void FolderFailed(const std::string& entryName, platform::ErrorCode error) {
        static_cast<void>(entryName);
        static_cast<void>(error);
    }
    // The scan cannot go on and ends after this call, a failure: the file `entryName`
    // could not be opened for the program's own limits (too many files open in it or
    // in the system, no memory; platform::IsOwnLimit), even once the reads in flight
    // had ended. ScanFolder returns `error`.
    virtual void ScanFailed(const std::string& entryName, platform::ErrorCode error) {
        static_cast<void>(entryName);
        static_cast<void>(error);
    }
    // `done` entries have been dealt with, of `listed` listed up to the last of them.
    // Every entry of every folder listed counts ("." and ".." do not), a subfolder's
    // own entry before the entries inside it; `listed` grows only where a subfolder's
    // entries come in (without ScanOptions::Recursive it is the folder's whole count).
    virtual void Progress(std::size_t done, std::size_t listed) {
        static_cast<void>(done);
        static_cast<void>(listed);
    }
};

// Files read at once when ScanOptions::Jobs is 0.
inline constexpr unsigned kDefaultJobs = 128;
// More jobs than this read as this many.
inline constexpr unsigned kMaxJobs = 256;
// Entries listed ahead of the oldest one not yet reported, per job (with more than
// one): enough to keep every reader busy while one file is slow, few enough that the
// scan's memory does not grow with the folder. From a cold cache the oldest entry's
// read is often the slow one; with 4 a job the readers ran dry behind it and idled
// (20,000 files cold: 1.36 x the parallel baseline's best, 1.23 x with 16).
inline constexpr std::size_t kEntriesPerJob = 16;
// The window of entries listed ahead with `jobs` jobs: one entry with one job, else
// kEntriesPerJob a job and at least 256. With two jobs and 32 entries, the reader
// beside the calling thread ran out of entries and slept whenever the calling thread
// was held up (a warm scan of 20,000 files on a busy machine: 8,400 times; 256: a few
// hundred).
inline std::size_t WindowOf(unsigned jobs) {
    return jobs == 1 ? 1 : std::max<std::size_t>(kEntriesPerJob * jobs, 256);
}

struct ScanOptions {
    // Files read at once: by up to one reader thread fewer (started as they are wanted;
    // see scan/hand_over.h) and the calling thread, which lists, reports and reads
    // while reads are quick; 0 picks kDefaultJobs. With 1 every file is read on the
    // calling thread, one after the other's report, and no thread is started.
    unsigned Jobs = 0;
    // When set, the scan stops soon after it reads true: no new file is read, the files
    // being read are finished, and once the flag is seen no more listener call is made
    // (it is read before each one). What was reported stays.
    const std::atomic<bool>* Cancel = nullptr;
    // Subfolders too, depth first, each walked where its entry comes in its parent's
    // sorted entries. A symbolic link to a folder is never walked into.
    bool Recursive = false;
    // Read the packages' icons too. Only the window shows them; without them a package
    // costs fewer reads and keeps no image bytes.
    bool Icons = true;
    // Read the packages' metadata (content type, versions, texts, and the icons when
    // Icons is set). Only the window and the JSON record show it; without it a package
    // costs one read fewer and keeps no texts.
    bool Metadata = true;
};

// Lists `folder` (ending with its separator, or empty for the current folder) and
// tells `listener` about every package, every file that could not be opened or read,
// and every subfolder that could not be listed. A folder's names are read whole, and
// its listing closed, before any of its files is read or any subfolder listed: the
// scan holds no listing open while it reads, at any depth. Folders and files are
// opened by their paths below `folder` through one platform::ScanRoot (on POSIX a
// handle of `folder`, which its listing reads too and from which a path of any length is
// opened in steps; on Windows nothing), so neither depth nor path length limit a
// recursive scan, and the handles held do not grow with either.
// Returns 0, or the error that kept `folder` from being listed: when it could not be
// opened, before any listener call; when its listing failed part-way, after the
// entries read before the failure have been reported. Or the error of ScanFailed.
platform::ErrorCode ScanFolder(const std::string& folder, ScanListener& listener,
                               const ScanOptions& options = {});

// ScanFolder with the readers `makeReader` makes (the tests put theirs in front of
// the file reader).
platform::ErrorCode ScanFolderWith(const std::string& folder, ScanListener& listener, const ScanOptions& options,
                                   const EntryReaderFactory& makeReader);

}  // namespace korvane
