// Win32 implementation of the platform services. The system's calls take UTF-16 ("W"
// functions throughout), so every file a folder holds can be listed and opened whatever
// script its name is in; the rest of the program keeps names as UTF-8, converted here.
#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/name_key.h"
#include "platform/platform_win32.h"

namespace korvane::platform {

namespace {

// Kept behind FolderListing's opaque handle: FindFirstFileW already yields the first
// entry, which Next hands out before asking FindNextFileW.
struct FindState {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool pending = false;
    std::string folder;  // the folder listed, ending with its separator
};

FindState* AsFind(void* handle) { return static_cast<FindState*>(handle); }

}  // namespace

// ---- Texts ------------------------------------------------------------------------

std::wstring WideFromUtf8(std::string_view text) {
    // UTF-8, and the three-byte form of a lone surrogate that Utf8FromWide writes for a
    // name that holds one; any other byte that is no part of a character becomes U+FFFD.
    std::wstring wide;
    wide.reserve(text.size());
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byteAt(i);
        int length = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            c = lead & 0x1Fu;
            least = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            c = lead & 0x0Fu;
            least = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            c = lead & 0x07u;
            least = 0x10000;
        }
        bool whole = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; whole && k < length; ++k) {
            const unsigned char next = byteAt(i + static_cast<std::size_t>(k));
            whole = (next & 0xC0u) == 0x80u;
            c = (c << 6) | (next & 0x3Fu);
        }
        if (!whole || c < least || c > 0x10FFFF) {
            wide += L'\xFFFD';
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(length);
        if (c >= 0x10000) {
            c -= 0x10000;
            wide += static_cast<wchar_t>(0xD800 + (c >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(c);
        }
    }
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char16_t>(text[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            const char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A lone surrogate (a name may hold one) keeps its three-byte form, so the name
        // comes back whole when the file is opened.
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::string CodePageBytes(std::wstring_view text, unsigned codePage) {
    if (text.empty()) {
        return std::string();
    }
    // No flags: the conversion the system's own "A" functions make, a near character
    // where the code page has one and its default character ("?") where it has none.
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0) {
        WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    }
    return bytes;
}

std::string CodePageText(const std::string& text) { return CodePageBytes(WideFromUtf8(text), CP_ACP); }

std::string SystemErrorText(ErrorCode code) {
    if (code == kNotARegularFile) {
        return "Not a regular file";
    }
    if (code == kNameTaken) {
        return "The name is taken";
    }
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        return "Unknown error " + std::to_string(code);
    }
    std::string result = Utf8FromWide(std::wstring_view(text, length));
    LocalFree(text);
    return OneLine(result);
}

std::wstring SystemPath(const std::string& path) {
    std::wstring wide = WideFromUtf8(path);
    // 12 characters under MAX_PATH: the most a folder's path may have without the form.
    if (wide.size() < MAX_PATH - 12 || wide.rfind(L"\\\\?\\", 0) == 0) {
        return wide;
    }
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return wide;
    }
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) {
        return wide;
    }
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

// ---- Folder listing ---------------------------------------------------------

FolderListing::~FolderListing() { Close(); }

ErrorCode FolderListing::Open(const std::string& folder, bool noLink) {
    Close();
    error_ = 0;
    if (noLink && !folder.empty()) {
        // A symbolic link or junction to a folder is a reparse point: never listed through.
        const DWORD attributes = GetFileAttributesW(SystemPath(folder).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return static_cast<ErrorCode>(GetLastError());
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return ERROR_CANT_RESOLVE_FILENAME;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return ERROR_DIRECTORY;
        }
    }
    auto* state = new FindState;
    state->folder = folder;
    // "*.*" matches every name, also those without a dot.
    state->find = FindFirstFileW(SystemPath(folder + "*.*").c_str(), &state->data);
    if (state->find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A drive's root folder has no "." and ".."; when it is empty as well, the
        // listing opens and yields nothing.
        if (error != ERROR_FILE_NOT_FOUND) {
            delete state;
            return static_cast<ErrorCode>(error);
        }
    } else {
        state->pending = true;
    }
    handle_ = state;
    return 0;
}

bool FolderListing::Next(std::string& name, EntryKind& kind) {
    FindState* state = AsFind(handle_);
    if (state == nullptr || state->find == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (!state->pending && !FindNextFileW(state->find, &state->data)) {
        // Only ERROR_NO_MORE_FILES is the end; any other failure cut the listing short.
        const DWORD error = GetLastError();
        error_ = error == ERROR_NO_MORE_FILES ? 0 : static_cast<ErrorCode>(error);
        return false;
    }
    state->pending = false;
    name = Utf8FromWide(state->data.cFileName);
    // The folder flag comes from the status of the entry's path (StatusOf), as the
    // scan asks for it, not from the listing's own attributes.
    kind = EntryKind::Unknown;
    return true;
}

ErrorCode FolderListing::Open(const ScanRoot& root, const std::string& below, const std::string& folder) {
    static_cast<void>(root);
    return Open(folder, !below.empty());
}

EntryKind FolderListing::KindOf(const std::string& name) const {
    const FindState* state = AsFind(handle_);
    return state == nullptr ? EntryKind::File : StatusOf(state->folder + name);
}

EntryKind StatusOf(const std::string& path) {
    // The attributes of the entry itself: a link's own attributes say it is one.
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return EntryKind::File;
    }
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::FolderLink : EntryKind::Folder;
}

void FolderListing::Close() {
    if (FindState* state = AsFind(handle_); state != nullptr) {
        if (state->find != INVALID_HANDLE_VALUE) {
            FindClose(state->find);
        }
        delete state;
        handle_ = nullptr;
    }
}

std::vector<NameKey> NameKeys(const std::vector<std::string_view>& names) {
    // Each name in the UTF-16 form the file system compares.
    std::vector<NameKey> keys;
    keys.reserve(names.size());
    for (const std::string_view name : names) {
        keys.push_back(WideFromUtf8(name));
    }
    return keys;
}

// The order NTFS keeps: UTF-16 code units compared ordinally with case ignored, then
// ordinally as they are.
int CompareNameKeys(const NameKey& a, const NameKey& b) {
    for (const BOOL ignoreCase : {TRUE, FALSE}) {
        const int order = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                               static_cast<int>(b.size()), ignoreCase);
        if (order != CSTR_EQUAL) {
            return order == CSTR_LESS_THAN ? -1 : 1;
        }
    }
    return 0;
}

int CompareNames(std::string_view a, std::string_view b) {
    if (const int order = CompareNameKeys(WideFromUtf8(a), WideFromUtf8(b)); order != 0) {
        return order;
    }
    const int raw = a.compare(b);  // names equal as UTF-16: their bytes decide
    return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

ErrorCode OutOfMemoryError() { return ERROR_NOT_ENOUGH_MEMORY; }

bool IsPermissionDenied(ErrorCode error) { return error == ERROR_ACCESS_DENIED; }

bool IsOwnLimit(ErrorCode error) {
    switch (error) {
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES:
        case ERROR_NONPAGED_SYSTEM_RESOURCES:
        case ERROR_PAGED_SYSTEM_RESOURCES:
        case ERROR_COMMITMENT_LIMIT:
            return true;
        default:
            return false;
    }
}

void OwnFileTable() {}

// ---- Reading files ------------------------------------------------------------

// Nothing is held: a handle of the folder would keep it from being renamed or removed.
ScanRoot::ScanRoot(const std::string& folder) { static_cast<void>(folder); }

ScanRoot::~ScanRoot() = default;

ReadOnlyFile::~ReadOnlyFile() { Close(); }

ErrorCode ReadOnlyFile::Open(const ScanRoot& root, const std::string& below, const std::string& path) {
    static_cast<void>(root);
    static_cast<void>(below);
    return Open(path);
}

ErrorCode ReadOnlyFile::Open(const std::string& path) {
    Close();
    // Other programs may go on reading and writing the file while the scan reads it.
    const HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return static_cast<ErrorCode>(GetLastError());
    }
    handle_ = FromHandle(file);
    return 0;
}

void ReadOnlyFile::Close() {
    if (handle_ != kNoHandle) {
        CloseHandle(AsHandle(handle_));  // a failure to close is of no consequence for a reader
        handle_ = kNoHandle;
    }
}

std::int64_t ReadOnlyFile::ReadAt(std::uint64_t offset, void* destination, std::size_t count) {
    if (handle_ == kNoHandle) {
        return -1;
    }
    // One positioned read; the callers ask for small fields, far below 4 GiB.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), destination, wanted, &got, &position)) {
        // A read that starts at or after the end of a file opened for synchronous
        // access fails with ERROR_HANDLE_EOF: no bytes, no error.
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return static_cast<std::int64_t>(got);
}

std::int64_t ReadOnlyFile::Size() {
    LARGE_INTEGER size{};
    if (handle_ == kNoHandle || !GetFileSizeEx(AsHandle(handle_), &size)) {
        return -1;
    }
    return static_cast<std::int64_t>(size.QuadPart);
}

// ---- The executable -------------------------------------------------------------

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return std::string();
        }
        // A full buffer means the name may have been cut: try a larger one.
        if (n < path.size()) {
            path.resize(n);
            return Utf8FromWide(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string FolderOfPath(const std::string& path) {
    // In UTF-8 a "\" byte is always the character itself, never part of another.
    const std::size_t last = path.find_last_of("\\/:");
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

const char* PathSeparator() { return "\\"; }

TemporaryFile::TemporaryFile() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        return;
    }
    // The short name, where the volume keeps one, is in the narrow code page too.
    wchar_t shortFolder[MAX_PATH + 1] = {};
    const DWORD shortLength = GetShortPathNameW(folder, shortFolder, MAX_PATH + 1);
    const wchar_t* chosen = shortLength > 0 && shortLength <= MAX_PATH ? shortFolder : folder;
    wchar_t name[MAX_PATH + 1] = {};
    if (GetTempFileNameW(chosen, L"kvx", 0, name) != 0) {  // creates the file
        path_ = Utf8FromWide(name);
    }
}

TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) {
        DeleteFileW(WideFromUtf8(path_).c_str());
    }
}

}  // namespace korvane::platform
