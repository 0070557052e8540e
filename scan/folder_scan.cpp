#include "scan/folder_scan.h"

#include "platform/input_stream.h"
#include "scan/package_reader.h"

namespace korvane {

platform::ErrorCode ScanFolder(const std::string& folder, Results& results, ScanListener* listener) {
    ResetResults(results);

    platform::FolderListing listing;
    if (const platform::ErrorCode error = listing.Open(folder); error != 0) {
        return error;
    }

    platform::InputStream stream;
    platform::ReadOnlyFile file;
    std::string name;
    platform::EntryKind kind = platform::EntryKind::Unknown;
    while (listing.Next(name, kind)) {
        if (kind == platform::EntryKind::Unknown) {
            kind = listing.StatusOf(name);
        }
        // Folders are never opened or descended into; FIFOs, sockets and devices are
        // no packages, and opening or reading one could block the scan.
        if (kind == platform::EntryKind::Folder || kind == platform::EntryKind::Other) {
            continue;
        }
        if (const platform::ErrorCode error = file.OpenEntry(listing, name); error != 0) {
            // One file that cannot be opened must not hide the packages after it.
            if (listener != nullptr) {
                listener->FileSkipped(name, error);
            }
            continue;
        }
        stream.Attach(file);
        stream.SeekEnd();
        stream.Seek(0);
        if (ReadPackageHeader(stream, name, results.Table, results.CurrentRow)) {
            FinishRow(results);
        }
        stream.Detach();
        file.Close();
    }
    return 0;
}

}  // namespace korvane
