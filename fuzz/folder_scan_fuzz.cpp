// Fuzz target: the scan of a folder holding one file with the fuzzed bytes, which
// must list exactly what the reader over the same bytes in memory gives (and that,
// what the model says). Short inputs also describe a package, scanned the same way.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/package_properties.h"

namespace {

// One folder per run of the fuzzer, removed at exit. The path is never freed, so the
// exit handler can still use it.
const std::string& Folder() {
    static const std::string* const folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korvane-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("korvane fuzz: cannot make a temporary folder");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Folder(), ignored);
        });
        return new std::string(pattern + "/");
    }();
    return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = korvane::fuzz::CheckFolderScanInput(Folder(), {data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "property violated: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
