// Packages whose header tells their own layout: where the data area starts, how many
// blocks each hash table takes, where the file table lies and how long it is, where
// each patch executable's security info lies, and packages signed by a console or by
// the publisher. Each fixture puts its table and executables only where its header
// says, so a reader that assumed the fixed layout would find nothing there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "results/result_table.h"
#include "scan/package_reader.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using tools::IdFromValue;
using tools::PackagePlan;
using tools::PatchEntry;
using tools::TableEntry;
using tools::VolumeDescriptor;
using Bytes = std::vector<std::uint8_t>;

std::optional<Package> ReadBytes(const Bytes& bytes) {
    platform::MemorySource source(bytes);
    return ReadPackage(source);
}

PackagePlan TwoExecutables() {
    PackagePlan plan;
    plan.mediaId = IdFromValue(0x4D53078A);
    plan.patchName = "Update 3";
    plan.entries = {{"content.bin", 0, {}},
                    PatchEntry(4, IdFromValue(0x1A2B3C4D), 0x00FF0000),
                    PatchEntry(6, IdFromValue(0x5E6F7081), 0xFFFFFFFF)};
    return plan;
}

// `count` entries that are no patch executables.
std::vector<TableEntry> Others(std::size_t count) {
    std::vector<TableEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        entries.push_back({"file" + std::to_string(i), 0, {}});
    }
    return entries;
}

TEST(PackageLayout, TheHeaderTellsWhereTheTableAndTheExecutablesLie) {
    struct Case {
        const char* what;
        std::function<void(PackagePlan&)> change;
    };
    const std::vector<Case> cases = {
        {"security info at 0x38 (four optional headers)",
         [](PackagePlan& p) {
             p.entries[1].executable->securityInfo = 0x38;
             p.entries[2].executable->securityInfo = 0x1000;
         }},
        {"file table at block 3", [](PackagePlan& p) { p.descriptor = VolumeDescriptor{0x24, 1, 1, 3}; }},
        {"paired hash tables", [](PackagePlan& p) { p.descriptor = VolumeDescriptor{0x24, 0, 1, 0}; }},
        {"a larger header: the data area one block later",
         [](PackagePlan& p) {
             p.headerSize = 0xB001;
             p.descriptor = VolumeDescriptor{0x24, 1, 1, 0};
         }},
        {"every layout field at once",
         [](PackagePlan& p) {
             p.headerSize = 0xAD0E;
             p.descriptor = VolumeDescriptor{0x24, 2, 1, 9};
             p.entries[1].executable->securityInfo = 0x48;
         }},
        {"signed by a console", [](PackagePlan& p) { p.magic = "CON "; }},
        {"signed by the publisher", [](PackagePlan& p) { p.magic = "PIRS"; }},
        {"a console package with paired hash tables",
         [](PackagePlan& p) {
             p.magic = "CON ";
             p.descriptor = VolumeDescriptor{0x24, 0, 1, 2};
         }},
    };
    const std::optional<Package> fixed = ReadBytes(tools::BuildPackage(TwoExecutables()));
    ASSERT_TRUE(fixed);
    const RowCells expected = MakeCells(1, {"f", *fixed});
    ASSERT_EQ(expected[kColXexMediaIds], "1A2B3C4D 5E6F7081 ");
    for (const Case& c : cases) {
        PackagePlan plan = TwoExecutables();
        c.change(plan);
        const std::optional<Package> package = ReadBytes(tools::BuildPackage(plan));
        ASSERT_TRUE(package) << c.what;
        EXPECT_EQ(package->Problem, "") << c.what;
        EXPECT_EQ(MakeCells(1, {"f", *package}), expected) << c.what;
    }
}

// The fixed layout told in every field reads as the same layout told in none.
TEST(PackageLayout, TheFixedLayoutToldIsReadAsTheFixedLayout) {
    PackagePlan told = TwoExecutables();
    told.headerSize = 0xAD0E;
    told.descriptor = VolumeDescriptor{0x24, 1, 1, 0};
    told.entries[1].executable->securityInfo = 0x28;
    told.entries[2].executable->securityInfo = 0x28;
    const Bytes bytes = tools::BuildPackage(told);
    const Bytes fixed = tools::BuildPackage(TwoExecutables());
    ASSERT_EQ(bytes.size(), fixed.size());
    const auto table = static_cast<std::ptrdiff_t>(FileTableOffset);
    EXPECT_TRUE(std::equal(bytes.begin() + table, bytes.begin() + table + 4 * 64, fixed.begin() + table))
        << "the table lies at the same place";
    const std::optional<Package> a = ReadBytes(bytes);
    const std::optional<Package> b = ReadBytes(fixed);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(BuildSummaryLine(MakeCells(1, {"f", *a})), BuildSummaryLine(MakeCells(1, {"f", *b})));
    EXPECT_EQ(a->Problem, "");
}

// A table of several blocks: its blocks follow in block order, past the hash tables
// that lie between them; it ends at its last block when no terminating entry came.
TEST(PackageLayout, ATableOfSeveralBlocksEndsAtItsLength) {
    struct Case {
        const char* what;
        std::uint32_t tableBlock;
        std::uint16_t tableBlocks;
        std::uint8_t separation;
        std::size_t before;  // entries before the patch executable
        std::string xexIds;
    };
    const std::vector<Case> cases = {
        {"second block across the hash tables after block 169", 169, 2, 1, 70, "0BADF00D "},
        {"the same with paired hash tables", 169, 2, 0, 70, "0BADF00D "},
        {"executable in the table's last entry", 7, 2, 1, 127, "0BADF00D "},
        {"executable just past the table's length", 7, 1, 1, 64, ""},
    };
    for (const Case& c : cases) {
        PackagePlan plan;
        plan.entries = Others(c.before);
        plan.entries.push_back(PatchEntry(3, IdFromValue(0x0BADF00D), 0xFF));
        plan.descriptor = VolumeDescriptor{0x24, c.separation, c.tableBlocks, c.tableBlock};
        const std::optional<Package> package = ReadBytes(tools::BuildPackage(plan));
        ASSERT_TRUE(package) << c.what;
        EXPECT_EQ(package->Problem, "") << c.what;
        EXPECT_EQ(MakeCells(1, {"f", *package})[kColXexMediaIds], c.xexIds) << c.what;
    }
}

TEST(PackageLayout, ToldValuesThatCannotBeRightMakeThePackageDamaged) {
    struct Case {
        const char* what;
        std::function<void(PackagePlan&)> change;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"table beyond the end of the file",
         [](PackagePlan& p) {
             p.descriptor = VolumeDescriptor{0x24, 1, 1, 5000};
             p.truncateAt = 0xC000 + 64 * 8;
         },
         "the file table lies beyond the end of the file"},
        {"header size beyond the end of the file",
         [](PackagePlan& p) {
             p.headerSize = 0x7FFFFFFF;
             p.truncateAt = 0xE000;
         },
         "the file table lies beyond the end of the file"},
        {"table past the last block number",
         [](PackagePlan& p) {
             p.descriptor = VolumeDescriptor{0x24, 1, 2, 0xFFFFFF};
             p.truncateAt = 0xC000;
         },
         "the file table runs past the last block a package can have"},
        {"descriptor of another size", [](PackagePlan& p) { p.descriptor = VolumeDescriptor{0x20, 1, 1, 0}; },
         "the volume descriptor says it is 32 bytes, not 36"},
        {"header smaller than its own fields", [](PackagePlan& p) { p.headerSize = 0x344; },
         "the header says it is 836 bytes, too short for its fields"},
    };
    for (const Case& c : cases) {
        PackagePlan plan = TwoExecutables();
        c.change(plan);
        const std::optional<Package> package = ReadBytes(tools::BuildPackage(plan));
        ASSERT_TRUE(package) << c.what << ": a damaged package is still listed";
        EXPECT_EQ(package->Problem, c.problem) << c.what;
        EXPECT_TRUE(package->Executables.empty()) << c.what;
    }

    // A security info offset far beyond the executable is a field cut short: the
    // executable contributes nothing, the walk ends.
    PackagePlan plan = TwoExecutables();
    plan.entries[1].executable->securityInfo = 0x38;
    Bytes bytes = tools::BuildPackage(plan);
    const std::size_t field = static_cast<std::size_t>(tools::DataOffset(4)) + 0x10;
    bytes[field] = 0xFF, bytes[field + 1] = 0xFF, bytes[field + 2] = 0xFF, bytes[field + 3] = 0x00;
    const std::optional<Package> package = ReadBytes(bytes);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->Problem, "a patch executable is cut short before its region flags");
    EXPECT_TRUE(package->Executables.empty());
}

TEST(BlockOffset, PairedHashTablesTakeTwoBlocksEachAndTheHeaderSizeMovesTheDataArea) {
    BlockLayout paired;
    paired.TablesPerLevel = 2;
    BlockLayout moved;
    moved.DataStart = 0xE000;
    const struct {
        const BlockLayout& layout;
        std::uint32_t block;
        std::uint64_t offset;
    } cases[] = {
        {paired, 0, 0xB000 + 2 * 4096},
        {paired, 169, 0xB000 + (169 + 2) * 4096},
        {paired, 170, 0xB000 + (170 + 2 * 3) * 4096},
        {paired, 170 * 170, 0xB000 + (170 * 170 + 2 * 174) * 4096},
        {moved, 0, 0xE000 + 4096},
        {moved, 170, 0xE000 + (170 + 3) * 4096},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlockOffset(c.layout, c.block), c.offset) << "block " << c.block;
    }
    for (const std::uint32_t block : {0u, 1u, 169u, 170u, 28899u, 28900u, 4913000u, 0xFFFFFFu}) {
        EXPECT_EQ(BlockOffset(BlockLayout{}, block), BlockOffset(block)) << "the fixed layout, block " << block;
    }
}

}  // namespace
}  // namespace korvane
