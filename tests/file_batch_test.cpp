// A batch opens the files named below a folder and reads their first bytes; what it
// cannot open, or read without waiting, is left to the usual way, and it closes what it
// opened. Where the system gives no batches, these tests have nothing to check.
#include "platform/file_batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/scan_event_log.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"

namespace korvane::platform {
namespace {

using korvane::testing::TempFolder;

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return bytes;
}

// The names as FileBatch::Start takes them.
std::vector<const std::string*> Addresses(const std::vector<std::string>& names) {
    std::vector<const std::string*> below;
    for (const std::string& name : names) {
        below.push_back(&name);
    }
    return below;
}

std::size_t OpenFiles() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

std::vector<std::uint8_t> ReadWhole(ByteSource& file, std::size_t size) {
    std::vector<std::uint8_t> bytes(size + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::int64_t n = file.ReadAt(got, bytes.data() + got, bytes.size() - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

TEST(FileBatch, OpensTheNamedFilesReadsTheirStartAndLeavesTheRestToTheUsualWay) {
    TempFolder folder;
    const auto large = Pattern(FileBatch::kStartBytes + 1000, 1);
    const auto small = Pattern(10, 2);
    ASSERT_TRUE(tools::WriteBytes(folder.File("large"), large));
    ASSERT_TRUE(tools::WriteBytes(folder.File("empty"), {}));
    ASSERT_TRUE(std::filesystem::create_directory(folder.File("sub")));
    ASSERT_TRUE(tools::WriteBytes(folder.File("sub/small"), small));
    ASSERT_TRUE(std::filesystem::create_directory(folder.File("folder")));
    const std::size_t openBefore = OpenFiles();
    {
        const ScanRoot root(folder.Folder());
        FileBatch batch(root);
        if (!batch.Usable()) {
            GTEST_SKIP() << "the system gives no batches here";
        }
        const std::vector<std::string> names = {"large", "empty", "gone", "sub/small", "folder"};
        const std::vector<const std::string*> below = Addresses(names);
        ASSERT_TRUE(batch.Start(below));

        struct Expected {
            bool opened;
            bool started;
            std::vector<std::uint8_t> start;  // when started
            std::vector<std::uint8_t> whole;  // when opened and a file
        };
        const Expected expected[] = {
            {true, true, std::vector(large.begin(), large.begin() + FileBatch::kStartBytes), large},
            {true, true, {}, {}},
            {false, false, {}, {}},  // no such file: the usual way reports it
            {true, true, small, small},
            {true, false, {}, {}},   // a folder opens but gives no bytes
        };
        for (std::size_t i = 0; i < names.size(); ++i) {
            ByteSource* file = batch.File(i);
            EXPECT_EQ(file != nullptr, expected[i].opened) << names[i];
            std::span<const std::uint8_t> start;
            ASSERT_EQ(batch.StartBytes(i, start), expected[i].started) << names[i];
            if (expected[i].started) {
                EXPECT_EQ(std::vector(start.begin(), start.end()), expected[i].start) << names[i];
            }
            if (file != nullptr && names[i] != "folder") {
                EXPECT_EQ(ReadWhole(*file, expected[i].whole.size()), expected[i].whole) << names[i];
            }
        }
        EXPECT_EQ(OpenFiles(), openBefore + 2 + 4) << "the root, the ring and the four files opened";

        // The next batch closes the last one's files before it opens its own; the
        // earlier places are forgotten.
        ASSERT_TRUE(batch.Start(std::span(below).first(1)));
        EXPECT_EQ(OpenFiles(), openBefore + 2 + 1);
        EXPECT_NE(batch.File(0), nullptr);
        EXPECT_EQ(batch.File(3), nullptr);
        std::span<const std::uint8_t> start;
        EXPECT_FALSE(batch.StartBytes(3, start));
        ASSERT_TRUE(batch.Start({}));
        EXPECT_EQ(OpenFiles(), openBefore + 2);
        ASSERT_TRUE(batch.Start(std::span(below).first(2)));
    }
    EXPECT_EQ(OpenFiles(), openBefore) << "a batch closes its files when it goes";
}

TEST(FileBatch, TakesAtMostItsNumberOfFiles) {
    TempFolder folder;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < FileBatch::kMostFiles + 3; ++i) {
        names.push_back("f" + std::to_string(i));
        ASSERT_TRUE(tools::WriteBytes(folder.File(names.back()), Pattern(3, static_cast<std::uint8_t>(i))));
    }
    const ScanRoot root(folder.Folder());
    FileBatch batch(root);
    if (!batch.Usable()) {
        GTEST_SKIP() << "the system gives no batches here";
    }
    const std::vector<const std::string*> below = Addresses(names);
    ASSERT_TRUE(batch.Start(below));
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::span<const std::uint8_t> start;
        EXPECT_EQ(batch.StartBytes(i, start), i < FileBatch::kMostFiles) << names[i];
        if (i < FileBatch::kMostFiles) {
            EXPECT_EQ(std::vector(start.begin(), start.end()), Pattern(3, static_cast<std::uint8_t>(i)));
        }
    }
}

// A file whose bytes are not in memory is opened but not read: its reader reads it
// the usual way, waiting for the disk as it would have.
TEST(FileBatch, AFileNotInMemoryIsReadTheUsualWay) {
    TempFolder folder;
    const auto bytes = Pattern(3 * 4096, 3);
    ASSERT_TRUE(tools::WriteBytes(folder.File("cold"), bytes));
    {
        const int fd = open(folder.File("cold").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
    const ScanRoot root(folder.Folder());
    FileBatch batch(root);
    if (!batch.Usable()) {
        GTEST_SKIP() << "the system gives no batches here";
    }
    const std::string name = "cold";
    const std::string* below[] = {&name};
    ASSERT_TRUE(batch.Start(below));
    ASSERT_NE(batch.File(0), nullptr);
    std::span<const std::uint8_t> start;
    if (batch.StartBytes(0, start)) {
        // The system kept the pages (a file system in memory): they came at once.
        EXPECT_EQ(std::vector(start.begin(), start.end()), std::vector(bytes.begin(), bytes.begin() + 4096));
    }
    EXPECT_EQ(ReadWhole(*batch.File(0), bytes.size()), bytes);
}

// Runs' files are closed with the next run, or when their thread sleeps or ends: a
// scan leaves nothing open, however its runs fell.
TEST(FileBatch, AScanLeavesNoFileOpen) {
    TempFolder folder;
    for (int i = 0; i < 150; ++i) {
        const std::string name = "f" + std::to_string(i);
        ASSERT_TRUE(i % 3 == 0 ? tools::WritePackage(folder.File(name), korvane::testing::SamplePackage(0x100 + i, name))
                               : tools::WriteBytes(folder.File(name), Pattern(100, static_cast<std::uint8_t>(i))));
    }
    const std::size_t openBefore = OpenFiles();
    for (const unsigned jobs : {0u, 2u, 8u}) {
        const std::vector<std::string> events = korvane::testing::EventsOfScan(folder.Folder(), {.Jobs = jobs});
        EXPECT_EQ(events, korvane::testing::EventsOfScan(folder.Folder(), {.Jobs = 1})) << jobs << " jobs";
        EXPECT_EQ(OpenFiles(), openBefore) << jobs << " jobs";
    }
}

}  // namespace
}  // namespace korvane::platform
