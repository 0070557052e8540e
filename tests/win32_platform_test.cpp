// Tests only Windows can run (under Wine in CI): share modes between processes, the
// Win32 listing and the double-byte rule of the program folder. The test program
// also serves as its own helper process: "--hold FILE SHARE READY RELEASE" opens FILE
// for writing with the given sharing and keeps it open until RELEASE is signalled.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/test_fixtures.h"
#include "platform/platform.h"
#include "platform/platform_win32.h"
#include "results/list_file.h"
#include "scan/game_finder.h"
#include "tests/scan_event_log.h"
#include "tests/scan_results.h"
#include "tests/test_support.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using korvane::testing::RecordingListener;

using platform::EntryKind;
using testing::TempFolder;

// ---- The helper process ---------------------------------------------------------

int HoldFile(const std::string& path, const std::string& share, const std::string& ready,
             const std::string& release) {
    const DWORD shareMode = share == "none" ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, shareMode, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 2;
    }
    const HANDLE readyEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready.c_str());
    const HANDLE releaseEvent = OpenEventA(SYNCHRONIZE, FALSE, release.c_str());
    if (readyEvent == nullptr || releaseEvent == nullptr) {
        return 3;
    }
    SetEvent(readyEvent);
    // The bound only keeps a helper from outliving a test program that died.
    WaitForSingleObject(releaseEvent, 10 * 60 * 1000);
    CloseHandle(file);
    return 0;
}

// Another process that holds a file open while it lives.
class FileHolder {
public:
    FileHolder(const std::string& path, const std::string& share) {
        static int counter = 0;
        const std::string base = "korvane-hold-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        const std::string readyName = base + "-ready";
        const std::string releaseName = base + "-release";
        ready_ = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
        release_ = CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str());
        const std::string self = platform::ExecutablePath();
        std::string commandLine =
            "\"" + self + "\" --hold \"" + path + "\" " + share + " " + readyName + " " + releaseName;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessA(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process_)) {
            return;
        }
        CloseHandle(process_.hThread);
        // Either the helper holds the file, or it ended because it could not open it.
        const HANDLE waitFor[] = {ready_, process_.hProcess};
        holding_ = WaitForMultipleObjects(2, waitFor, FALSE, INFINITE) == WAIT_OBJECT_0;
    }
    ~FileHolder() { Release(); }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    bool Holding() const { return holding_; }

    void Release() {
        if (process_.hProcess != nullptr) {
            SetEvent(release_);
            WaitForSingleObject(process_.hProcess, INFINITE);
            CloseHandle(process_.hProcess);
            process_.hProcess = nullptr;
        }
        if (ready_ != nullptr) {
            CloseHandle(ready_);
            CloseHandle(release_);
            ready_ = release_ = nullptr;
        }
        holding_ = false;
    }

private:
    PROCESS_INFORMATION process_{};
    HANDLE ready_ = nullptr;
    HANDLE release_ = nullptr;
    bool holding_ = false;
};

void WritePackageNamed(const TempFolder& folder, const std::string& name, std::uint32_t media) {
    tools::PackagePlan plan;
    plan.mediaId = tools::IdFromValue(media);
    plan.patchName = "Patch " + name;
    plan.entries.push_back(tools::PatchEntry(1, tools::IdFromValue(media + 1), 0xFF));
    ASSERT_TRUE(tools::WritePackage(folder.File(name), plan));
}

std::set<std::string> FileNamesOfRows(const Results& results) {
    std::set<std::string> names;
    for (int row = 1; row < CurrentRow(results); ++row) {
        names.insert(testing::TableCell(results, kColFileName, row));
    }
    return names;
}

// ---- Sharing between processes ----------------------------------------------------

// A file held without sharing cannot be opened; the scan passes it over and still
// lists the packages on both sides of it in the listing.
TEST(Win32SharingTest, ScanPassesOverFileHeldWithoutSharing) {
    TempFolder folder;
    WritePackageNamed(folder, "a.bin", 0x11111111);
    WritePackageNamed(folder, "held.bin", 0x22222222);
    WritePackageNamed(folder, "z.bin", 0x33333333);
    FileHolder holder(folder.File("held.bin"), "none");
    ASSERT_TRUE(holder.Holding());

    Results results;
    RecordingListener listener;
    ASSERT_EQ(ScanFolder(folder.Folder(), results, &listener), 0);

    EXPECT_EQ(FileNamesOfRows(results), (std::set<std::string>{"a.bin", "z.bin"}));
    ASSERT_EQ(listener.skipped.size(), 1u);
    EXPECT_EQ(listener.skipped.at("held.bin"), static_cast<platform::ErrorCode>(ERROR_SHARING_VIOLATION));
}

// The scan opens with read and write sharing, so a package that another program has
// open for writing (and shares) is still read.
TEST(Win32SharingTest, ScanReadsFileOpenForWritingElsewhere) {
    TempFolder folder;
    WritePackageNamed(folder, "busy.bin", 0x44444444);
    FileHolder holder(folder.File("busy.bin"), "readwrite");
    ASSERT_TRUE(holder.Holding());

    Results results;
    ASSERT_EQ(ScanFolder(folder.Folder(), results), 0);
    EXPECT_EQ(FileNamesOfRows(results), (std::set<std::string>{"busy.bin"}));
}

// A list file another program holds cannot be replaced: whether it shares nothing
// (the file cannot even be opened) or shares reading and writing but not its removal
// (the new list is written, and the move over the old one fails). Either way the save
// fails naming the list file, the old list stays and no new file is left.
TEST(Win32SharingTest, SaveListOntoHeldListFileFailsAndKeepsItsContent) {
    for (const std::string share : {"none", "read-write"}) {
        TempFolder folder;
        const std::string listPath = folder.Folder() + kListFileName;
        testing::WriteFileText(listPath, "old list\r\n");
        SummaryList summary;
        summary.Add("new line");

        FileHolder holder(listPath, share);
        ASSERT_TRUE(holder.Holding()) << share;
        try {
            SaveList(folder.Folder(), summary);
            ADD_FAILURE() << "SaveList replaced a file held with sharing " << share;
        } catch (const SaveError& e) {
            const std::string start = "Cannot create file \"" + listPath + "\". ";
            ASSERT_EQ(e.Message.substr(0, start.size()), start) << share;
            const std::string reason = e.Message.substr(start.size());
            EXPECT_FALSE(reason.empty()) << share;
            EXPECT_GT(static_cast<unsigned char>(reason.back()), 0x20) << share;
            EXPECT_NE(reason.back(), '.') << share;
        }
        holder.Release();
        EXPECT_EQ(testing::ReadFileText(listPath), "old list\r\n") << share;
        std::vector<std::string> names;
        WIN32_FIND_DATAA found{};
        const HANDLE find = FindFirstFileA((folder.Folder() + "*").c_str(), &found);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        do {
            if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0) {
                names.push_back(found.cFileName);
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
        EXPECT_EQ(names, std::vector<std::string>{kListFileName}) << share;

        // Once the other program lets go, saving works again.
        SaveList(folder.Folder(), summary);
        EXPECT_EQ(testing::ReadFileText(listPath), "new line\r\n") << share;
    }
}

// ---- The listing ------------------------------------------------------------------

TEST(Win32ListingTest, YieldsDotEntriesAndTellsFoldersByStatus) {
    TempFolder folder;
    testing::WriteFileText(folder.File("file.txt"), "x");
    testing::WriteFileText(folder.File("noextension"), "x");
    ASSERT_TRUE(CreateDirectoryA(folder.File("sub.bin").c_str(), nullptr));

    platform::FolderListing listing;
    ASSERT_EQ(listing.Open(folder.Folder()), 0);
    std::set<std::string> names;
    std::string name;
    EntryKind kind = EntryKind::Unknown;
    while (listing.Next(name, kind)) {
        names.insert(name);
        const EntryKind status = kind == EntryKind::Unknown ? platform::StatusOf(folder.Folder() + name) : kind;
        const bool folderEntry = name == "." || name == ".." || name == "sub.bin";
        EXPECT_EQ(status, folderEntry ? EntryKind::Folder : EntryKind::File) << name;
    }
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "file.txt", "noextension", "sub.bin"}));
}

// The names in the order NTFS keeps them: UTF-16 compared ordinally, case ignored
// (which is also the order the POSIX build gives ASCII names), "." and ".." left out.
TEST(Win32ListingTest, NamesComeSortedOrdinallyIgnoringCase) {
    TempFolder folder;
    for (const char* name : {"lantern", "tu_frontier", "TU_skyline", "harbor", "_under", "Zed", "b1", "B0"}) {
        testing::WriteFileText(folder.File(name), "x");
    }
    EXPECT_EQ(testing::ListingOrder(folder.Folder()),
              (std::vector<std::string>{"B0", "b1", "harbor", "lantern", "tu_frontier", "TU_skyline", "Zed", "_under"}));
    EXPECT_LT(platform::CompareNames("A", "a"), 0) << "names equal but for case: ordinally";
    EXPECT_GT(platform::CompareNames("a", "A"), 0);
    EXPECT_EQ(platform::CompareNames("same", "same"), 0);
    EXPECT_LT(platform::CompareNames("abc", "ABCD"), 0);
    // Names are UTF-8: compared as the characters they spell, case ignored first.
    const struct {
        const char* before;
        const char* after;
    } ordered[] = {
        {"\xC3\x89" "a", "\xC3\xA9" "b"},       // "Éa" before "éb": É and é are one letter but for case
        {"\xC3\x89", "\xC3\xA9"},            // then ordinally: É (U+00C9) before é (U+00E9)
        {"Zed", "\xCE\xA9\xCE\xBC"},         // "Ωμ": U+03A9 comes after every ASCII letter
        {"\xD0\xA1\xD0\xB5", "\xD1\x81\xD1\x84"},  // "Се" before "сф"
    };
    for (const auto& pair : ordered) {
        EXPECT_LT(platform::CompareNames(pair.before, pair.after), 0) << pair.before << " / " << pair.after;
        EXPECT_GT(platform::CompareNames(pair.after, pair.before), 0) << pair.after << " / " << pair.before;
    }
}

TEST(Win32ListingTest, MissingFolderReportsTheSystemError) {
    TempFolder folder;
    platform::FolderListing listing;
    EXPECT_EQ(listing.Open(folder.File("missing") + "\\"), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(listing.IsOpen());
}

// ---- Reading and writing ----------------------------------------------------------

// Positioned reads take 64-bit offsets: a byte beyond 4 GiB is read from its place,
// not from the offset cut to 32 bits.
TEST(Win32FileTest, ReadAtBeyondFourGiB) {
    TempFolder folder;
    const std::string path = folder.File("large.bin");
    const std::uint64_t beyond = (std::uint64_t{1} << 32) + 10;
    {
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                        nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD ignored = 0;
        DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
        OVERLAPPED at{};
        at.Offset = 10;
        DWORD put = 0;
        ASSERT_TRUE(WriteFile(file, "low", 3, &put, &at));
        at.Offset = static_cast<DWORD>(beyond & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(beyond >> 32);
        ASSERT_TRUE(WriteFile(file, "high", 4, &put, &at));
        CloseHandle(file);
    }
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(path), 0);
    EXPECT_EQ(file.Size(), static_cast<std::int64_t>(beyond + 4));
    char bytes[8] = {};
    ASSERT_EQ(file.ReadAt(beyond, bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "high");
    ASSERT_EQ(file.ReadAt(10, bytes, 3), 3);
    EXPECT_EQ(std::string(bytes, 3), "low");
    // At and after the end: no bytes, no error.
    EXPECT_EQ(file.ReadAt(beyond + 4, bytes, 4), 0);
    EXPECT_EQ(file.ReadAt(beyond + 2, bytes, 4), 2);
}

TEST(Win32FileTest, SaveListIntoMissingFolderNamesThePathAndTheSystemText) {
    TempFolder folder;
    const std::string missing = folder.File("missing") + "\\";
    try {
        SaveList(missing, SummaryList());
        FAIL() << "SaveList created a file in a folder that does not exist";
    } catch (const SaveError& e) {
        std::string expected = platform::SystemErrorText(ERROR_PATH_NOT_FOUND);
        while (!expected.empty() && (static_cast<unsigned char>(expected.back()) <= 0x20 || expected.back() == '.')) {
            expected.pop_back();
        }
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(e.Message, "Cannot create file \"" + missing + kListFileName + "\". " + expected);
    }
}

// A list file that is no disk file (a named pipe here; a pipe's folder is "\\.\pipe\")
// is refused with the creation error, and nothing reaches the pipe.
TEST(Win32FileTest, SaveListIntoAPipeIsRefused) {
    const std::string folder = "\\\\.\\pipe\\";
    const HANDLE pipe = CreateNamedPipeA((folder + kListFileName).c_str(), PIPE_ACCESS_INBOUND,
                                         PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 0, 65536, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    SummaryList summary;
    summary.Add("line");
    try {
        SaveList(folder, summary);
        ADD_FAILURE() << "SaveList wrote into a pipe";
    } catch (const SaveError& e) {
        EXPECT_EQ(e.Message, "Cannot create file \"" + folder + kListFileName + "\". Not a regular file");
    }
    char byte = 0;
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(pipe, &byte, 1, &got, nullptr) && got > 0) << "nothing reaches the pipe";
    CloseHandle(pipe);
}

// ---- Names in any script ------------------------------------------------------------

std::wstring Wide(const std::string& text) { return platform::WideFromUtf8(text); }

TEST(Win32NamesTest, Utf8AndUtf16RoundTrip) {
    const std::wstring cases[] = {
        L"", L"plain.bin", L"Caf\u00E9", L"\u30B2\u30FC\u30E0", L"\U0001F3AE.bin",
        std::wstring(1, wchar_t(0xD800)) + L"lone", L"lone" + std::wstring(1, wchar_t(0xDC00)),
    };
    for (const std::wstring& text : cases) {
        EXPECT_EQ(platform::WideFromUtf8(platform::Utf8FromWide(text)), text);
    }
    EXPECT_EQ(platform::Utf8FromWide(L"\U0001F3AE"), "\xF0\x9F\x8E\xAE");
    // Bytes that are no UTF-8: a cut character, an overlong form, a stray trail byte.
    EXPECT_EQ(platform::WideFromUtf8("a\xE3\x82"), L"a\uFFFD\uFFFD");
    EXPECT_EQ(platform::WideFromUtf8("\xC0\xAF"), L"\uFFFD\uFFFD");
    EXPECT_EQ(platform::WideFromUtf8("\x80z"), L"\uFFFDz");
}

// Every file is listed and read whatever script its name is in; the summary line holds
// the bytes the system's "A" functions give for the same name, as the list always did.
TEST(Win32NamesTest, NamesInAnyScriptAreListedAndTheListKeepsTheCodePagesBytes) {
    TempFolder folder;
    const std::vector<std::string> names = {"\u30B2\u30FC\u30E0_tu.bin", "\u0421\u0435\u0432\u0435\u0440\u043D\u044B\u0439.bin",
                                            "\u03A9\u03BC\u03AD\u03B3\u03B1.bin", "Caf\u00E9 Cr\u00E8me.bin", "plain.bin"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        WritePackageNamed(folder, names[i], 0x10000000u + static_cast<std::uint32_t>(i) * 16);
    }
    Results results;
    RecordingListener listener;
    ASSERT_EQ(ScanFolder(folder.Folder(), results, &listener), 0);
    EXPECT_TRUE(listener.skipped.empty());
    EXPECT_EQ(FileNamesOfRows(results), std::set<std::string>(names.begin(), names.end()));

    // The names as the system's "A" listing gives them.
    std::set<std::string> ansiNames;
    WIN32_FIND_DATAA found{};
    const std::string pattern = platform::CodePageBytes(Wide(folder.Folder()), CP_ACP) + "*";
    const HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        ansiNames.insert(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    const SummaryList summary = BuildSummaryList(results);
    for (std::size_t row = 0; row < results.Rows.size(); ++row) {
        const std::string bytes = platform::CodePageText(results.Rows[row].Name);
        EXPECT_EQ(ansiNames.count(bytes), 1u) << results.Rows[row].Name;
        EXPECT_EQ(summary.Lines()[row].rfind(bytes + " - Patch ", 0), 0u);
    }
    if (GetACP() == 1252) {
        EXPECT_EQ(platform::CodePageText("Caf\u00E9 \u30B2"), "Caf\xE9 ?");
    }
    EXPECT_EQ(platform::CodePageText("plain.bin"), "plain.bin");

    SaveList(folder.Folder(), summary);
    EXPECT_EQ(testing::ReadFileText(folder.File(kListFileName)), summary.Text());
}

// The system's texts come as one line, without the line end Windows puts after them.
TEST(Win32NamesTest, SystemErrorTextsAreOneLine) {
    for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                             ERROR_DISK_FULL, ERROR_INVALID_NAME}) {
        const std::string text = platform::SystemErrorText(static_cast<platform::ErrorCode>(code));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code << ": " << text;
        EXPECT_NE(text.back(), ' ') << code;
    }
    EXPECT_EQ(platform::OneLine("First line.\r\nSecond line.\r\n"), "First line. Second line.");
    EXPECT_EQ(platform::OneLine("Path not found.\r\n"), "Path not found.");
    EXPECT_EQ(platform::OneLine("a\n\n\nb \r\n"), "a b");
}

// ---- Paths longer than MAX_PATH -----------------------------------------------------

// Folders whose paths pass MAX_PATH (260 characters) are listed and their files read,
// by the scan (-r) and by the search for games, as the system takes such paths in
// their "\\?\" form.
TEST(Win32LongPathTest, FoldersBeyondMaxPathAreScannedAndSearched) {
    TempFolder folder;
    wchar_t full[MAX_PATH * 2] = {};
    ASSERT_GT(GetFullPathNameW(Wide(folder.Path()).c_str(), MAX_PATH * 2, full, nullptr), 0u);
    std::wstring deep = L"\\\\?\\" + std::wstring(full);
    std::string below;
    const std::string name = "a-folder-name-of-28-letters-";
    for (int level = 0; level < 12; ++level) {
        deep += L"\\" + Wide(name);
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << level << " " << GetLastError();
        below += name + "/";
    }
    ASSERT_GT(deep.size(), static_cast<std::size_t>(MAX_PATH));
    const auto write = [&](const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        EXPECT_EQ(written, bytes.size());
        CloseHandle(file);
    };
    write(deep + L"\\p.bin", tools::BuildPackage(testing::SamplePackage(0x200, "Deep")));
    tools::XexPlan xex;
    xex.titleId = tools::IdFromValue(0x4D5307E6);
    write(deep + L"\\game.xex", tools::BuildXex(xex));

    testing::EventLog log;
    ASSERT_EQ(ScanFolder(folder.Folder(), log, {.Jobs = 4, .Recursive = true}), 0);
    EXPECT_EQ(log.packages, std::vector<std::string>{below + "p.bin"});

    const GameSearch search = FindGames(folder.Path());
    ASSERT_EQ(search.Games.size(), 1u) << search.Problem;
    EXPECT_EQ(search.Games[0].Name, testing::GameBelow(folder.Path(), below + "game.xex"));

    // Removed here, where the whole paths are known: the temporary folder's own
    // removal takes paths as they are.
    EXPECT_TRUE(DeleteFileW((deep + L"\\p.bin").c_str()));
    EXPECT_TRUE(DeleteFileW((deep + L"\\game.xex").c_str()));
    for (int level = 0; level < 12; ++level) {
        EXPECT_TRUE(RemoveDirectoryW(deep.c_str())) << GetLastError();
        deep.resize(deep.rfind(L'\\'));
    }
}

// ---- The program folder -------------------------------------------------------------

TEST(Win32ProgramFolderTest, CutsAfterTheLastSeparator) {
    // Paths are UTF-8, where a "\\" byte is always the character itself: the second
    // byte of U+8868 in Shift-JIS (0x95 0x5C) is no concern any more.
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\Data\\Tools\\app.exe", "C:\\Data\\Tools\\"},
        {"D:\\app.exe", "D:\\"},
        {"D:app.exe", "D:"},
        {"app.exe", ""},
        {"C:/Data/app.exe", "C:/Data/"},
        {"C:\\\u8868\\app.exe", "C:\\\u8868\\"},
        {"C:\\\u8868" "app.exe", "C:\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FolderOfPath(c.path), c.folder) << c.path;
    }
}

TEST(Win32ProgramFolderTest, ExecutableFolderEndsWithBackslash) {
    const std::string exe = platform::ExecutablePath();
    const std::string folder = platform::FolderOfPath(exe);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_EQ(exe.substr(0, folder.size()), folder);
    EXPECT_EQ(exe.substr(folder.size()), "korvane_win32_tests.exe");
    EXPECT_STREQ(platform::PathSeparator(), "\\");
}

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--hold") == 0) {
        return korvane::HoldFile(argv[2], argv[3], argv[4], argv[5]);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
