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
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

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

// Reused for every package: no allocation once they have grown.
std::string gXexIds;
std::string gRegions;
std::string gLine;
unsigned char gTable[kTableChunk];

void ScanTable(int fd) {
    gXexIds.clear();
    gRegions.clear();
    for (off_t at = kTableAt;; at += static_cast<off_t>(kTableChunk)) {
        const ssize_t got = pread(fd, gTable, kTableChunk, at);
        if (got <= 0) {
            return;
        }
        const std::size_t entries = static_cast<std::size_t>(got) / kEntryBytes;
        for (std::size_t k = 0; k < entries; ++k) {
            const unsigned char* entry = gTable + k * kEntryBytes;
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
            AppendHex(gXexIds, xex + 372, 4);
            gXexIds.push_back(' ');
            gRegions.clear();
            AppendHex(gRegions, xex + 416, 4);
            gRegions += " - ";
            AppendRegions(gRegions, std::uint32_t{xex[416]} << 24 | std::uint32_t{xex[417]} << 16 |
                                        std::uint32_t{xex[418]} << 8 | xex[419]);
        }
        if (static_cast<std::size_t>(got) < kTableChunk) {
            return;
        }
    }
}

void ScanFile(int folder, const char* name) {
    const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    unsigned char header[kHeaderBytes];
    unsigned char marker[4];
    // A file that ends within the first page cannot hold the marker: no second read.
    const ssize_t got = pread(fd, header, kHeaderBytes, 0);
    if (got < 4 || std::memcmp(header, "LIVE", 4) != 0 || got < static_cast<ssize_t>(kHeaderBytes) ||
        pread(fd, marker, 4, kMarkerAt) != 4 || std::memcmp(marker, "TUPD", 4) != 0) {
        close(fd);
        return;
    }
    // A file with the marker is longer than the header, so the header came whole.
    ScanTable(fd);
    close(fd);

    gLine.assign(name);
    gLine += " - ";
    for (std::size_t i = kNameAt; i < kNameEnd && header[i] != 0; i += 2) {
        gLine.push_back(static_cast<char>(header[i]));
    }
    gLine += " [";
    AppendHex(gLine, header + kMediaAt, 4);
    gLine += "] [";
    // Column 4 ends with a blank, trimmed in the line.
    gLine.append(gXexIds, 0, gXexIds.empty() ? 0 : gXexIds.size() - 1);
    gLine += "] - ";
    gLine += gRegions;
    gLine.push_back('\n');
    Emit(gLine);
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : ".";
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        static const char kMessage[] = "korvane-baseline: cannot list the folder\n";
        return write(2, kMessage, sizeof kMessage - 1) < 0 ? 1 : 1;
    }
    alignas(8) static char listing[1 << 16];
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, listing, sizeof listing);
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const DirEntry64*>(listing + at);
            at += entry->reclen;
            unsigned char type = entry->type;
            if (type == DT_UNKNOWN || type == DT_LNK) {
                struct stat status;
                if (fstatat(folder, entry->name, &status, 0) != 0) {
                    type = DT_REG;  // try it; the open tells
                } else {
                    type = S_ISREG(status.st_mode) ? DT_REG : DT_DIR;
                }
            }
            if (type == DT_REG) {
                ScanFile(folder, entry->name);
            }
        }
    }
    close(folder);
    Flush();
    return 0;
}
