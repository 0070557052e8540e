// Win32: the list file (and the window's exports) written whole or not at all.
#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>

#include "platform/platform.h"
#include "platform/platform_win32.h"

namespace korvane::platform {

// ---- Writing the list file ----------------------------------------------------

WritableFile::~WritableFile() { Discard(); }

ErrorCode WritableFile::Create(const std::string& path) {
    Discard();
    // The old file must be one this program could rewrite: not held by another
    // program that shares no writing, not read-only, not a folder. Opening it for
    // writing changes nothing in it. (Whether it can be replaced, the move tells.)
    const HANDLE probe = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            return static_cast<ErrorCode>(error);
        }
    } else {
        // Only a disk file is replaced: a pipe or a device under that name is refused.
        // (Win32 tells what a name is only once it is open; the probe asks for no more
        // than a writer would, and a pipe's open never waits.)
        const DWORD type = GetFileType(probe);
        CloseHandle(probe);
        if (type != FILE_TYPE_DISK) {
            return kNotARegularFile;
        }
    }

    // A name of its own in the same folder, so the move stays on one volume; CREATE_NEW
    // never opens a file that is already there.
    const std::string folder = FolderOfPath(path);
    const std::string base = path.substr(folder.size());
    constexpr int kAttempts = 100;
    for (int attempt = 0;; ++attempt) {
        std::string temporary =
            folder + "." + base + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        // Shared with nobody while it is written.
        const HANDLE file = CreateFileW(SystemPath(temporary).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = FromHandle(file);
            temporary_ = std::move(temporary);
            target_ = path;
            return 0;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt + 1 == kAttempts) {
            return static_cast<ErrorCode>(error);
        }
    }
}

ErrorCode WritableFile::WriteAll(const void* data, std::size_t count) {
    if (handle_ == kNoHandle) {
        return ERROR_INVALID_HANDLE;
    }
    // One WriteFile for the whole text; a disk file takes it whole or fails. Asking
    // again is only for a request beyond 4 GiB or a system that took part of it.
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count - done, std::numeric_limits<DWORD>::max()));
        DWORD put = 0;
        if (!WriteFile(AsHandle(handle_), in + done, wanted, &put, nullptr)) {
            return static_cast<ErrorCode>(GetLastError());
        }
        if (put == 0) {
            return ERROR_WRITE_FAULT;
        }
        done += put;
    }
    return 0;
}

ErrorCode WritableFile::Flush() {
    if (handle_ == kNoHandle) {
        return ERROR_INVALID_HANDLE;
    }
    ErrorCode error = 0;
    if (!FlushFileBuffers(AsHandle(handle_))) {
        error = static_cast<ErrorCode>(GetLastError());
    }
    if (!CloseHandle(AsHandle(handle_)) && error == 0) {
        error = static_cast<ErrorCode>(GetLastError());
    }
    handle_ = kNoHandle;
    return error;
}

ErrorCode WritableFile::Replace() {
    if (temporary_.empty()) {
        return 0;
    }
    // Fails, leaving the old file as it was, while another program has it open.
    if (!MoveFileExW(SystemPath(temporary_).c_str(), SystemPath(target_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const ErrorCode error = static_cast<ErrorCode>(GetLastError());
        Discard();
        return error;
    }
    temporary_.clear();
    return 0;
}

void WritableFile::Discard() {
    if (handle_ != kNoHandle) {
        CloseHandle(AsHandle(handle_));
        handle_ = kNoHandle;
    }
    if (!temporary_.empty()) {
        DeleteFileW(SystemPath(temporary_).c_str());
        temporary_.clear();
    }
}

}  // namespace korvane::platform
