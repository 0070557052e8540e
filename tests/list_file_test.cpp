#include "results/list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errors.h"
#include "tests/test_support.h"

namespace korvane {
namespace {

using testing::ReadFileText;
using testing::TempFolder;

SummaryList ListOf(std::initializer_list<std::string> lines) {
    SummaryList list;
    for (const std::string& line : lines) {
        list.Add(line);
    }
    return list;
}

TEST(SaveList, WritesEveryLineFollowedByCrLfBytesUnchanged) {
    struct Case {
        const char* what;
        SummaryList list;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"empty list gives zero bytes", ListOf({}), ""},
        {"one line", ListOf({"a - b [1] [] - "}), "a - b [1] [] - \r\n"},
        {"trailing blank kept before CR LF", ListOf({"x ", "y"}), "x \r\ny\r\n"},
        {"CR and LF inside a name stay inside the line", ListOf({"a\rb\nc", "\r\n"}), "a\rb\nc\r\n\r\n\r\n"},
        {"high bytes and zero bytes as they are", ListOf({std::string("\xE9\x00\xFF", 3)}),
         std::string("\xE9\x00\xFF\r\n", 5)},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        SaveList(folder.Folder(), c.list);
        EXPECT_EQ(ReadFileText(folder.File("Title_Update_List.txt")), c.file) << c.what;
    }
}

TEST(SaveList, ReplacesALongerFileWholeAndGivesTheSameFileTwice) {
    TempFolder folder;
    const std::string path = folder.File("Title_Update_List.txt");
    testing::WriteFileText(path, std::string(10000, 'o'));
    const SummaryList list = ListOf({"short"});
    SaveList(folder.Folder(), list);
    EXPECT_EQ(ReadFileText(path), "short\r\n");
    SaveList(folder.Folder(), list);
    EXPECT_EQ(ReadFileText(path), "short\r\n");
    SaveList(folder.Folder(), SummaryList{});
    EXPECT_EQ(ReadFileText(path), "");
    EXPECT_EQ(list.Lines(), std::vector<std::string>{"short"}) << "saving never changes the list";
}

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
