// Fuzz target: the package reader over bytes in memory, checked against the model:
// the input itself, and for short inputs also the package they describe. The same
// bytes also go through the game readers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/game_properties.h"
#include "fuzz/package_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = korvane::fuzz::CheckPackageReaderInput({data, size});
    if (problem.empty()) {
        problem = korvane::fuzz::CheckGameReaderInput({data, size});
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "property violated: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
