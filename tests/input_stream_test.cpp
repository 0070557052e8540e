#include "platform/input_stream.h"

#include <gtest/gtest.h>

#include "tests/test_fixtures.h"

#include <array>
#include <numeric>
#include <vector>

namespace korvane::platform {
namespace {

using korvane::testing::CountingSource;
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
        stream.Seek(offset);
        ASSERT_EQ(stream.Read(field.data(), field.size()), field.size());
        for (std::size_t i = 0; i < field.size(); ++i) {
            EXPECT_EQ(field[i], bytes[offset + i]) << "offset " << offset;
        }
        EXPECT_EQ(stream.Tell(), offset + field.size());
    }
    EXPECT_FALSE(stream.Failed());
}

TEST(InputStream, ShortReadStoresWhatCameAndFails) {
    const auto bytes = Counting(10);
    MemorySource source(bytes);
    InputStream stream;
    stream.Attach(source);
    std::array<std::uint8_t, 4> field = {0xAA, 0xAA, 0xAA, 0xAA};
    stream.Seek(8);
    EXPECT_EQ(stream.Read(field.data(), field.size()), 2u);
    EXPECT_EQ(field, (std::array<std::uint8_t, 4>{8, 9, 0xAA, 0xAA}));
    EXPECT_TRUE(stream.Eof());
    EXPECT_TRUE(stream.Failed());
    EXPECT_FALSE(stream.Bad());
}

TEST(InputStream, FailedStreamNeitherMovesNorDelivers) {
    const auto bytes = Counting(100);
    MemorySource source(bytes);
    InputStream stream;
    stream.Attach(source);
    std::array<std::uint8_t, 4> field{};
    stream.Seek(200);
    EXPECT_EQ(stream.Read(field.data(), 4), 0u);
    ASSERT_TRUE(stream.Failed());

    field = {1, 2, 3, 4};
    stream.Seek(0);
    EXPECT_EQ(stream.Read(field.data(), 4), 0u);
    EXPECT_EQ(field, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(stream.Failed());
}

TEST(InputStream, AttachingClearsTheErrorStateAndTheBuffer) {
    const std::vector<std::uint8_t> first = {'L', 'I', 'V', 'E'};
    const std::vector<std::uint8_t> second = {'X'};
    MemorySource a(first);
    MemorySource b(second);
    InputStream stream;
    stream.Attach(a);
    std::array<std::uint8_t, 8> field{};
    stream.Read(field.data(), field.size());
    ASSERT_TRUE(stream.Failed());

    stream.Attach(b);
    EXPECT_FALSE(stream.Failed());
    EXPECT_FALSE(stream.Eof());
    std::array<std::uint8_t, 4> word{};
    EXPECT_EQ(stream.Read(word.data(), 4), 1u);
    EXPECT_EQ(word, (std::array<std::uint8_t, 4>{'X', 0, 0, 0})) << "no byte of the earlier source may show";
}

TEST(InputStream, HardErrorSetsBadAndFailed) {
    BrokenSource source;
    InputStream stream;
    stream.Attach(source);
    std::array<std::uint8_t, 4> field{};
    EXPECT_EQ(stream.Read(field.data(), 4), 0u);
    EXPECT_TRUE(stream.Bad());
    EXPECT_TRUE(stream.Failed());
}

TEST(InputStream, SeekEndThenBackToStartReadsFromStart) {
    const auto bytes = Counting(50);
    MemorySource source(bytes);
    InputStream stream;
    stream.Attach(source);
    stream.SeekEnd();
    EXPECT_EQ(stream.Tell(), 50u);
    stream.SeekEnd();
    std::array<std::uint8_t, 1> one{};
    EXPECT_EQ(stream.Read(one.data(), 1), 0u) << "nothing lies at the end";
    EXPECT_TRUE(stream.Failed());

    stream.Attach(source);
    stream.SeekEnd();
    stream.Seek(0);
    EXPECT_EQ(stream.Read(one.data(), 1), 1u);
    EXPECT_FALSE(stream.Failed());
}

TEST(InputStream, OffsetsBeyondSignedRangeAreRefused) {
    const auto bytes = Counting(4);
    MemorySource source(bytes);
    InputStream stream;
    stream.Attach(source);
    stream.Seek(~std::uint64_t{0} - 2);
    EXPECT_TRUE(stream.Failed());
}

TEST(InputStream, NearbyReadsShareOneCallAndEndOfDataIsRemembered) {
    const auto bytes = Counting(3000);
    CountingSource source(bytes);
    InputStream stream;
    stream.Attach(source);
    std::array<std::uint8_t, 64> entry{};
    for (int k = 0; k < 40; ++k) {
        ASSERT_EQ(stream.Read(entry.data(), entry.size()), entry.size());
    }
    EXPECT_EQ(source.calls, 1);
    stream.Seek(2990);
    EXPECT_EQ(stream.Read(entry.data(), entry.size()), 10u);
    EXPECT_EQ(source.calls, 1) << "the short first read already showed where the data ends";
}

TEST(InputStream, ReadsLargerThanTheBufferComeWhole) {
    const auto bytes = Counting(10000);
    MemorySource source(bytes);
    InputStream stream;
    stream.Attach(source);
    std::vector<std::uint8_t> all(9000);
    stream.Seek(500);
    ASSERT_EQ(stream.Read(all.data(), all.size()), all.size());
    EXPECT_TRUE(std::equal(all.begin(), all.end(), bytes.begin() + 500));
}

}  // namespace
}  // namespace korvane::platform
