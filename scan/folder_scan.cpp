#include "scan/folder_scan.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "scan/file_entry_reader.h"
#include "scan/hand_over.h"

namespace korvane {

namespace {

using platform::EntryKind;
using platform::ErrorCode;


bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// Walks the folder and, when recursive, its subfolders depth first: a subfolder is
// listed right after its own entry is taken. Each folder's names are read whole and
// its listing closed first, so the walk holds no folder handle of its own whatever the
// depth; every folder is opened through the root by its path below it (ScanRoot's
// rule), so neither depth nor path length limit it. The paths of the folders being
// walked are kept once, in below_ and path_, each level holding only where its own
// ends, so memory grows with the depth and not with its square.
// Runs on the scan's calling thread only.
class FolderWalk {
public:
    FolderWalk(const platform::ScanRoot& root, bool recursive) : root_(root), recursive_(recursive) {}

    // Lists the scanned folder. On an error the entries read before it stay, to be
    // walked.
    ErrorCode Open(const std::string& folder) {
        path_ = folder;
        Level level;
        level.pathEnd = path_.size();
        // Whether to walk into an entry must be known when it is taken: a recursive
        // walk has every kind told by the listing.
        const ErrorCode error = platform::ListFolderBelow(root_, "", folder, level.names, recursive_);
        listed_ = level.names.Size();
        levels_.push_back(std::move(level));
        return error;
    }

    // Fills `entry` with the next entry; `listError` tells why a subfolder to walk
    // could not be listed (wholly). False once every folder is walked.
    bool Next(ListedEntry& entry, ErrorCode& listError) {
        listError = 0;
        while (!levels_.empty()) {
            Level& level = levels_.back();
            if (level.next == level.names.Size()) {
                levels_.pop_back();
                if (!levels_.empty()) {
                    below_.resize(levels_.back().belowEnd);
                    path_.resize(levels_.back().pathEnd);
                }
                continue;
            }
            const std::size_t index = level.next++;
            const std::string_view name = level.names.Name(index);
            entry.Name.assign(below_).append(name);
            entry.Path.assign(path_).append(name);
            entry.Kind = level.names.Kind(index);
            // A link to a folder reads as FolderLink and is passed over.
            if (recursive_ && entry.Kind == EntryKind::Folder) {
                Level subfolder;
                listError = platform::ListFolderBelow(root_, entry.Name, entry.Path + platform::PathSeparator(),
                                                      subfolder.names, true);
                if (listError == 0) {
                    below_.assign(entry.Name).append("/");
                    path_.assign(entry.Path).append(platform::PathSeparator());
                    subfolder.belowEnd = below_.size();
                    subfolder.pathEnd = path_.size();
                    listed_ += subfolder.names.Size();
                    levels_.push_back(std::move(subfolder));
                }
            }
            return true;
        }
        return false;
    }

    // Entries listed so far, in every folder walked.
    std::size_t Listed() const { return listed_; }

private:
    struct Level {
        platform::FolderNames names;
        std::size_t next = 0;
        std::size_t belowEnd = 0;  // where the folder's path ends in below_
        std::size_t pathEnd = 0;   // where the folder's path ends in path_
    };
    const platform::ScanRoot& root_;
    bool recursive_;
    std::vector<Level> levels_;
    // The deepest folder's path below the scanned folder, ending with "/" (empty for
    // the scanned folder), and its whole path, ending with the separator.
    std::string below_;
    std::string path_;
    std::size_t listed_ = 0;
};

// Tells the listener what became of an entry, reading the cancel flag before every
// call. False once the flag is set.
class Reporter {
public:
    Reporter(ScanListener& listener, const std::atomic<bool>* cancel) : listener_(listener), cancel_(cancel) {}

    bool Report(const std::string& name, EntryOutcome& outcome, std::size_t listed) {
        if (outcome.ListError != 0) {
            if (Cancelled(cancel_)) {
                return false;
            }
            // A folder the user may not list is passed over like a file they may not
            // open; any other failure leaves the result short of what the folder holds.
            if (platform::IsPermissionDenied(outcome.ListError)) {
                listener_.FolderSkipped(name, outcome.ListError);
            } else {
                listener_.FolderFailed(name, outcome.ListError);
            }
        }
        if (platform::IsOwnLimit(outcome.OpenError)) {
            // Our own limits are no skipped file: the scan ends, a failure.
            if (!Cancelled(cancel_)) {
                failure_ = outcome.OpenError;
                listener_.ScanFailed(name, outcome.OpenError);
            }
            return false;
        }
        if (outcome.OpenError != 0) {
            if (Cancelled(cancel_)) {
                return false;
            }
            listener_.FileSkipped(name, outcome.OpenError);
        }
        if (outcome.ReadError != 0) {
            if (Cancelled(cancel_)) {
                return false;
            }
            listener_.FileFailed(name, outcome.ReadError);
        }
        if (outcome.Found) {
            if (Cancelled(cancel_)) {
                return false;
            }
            listener_.PackageFound(name, std::move(*outcome.Found));
        }
        if (Cancelled(cancel_)) {
            return false;
        }
        listener_.Progress(++done_, listed);
        return true;
    }
    // The error the scan ended with (ScanFailed), or 0.
    ErrorCode Failure() const { return failure_; }

private:
    ScanListener& listener_;
    const std::atomic<bool>* cancel_;
    std::size_t done_ = 0;
    ErrorCode failure_ = 0;
};

}  // namespace

namespace {

ErrorCode ScanBelow(const platform::ScanRoot& root, const std::string& folder, ScanListener& listener,
                    const ScanOptions& options, const EntryReaderFactory& makeReader) {
    FolderWalk walk(root, options.Recursive);
    const ErrorCode folderError = walk.Open(folder);
    if (folderError != 0 && walk.Listed() == 0) {
        return folderError;
    }
    const unsigned jobs = std::min(options.Jobs == 0 ? kDefaultJobs : options.Jobs, kMaxJobs);
    // One job: a window of one entry, read on this thread once the one before it is
    // reported. More: this thread and up to `jobs` - 1 reader threads read, so no file
    // waits on another's slow read. The window is made once the folder is listed, so
    // its slots and the sort of a large folder's names never take memory at once.
    HandOver window(WindowOf(jobs), jobs - 1, makeReader, options.Cancel);
    Reporter reporter(listener, options.Cancel);
    bool listed = false;
    while (!Cancelled(options.Cancel)) {
        if (HandOver::Entry* entry = window.Oldest()) {
            if (platform::IsOwnLimit(entry->outcome.OpenError)) {
                window.ReadAgain();
            }
            if (entry->error) {
                std::rethrow_exception(entry->error);
            }
            if (!reporter.Report(entry->listed.Name, entry->outcome, entry->listedSoFar)) {
                break;
            }
            window.Release();
            continue;
        }
        if (!listed && !window.Full()) {
            ErrorCode listError = 0;
            if (walk.Next(window.Tail(), listError)) {
                window.Put(listError, walk.Listed());
            } else {
                listed = true;
            }
            continue;
        }
        if (window.Empty()) {
            break;
        }
        window.Wait();
    }
    return reporter.Failure() != 0 ? reporter.Failure() : folderError;
}

}  // namespace

ErrorCode ScanFolderWith(const std::string& folder, ScanListener& listener, const ScanOptions& options,
                         const EntryReaderFactory& makeReader) {
    const platform::ScanRoot root(folder);
    return ScanBelow(root, folder, listener, options, makeReader);
}

ErrorCode ScanFolder(const std::string& folder, ScanListener& listener, const ScanOptions& options) {
    const platform::ScanRoot root(folder);
    return ScanBelow(root, folder, listener, options,
                     [icons = options.Icons, metadata = options.Metadata, &root] {
                         return std::make_unique<FileEntryReader>(icons, metadata, &root);
                     });
}

}  // namespace korvane
