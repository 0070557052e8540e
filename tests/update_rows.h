// Rows of updates made up in memory, as the newest rule, the games' records and the copy
// plan read them: the IDs, the version, the executables' media IDs and a damage mark,
// without a package file behind them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "results/result_table.h"
#include "scan/package.h"

namespace korvane::testing {

// An ID from its value, the highest byte first.
inline Bytes4 Id(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// A version from its numbers.
constexpr std::uint32_t V(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint32_t qfe) {
    return major << 28 | minor << 24 | build << 8 | qfe;
}

struct Update {
    std::string name;
    std::uint32_t titleId;
    std::uint32_t mediaId;
    std::uint32_t version;
    bool damaged = false;
    std::vector<std::uint32_t> executables = {};  // their media IDs, each for every region
    std::u16string titleName = {};
};

// The rows of the updates, in their order; a damaged one with the problem a package
// whose patch executable lies beyond its end has.
inline Results ResultsOf(const std::vector<Update>& updates) {
    Results results;
    for (const Update& update : updates) {
        Package package;
        package.TitleId = Id(update.titleId);
        package.MediaId = Id(update.mediaId);
        for (const std::uint32_t executable : update.executables) {
            package.Executables.push_back({Id(executable), Id(0xFFFFFFFF)});
        }
        package.Version = update.version;
        package.TitleName = update.titleName;
        if (update.damaged) {
            package.Problem = "a patch executable lies beyond the end of the file";
        }
        FinishRow(results, update.name, std::move(package));
    }
    return results;
}

}  // namespace korvane::testing
