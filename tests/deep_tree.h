// Chains of nested folders deeper than one path can name (POSIX): made, filled and
// removed with calls relative to a folder's handle, one handle at a time, as no shell
// or whole-path call can reach their bottom.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvane::testing {

// Writes `bytes` as the file `name` in the folder `folder`, leaving its zero blocks as
// holes.
inline void WriteFileAt(int folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    constexpr std::size_t kBlock = 4096;
    for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
        const std::size_t count = std::min(kBlock, bytes.size() - at);
        bool zero = true;
        for (std::size_t i = at; i < at + count && zero; ++i) {
            zero = bytes[i] == 0;
        }
        if (!zero) {
            ASSERT_EQ(pwrite(fd, bytes.data() + at, count, static_cast<off_t>(at)), static_cast<ssize_t>(count));
        }
    }
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
    close(fd);
}

// Makes `depth` folders named `name`, each inside the one before, the first inside
// `top`, and calls `fill` with a handle of each and its depth (1 for the first).
inline void MakeFolderChain(const std::string& top, const std::string& name, int depth,
                            const std::function<void(int folder, int depth)>& fill) {
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << top;
    for (int level = 1; level <= depth; ++level) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0) << level;
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        ASSERT_GE(next, 0) << level;
        fd = next;
        fill(fd, level);
    }
    close(fd);
}

// Removes the folder `top` and everything in it, at any depth: goes down to a folder
// without subfolders, empties it, removes it from its parent and goes back up, holding
// one folder's handle at a time.
inline void RemoveTree(const std::string& top) {
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    std::vector<std::string> down;  // the names gone down through
    for (;;) {
        std::string subfolder;
        if (DIR* dir = fdopendir(dup(fd)); dir != nullptr) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..") {
                    continue;
                }
                struct stat status {};
                if (fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)) {
                    subfolder = name;
                    break;
                }
                unlinkat(fd, name.c_str(), 0);
            }
            closedir(dir);
        }
        if (!subfolder.empty()) {
            const int next = openat(fd, subfolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                break;
            }
            close(fd);
            fd = next;
            down.push_back(subfolder);
            continue;
        }
        if (down.empty()) {
            break;
        }
        const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        if (parent < 0) {
            return;
        }
        fd = parent;
        unlinkat(fd, down.back().c_str(), AT_REMOVEDIR);
        down.pop_back();
    }
    close(fd);
    rmdir(top.c_str());
}

}  // namespace korvane::testing
