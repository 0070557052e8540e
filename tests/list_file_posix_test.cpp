// List file cases that need POSIX file system objects (modes, links, /dev/full, a full
// file system) or errno texts; the Windows build has its own cases in
// win32_platform_test.cpp.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/platform.h"
#include "results/list_file.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"

namespace korvane {
namespace {

using testing::InChildProcess;
using testing::ListOf;
using testing::ReadFileText;
using testing::TempFolder;

// The names in a folder, sorted, joined by blanks.
std::string EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

// A list of about 8 KB: more than one page, so that it cannot fit where a list file
// cut to zero length has just given back its page.
SummaryList LongList() {
    SummaryList list;
    for (int i = 0; i < 100; ++i) {
        list.Add(std::string(78, static_cast<char>('a' + i % 26)));
    }
    return list;
}

// Saves the long list into `folder` where writing it fails, and tells what came of it:
// the error, the list file's bytes and the folder's entries.
std::string SaveLongListThatFails(const std::string& folder) {
    std::string outcome;
    try {
        SaveList(folder, LongList());
        outcome = "saved";
    } catch (const SaveError& e) {
        outcome = (e.FailedStep == SaveError::Step::Write ? "write error: " : "create error: ") + e.Message + " (" +
                  (e.Path == folder + kListFileName ? "the list file" : e.Path) + ": " + e.Reason + ")";
    } catch (const Exception& e) {
        outcome = "other error: " + e.Message;
    }
    return outcome + " | list: " + ReadFileText(folder + kListFileName) + " | entries: " + EntriesOf(folder);
}

// Mounts a tmpfs of 64 KiB on `mountPoint` in a mount namespace of this process's own,
// so the mount ends with the process. An unprivileged user does it as root of a user
// namespace of its own. Returns "" or why it cannot.
std::string MountSmallTmpfs(const std::string& mountPoint) {
    const auto failed = [](const char* what) { return std::string(what) + ": " + std::strerror(errno); };
    if (geteuid() != 0) {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return failed("unshare");
        }
        testing::WriteFileText("/proc/self/setgroups", "deny");
        testing::WriteFileText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        testing::WriteFileText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    } else if (unshare(CLONE_NEWNS) != 0) {
        return failed("unshare");
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return failed("mount --make-rprivate /");
    }
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        return failed("mount tmpfs");
    }
    return "";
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
        } catch (const SaveError& e) {
            EXPECT_EQ(e.FailedStep, SaveError::Step::Create);
            EXPECT_EQ(e.Message, c.message);
        }
    }
}

// The file system fills up while the new list is written: the old list stays byte for
// byte and no new file is left behind. Once there is room again, the save works.
TEST(SaveList, FullFileSystemKeepsTheOldList) {
    TempFolder folder;
    const std::string disk = folder.Folder() + "disk/";
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    const std::string outcome = InChildProcess([&disk]() -> std::string {
        if (const std::string why = MountSmallTmpfs(disk); !why.empty()) {
            return "skip: " + why;
        }
        testing::WriteFileText(disk + kListFileName, "old list\r\n");
        const int filler = open((disk + "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string block(4096, 'f');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        const std::string fillError = std::strerror(errno);
        close(filler);
        std::string outcome = "filled: " + fillError + " | " + SaveLongListThatFails(disk);
        unlink((disk + "filler").c_str());
        SaveList(disk, ListOf({"new"}));
        return outcome + " | then: " + ReadFileText(disk + kListFileName) + " | " + EntriesOf(disk);
    });
    if (outcome.rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << "no tmpfs to fill: " << outcome;
    }
    EXPECT_EQ(outcome,
              "filled: No space left on device"
              " | write error: Stream write error (the list file: No space left on device) | list: old list\r\n"
              " | entries: Title_Update_List.txt filler"
              " | then: new\r\n | Title_Update_List.txt");
}

// The same with the failure made by a file size limit, which needs no privileges.
TEST(SaveList, FailedWriteKeepsTheOldList) {
    TempFolder folder;
    testing::WriteFileText(folder.File(kListFileName), "old list\r\n");
    const std::string outcome = InChildProcess([&folder] {
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        const rlimit limit{1024, 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return std::string("setrlimit: ") + std::strerror(errno);
        }
        return SaveLongListThatFails(folder.Folder());
    });
    EXPECT_EQ(outcome,
              "write error: Stream write error (the list file: File too large) | list: old list\r\n"
              " | entries: Title_Update_List.txt");
}

// A list file that is a symbolic link stays one: the file it leads to gets the new
// list (and is made when it is missing), and no new file is left in either folder.
TEST(SaveList, ReplacesTheFileASymbolicLinkLeadsTo) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, text; "{}" is the folder
        bool targetExists;
        const char* entries;  // the folder's entries, before and after
    };
    const std::vector<Case> cases = {
        {"relative link into a sub-folder", {{kListFileName, "lists/tu.txt"}}, true, "Title_Update_List.txt lists"},
        {"absolute link", {{kListFileName, "{}lists/tu.txt"}}, true, "Title_Update_List.txt lists"},
        {"link to a link", {{kListFileName, "hop"}, {"hop", "lists/tu.txt"}}, true, "Title_Update_List.txt hop lists"},
        {"link to a missing file", {{kListFileName, "lists/tu.txt"}}, false, "Title_Update_List.txt lists"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        ASSERT_EQ(mkdir(folder.File("lists").c_str(), 0755), 0);
        if (c.targetExists) {
            testing::WriteFileText(folder.File("lists/tu.txt"), "old list\r\n");
        }
        for (const auto& [name, text] : c.links) {
            const std::string linkText = text.rfind("{}", 0) == 0 ? folder.Folder() + text.substr(2) : text;
            ASSERT_EQ(symlink(linkText.c_str(), folder.File(name).c_str()), 0);
        }

        SaveList(folder.Folder(), ListOf({"new"}));
        EXPECT_EQ(ReadFileText(folder.File("lists/tu.txt")), "new\r\n") << c.what;
        struct stat status {};
        ASSERT_EQ(lstat(folder.File(kListFileName).c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << c.what;
        EXPECT_EQ(EntriesOf(folder.Path()), c.entries) << c.what;
        EXPECT_EQ(EntriesOf(folder.File("lists")), "tu.txt") << c.what;
    }
}

TEST(SaveList, LinksThatGoRoundInACircleCannotBeSaved) {
    TempFolder folder;
    ASSERT_EQ(symlink("loop", folder.File(kListFileName).c_str()), 0);
    ASSERT_EQ(symlink(kListFileName, folder.File("loop").c_str()), 0);
    try {
        SaveList(folder.Folder(), ListOf({"new"}));
        ADD_FAILURE() << "saved through a circle of links";
    } catch (const SaveError& e) {
        EXPECT_EQ(e.FailedStep, SaveError::Step::Create);
        EXPECT_EQ(e.Message, "Cannot create file \"" + folder.File(kListFileName) +
                                 "\". Too many levels of symbolic links");
    }
    EXPECT_EQ(EntriesOf(folder.Path()), "Title_Update_List.txt loop");
}

// The replaced list keeps the old one's permission bits (and, for root, its owner), as
// the list file rewritten in place did.
TEST(SaveList, KeepsTheOldListsPermissionsAndOwner) {
    TempFolder folder;
    const std::string path = folder.File(kListFileName);
    testing::WriteFileText(path, "old list\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    const mode_t old = umask(022);
    SaveList(folder.Folder(), ListOf({"new"}));
    umask(old);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    if (root) {
        EXPECT_EQ(status.st_uid, 65534u);
        EXPECT_EQ(status.st_gid, 65534u);
    }
    EXPECT_EQ(ReadFileText(path), "new\r\n");
}

// A list file its user may not write is refused as before, though the folder would
// let a new file take its place. Root may write anything, so the case runs as nobody.
TEST(SaveList, ReadOnlyListFileIsRefusedAndKept) {
    TempFolder folder;
    const std::string path = folder.File(kListFileName);
    testing::WriteFileText(path, "old list\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::string outcome = InChildProcess([&folder]() -> std::string {
        if (geteuid() == 0 && (chown(folder.Path().c_str(), 65534, 65534) != 0 || setgroups(0, nullptr) != 0 ||
                               setgid(65534) != 0 || setuid(65534) != 0)) {
            return std::string("skip: cannot become nobody: ") + std::strerror(errno);
        }
        try {
            SaveList(folder.Folder(), ListOf({"new"}));
            return std::string("saved");
        } catch (const SaveError& e) {
            return e.Message;
        }
    });
    if (outcome.rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << outcome;
    }
    EXPECT_EQ(outcome, "Cannot create file \"" + path + "\". Permission denied");
    EXPECT_EQ(ReadFileText(path), "old list\r\n");
    EXPECT_EQ(EntriesOf(folder.Path()), "Title_Update_List.txt");
}

// A list file that is no regular file is refused at once, whoever listens on it: a
// pipe or device is neither written nor waited on, and left as it was.
TEST(SaveList, SpecialFilesAreRefusedAtOnceAndLeftAlone) {
    struct Case {
        const char* what;
        std::function<int(const TempFolder&)> make;  // makes the list file; returns a descriptor to close, or -1
        std::string entries;
    };
    const auto fifo = [](const std::string& path) { EXPECT_EQ(mkfifo(path.c_str(), 0666), 0) << path; };
    const std::vector<Case> cases = {
        {"a pipe nobody reads",
         [&](const TempFolder& f) {
             fifo(f.File(kListFileName));
             return -1;
         },
         "Title_Update_List.txt"},
        {"a pipe with a reader",
         [&](const TempFolder& f) {
             fifo(f.File(kListFileName));
             return open(f.File(kListFileName).c_str(), O_RDONLY | O_NONBLOCK);
         },
         "Title_Update_List.txt"},
        {"a link to a pipe",
         [&](const TempFolder& f) {
             fifo(f.File("pipe"));
             EXPECT_EQ(symlink("pipe", f.File(kListFileName).c_str()), 0);
             return -1;
         },
         "Title_Update_List.txt pipe"},
        {"a socket",
         [](const TempFolder& f) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             f.File(kListFileName).copy(address.sun_path, sizeof address.sun_path - 1);
             EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             return fd;
         },
         "Title_Update_List.txt"},
        {"a link to /dev/full",
         [](const TempFolder& f) {
             EXPECT_EQ(symlink("/dev/full", f.File(kListFileName).c_str()), 0);
             return -1;
         },
         "Title_Update_List.txt"},
        {"a link to /dev/null",
         [](const TempFolder& f) {
             EXPECT_EQ(symlink("/dev/null", f.File(kListFileName).c_str()), 0);
             return -1;
         },
         "Title_Update_List.txt"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const int held = c.make(folder);
        struct stat before {};
        ASSERT_EQ(stat(folder.File(kListFileName).c_str(), &before), 0) << c.what;
        alarm(60);  // a save that waits on the pipe ends the test instead of holding it up
        std::string outcome = "saved";
        try {
            SaveList(folder.Folder(), LongList());
        } catch (const SaveError& e) {
            outcome = e.Message;
        }
        alarm(0);
        EXPECT_EQ(outcome, "Cannot create file \"" + folder.File(kListFileName) + "\". Not a regular file") << c.what;
        struct stat after {};
        ASSERT_EQ(stat(folder.File(kListFileName).c_str(), &after), 0) << c.what;
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << c.what;
        EXPECT_EQ(EntriesOf(folder.Path()), c.entries) << c.what;
        if (held >= 0) {
            char byte = 0;
            EXPECT_LE(read(held, &byte, 1), 0) << c.what << ": nothing reaches the reader";
            close(held);
        }
    }
}

// Links to the list file in a sticky folder that everybody may write are followed as
// the kernel follows links there: only the user's own and the folder owner's. The
// program runs as root; another user's link is made by changing its owner.
TEST(SaveList, LinksInSharedStickyFoldersAreFollowedOnlyWhenTheSystemWould) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a link another user owns needs root";
    }
    constexpr uid_t kOther = 65534;
    const std::string refused = "Permission denied";
    struct Case {
        const char* what;
        mode_t mode;        // the shared folder's
        uid_t folderOwner;  // the shared folder's
        uid_t linkOwner;    // the link's in the shared folder
        bool throughHop;    // the list file is our own link in a folder of ours to the shared link
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"another user's link in a sticky world-writable folder", 01777, 0, kOther, false, refused},
        {"the same, reached through a link of our own", 01777, 0, kOther, true, refused},
        {"our own link there", 01777, 0, 0, false, "saved"},
        {"the folder owner's link there", 01777, kOther, kOther, false, "saved"},
        {"another user's link in a folder that is not sticky", 00777, 0, kOther, false, "saved"},
        {"another user's link in a sticky folder not everybody may write", 01775, 0, kOther, false, "saved"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string shared = folder.File("shared");
        const std::string mine = folder.File("mine.txt");
        testing::WriteFileText(mine, "old list\r\n");
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(chown(shared.c_str(), c.folderOwner, 0), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.mode), 0);
        const std::string sharedLink = shared + "/" + kListFileName;
        ASSERT_EQ(symlink(mine.c_str(), sharedLink.c_str()), 0);
        ASSERT_EQ(lchown(sharedLink.c_str(), c.linkOwner, c.linkOwner), 0);
        std::string saveIn = shared + "/";
        if (c.throughHop) {
            ASSERT_EQ(mkdir(folder.File("own").c_str(), 0755), 0);
            ASSERT_EQ(symlink(sharedLink.c_str(), folder.File("own/Title_Update_List.txt").c_str()), 0);
            saveIn = folder.File("own/");
        }

        std::string outcome = "saved";
        try {
            SaveList(saveIn, ListOf({"new"}));
        } catch (const SaveError& e) {
            outcome = e.Message;
        }
        const std::string prefix = "Cannot create file \"" + saveIn + kListFileName + "\". ";
        if (outcome.rfind(prefix, 0) == 0) {
            outcome.erase(0, prefix.size());
        }
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_EQ(ReadFileText(mine), c.outcome == "saved" ? "new\r\n" : "old list\r\n") << c.what;
        EXPECT_EQ(EntriesOf(shared), "Title_Update_List.txt") << c.what;
        EXPECT_EQ(EntriesOf(folder.Path()), c.throughHop ? "mine.txt own shared" : "mine.txt shared") << c.what;
    }
}

// SIGINT or SIGTERM while the new list is being written ends the program as ever, but
// the new file goes with it and the old list stays; a signal the program ignores or
// handles itself is left to it, and the save ends normally.
TEST(WritableFile, AnEndingSignalDuringASaveRemovesTheNewFile) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer takes the signals and hands them on its own way";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer takes the signals and hands them on its own way";
#endif
#endif
    enum class Taker { SavingThread, OtherThread, Ignored, OwnHandler };
    struct Case {
        const char* what;
        int signal;
        Taker taker;
        std::string outcome;
        std::string list;
    };
    const std::vector<Case> cases = {
        {"SIGINT", SIGINT, Taker::SavingThread, "ended by signal 2", "old list\r\n"},
        {"SIGTERM", SIGTERM, Taker::SavingThread, "ended by signal 15", "old list\r\n"},
        {"SIGTERM taken by another thread", SIGTERM, Taker::OtherThread, "ended by signal 15", "old list\r\n"},
        {"SIGTERM ignored", SIGTERM, Taker::Ignored, "exit 0", "new"},
        {"SIGINT with the program's own handler", SIGINT, Taker::OwnHandler, "exit 0", "new"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.File(kListFileName);
        testing::WriteFileText(path, "old list\r\n");
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(60);  // a signal that fails to end the child ends the case with SIGALRM
            if (c.taker == Taker::Ignored) {
                std::signal(c.signal, SIG_IGN);
            } else if (c.taker == Taker::OwnHandler) {
                std::signal(c.signal, [](int) {});
            }
            int never[2];
            if (pipe(never) != 0) {
                _exit(3);
            }
            platform::WritableFile file;
            if (file.Create(path) != 0 || file.WriteAll("new", 3) != 0) {
                _exit(4);
            }
            if (c.taker == Taker::OtherThread) {
                // A thread that takes the signal, while this one waits for ever.
                std::thread other([fd = never[0]] {
                    char byte;
                    while (read(fd, &byte, 1) != 0) {
                    }
                });
                pthread_kill(other.native_handle(), c.signal);
                other.detach();
                char byte;
                while (read(never[0], &byte, 1) != 0) {
                }
                _exit(5);
            }
            kill(getpid(), c.signal);
            _exit(file.Flush() == 0 && file.Replace() == 0 ? 0 : 6);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string outcome = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                                        : "exit " + std::to_string(WEXITSTATUS(status));
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_EQ(ReadFileText(path), c.list) << c.what;
        EXPECT_EQ(EntriesOf(folder.Path()), "Title_Update_List.txt") << c.what;
    }
}

}  // namespace
}  // namespace korvane
