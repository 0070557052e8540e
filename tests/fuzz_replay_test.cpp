// The fuzz targets' property checks, run without libFuzzer over the seed corpus and
// over every input a fuzzing run found and we kept (fuzz/regressions/).
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/game_properties.h"
#include "fuzz/package_properties.h"
#include "fuzz/seed_corpus.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using testing::TempFolder;
using tools::IdFromValue;
using tools::PackagePlan;
using tools::PatchEntry;

std::string CheckBoth(const std::vector<std::uint8_t>& bytes) {
    if (std::string problem = fuzz::CheckPackageReaderInput(bytes); !problem.empty()) {
        return "reader: " + problem;
    }
    if (std::string problem = fuzz::CheckGameReaderInput(bytes); !problem.empty()) {
        return "game readers: " + problem;
    }
    TempFolder folder;
    if (std::string problem = fuzz::CheckFolderScanInput(folder.Folder(), bytes); !problem.empty()) {
        return "scan: " + problem;
    }
    return {};
}

TEST(FuzzReplay, KeptRegressionInputs) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KORVANE_FUZZ_REGRESSIONS)) {
        if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') {
            continue;
        }
        EXPECT_EQ(CheckBoth(testing::ReadFileBytes(entry.path().string())), "") << entry.path();
        ++replayed;
    }
    RecordProperty("replayed", replayed);
}

TEST(FuzzReplay, SeedCorpus) {
    for (const fuzz::Seed& seed : fuzz::MakeSeeds()) {
        EXPECT_EQ(CheckBoth(seed.bytes), "") << seed.name;
    }
}

// The model the fuzzers compare the reader with must itself follow the rules: the
// cases below come from the rules, not from either implementation.
TEST(FuzzReplay, ModelFollowsTheRules) {
    struct Case {
        std::uint32_t block;
        std::uint32_t regions;
        const char* column5;
    };
    const Case cases[] = {
        {1, 0x00000000, "00000000 - "},
        {169, 0x000000FF, "000000FF - NTSC/U"},
        {170, 0x00010000, "00010000 - PAL(A)"},
        {339, 0x00FE0000, "00FE0000 - PAL(E)"},
        {340, 0x0000FD00, "0000FD00 - NTSC/J(J) NTSC/J(0)"},
        {2, 0x0000FE00, "0000FE00 - NTSC/J(C) NTSC/J(0)"},
        {3, 0x7FFFFFFF, "7FFFFFFF - PAL NTSC/J NTSC/U"},
        {4, 0xFF000000, "FF000000 - "},
        {5, 0xFFFFFFFF, "FFFFFFFF - Region Free"},
    };
    for (const Case& c : cases) {
        PackagePlan plan;
        plan.mediaId = IdFromValue(0x0A0B0C0D);
        plan.patchName = "Model";
        plan.entries = {{"other", 0, {}}, PatchEntry(c.block, IdFromValue(0x11111111), 0),
                        PatchEntry(c.block, IdFromValue(0xABCDEF01), c.regions)};
        // Both entries point at the same data: the second write wins.
        const fuzz::ExpectedRow row = fuzz::ModelRow(tools::BuildPackage(plan));
        EXPECT_TRUE(row.listed);
        EXPECT_EQ(row.patchName, "Model");
        EXPECT_EQ(row.mediaId, "0A0B0C0D");
        EXPECT_EQ(row.xexMediaIds, "ABCDEF01 ABCDEF01 ") << c.block;
        EXPECT_EQ(row.regions, c.column5) << c.block;
    }
    // A block of 170 * 170 lies 173 hash blocks further on: data cut just before it
    // ends the walk, data there is read.
    PackagePlan far;
    far.entries = {PatchEntry(170 * 170, IdFromValue(0x28900000), 0x000000FF)};
    std::vector<std::uint8_t> bytes = tools::BuildPackage(far);
    ASSERT_EQ(bytes.size(), 49152 + (170 * 170 + 173) * 4096ull + 420);
    EXPECT_EQ(fuzz::ModelRow(bytes).xexMediaIds, "28900000 ");
    EXPECT_FALSE(fuzz::ModelRow(bytes).damaged);
    bytes.resize(bytes.size() - 1);
    EXPECT_EQ(fuzz::ModelRow(bytes).xexMediaIds, "");
    EXPECT_TRUE(fuzz::ModelRow(bytes).damaged) << "the executable is cut short";
}

}  // namespace
}  // namespace korvane
