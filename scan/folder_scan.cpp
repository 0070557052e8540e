#include "scan/folder_scan.h"

#include "platform/input_stream.h"
#include "scan/package_reader.h"

namespace korvane {

platform::ErrorCode ScanFolder(const std::string& folder, ScanListener& listener, const ScanOptions& options) {
    platform::FolderListing listing;
    if (const platform::ErrorCode error = listing.Open(folder); error != 0) {
        return error;
    }

    platform::InputStream stream;
    platform::ReadOnlyFile file;
    std::string name;
    std::size_t entries = 0;
    platform::EntryKind kind = platform::EntryKind::Unknown;
    while (listing.Next(name, kind)) {
        if (options.Cancel != nullptr && options.Cancel->load(std::memory_order_relaxed)) {
            break;
        }
        if (kind == platform::EntryKind::Unknown) {
            kind = listing.StatusOf(name);
        }
        // Folders are never opened or descended into; FIFOs, sockets and devices are
        // no packages, and opening or reading one could block the scan.
        if (kind == platform::EntryKind::Folder || kind == platform::EntryKind::Other) {
            listener.Progress(++entries);
            continue;
        }
        if (const platform::ErrorCode error = file.OpenEntry(listing, name); error != 0) {
            // One file that cannot be opened must not hide the packages after it.
            listener.FileSkipped(name, error);
            listener.Progress(++entries);
            continue;
        }
        stream.Attach(file);
        std::optional<Package> package = ReadPackageHeader(stream);
        stream.Detach();
        file.Close();
        if (package) {
            listener.PackageFound(name, std::move(*package));
        }
        listener.Progress(++entries);
    }
    return 0;
}

}  // namespace korvane
