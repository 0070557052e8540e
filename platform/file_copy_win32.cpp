// Win32: copying a file as a new one (file_copy.h).
#include <windows.h>

#include <cwchar>

#include "platform/file_copy.h"
#include "platform/platform_win32.h"

namespace korvane::platform {

namespace {

// Tells the copy's progress to the caller's function.
DWORD CALLBACK CopyProgressRoutine(LARGE_INTEGER /*total*/, LARGE_INTEGER transferred, LARGE_INTEGER /*streamTotal*/,
                                   LARGE_INTEGER /*streamTransferred*/, DWORD /*stream*/, DWORD /*reason*/,
                                   HANDLE /*source*/, HANDLE /*destination*/, LPVOID data) {
    const auto* progress = static_cast<const CopyProgress*>(data);
    if (*progress) {
        (*progress)(static_cast<std::uint64_t>(transferred.QuadPart));
    }
    return PROGRESS_CONTINUE;
}

// Puts the file's bytes on the disk.
ErrorCode FlushFile(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return static_cast<ErrorCode>(GetLastError());
    }
    ErrorCode error = FlushFileBuffers(file) ? 0 : static_cast<ErrorCode>(GetLastError());
    if (!CloseHandle(file) && error == 0) {
        error = static_cast<ErrorCode>(GetLastError());
    }
    return error;
}

}  // namespace

ErrorCode DescribeFileSystem(const std::string& folder, FileSystemFacts& facts) {
    const std::wstring path = SystemPath(folder.empty() ? std::string(".\\") : folder);
    ULARGE_INTEGER freeToCaller{};
    if (!GetDiskFreeSpaceExW(path.c_str(), &freeToCaller, nullptr, nullptr)) {
        return static_cast<ErrorCode>(GetLastError());
    }
    facts = {};
    facts.FreeBytes = freeToCaller.QuadPart;
    // Names are counted in UTF-16 units here, not in bytes: the system refuses a name
    // too long itself, for that file.
    facts.MostNameBytes = 0;
    facts.ReservedCharacters = true;
    wchar_t volume[MAX_PATH + 1] = {};
    wchar_t system[MAX_PATH + 1] = {};
    if (GetVolumePathNameW(path.c_str(), volume, MAX_PATH) &&
        GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH)) {
        facts.Fat = std::wcsncmp(system, L"FAT", 3) == 0 || std::wcscmp(system, L"exFAT") == 0;
    }
    return 0;
}

ErrorCode MakeFolder(const std::string& path) {
    const std::wstring wide = SystemPath(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
        return 0;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                   ? 0
                   : static_cast<ErrorCode>(ERROR_DIRECTORY);
    }
    return static_cast<ErrorCode>(error);
}

ErrorCode CopyNewFile(const std::string& source, const std::string& folder, const std::string& name,
                      const CopyProgress& progress) {
    const std::wstring from = SystemPath(source);
    const std::wstring target = SystemPath(folder + name);
    // A temporary name of plain characters in the target folder, so the move stays on
    // one volume; COPY_FILE_FAIL_IF_EXISTS never writes over a file already there.
    std::wstring temporary;
    constexpr int kAttempts = 100;
    for (int attempt = 0;; ++attempt) {
        temporary = SystemPath(folder + ".korvane-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) +
                         ".tmp");
        CopyProgress tell = progress;
        if (CopyFileExW(from.c_str(), temporary.c_str(), CopyProgressRoutine, &tell, nullptr,
                        COPY_FILE_FAIL_IF_EXISTS)) {
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            DeleteFileW(temporary.c_str());  // ours: a copy that failed part-way
            return static_cast<ErrorCode>(error);
        }
        if (attempt + 1 == kAttempts) {
            return static_cast<ErrorCode>(error);
        }
    }
    // The copy took the source's attributes: a read-only source must not make a copy
    // that cannot be flushed or removed.
    SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The whole file told once more: a system may call the progress routine seldom, or
    // (Wine) never.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (progress && GetFileAttributesExW(temporary.c_str(), GetFileExInfoStandard, &data)) {
        progress(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
    }
    ErrorCode error = FlushFile(temporary);
    // Without MOVEFILE_REPLACE_EXISTING the move never takes the place of a file.
    if (error == 0 && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        error = static_cast<ErrorCode>(GetLastError());
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            error = kNameTaken;
        }
    }
    if (error != 0) {
        DeleteFileW(temporary.c_str());
    }
    return error;
}

}  // namespace korvane::platform
