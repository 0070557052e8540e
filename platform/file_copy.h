// Copying a file into a folder as a new file: never over anything that is there, never
// leaving a part-written file under the real name. One implementation per OS
// (file_copy_posix.cpp, file_copy_win32.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace korvane::platform {

// What a folder's file system tells of itself.
struct FileSystemFacts {
    std::uint64_t FreeBytes = 0;    // what this user may still write there
    std::size_t MostNameBytes = 0;  // the longest name in bytes; 0 when the system tells none
    bool Fat = false;               // a FAT file system (FAT12/16/32, exFAT)
    // The system refuses " * / : < > ? \ | and the control characters in names (FAT,
    // and every file system on Windows).
    bool ReservedCharacters = false;
};
ErrorCode DescribeFileSystem(const std::string& folder, FileSystemFacts& facts);

// Makes the folder `path` (its parent must exist); a folder already there is fine, a
// file there is the system's "not a folder" error.
ErrorCode MakeFolder(const std::string& path);

// Hears how many bytes of the file have been copied so far.
using CopyProgress = std::function<void(std::uint64_t copied)>;

// Copies the file at `source` (only read) to a new file `name` in `folder` (ending
// with its separator): the bytes go to a file of a temporary name in `folder` (the
// system's own copy where it has one), are flushed to the disk, and only then does the
// file take its name, never in place of an entry of that name (kNameTaken then). The
// temporary file is removed on any failure and, on POSIX, when SIGINT or SIGTERM ends
// the program meanwhile. Returns 0 or the error.
ErrorCode CopyNewFile(const std::string& source, const std::string& folder, const std::string& name,
                      const CopyProgress& progress);

}  // namespace korvane::platform
