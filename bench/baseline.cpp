// korvane-baseline: the same job as `korvane-scan FOLDER` with as few system calls as
// we know how to make, written on its own (it shares no code with the core) so the
// benchmark can both time the core against it and check that both print the same
// summary lines.
//
// Per entry: the type comes from the listing (a status query only where the listing
// cannot say); per file: openat, one pread of the first page (the header fields up to
// byte 1297, and whether the file goes on), one close. A "LIVE" file longer than a page
// adds one pread at 38682; a package adds one pread per 1,024 table entries and one per
// patch executable. No stdio: the lines go out through one
// buffer and write().
//
//   korvane-baseline [--threads N | --name-order] [FOLDER]
//
// With --name-order one thread lists the whole folder first, sorts the names (bytes
// with ASCII letters folded to upper case, ties by the bytes: the order korvane-scan
// prints in) and then opens, reads and closes each file in that order.
//
// With N > 1 the main thread lists the folder and hands the entries, as each listing
// buffer comes in, to N reader threads; each file is read by one of them, with exactly
// the reads above, and the lines are printed in the listing's order once all are read.
// N = 1 (the default) lists and reads in one thread, one entry after the other.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kHeaderBytes = 4096;  // the first page: the header fields, and whether the file is longer
constexpr std::size_t kNameEnd = 1298;
constexpr off_t kMarkerAt = 38682;
constexpr std::size_t kMediaAt = 852;
constexpr std::size_t kNameAt = 1042;
constexpr off_t kTableAt = 49152;
constexpr std::size_t kEntryBytes = 64;
constexpr std::size_t kTableChunk = 1024 * kEntryBytes;
constexpr std::size_t kXexBytes = 420;  // marker, media ID at 372, regions at 416

struct DirEntry64 {
    std::uint64_t ino;
    std::int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

char gOut[1 << 16];
std::size_t gOutUsed = 0;

void Flush() {
    std::size_t done = 0;
    while (done < gOutUsed) {
        const ssize_t put = write(1, gOut + done, gOutUsed - done);
        if (put <= 0) {
            _exit(1);
        }
        done += static_cast<std::size_t>(put);
    }
    gOutUsed = 0;
}

void Emit(const char* data, std::size_t size) {
    while (size > 0) {
        if (gOutUsed == sizeof gOut) {
            Flush();
        }
        const std::size_t n = size < sizeof gOut - gOutUsed ? size : sizeof gOut - gOutUsed;
        std::memcpy(gOut + gOutUsed, data, n);
        gOutUsed += n;
        data += n;
        size -= n;
    }
}

void Emit(const std::string& text) { Emit(text.data(), text.size()); }

void AppendHex(std::string& out, const unsigned char* bytes, std::size_t count) {
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 15]);
    }
}

std::uint64_t DataOffset(std::uint32_t block) {
    std::uint64_t offset = kTableAt + std::uint64_t{block} * 4096;
    for (std::uint64_t level = block / 170; level > 0; level /= 170) {
        offset += (level + 1) * 4096;
    }
    return offset;
}

void AppendRegions(std::string& out, std::uint32_t v) {
    if (v == 0xFFFFFFFFu) {
        out += "Region Free";
        return;
    }
    const std::size_t start = out.size();
    if ((v & 0x00FF0000u) == 0x00FF0000u) {
        out += "PAL ";
    } else {
        if (v & 0x00010000u) out += "PAL(A) ";
        if ((v & 0x00FE0000u) == 0x00FE0000u) out += "PAL(E) ";
    }
    if ((v & 0x0000FF00u) == 0x0000FF00u) {
        out += "NTSC/J ";
    } else {
        if (v & 0x00000100u) out += "NTSC/J(J) ";
        if (v & 0x00000200u) out += "NTSC/J(C) ";
        if ((v & 0x0000FC00u) == 0x0000FC00u) out += "NTSC/J(0) ";
    }
    if ((v & 0x000000FFu) == 0x000000FFu) out += "NTSC/U ";
    if (out.size() > start) {
        out.pop_back();  // the last name's blank
    }
}

bool IsPatchName(const unsigned char* entry) {
    static const char kName[] = "default.xexp";
    for (std::size_t i = 0; i < 12; ++i) {
        unsigned char c = entry[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        if (c != static_cast<unsigned char>(kName[i])) return false;
    }
    return entry[12] == 0;
}

// One per reading thread, reused for every package: no allocation once they have grown.
struct Scratch {
    std::string xexIds;
    std::string regions;
    unsigned char table[kTableChunk];
};

void ScanTable(int fd, Scratch& s) {
    s.xexIds.clear();
    s.regions.clear();
    for (off_t at = kTableAt;; at += static_cast<off_t>(kTableChunk)) {
        const ssize_t got = pread(fd, s.table, kTableChunk, at);
        if (got <= 0) {
            return;
        }
        const std::size_t entries = static_cast<std::size_t>(got) / kEntryBytes;
        for (std::size_t k = 0; k < entries; ++k) {
            const unsigned char* entry = s.table + k * kEntryBytes;
            if (entry[0] == 0) {
                return;
            }
            if (!IsPatchName(entry)) {
                continue;
            }
            const std::uint32_t block = entry[47] | std::uint32_t{entry[48]} << 8 | std::uint32_t{entry[49]} << 16;
            unsigned char xex[kXexBytes];
            const ssize_t n = pread(fd, xex, kXexBytes, static_cast<off_t>(DataOffset(block)));
            if (n < 4) {
                return;
            }
            if (std::memcmp(xex, "XEX2", 4) != 0) {
                continue;
            }
            if (n < static_cast<ssize_t>(kXexBytes)) {
                return;
            }
            AppendHex(s.xexIds, xex + 372, 4);
            s.xexIds.push_back(' ');
            s.regions.clear();
            AppendHex(s.regions, xex + 416, 4);
            s.regions += " - ";
            AppendRegions(s.regions, std::uint32_t{xex[416]} << 24 | std::uint32_t{xex[417]} << 16 |
                                        std::uint32_t{xex[418]} << 8 | xex[419]);
        }
        if (static_cast<std::size_t>(got) < kTableChunk) {
            return;
        }
    }
}

// Appends the file's summary line to `line` when it is a package; false when not.
bool ScanFile(int folder, const char* name, Scratch& s, std::string& line) {
    const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    unsigned char header[kHeaderBytes];
    unsigned char marker[4];
    // A file that ends within the first page cannot hold the marker: no second read.
    const ssize_t got = pread(fd, header, kHeaderBytes, 0);
    if (got < 4 || std::memcmp(header, "LIVE", 4) != 0 || got < static_cast<ssize_t>(kHeaderBytes) ||
        pread(fd, marker, 4, kMarkerAt) != 4 || std::memcmp(marker, "TUPD", 4) != 0) {
        close(fd);
        return false;
    }
    // A file with the marker is longer than the header, so the header came whole.
    ScanTable(fd, s);
    close(fd);

    line += name;
    line += " - ";
    for (std::size_t i = kNameAt; i < kNameEnd && header[i] != 0; i += 2) {
        line.push_back(static_cast<char>(header[i]));
    }
    line += " [";
    AppendHex(line, header + kMediaAt, 4);
    line += "] [";
    // Column 4 ends with a blank, trimmed in the line.
    line.append(s.xexIds, 0, s.xexIds.empty() ? 0 : s.xexIds.size() - 1);
    line += "] - ";
    line += s.regions;
    line.push_back('\n');
    return true;
}

// The listing's entry type, with a status query only where the listing cannot say.
bool IsFile(int folder, const char* name, unsigned char type) {
    if (type == DT_UNKNOWN || type == DT_LNK) {
        struct stat status;
        if (fstatat(folder, name, &status, 0) != 0) {
            return true;  // try it; the open tells
        }
        return S_ISREG(status.st_mode);
    }
    return type == DT_REG;
}

// Lists the folder one getdents64 buffer at a time: `onEntry(name, type)` for every
// entry, then `onBuffer()` after each buffer.
template <typename OnEntry, typename OnBuffer>
void ListFolder(int folder, OnEntry onEntry, OnBuffer onBuffer) {
    alignas(8) static char listing[1 << 16];
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, listing, sizeof listing);
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const DirEntry64*>(listing + at);
            at += entry->reclen;
            onEntry(entry->name, entry->type);
        }
        onBuffer();
    }
}

void ScanInOneThread(int folder) {
    static Scratch scratch;
    std::string line;
    ListFolder(
        folder,
        [&](const char* name, unsigned char type) {
            if (IsFile(folder, name, type)) {
                line.clear();
                if (ScanFile(folder, name, scratch, line)) {
                    Emit(line);
                }
            }
        },
        [] {});
}

// The whole listing first, then every file in name order.
void ScanInNameOrder(int folder) {
    static Scratch scratch;
    std::vector<std::pair<std::string, unsigned char>> entries;
    ListFolder(
        folder, [&](const char* name, unsigned char type) { entries.emplace_back(name, type); }, [] {});
    const auto key = [](const std::string& name) {
        std::string upper = name;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return upper;
    };
    std::vector<std::string> keys;
    std::vector<std::size_t> order(entries.size());
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        keys.push_back(key(entries[i].first));
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return keys[a] != keys[b] ? keys[a] < keys[b] : entries[a].first < entries[b].first;
    });
    std::string line;
    for (const std::size_t i : order) {
        if (IsFile(folder, entries[i].first.c_str(), entries[i].second)) {
            line.clear();
            if (ScanFile(folder, entries[i].first.c_str(), scratch, line)) {
                Emit(line);
            }
        }
    }
}

// The entries listed so far, in blocks that never move once written: the lister appends
// and publishes the count; readers claim the next index with one atomic increment.
class Entries {
public:
    struct Entry {
        std::string name;
        std::string line;  // the summary line, when the file is a package
        unsigned char type;
    };
    static constexpr std::size_t kBlock = 4096;
    static constexpr std::size_t kMaxBlocks = 1 << 16;  // 268 million entries

    Entries() : blocks_(new std::unique_ptr<Entry[]>[kMaxBlocks]) {}

    // Lister only.
    void Append(const char* name, unsigned char type) {
        const std::size_t index = count_;
        if (index % kBlock == 0) {
            if (index / kBlock == kMaxBlocks) {
                static const char kMessage[] = "korvane-baseline: too many entries\n";
                _exit(write(2, kMessage, sizeof kMessage - 1) < 0 ? 1 : 1);
            }
            blocks_[index / kBlock].reset(new Entry[kBlock]);
        }
        Entry& entry = At(index);
        entry.name.assign(name);
        entry.type = type;
        ++count_;
    }
    void Publish(bool done) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            published_.store(count_, std::memory_order_release);
            done_ = done;
        }
        listed_.notify_all();
    }

    // Readers: the next unclaimed entry, waiting for the lister when it is ahead of it;
    // null once every entry is claimed.
    Entry* Claim() {
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        if (index >= published_.load(std::memory_order_acquire)) {
            std::unique_lock<std::mutex> lock(mutex_);
            listed_.wait(lock, [&] { return done_ || index < published_.load(std::memory_order_relaxed); });
            if (index >= published_.load(std::memory_order_relaxed)) {
                return nullptr;
            }
        }
        return &At(index);
    }

    std::size_t Count() const { return count_; }
    Entry& At(std::size_t index) { return blocks_[index / kBlock][index % kBlock]; }

private:
    std::unique_ptr<std::unique_ptr<Entry[]>[]> blocks_;
    std::size_t count_ = 0;
    std::atomic<std::size_t> published_{0};
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable listed_;
    bool done_ = false;
};

void ScanInThreads(int folder, unsigned threads) {
    Entries entries;
    std::vector<std::thread> readers;
    readers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        readers.emplace_back([&entries, folder] {
            auto scratch = std::make_unique<Scratch>();
            while (Entries::Entry* entry = entries.Claim()) {
                if (IsFile(folder, entry->name.c_str(), entry->type)) {
                    ScanFile(folder, entry->name.c_str(), *scratch, entry->line);
                }
            }
        });
    }
    ListFolder(
        folder, [&entries](const char* name, unsigned char type) { entries.Append(name, type); },
        [&entries] { entries.Publish(false); });
    entries.Publish(true);
    for (std::thread& reader : readers) {
        reader.join();
    }
    for (std::size_t i = 0; i < entries.Count(); ++i) {
        const std::string& line = entries.At(i).line;
        Emit(line.data(), line.size());
    }
}

}  // namespace

int Usage() {
    static const char kMessage[] = "usage: korvane-baseline [--threads N | --name-order] [FOLDER]\n";
    return write(2, kMessage, sizeof kMessage - 1) < 0 ? 2 : 2;
}

int main(int argc, char** argv) {
    const char* path = ".";
    unsigned threads = 1;
    bool havePath = false;
    bool nameOrder = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long n = std::strtoul(argv[++i], &end, 10);
            if (*end != '\0' || n < 1 || n > 1024) {
                return Usage();
            }
            threads = static_cast<unsigned>(n);
        } else if (std::strcmp(argv[i], "--name-order") == 0) {
            nameOrder = true;
        } else if (argv[i][0] == '-' || havePath) {
            return Usage();
        } else {
            path = argv[i];
            havePath = true;
        }
    }
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        static const char kMessage[] = "korvane-baseline: cannot list the folder\n";
        return write(2, kMessage, sizeof kMessage - 1) < 0 ? 1 : 1;
    }
    if (nameOrder && threads != 1) {
        return Usage();
    }
    if (nameOrder) {
        ScanInNameOrder(folder);
    } else if (threads == 1) {
        ScanInOneThread(folder);
    } else {
        ScanInThreads(folder, threads);
    }
    close(folder);
    Flush();
    return 0;
}
