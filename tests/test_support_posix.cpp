// POSIX parts of the test helpers: temporary folders and running a command.
#include "tests/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Makes the temporary folders and runs work outside the test process in two ways. RunCommand
// spawns a program and reads its output back from scratch files after it has ended; InChildProcess
// forks and takes the body's text through a pipe. Both wait for their child before returning.
extern char** environ;

namespace korvane::testing {

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so the pattern
    // must be a writable string and holds the real path afterwards.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korvane-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
}

namespace {
std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero is the end of the file and a negative count an error; both end the loop, so a
        // descriptor from a failed open gives an empty text.
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}
}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& workingFolder) {
    // Output goes through temporary files so a large stdout cannot dead-lock against stderr.
    TempFolder scratch;
    const std::string outPath = scratch.File("out");
    const std::string errPath = scratch.File("err");
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A command that reads its input gets end of file at once instead of waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!workingFolder.empty()) {
        // Actions run in the order they were added, so the output files are opened before the
        // folder changes and a relative TMPDIR still leads to them.
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    }
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path; it returns the error number
    // itself.
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    CommandResult result;
    if (rc != 0) {
        result.err = "cannot start " + argv[0];
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is reported as shells do: signal 9 gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const int outFd = open(outPath.c_str(), O_RDONLY);
    const int errFd = open(errPath.c_str(), O_RDONLY);
    result.out = Drain(outFd);
    result.err = Drain(errFd);
    close(outFd);
    close(errFd);
    return result;
}

std::string SheetXml(const std::string& path) {
    return RunCommand({"/usr/bin/unzip", "-p", path, "xl/worksheets/sheet1.xml"}).out;
}

std::string InChildProcess(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) {
        return "no pipe";
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            text = std::string("exception: ") + e.what();
        }
        std::size_t done = 0;
        // write may take fewer bytes than asked, so the rest is sent from where it stopped.
        while (done < text.size()) {
            const ssize_t put = write(fds[1], text.data() + done, text.size() - done);
            if (put <= 0) {
                break;
            }
            done += static_cast<std::size_t>(put);
        }
        // _exit skips exit handlers and stream flushing, which would otherwise print output
        // buffered before the fork a second time.
        _exit(0);
    }
    // The read loop ends only when every write end is closed, this process's copy included.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    // The pipe is emptied before the wait: a child with more text than the pipe holds would block
    // in write and never exit.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        text += " (the child process died)";
    }
    return text;
}

}  // namespace korvane::testing
