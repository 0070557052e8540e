// Fuzz target: the game readers over bytes in memory, and for short inputs over the
// disc image they describe. Every input must end as a game or as "not a game" with a
// reason, after reads bounded by what the file holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/game_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = korvane::fuzz::CheckGameReaderInput({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "property violated: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
