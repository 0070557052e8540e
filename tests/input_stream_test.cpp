#include "platform/input_stream.h"

#include <gtest/gtest.h>

#include "scan/package_reader.h"
#include "tests/test_fixtures.h"
#include "tools/package_writer.h"

#include <algorithm>
#include <array>
#include <span>
#include <numeric>
#include <vector>

namespace korvane::platform {
namespace {

using korvane::testing::CountingSource;
using korvane::testing::DribblingSource;
std::vector<std::uint8_t> Counting(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

// A source whose reads fail like a disk that cannot be read.
class BrokenSource final : public ByteSource {
public:
    std::int64_t ReadAt(std::uint64_t, void*, std::size_t) override { return -1; }
    std::int64_t Size() override { return -1; }
};

TEST(InputStream, ReadsAtAbsolutePositionsAcrossBufferBoundaries) {
    const auto bytes = Counting(20000);
    MemorySource source(bytes);
    InputStream stream;
    stream.Attach(source);
    for (const std::uint64_t offset : {0u, 4094u, 8190u, 100u, 12000u}) {
        std::array<std::uint8_t, 8> field{};
        ASSERT_EQ(stream.ReadAt(offset, field.data(), field.size()), field.size());
        for (std::size_t i = 0; i < field.size(); ++i) {
            EXPECT_EQ(field[i], bytes[offset + i]) << "offset " << offset;
        }
    }
}

TEST(InputStream, ShortReadStoresWhatCameAndLeavesTheRest) {
    const auto bytes = Counting(10);
    MemorySource source(bytes);
    InputStream stream;
    stream.Attach(source);
    std::array<std::uint8_t, 4> field = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(stream.ReadAt(8, field.data(), field.size()), 2u);
    EXPECT_EQ(field, (std::array<std::uint8_t, 4>{8, 9, 0xAA, 0xAA}));
    EXPECT_EQ(stream.ReadAt(200, field.data(), field.size()), 0u) << "nothing lies past the end";
    EXPECT_EQ(stream.ReadAt(0, field.data(), field.size()), 4u) << "a short read spoils nothing after it";
}

TEST(InputStream, AttachingForgetsTheEarlierSource) {
    const std::vector<std::uint8_t> first = {'L', 'I', 'V', 'E'};
    const std::vector<std::uint8_t> second = {'X'};
    MemorySource a(first);
    MemorySource b(second);
    InputStream stream;
    stream.Attach(a);
    std::array<std::uint8_t, 8> field{};
    stream.ReadAt(0, field.data(), field.size());

    stream.Attach(b);
    std::array<std::uint8_t, 4> word{};
    EXPECT_EQ(stream.ReadAt(0, word.data(), 4), 1u);
    EXPECT_EQ(word, (std::array<std::uint8_t, 4>{'X', 0, 0, 0})) << "no byte of the earlier source may show";
}

TEST(InputStream, FailingSourcesAndImpossibleOffsetsDeliverNothing) {
    BrokenSource broken;
    InputStream stream;
    stream.Attach(broken);
    std::array<std::uint8_t, 4> field{};
    EXPECT_EQ(stream.ReadAt(0, field.data(), 4), 0u);

    const auto bytes = Counting(4);
    MemorySource source(bytes);
    stream.Attach(source);
    EXPECT_EQ(stream.ReadAt(~std::uint64_t{0} - 2, field.data(), 4), 0u);
    EXPECT_EQ(stream.ReadAt(std::uint64_t{1} << 63, field.data(), 4), 0u);

    InputStream detached;
    EXPECT_EQ(detached.ReadAt(0, field.data(), 4), 0u);
}

TEST(InputStream, NearbyReadsShareOneCallAndEndOfDataIsRemembered) {
    const auto bytes = Counting(3000);
    CountingSource source(bytes);
    InputStream stream;
    stream.Attach(source);
    std::array<std::uint8_t, 64> entry{};
    for (std::uint64_t k = 0; k < 40; ++k) {
        ASSERT_EQ(stream.ReadAt(64 * k, entry.data(), entry.size()), entry.size());
    }
    EXPECT_EQ(source.calls, 1);
    EXPECT_EQ(stream.ReadAt(2990, entry.data(), entry.size()), 10u);
    EXPECT_EQ(source.calls, 2) << "a field cut short by a short read is asked for again";
    EXPECT_EQ(stream.ReadAt(5000, entry.data(), entry.size()), 0u);
    EXPECT_EQ(stream.ReadAt(3000, entry.data(), entry.size()), 0u);
    EXPECT_EQ(source.calls, 2) << "a read that gave nothing showed where the data ends";
}

// A source that gives a few bytes at a time before its end (a network or user-space
// file system may): every field still comes whole.
TEST(InputStream, ShortReadsBeforeTheEndAreCompleted) {
    const auto bytes = Counting(20000);
    for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{4095}}) {
        DribblingSource source(bytes, most);
        InputStream stream;
        stream.Attach(source);
        for (const std::uint64_t offset : {0u, 4094u, 100u, 19990u}) {
            std::array<std::uint8_t, 8> field{};
            ASSERT_EQ(stream.ReadAt(offset, field.data(), field.size()), field.size()) << most << " at " << offset;
            for (std::size_t i = 0; i < field.size(); ++i) {
                EXPECT_EQ(field[i], bytes[offset + i]) << most << " at " << offset;
            }
        }
        std::array<std::uint8_t, 8> last{};
        EXPECT_EQ(stream.ReadAt(19996, last.data(), last.size()), 4u) << most;
    }
}

// A package read a few bytes at a time reads as it does from memory.
TEST(InputStream, PackageReadThroughShortReadsIsWhole) {
    tools::PackagePlan plan = korvane::testing::SamplePackage(0x4D53078A, "Update 3");
    plan.entries.push_back(tools::PatchEntry(7, tools::IdFromValue(0x5E6F7081), 0xFFFFFFFF));
    const std::vector<std::uint8_t> bytes = tools::BuildPackage(plan);
    MemorySource whole(bytes);
    const std::optional<Package> expected = ReadPackage(whole);
    ASSERT_TRUE(expected.has_value());
    ASSERT_EQ(expected->Executables.size(), 2u);
    DribblingSource dribbling(bytes, 3);
    const std::optional<Package> package = ReadPackage(dribbling);
    ASSERT_TRUE(package.has_value());
    EXPECT_EQ(package->PatchName, expected->PatchName);
    EXPECT_EQ(package->MediaId, expected->MediaId);
    EXPECT_EQ(package->DisplayName, expected->DisplayName);
    EXPECT_EQ(package->Problem, "");
    ASSERT_EQ(package->Executables.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(package->Executables[i].MediaId, expected->Executables[i].MediaId) << i;
        EXPECT_EQ(package->Executables[i].Regions, expected->Executables[i].Regions) << i;
    }
}

TEST(InputStream, ReadsLargerThanTheBufferComeWhole) {
    const auto bytes = Counting(10000);
    MemorySource source(bytes);
    InputStream stream;
    stream.Attach(source);
    std::vector<std::uint8_t> all(9000);
    ASSERT_EQ(stream.ReadAt(500, all.data(), all.size()), all.size());
    EXPECT_TRUE(std::equal(all.begin(), all.end(), bytes.begin() + 500));
}

}  // namespace
}  // namespace korvane::platform
