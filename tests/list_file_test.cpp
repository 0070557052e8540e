#include "results/list_file.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"

namespace korvane {
namespace {

using testing::ListOf;
using testing::ReadFileText;
using testing::TempFolder;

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
        // The text goes out in pieces of up to 64 KiB: lines longer than a piece, and
        // lines whose ends fall on a piece's edge, come out whole and in order.
        {"a line longer than a piece between short ones", ListOf({"a", std::string(70000, 'L'), "b"}),
         "a\r\n" + std::string(70000, 'L') + "\r\nb\r\n"},
        {"a line and its CR LF across a piece's edge", ListOf({std::string(65534, 'x'), "y"}),
         std::string(65534, 'x') + "\r\ny\r\n"},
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

}  // namespace
}  // namespace korvane
