// The number of reads that reach the file: a file that is no package costs one, a
// package one per place it is read from. Counted, never timed.
#include <gtest/gtest.h>

#include "tests/test_fixtures.h"

#include <numeric>
#include <vector>

#include "platform/byte_source.h"
#include "platform/input_stream.h"
#include "scan/package_reader.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using korvane::testing::CountingSource;
using Bytes = std::vector<std::uint8_t>;

// Reads `bytes` as the scan does and returns how many reads reached the source (and
// in `asked` how many bytes they asked for).
int ReadsToScan(const Bytes& bytes, bool& listed, bool icons = true, bool metadata = true,
                std::size_t* asked = nullptr) {
    CountingSource source(bytes);
    listed = ReadPackage(source, icons, metadata).has_value();
    if (asked != nullptr) {
        *asked = source.asked;
    }
    return source.calls;
}

TEST(ReadCost, EachPlaceOfAFileIsReadOnce) {
    tools::PackagePlan package;
    package.entries = {{"content.bin", 0, {}},
                       tools::PatchEntry(200, tools::IdFromValue(1), 0xFF),
                       {"more.bin", 1, {}},
                       tools::PatchEntry(300, tools::IdFromValue(2), 0xFF)};
    Bytes live(5000, 0);
    live[0] = 'L', live[1] = 'I', live[2] = 'V', live[3] = 'E';
    Bytes longNoise(100000, 0x5A);

    // The bytes asked for: a page where many fields may lie (the header, the metadata,
    // the table), the marker alone, and an executable's fields up to its region flags.
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kExecutable = 420;
    const struct {
        const char* what;
        Bytes bytes;
        bool listed;
        int reads;
        std::size_t asked;
    } cases[] = {
        {"empty file", {}, false, 1, kPage},
        {"noise", longNoise, false, 1, kPage},
        {"\"LIVE\" file too short for the marker", live, false, 2, kPage + 4},
        // header and media ID, marker, the page of the publisher, title name and icon
        // sizes (no icons here), table, two executables; going back from an executable
        // to the table and from the marker to the media ID costs nothing
        {"package with two patch executables", tools::BuildPackage(package), true, 6,
         kPage + 4 + kPage + kPage + 2 * kExecutable},
    };
    for (const auto& c : cases) {
        bool listed = false;
        std::size_t asked = 0;
        EXPECT_EQ(ReadsToScan(c.bytes, listed, true, true, &asked), c.reads) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(listed, c.listed) << c.what;
    }
}

// Icons of about 3 KiB each: the package's lies in the bytes the metadata read brought
// in, the game's costs one read more; nothing when they are not asked for. Without the
// metadata, its page is not read either.
TEST(ReadCost, MetadataAndIconsAreReadOnlyWhenAskedFor) {
    tools::PackagePlan package;
    package.entries = {tools::PatchEntry(1, tools::IdFromValue(1), 0xFF)};
    package.packageIcon = tools::MakePng(32, 32, 0x123456);
    package.gameIcon = tools::MakePng(32, 32, 0x654321);
    ASSERT_GT(package.packageIcon.size(), 3000u);
    const Bytes bytes = tools::BuildPackage(package);
    bool listed = false;
    // header, marker, the metadata page, table, executable
    EXPECT_EQ(ReadsToScan(bytes, listed, false), 5);
    // and the game's icon
    EXPECT_EQ(ReadsToScan(bytes, listed, true), 6);
    // header, marker, table, executable
    EXPECT_EQ(ReadsToScan(bytes, listed, false, false), 4);
    EXPECT_EQ(ReadsToScan(bytes, listed, true, false), 4) << "no icons without the metadata";
    EXPECT_TRUE(listed);
}

// Going back and forth between three places: every byte is the source's, whichever
// buffer serves it.
TEST(ReadCost, AlternatingReadsDeliverTheRightBytes) {
    Bytes bytes(60000);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    for (std::size_t i = 0; i < bytes.size(); i += 251) {
        bytes[i] = static_cast<std::uint8_t>(i >> 8);
    }
    CountingSource source(bytes);
    platform::InputStream stream;
    stream.Attach(source);
    const std::uint64_t places[] = {0, 38682, 852, 49152, 20000, 49216, 4090, 59990, 1042};
    for (int pass = 0; pass < 3; ++pass) {
        for (const std::uint64_t at : places) {
            std::uint8_t field[16] = {};
            const std::size_t want = std::min<std::size_t>(sizeof field, bytes.size() - at);
            ASSERT_EQ(stream.ReadAt(at, field, want), want) << at;
            for (std::size_t i = 0; i < want; ++i) {
                ASSERT_EQ(field[i], bytes[at + i]) << "offset " << at + i;
            }
        }
    }
}

}  // namespace
}  // namespace korvane
