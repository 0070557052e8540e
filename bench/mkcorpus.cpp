// korvane-mkcorpus: writes the folders the benchmarks scan. The same arguments always
// give the same bytes (fixed seed), so two runs of the benchmark scan the same data.
//
//   korvane-mkcorpus FOLDER N P [--seed S]
//       N files, P of them title update packages with 10 file-table entries (every
//       fifth a patch executable); the others 0 to 16 KiB of noise, one in ten
//       beginning with "LIVE"
//   korvane-mkcorpus --big-table FILE ENTRIES
//       one package whose file table has ENTRIES patch-executable entries
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/package_writer.h"

namespace {

using korvane::tools::IdFromValue;
using korvane::tools::PackagePlan;
using korvane::tools::PatchEntry;
using korvane::tools::TableEntry;

constexpr std::uint64_t kFileTable = 49152;
constexpr std::size_t kTableEntry = 64;
constexpr std::uint32_t kRegionValues[] = {0xFFFFFFFFu, 0x000000FFu, 0x00FF0000u, 0x0000FF00u,
                                           0x00FF00FFu, 0x00010300u, 0x00FE0000u, 0x00000000u};

// splitmix64: small, fast, and the same on every platform and library (the
// standard distributions are not).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }

private:
    std::uint64_t state_;
};

int Usage() {
    std::fputs("usage: korvane-mkcorpus FOLDER N P [--seed S]\n"
               "       korvane-mkcorpus --big-table FILE ENTRIES\n",
               stderr);
    return 2;
}

bool ParseCount(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return *text != '\0' && *end == '\0' && errno == 0;
}

std::string FileName(std::uint64_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "file%07llu.dat", static_cast<unsigned long long>(index));
    return name;
}

// A package of ten table entries; entries 5 and 10 are patch executables whose data
// follows the table. Its metadata holds texts and two icons of about 3 KiB each, as
// real packages do (taken from the index, so the random numbers are those of before).
PackagePlan SmallPackage(std::uint64_t index, Random& random) {
    PackagePlan plan;
    plan.mediaId = IdFromValue(static_cast<std::uint32_t>(random.Next()));
    plan.patchName = "Title Update " + std::to_string(index);
    plan.titleName = u"Sample Game " + std::u16string(1, static_cast<char16_t>(u'A' + index % 26));
    plan.publisher = u"Korvane Samples";
    plan.description = u"A title update of the benchmark corpus";
    plan.titleId = IdFromValue(0x4B520000u + static_cast<std::uint32_t>(index % 1000));
    plan.version = 0x00000200u + static_cast<std::uint32_t>(index % 7);
    plan.baseVersion = 0x00000100u;
    plan.packageIcon = korvane::tools::MakePng(32, 32, static_cast<std::uint32_t>(index * 2654435761u) & 0xFFFFFF);
    plan.gameIcon = korvane::tools::MakePng(32, 32, static_cast<std::uint32_t>(index * 40503u) & 0xFFFFFF);
    for (std::uint32_t k = 0; k < 10; ++k) {
        const std::uint32_t block = 1 + k;
        if (k % 5 == 4) {
            plan.entries.push_back(PatchEntry(block, IdFromValue(static_cast<std::uint32_t>(random.Next())),
                                              kRegionValues[random.Below(std::size(kRegionValues))]));
        } else {
            plan.entries.push_back(TableEntry{"content/file" + std::to_string(k) + ".bin", block, std::nullopt});
        }
    }
    return plan;
}

bool WriteNoise(const std::string& path, std::uint32_t size, bool live, Random& random, std::vector<std::uint8_t>& buffer) {
    buffer.resize(size);
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t word = random.Next();
        std::memcpy(buffer.data() + i, &word, std::min<std::size_t>(8, size - i));
    }
    if (live) {
        std::memcpy(buffer.data(), "LIVE", 4);
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const ssize_t put = size == 0 ? 0 : write(fd, buffer.data(), size);
    return close(fd) == 0 && put == static_cast<ssize_t>(size);
}

int MakeFolder(const std::string& folder, std::uint64_t count, std::uint64_t packages, std::uint64_t seed) {
    if (packages > count) {
        std::fputs("korvane-mkcorpus: more packages than files\n", stderr);
        return 2;
    }
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "korvane-mkcorpus: cannot create %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    Random random(seed);
    // Which files are packages: a fixed shuffle, so they are spread over the folder.
    std::vector<bool> isPackage(count, false);
    std::vector<std::uint64_t> order(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        order[i] = i;
    }
    for (std::uint64_t i = count; i > 1; --i) {
        std::swap(order[i - 1], order[random.Next() % i]);
    }
    for (std::uint64_t i = 0; i < packages; ++i) {
        isPackage[order[i]] = true;
    }

    std::vector<std::uint8_t> buffer;
    std::uint64_t others = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string path = folder + "/" + FileName(i);
        std::string error;
        if (isPackage[i]) {
            if (!korvane::tools::WritePackage(path, SmallPackage(i, random), &error)) {
                std::fprintf(stderr, "korvane-mkcorpus: %s\n", error.c_str());
                return 1;
            }
            continue;
        }
        const bool live = others++ % 10 == 0;
        std::uint32_t size = random.Below(16 * 1024 + 1);
        if (live && size < 4) {
            size = 4;
        }
        if (!WriteNoise(path, size, live, random, buffer)) {
            std::fprintf(stderr, "korvane-mkcorpus: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}

// One package whose table holds `entries` patch executables. Their data is spread
// over 1,000 blocks after the table (each block read many times), which keeps the
// file small while every entry still costs a full executable read.
int MakeBigTable(const std::string& path, std::uint64_t entries) {
    if (entries == 0 || entries > 4'000'000) {
        std::fputs("korvane-mkcorpus: ENTRIES must be 1 to 4000000\n", stderr);
        return 2;
    }
    const std::uint64_t tableEnd = kFileTable + (entries + 1) * kTableEntry;
    std::uint32_t firstBlock = 0;
    while (korvane::tools::DataOffset(firstBlock) < tableEnd) {
        ++firstBlock;
    }
    constexpr std::uint32_t kDataBlocks = 1000;
    PackagePlan plan;
    plan.mediaId = IdFromValue(0x4B525600u);
    plan.patchName = "Big table";
    plan.entries.reserve(entries);
    for (std::uint64_t k = 0; k < entries; ++k) {
        const std::uint32_t slot = static_cast<std::uint32_t>(k % kDataBlocks);
        // Entries that share a block write the same executable, so the data stays consistent.
        Random blockRandom(slot + 1);
        plan.entries.push_back(PatchEntry(firstBlock + slot, IdFromValue(static_cast<std::uint32_t>(blockRandom.Next())),
                                          kRegionValues[slot % std::size(kRegionValues)]));
    }
    std::string error;
    if (!korvane::tools::WritePackage(path, plan, &error)) {
        std::fprintf(stderr, "korvane-mkcorpus: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--big-table") == 0) {
        std::uint64_t entries = 0;
        if (!ParseCount(argv[3], entries)) {
            return Usage();
        }
        return MakeBigTable(argv[2], entries);
    }
    if (argc != 4 && argc != 6) {
        return Usage();
    }
    std::uint64_t count = 0;
    std::uint64_t packages = 0;
    std::uint64_t seed = 5;
    if (!ParseCount(argv[2], count) || !ParseCount(argv[3], packages)) {
        return Usage();
    }
    if (argc == 6 && (std::strcmp(argv[4], "--seed") != 0 || !ParseCount(argv[5], seed))) {
        return Usage();
    }
    return MakeFolder(argv[1], count, packages, seed);
}
