// The window's scan under a low limit of open files: every package is listed, or the
// scan fails and says why; a file is never counted as skipped for the program's own
// limits, and a failed scan never lets "Save list" replace the earlier list.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "gui/shared/scan_controller.h"
#include "results/display_text.h"
#include "results/list_file.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"

namespace korvane::gui {
namespace {

using testing::TempFolder;

// Scans `folder` in a controller as the window does, draining on this thread, and
// tells what the window would show at the end.
std::string ScanAsTheWindowDoes(const std::string& folder) {
    std::mutex mutex;
    std::condition_variable woken;
    bool signalled = false;
    ScanController controller(folder, [&] {
        const std::lock_guard lock(mutex);
        signalled = true;
        woken.notify_all();
    });
    if (!controller.StartScan()) {
        return "did not start";
    }
    while (controller.Running()) {
        std::unique_lock lock(mutex);
        woken.wait(lock, [&] { return signalled; });
        signalled = false;
        lock.unlock();
        controller.Drain();
    }
    const StatusFacts status = controller.Status();
    return "rows " + std::to_string(controller.RowCount()) + ", skipped " + std::to_string(status.Skipped) +
           (controller.Scanned() ? ", scanned" : ", failed") + (controller.SaveEnabled() ? ", save on" : ", save off") +
           (controller.Scanned() ? "" : ": " + Utf16ToUtf8(controller.StatusText()));
}

TEST(ScanControllerLimits, TooFewOpenFilesListEveryPackageOrFailTheScanNeverSkip) {
#if defined(__SANITIZE_ADDRESS__)
    // The readers take every file the limit allows, and the sanitizers' run-time needs
    // a pipe of its own to look at memory: without one it reports errors that are not.
    GTEST_SKIP() << "the sanitizers' run-time needs open files of its own";
#endif
    TempFolder folder;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(tools::WritePackage(folder.File("tu_" + std::to_string(1000 + i) + ".bin"),
                                        testing::SamplePackage(0x20000000u + static_cast<std::uint32_t>(i), "U")));
    }
    testing::WriteFileText(folder.File(kListFileName), "earlier\r\n");
    // With 32 or 8 open files the readers wait for one another and list everything;
    // a scan that fails and says so would be right too, a skip is not.
    for (const rlim_t files : {rlim_t{32}, rlim_t{8}}) {
        const std::string outcome = testing::InChildProcess([&folder, files] {
            const rlimit limit{files, files};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                return std::string("setrlimit failed");
            }
            return ScanAsTheWindowDoes(folder.Folder());
        });
        SCOPED_TRACE("open files at most " + std::to_string(files) + ": " + outcome);
        const bool listedAll = outcome == "rows 200, skipped 0, scanned, save on";
        const bool failedAndSaid = outcome.rfind("rows ", 0) == 0 && outcome.find(", skipped 0, failed, save off: ") !=
                                                                          std::string::npos;
        EXPECT_TRUE(listedAll || failedAndSaid);
        if (failedAndSaid) {
            EXPECT_NE(outcome.find("open files"), std::string::npos) << "the status names the limit";
        }
    }
    EXPECT_EQ(testing::ReadFileText(folder.File(kListFileName)), "earlier\r\n");
}

}  // namespace
}  // namespace korvane::gui
