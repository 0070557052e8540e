// Matching packages against games (Google Benchmark): the games are indexed by title
// ID, so the time grows with the packages and the games, not with their product. The
// reported complexity (oN) says whether it stays linear.
//   korvane-bench-fit [--benchmark_...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "scan/game_fit.h"

namespace {

using korvane::Bytes4;

Bytes4 Id(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// `count` games, two discs per title for half of them.
std::vector<korvane::Game> Games(std::int64_t count) {
    std::vector<korvane::Game> games(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < games.size(); ++i) {
        games[i].TitleId = Id(0x4B520000u + static_cast<std::uint32_t>(i / 2));
        games[i].MediaId = Id(0x10000000u + static_cast<std::uint32_t>(i));
    }
    return games;
}

// `count` packages with two patch executables each; their title IDs spread over twice
// as many titles as the games have, so some fit, some are for another disc and some
// match no game.
std::vector<korvane::Package> Packages(std::int64_t count, std::int64_t games) {
    std::vector<korvane::Package> packages(static_cast<std::size_t>(count));
    std::uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (korvane::Package& package : packages) {
        const std::uint32_t game = next() % static_cast<std::uint32_t>(2 * games);
        package.TitleId = Id(0x4B520000u + game / 2);
        package.MediaId = Id(next());
        package.Executables = {{Id(0x10000000u + game), {}}, {Id(next()), {}}};
    }
    return packages;
}

void Match(benchmark::State& state, std::int64_t packageCount, std::int64_t gameCount) {
    const std::vector<korvane::Game> games = Games(gameCount);
    const std::vector<korvane::Package> packages = Packages(packageCount, gameCount);
    for (auto _ : state) {
        const korvane::FitIndex index(games);
        std::size_t fits = 0;
        for (const korvane::Package& package : packages) {
            fits += index.GamesFitted(package).size();
        }
        benchmark::DoNotOptimize(fits);
    }
    state.SetComplexityN(packageCount + gameCount);
}

// 1,000 games, 2,500 to 40,000 packages.
void BM_MorePackages(benchmark::State& state) { Match(state, state.range(0), 1000); }
BENCHMARK(BM_MorePackages)->RangeMultiplier(2)->Range(2500, 40000)->Complexity(benchmark::oN);

// 10,000 packages, 250 to 4,000 games.
void BM_MoreGames(benchmark::State& state) { Match(state, 10000, state.range(0)); }
BENCHMARK(BM_MoreGames)->RangeMultiplier(2)->Range(250, 4000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
