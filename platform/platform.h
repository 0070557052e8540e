// The operating-system services the scan and the list file use. Each OS has one
// implementation file (platform_posix.cpp, later platform_win32.cpp) chosen by CMake;
// nothing in this header depends on the OS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.h"

namespace korvane::platform {

// An OS error number (errno on POSIX, GetLastError() on Windows); 0 means success.
using ErrorCode = int;

// No error of the system's own: a file that must be a regular file is a pipe, a
// socket, a device or another special file. A number no system error has.
inline constexpr ErrorCode kNotARegularFile = 0x20000001;
// No error of the system's own: a new file's name is taken (CopyNewFile, file_copy.h);
// what has that name was not changed.
inline constexpr ErrorCode kNameTaken = 0x20000002;

// The system's own description of an error number, as one line (OneLine: on Windows
// without the line end the system puts after it; its final full stop, if any, stays);
// "Not a regular file" for kNotARegularFile, "The name is taken" for kNameTaken.
std::string SystemErrorText(ErrorCode code);
// The text as one line: each run of line breaks inside becomes one blank, and the
// blanks and control characters (0x20 and below) at its end go.
std::string OneLine(std::string_view text);

// A name (or a text holding names) in the bytes the summary lines, the list file and
// the table's text export keep: unchanged on POSIX, where names are the file system's
// bytes. On Windows, where names are kept as UTF-8, the system's ANSI code page through
// the system's own conversion (the bytes its "A" functions give for the same name: a
// character the code page lacks becomes a near one or "?").
std::string CodePageText(const std::string& text);

// What a folder entry is. Unknown means the listing could not say and the caller asks
// the file status instead. FolderLink is a symbolic link (or another kind of link the
// system follows) that leads to a folder: never walked into, so a link cannot make the
// scan go round in circles.
enum class EntryKind { Unknown, File, Folder, FolderLink, Other };

class ScanRoot;

// An open enumeration of every entry of one folder, in the file system's order.
// "." and ".." are yielded too (as folders) where the file system yields them.
// Belongs to one thread.
class FolderListing {
public:
    FolderListing() = default;
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Opens the listing of `folder` (ending with its separator). An empty text lists
    // the current working folder. With `noLink`, a folder that is itself a link to a
    // folder fails to open.
    ErrorCode Open(const std::string& folder, bool noLink = false);
    // Opens the listing of the folder whose path below `root` is `below` (ScanRoot's
    // rule: "/" between its names, no final one; empty for the root itself), whose
    // whole path is `folder` (ending with its separator). Below the root the folder
    // itself is never a link followed, as with `noLink`.
    ErrorCode Open(const ScanRoot& root, const std::string& below, const std::string& folder);
    // The kind of the entry `name` of the open listing, as StatusOf tells it.
    EntryKind KindOf(const std::string& name) const;
    // The next entry; false once the listing is exhausted or reading it failed.
    bool Next(std::string& name, EntryKind& kind);
    // Why the last Next returned false: 0 at the end of the listing, otherwise the
    // error that kept the rest of it from being read.
    ErrorCode Error() const { return error_; }
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

private:
    // POSIX: takes the folder handle `fd` (or the errno of its open when negative).
    ErrorCode OpenHandle(int fd);

    void* handle_ = nullptr;
    ErrorCode error_ = 0;
};

// The kind of the entry at `path` as its file status tells, following symbolic links
// (a link to a folder is a FolderLink). A status that cannot be obtained reads as
// File, so the entry is tried as a file.
EntryKind StatusOf(const std::string& path);

// Orders two entry names the same way on every system: negative when `a` comes first,
// 0 only for the same name. On POSIX the bytes with ASCII letters folded to upper
// case, ties by the raw bytes; on Windows the UTF-16 names compared ordinally ignoring
// case, ties ordinally.
int CompareNames(std::string_view a, std::string_view b);

// The entries of one folder: names and kinds kept in one block of memory (about the
// names' length and 7 bytes each), so a folder of 200,000 entries costs a few MiB.
class FolderNames {
public:
    std::size_t Size() const { return starts_.size(); }
    std::string_view Name(std::size_t index) const;
    EntryKind Kind(std::size_t index) const;

    void Add(std::string_view name, EntryKind kind);
    // Orders the entries by CompareNames.
    void Sort();
    void Clear();

private:
    // The name of the entry that starts at `start` in bytes_.
    std::string_view NameAt(std::uint32_t start) const;

    // Each entry: its kind as one byte, the name's length in bytes (16 bits, least
    // significant first), its name.
    std::string bytes_;
    // Where each entry starts in bytes_, in the entries' order.
    std::vector<std::uint32_t> starts_;
};

// Reads every entry of `folder` but "." and ".." (Open's arguments), closes the
// listing, and sorts them by name. Returns 0, or the error that kept the folder from
// being listed: `names` then holds, sorted, those read before the failure (none when
// the folder could not be opened). No folder handle stays open.
ErrorCode ListFolder(const std::string& folder, FolderNames& names, bool noLink = false);
// ListFolder for the folder whose path below `root` is `below` (FolderListing's Open
// for a folder below a root). With `askKinds`, an entry whose kind the listing does not
// tell is given the kind its file status tells (StatusOf) while the listing is open,
// so no entry is left Unknown.
ErrorCode ListFolderBelow(const ScanRoot& root, const std::string& below, const std::string& folder,
                          FolderNames& names, bool askKinds);

// The error that tells that memory could not be had.
ErrorCode OutOfMemoryError();

// True for an error that tells of the program's own limits rather than of the file:
// too many files open in the process or the system, or memory that could not be had.
bool IsOwnLimit(ErrorCode error);

// True for an error that tells that the user may not open or list the file or folder
// (its permissions, or the system's rules), rather than that reading it failed.
bool IsPermissionDenied(ErrorCode error);

// Gives the calling thread a table of open files of its own (Linux; elsewhere nothing
// is done), holding what the process had open: files it opens are its alone, and the
// threads of a scan that open and close files at once do not take turns on one table.
// For a thread that closes every file it opens before it hands anything on.
void OwnFileTable();

// The folder a scan reads (or searches for games), held so that what lies below it is
// opened by its path below it, whatever its depth and however long that path is.
// The rule, on POSIX: the root is one handle of the folder, opened for reading (its
// listing reads a copy of it) and locking nothing. Every folder and file below it is
// opened from that handle by its path below it ("/" between the names). A path longer
// than about 1 KiB is walked in steps of whole names under 1 KiB each: each step's
// folder is held (O_PATH) only until the next step is open, so an open holds at most
// two handles besides the root's, at any depth, and the kernel's limit on a path's
// length never applies. The walk's own listing holds one handle more, and only while
// it reads the names.
// On Windows nothing is held, as a handle would keep the folder from being renamed or
// removed: folders and files are opened by their whole paths, which the system takes
// at any length (in the "\\?\" form); so too where the handle could not be had.
class ScanRoot {
public:
    // `folder` as ScanFolder takes it: ending with its separator, or empty for the
    // current folder. A link to a folder is followed: the user named it.
    explicit ScanRoot(const std::string& folder);
    ~ScanRoot();
    ScanRoot(const ScanRoot&) = delete;
    ScanRoot& operator=(const ScanRoot&) = delete;

private:
    friend class ReadOnlyFile;
    friend class FolderListing;
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
};

// A file opened for reading raw bytes; other programs may go on reading and writing it.
class ReadOnlyFile final : public ByteSource {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile() override;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    ErrorCode Open(const std::string& path);
    // Opens the file whose path below `root` is `below` ("/" between its names, at any
    // length), the one whose whole path is `path`.
    ErrorCode Open(const ScanRoot& root, const std::string& below, const std::string& path);
    void Close();
    bool IsOpen() const { return handle_ != kNoHandle; }

    // One positioned read, repeated when a signal interrupts it: it may give fewer
    // bytes than asked before the end of the file (InputStream asks again).
    std::int64_t ReadAt(std::uint64_t offset, void* destination, std::size_t count) override;
    std::int64_t Size() override;

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
};

// A file written whole or not at all. Create opens a new file beside the one at
// `path` (beside the file its symbolic links lead to, when it is one), WriteAll fills
// it, Flush puts its bytes on the disk and Replace gives it the old file's place in
// one step. Until Replace succeeds the old file is untouched; the new file is removed
// when anything fails before that, when the WritableFile is destroyed first, and (on
// POSIX) when SIGINT or SIGTERM ends the program meanwhile.
// Only a regular file is ever replaced: a pipe, a socket or a device at `path` is
// refused at once with kNotARegularFile (without waiting on it), a folder with the
// system's own error. A symbolic link is followed only where the system's protection
// of links in shared folders would follow it: not when it lies in a sticky folder
// that everybody may write and belongs neither to the user running the program nor
// to the folder's owner (refused with the system's "permission denied" error).
// The old file must be writable, as it would have to be to be rewritten. The new file
// gets the old one's permission bits (and, where the system allows, its owner and
// group); without an old file, normal permissions. Shared with no other opener where
// the OS has share modes.
class WritableFile {
public:
    WritableFile() = default;
    ~WritableFile();
    WritableFile(const WritableFile&) = delete;
    WritableFile& operator=(const WritableFile&) = delete;

    ErrorCode Create(const std::string& path);
    // Writes the whole buffer; the system's error when it took fewer bytes.
    ErrorCode WriteAll(const void* data, std::size_t count);
    // Puts the written bytes on the disk and closes the new file; the system's error
    // when they may not all have got there.
    ErrorCode Flush();
    // Renames the flushed new file over the old one.
    ErrorCode Replace();
    // Closes and removes the new file; the old one stays as it was.
    void Discard();

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
    std::intptr_t folder_ = kNoHandle;  // POSIX: the folder the file replaced lies in
    int removal_ = -1;                  // POSIX: the new file's place among those a signal removes
    std::string target_;                // the file replaced (POSIX: its name in folder_)
    std::string temporary_;             // the new file until Replace (POSIX: its name in folder_)
};

// A new empty file of a name of its own in the system's temporary folder, for a library
// that writes to a path (the spreadsheet's), removed when this goes. Its path is UTF-8;
// on Windows it is made of the folder's short name where the system has one, so that
// such a library, which opens it with the C library's narrow functions, finds it
// whatever the user's name. Path() is empty when no file could be made.
class TemporaryFile {
public:
    TemporaryFile();
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The full path of the running executable.
std::string ExecutablePath();
// The folder part of an executable path, with its final separator; empty when the
// path has no separator.
std::string FolderOfPath(const std::string& path);
// The text that joins a folder to an entry name ("/" on POSIX).
const char* PathSeparator();
// A folder as the user names it made into the form the scan and the list file want:
// with its final separator. A folder that already ends with one of the platform's
// separators (on Windows also "/" or a drive's ":") is its own folder part; the empty
// text (the current folder) stays empty.
inline std::string FolderWithSeparator(const std::string& folder) {
    if (folder.empty() || FolderOfPath(folder) == folder) {
        return folder;
    }
    return folder + PathSeparator();
}

}  // namespace korvane::platform
