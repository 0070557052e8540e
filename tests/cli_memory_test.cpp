// korvane-scan's memory over a hostile package: a file table that names "default.xexp"
// a million times, each entry leading to the same whole executable. The package's
// useful content is its million executables; the program's peak memory must stay
// under twice the file's size, whatever the output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "scan/package_layout.h"
#include "tests/cli_scan.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"

extern char** environ;

namespace korvane {
namespace {

using testing::kScan;

// A package of about 64 MB whose table holds `count` entries named "default.xexp", all
// with their data at the first block past the table.
std::uint64_t WriteHugeTable(const std::string& path, std::uint64_t count) {
    const std::uint64_t tableEnd = FileTableOffset + (count + 1) * kTableEntrySize;
    std::uint32_t block = 0;
    while (tools::DataOffset(block) < tableEnd) {
        ++block;
    }
    tools::PackagePlan plan;
    plan.mediaId = tools::IdFromValue(0x4B525600);
    plan.patchName = "Huge table";
    plan.entries = {tools::PatchEntry(block, tools::IdFromValue(0x1A2B3C4D), 0x00FF00FF)};
    std::vector<std::uint8_t> bytes = tools::BuildPackage(plan);
    // The one entry the writer made, repeated; the terminating entry after them.
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(FileTableOffset);
    for (std::uint64_t k = 1; k < count; ++k) {
        std::copy(first, first + kTableEntrySize, first + static_cast<std::ptrdiff_t>(k * kTableEntrySize));
    }
    EXPECT_TRUE(tools::WriteBytes(path, bytes));
    return bytes.size();
}

struct CountedRun {
    int status = -1;
    long peakKiB = 0;  // the child's largest resident set
    std::uint64_t outBytes = 0;
    std::string head;  // the first bytes of its output
    std::string tail;  // the last bytes
};

// Runs `argv` (korvane-scan, or the shell that starts it), reading its output as it
// comes without keeping it.
CountedRun RunCounted(std::vector<std::string> argv) {
    std::vector<char*> pointers = testing::ArgvPointers(argv);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    CountedRun run;
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    EXPECT_EQ(spawned, 0) << std::strerror(spawned);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = read(fds[0], buffer.data(), buffer.size());
        if (got <= 0) {
            break;
        }
        if (run.head.size() < 400) {
            run.head.append(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(got), 400));
        }
        run.tail.append(buffer.data(), static_cast<std::size_t>(got));
        if (run.tail.size() > 400) {
            run.tail.erase(0, run.tail.size() - 200);
        }
        run.outBytes += static_cast<std::uint64_t>(got);
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (spawned == 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.peakKiB = usage.ru_maxrss;
    }
    return run;
}

// korvane-scan with `args`, its address space limited to `limitKiB` (RLIMIT_AS, set by
// the shell that then becomes it).
std::vector<std::string> Limited(std::uint64_t limitKiB, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -v " + std::to_string(limitKiB) + " && exec \"$0\" \"$@\"",
                                     kScan};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

bool UnderASanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

TEST(KorvaneScanMemory, AMillionExecutablesStayUnderTwiceTheFilesSize) {
    if (UnderASanitizer()) {
        GTEST_SKIP() << "shadow memory and quarantine make the resident set no measure";
    }
    testing::TempFolder folder;
    constexpr std::uint64_t kEntries = 1'000'000;
    const std::uint64_t fileBytes = WriteHugeTable(folder.File("huge.pkg"), kEntries);
    ASSERT_GT(fileBytes, 64'000'000u);

    // The JSON record (the output that built a whole document before) and the summary
    // line (--tsv holds the same cells).
    const std::string record = R"({"media_id":"1A2B3C4D","regions":"00FF00FF","region_names":["PAL","NTSC/U"]})";
    struct Case {
        std::vector<std::string> args;
        std::string head;
        std::string tail;
        std::uint64_t outBytes;
    };
    const std::string jsonHead = R"({"number":1,"file":"huge.pkg","patch_name":"Huge table","media_id":"4B525600",)";
    const std::string jsonMiddle = R"("title_id":"00000000","title_name":"","publisher":"","description":"",)"
                                   R"("version":"0.0.0.0","base_version":"0.0.0.0","content_type":"000B0000",)"
                                   R"("executables":[)";
    const std::string jsonEnd = R"(],"damaged":false,"problem":null})" "\n";
    const Case cases[] = {
        {{"--json", folder.Path()}, jsonHead + jsonMiddle + record + ",", record + jsonEnd,
         jsonHead.size() + jsonMiddle.size() + kEntries * (record.size() + 1) - 1 + jsonEnd.size()},
        {{folder.Path()}, "huge.pkg - Huge table [4B525600] [1A2B3C4D 1A2B3C4D ",
         "1A2B3C4D] - 00FF00FF - PAL NTSC/U\n", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {kScan};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CountedRun run = RunCounted(argv);
        const std::string what = c.args.front();
        EXPECT_EQ(run.status, 0) << what;
        EXPECT_EQ(run.head.substr(0, c.head.size()), c.head) << what;
        ASSERT_GE(run.tail.size(), c.tail.size()) << what;
        EXPECT_EQ(run.tail.substr(run.tail.size() - c.tail.size()), c.tail) << what;
        if (c.outBytes != 0) {
            EXPECT_EQ(run.outBytes, c.outBytes) << what;
        }
        EXPECT_LT(static_cast<std::uint64_t>(run.peakKiB) * 1024, 2 * fileBytes)
            << what << ": peak " << run.peakKiB / 1024 << " MiB for a file of " << fileBytes / (1024 * 1024) << " MiB";
    }
}

// Memory that runs out is a failure, never an abort: under an address-space limit the
// scan of the million-executable package either lists it whole, or says it ran out of
// memory, ends with status 1 and leaves the earlier list file as it was. The tightest
// limit leaves too little for the package's executables in every build.
TEST(KorvaneScanMemory, RunningOutOfMemoryEndsWithStatusOneAndKeepsTheList) {
    if (UnderASanitizer()) {
        GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit allows";
    }
    testing::TempFolder folder;
    WriteHugeTable(folder.File("huge.pkg"), 1'000'000);
    const std::string list = folder.File("Title_Update_List.txt");
    for (const char* format : {"--tsv", "--json", "--csv", "--save"}) {
        for (const int limitKiB : {30'000, 45'000, 60'000}) {
            const std::string what = std::string(format) + " under " + std::to_string(limitKiB) + " KiB";
            testing::WriteFileText(list, "the earlier list\r\n");
            // A shell between, to set the limit for korvane-scan alone.
            const auto result = testing::RunCommand({"/bin/sh", "-c", "ulimit -v \"$1\" && exec \"$0\" --save \"$2\" \"$3\"",
                                                     kScan, std::to_string(limitKiB), format, folder.Path()});
            if (result.exitCode == 0 && limitKiB > 30'000) {
                EXPECT_EQ(result.err, "") << what;
                EXPECT_EQ(testing::ReadFileText(list).substr(0, 25), "huge.pkg - Huge table [4B") << what;
                continue;
            }
            EXPECT_EQ(result.exitCode, 1) << what << ": " << result.err;
            EXPECT_EQ(result.err.substr(0, 27), "korvane-scan: out of memory") << what;
            EXPECT_EQ(testing::LinesOf(result.err).size(), 1u) << what << ": " << result.err;
            EXPECT_EQ(testing::ReadFileText(list), "the earlier list\r\n") << what;
        }
    }
}

// The same package under a limit of address space: the program's footprint when it
// lists one small package, plus twice the file table's size. Each output builds its
// line (the summary line, the TSV and CSV rows) or writes its record with no copy of
// the million IDs beyond the one it prints; --save writes the list file too.
TEST(KorvaneScanMemory, AMillionExecutablesFitInTwiceTheTableAboveTheIdleFootprint) {
    if (UnderASanitizer()) {
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit here";
    }
    testing::TempFolder small;
    tools::PackagePlan plan;
    plan.mediaId = tools::IdFromValue(0x4B525600);
    plan.patchName = "Small";
    plan.entries = {tools::PatchEntry(1, tools::IdFromValue(0x1A2B3C4D), 0x00FF00FF)};
    ASSERT_TRUE(tools::WritePackage(small.File("small.pkg"), plan));
    const std::string smallLine = "small.pkg - Small [4B525600] [1A2B3C4D] - 00FF00FF - PAL NTSC/U\n";
    // Idle: the least limit, to a MiB, under which the small package is listed.
    std::uint64_t fails = 0;
    std::uint64_t works = 1 << 20;
    ASSERT_EQ(RunCounted(Limited(works, {"-j", "1", small.Path()})).head, smallLine);
    while (works - fails > 1024) {
        const std::uint64_t middle = (works + fails) / 2;
        const CountedRun run = RunCounted(Limited(middle, {"-j", "1", small.Path()}));
        (run.status == 0 && run.head == smallLine ? works : fails) = middle;
    }

    testing::TempFolder folder;
    constexpr std::uint64_t kEntries = 1'000'000;
    WriteHugeTable(folder.File("huge.pkg"), kEntries);
    const std::uint64_t limitKiB = works + 2 * kEntries * kTableEntrySize / 1024;
    const std::string ids = "1A2B3C4D 1A2B3C4D";
    const std::string record = R"({"media_id":"1A2B3C4D","regions":"00FF00FF","region_names":["PAL","NTSC/U"]})";
    struct Case {
        std::string option;
        std::string head;
        std::string tail;
    };
    const Case cases[] = {
        {"", "huge.pkg - Huge table [4B525600] [" + ids, "1A2B3C4D] - 00FF00FF - PAL NTSC/U\n"},
        {"--tsv", "\tFilename\t", "1A2B3C4D \t00FF00FF - PAL NTSC/U\n"},
        {"--csv", "\xEF\xBB\xBF,Filename,", "1A2B3C4D,00FF00FF - PAL NTSC/U\r\n"},
        {"--save", "huge.pkg - Huge table [4B525600] [" + ids, "1A2B3C4D] - 00FF00FF - PAL NTSC/U\n"},
        {"--json", R"({"number":1,"file":"huge.pkg")", record + R"(],"damaged":false,"problem":null})" "\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-j", "1", folder.Path()};
        if (!c.option.empty()) {
            args.insert(args.begin(), c.option);
        }
        const CountedRun run = RunCounted(Limited(limitKiB, args));
        const std::string what = c.option.empty() ? "the list" : c.option;
        EXPECT_EQ(run.status, 0) << what << " under " << limitKiB << " KiB, idle " << works << " KiB";
        EXPECT_EQ(run.head.substr(0, c.head.size()), c.head) << what;
        ASSERT_GE(run.tail.size(), c.tail.size()) << what;
        EXPECT_EQ(run.tail.substr(run.tail.size() - c.tail.size()), c.tail) << what;
    }
}

}  // namespace
}  // namespace korvane
