#include "scan/file_entry_reader.h"

#include "scan/package_reader.h"

namespace korvane {

EntryOutcome FileEntryReader::Read(const ListedEntry& entry) {
    const platform::EntryKind kind =
        entry.Kind == platform::EntryKind::Unknown ? platform::StatusOf(entry.Path) : entry.Kind;
    // Folders are never opened; FIFOs, sockets and devices are no packages, and opening
    // or reading one could block the scan.
    EntryOutcome outcome;
    if (kind != platform::EntryKind::File) {
        return outcome;
    }
    const platform::ErrorCode error = root_ != nullptr ? file_.Open(*root_, entry.Name, entry.Path) : file_.Open(entry.Path);
    if (error != 0) {
        // One file that cannot be opened must not hide the packages after it.
        outcome.OpenError = error;
        return outcome;
    }
    struct Closer {
        platform::ReadOnlyFile& file;
        platform::InputStream& stream;
        ~Closer() {
            stream.Detach();
            file.Close();
        }
    } closer{file_, stream_};
    stream_.Attach(file_);
    outcome.Found = ReadPackageHeader(stream_, icons_, metadata_);
    return outcome;
}

}  // namespace korvane
