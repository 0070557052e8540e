#include "collection/newest.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "scan/game_fit.h"
#include "scan/package_reader.h"

namespace korvane {

namespace {

// A version's numbers, most significant first: bits 28-31, 24-27, 8-23 and 0-7.
std::array<std::uint32_t, 4> VersionNumbers(std::uint32_t version) {
    return {version >> 28, (version >> 24) & 0xF, (version >> 8) & 0xFFFF, version & 0xFF};
}

const Package& PackageAt(const Results& results, std::size_t row) { return results.Rows[row].Package; }

// The rows that compete for being newest, one list per game (rows that fit it) or,
// without games, per group (same title ID and package media ID); each in row order.
std::vector<std::vector<std::size_t>> Competitions(const Results& results, std::span<const Game> games) {
    std::vector<std::vector<std::size_t>> lists;
    if (!games.empty()) {
        lists.resize(games.size());
        const FitIndex index(games);
        for (std::size_t row = 0; row < results.Rows.size(); ++row) {
            for (const std::size_t game : index.GamesFitted(PackageAt(results, row))) {
                lists[game].push_back(row);
            }
        }
        return lists;
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> groupOf;
    for (std::size_t row = 0; row < results.Rows.size(); ++row) {
        const Package& package = PackageAt(results, row);
        const auto key = std::make_pair(ReadBigEndian32(package.TitleId.data()), ReadBigEndian32(package.MediaId.data()));
        const auto [place, added] = groupOf.emplace(key, lists.size());
        if (added) {
            lists.emplace_back();
        }
        lists[place->second].push_back(row);
    }
    return lists;
}

}  // namespace

int CompareVersions(std::uint32_t a, std::uint32_t b) {
    const auto left = VersionNumbers(a);
    const auto right = VersionNumbers(b);
    return left < right ? -1 : left > right ? 1 : 0;
}

std::optional<std::size_t> NewestOf(const Results& results, std::span<const std::size_t> rows) {
    std::optional<std::size_t> newest;
    for (const std::size_t row : rows) {
        const Package& package = PackageAt(results, row);
        // Only a higher version takes over: of equal ones the first stays newest.
        if (!package.Damaged() &&
            (!newest || CompareVersions(package.Version, PackageAt(results, *newest).Version) > 0)) {
            newest = row;
        }
    }
    return newest;
}

std::vector<std::size_t> NewestFirst(const Results& results, std::vector<std::size_t> rows) {
    std::stable_sort(rows.begin(), rows.end(), [&results](std::size_t a, std::size_t b) {
        const Package& left = PackageAt(results, a);
        const Package& right = PackageAt(results, b);
        if (left.Damaged() != right.Damaged()) {
            return !left.Damaged();
        }
        return CompareVersions(left.Version, right.Version) > 0;
    });
    return rows;
}

std::vector<Standing> Standings(const Results& results, std::span<const Game> games) {
    std::vector<Standing> standings(results.Rows.size());
    const std::vector<std::vector<std::size_t>> competitions = Competitions(results, games);
    std::vector<std::optional<std::size_t>> newest;
    for (const std::vector<std::size_t>& rows : competitions) {
        newest.push_back(NewestOf(results, rows));
        if (newest.back()) {
            standings[*newest.back()].Newest = true;
        }
    }
    // The rest are superseded by the newest of the first game (group) they are in.
    for (std::size_t i = 0; i < competitions.size(); ++i) {
        if (!newest[i]) {
            continue;
        }
        for (const std::size_t row : competitions[i]) {
            Standing& standing = standings[row];
            if (standing.Newest || standing.SupersededBy) {
                continue;
            }
            standing.SupersededBy = newest[i];
            standing.SameVersion =
                CompareVersions(PackageAt(results, row).Version, PackageAt(results, *newest[i]).Version) == 0;
        }
    }
    return standings;
}

std::vector<std::size_t> NewestRows(const Results& results, std::span<const Game> games) {
    std::vector<std::size_t> rows;
    const std::vector<Standing> standings = Standings(results, games);
    for (std::size_t row = 0; row < standings.size(); ++row) {
        if (standings[row].Newest) {
            rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace korvane
