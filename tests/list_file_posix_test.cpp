// List file cases that need POSIX file system objects (modes, /dev/full) or errno
// texts; the Windows build has its own cases in win32_platform_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errors.h"
#include "results/list_file.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"

namespace korvane {
namespace {

using testing::ListOf;
using testing::ReadFileText;
using testing::TempFolder;

TEST(SaveList, NewFileGetsNormalPermissions) {
    TempFolder folder;
    const mode_t old = umask(022);
    SaveList(folder.Folder(), ListOf({"x"}));
    umask(old);
    struct stat status {};
    ASSERT_EQ(stat(folder.File("Title_Update_List.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(SaveList, CreationFailureNamesThePathAndTheSystemsReason) {
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.File("Title_Update_List.txt").c_str(), 0755), 0);
    struct Case {
        std::string folder;
        std::string message;
    };
    const std::vector<Case> cases = {
        {folder.Folder(), "Cannot create file \"" + folder.File("Title_Update_List.txt") + "\". Is a directory"},
        {folder.Folder() + "missing/",
         "Cannot create file \"" + folder.Folder() + "missing/Title_Update_List.txt\". No such file or directory"},
    };
    for (const Case& c : cases) {
        try {
            SaveList(c.folder, ListOf({"line"}));
            ADD_FAILURE() << "no error for " << c.folder;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message, c.message);
        }
    }
}

TEST(SaveList, WriteFailureRaisesStreamWriteError) {
    TempFolder folder;
    ASSERT_EQ(symlink("/dev/full", folder.File("Title_Update_List.txt").c_str()), 0);
    try {
        SaveList(folder.Folder(), ListOf({"line"}));
        ADD_FAILURE() << "writing to a full device succeeded";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message, "Stream write error");
    }
    // An empty list writes nothing, so nothing can fail.
    EXPECT_NO_THROW(SaveList(folder.Folder(), SummaryList{}));
}

}  // namespace
}  // namespace korvane
