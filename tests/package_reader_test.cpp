#include "scan/package_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/byte_source.h"
#include "results/field_text.h"
#include "results/result_table.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using tools::IdFromValue;
using tools::PackagePlan;
using tools::PatchEntry;
using Bytes = std::vector<std::uint8_t>;

struct Row {
    bool listed = false;
    std::string cells[kColumnCount];
};

// Reads `bytes` as the scan reads a file and makes its row texts.
Row Read(const Bytes& bytes, const std::string& name = "pkg", std::int32_t row = 7) {
    platform::MemorySource source(bytes);
    Row result;
    const std::optional<Package> package = ReadPackage(source);
    result.listed = package.has_value();
    if (package) {
        const RowCells texts = MakeCells(row, {name, *package});
        for (int column = 0; column < kColumnCount; ++column) {
            result.cells[column] = texts[static_cast<std::size_t>(column)];
        }
    }
    return result;
}

PackagePlan BasicPlan() {
    PackagePlan plan;
    plan.mediaId = IdFromValue(0x4D53078A);
    plan.patchName = "Update 3";
    return plan;
}

void Put(Bytes& bytes, std::size_t offset, const std::string& text) {
    if (bytes.size() < offset + text.size()) {
        bytes.resize(offset + text.size());
    }
    std::memcpy(bytes.data() + offset, text.data(), text.size());
}

TEST(PackageReader, ListsAPackageWithItsSixTexts) {
    PackagePlan plan = BasicPlan();
    plan.entries = {{"content.bin", 0, {}},
                    PatchEntry(1, IdFromValue(0x1A2B3C4D), 0x00FF0000),
                    {"other", 4, {}},
                    PatchEntry(2, IdFromValue(0x5E6F7081), 0xFFFFFFFF)};
    const Row row = Read(tools::BuildPackage(plan), "patch_a.bin", 3);
    ASSERT_TRUE(row.listed);
    EXPECT_EQ(row.cells[0], "3");
    EXPECT_EQ(row.cells[1], "patch_a.bin");
    EXPECT_EQ(row.cells[2], "Update 3");
    EXPECT_EQ(row.cells[3], "4D53078A");
    EXPECT_EQ(row.cells[4], "1A2B3C4D 5E6F7081 ");
    EXPECT_EQ(row.cells[5], "FFFFFFFF - Region Free");
}

TEST(PackageReader, RecognisesOnlyBothMarkersAtTheirExactOffsets) {
    const Bytes package = tools::BuildPackage(BasicPlan());
    struct Case {
        const char* what;
        std::function<Bytes()> make;
        bool listed;
    };
    const std::vector<Case> cases = {
        {"empty file", [] { return Bytes{}; }, false},
        {"three bytes of the magic", [] { return Bytes{'L', 'I', 'V'}; }, false},
        {"magic only", [] { return Bytes{'L', 'I', 'V', 'E'}; }, false},
        {"no magic", [&] { Bytes b = package; b[0] = 'l'; return b; }, false},
        {"a magic of no content package", [&] { Bytes b = package; Put(b, 0, "LIVF"); return b; }, false},
        {"marker one byte late", [&] { Bytes b = package; Put(b, 38682, std::string("\0TUP", 4)); Put(b, 38686, "D"); return b; }, false},
        {"marker one byte early", [&] { Bytes b = package; Put(b, 38681, "TUPD"); b[38685] = 0; return b; }, false},
        {"cut inside the marker", [&] { return Bytes(package.begin(), package.begin() + 38685); }, false},
        {"cut right after the marker", [&] { return Bytes(package.begin(), package.begin() + 38686); }, true},
        {"whole package", [&] { return package; }, true},
    };
    for (const Case& c : cases) {
        const Row row = Read(c.make());
        EXPECT_EQ(row.listed, c.listed) << c.what;
        if (!row.listed) {
            for (const std::string& cell : row.cells) {
                EXPECT_EQ(cell, "") << c.what << ": nothing is written for a file that is no package";
            }
        }
    }
}

TEST(PackageReader, PatchNameTakesTheLowByteOfEachCharacter) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"zero at 1042 gives an empty name", [](Bytes& b) { b[1042] = 0; }, ""},
        {"zero at 1044 gives one character", [](Bytes& b) { b[1044] = 0; }, "U"},
        {"high bytes never enter the name",
         [](Bytes& b) { Put(b, 1041, std::string("\x00T\x00U\x00\x00", 6)); }, "TU"},
        {"odd bytes are skipped even when not zero",
         [](Bytes& b) { Put(b, 1041, std::string("\x30" "A\x31" "B\x32" "C\x00\x00", 8)); }, "ABC"},
        {"bytes are kept unchanged",
         [](Bytes& b) { Put(b, 1042, std::string("\xE9\x00\r\x00\n\x00 \x00", 8)); b[1050] = 0; }, "\xE9\r\n "},
    };
    for (const Case& c : cases) {
        Bytes bytes = tools::BuildPackage(BasicPlan());
        Put(bytes, 1042, std::string("U\0p\0d", 5));
        c.edit(bytes);
        EXPECT_EQ(Read(bytes).cells[2], c.name) << c.what;
    }
}

TEST(PackageReader, PatchNameStopsAfter128CharactersAndNeverReads1298) {
    Bytes bytes = tools::BuildPackage(BasicPlan());
    for (std::size_t i = 0; i < 128; ++i) {
        bytes[1042 + 2 * i] = static_cast<std::uint8_t>('a' + i % 26);
    }
    bytes[1298] = 'Z';
    const std::string name = Read(bytes).cells[2];
    EXPECT_EQ(name.size(), 128u);
    EXPECT_EQ(name.back(), static_cast<char>('a' + 127 % 26));
}

TEST(PackageReader, PatchExecutableNamesMatchInAnyCaseAndExactly) {
    struct Case {
        std::string name;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"default.xexp", true},
        {"DEFAULT.XEXP", true},
        {"Default.Xexp", true},
        {"default.xexp ", false},
        {"default.xexp.bak", false},
        {"default.xex", false},
        {"xdefault.xexp", false},
        {"default_xexp", false},
        {std::string("default.xexp\0junk", 17), true},
        {"d\xC5" "fault.xexp", false},
    };
    for (const Case& c : cases) {
        PackagePlan plan = BasicPlan();
        plan.entries = {PatchEntry(1, IdFromValue(0xCAFEF00D), 0x000000FF)};
        plan.entries[0].name = c.name;
        const Row row = Read(tools::BuildPackage(plan));
        EXPECT_EQ(row.cells[4], c.matches ? "CAFEF00D " : "") << "name '" << c.name << "'";
    }
}

TEST(PackageReader, TableEntryNameOfSixtyFourBytesHasNoTerminator) {
    PackagePlan plan = BasicPlan();
    plan.entries = {{std::string(64, 'n'), 0, {}}, PatchEntry(1, IdFromValue(0x12345678), 0)};
    EXPECT_EQ(Read(tools::BuildPackage(plan)).cells[4], "12345678 ");
}

TEST(PackageReader, WalksTheTableInOrder) {
    struct Case {
        const char* what;
        std::vector<tools::TableEntry> entries;
        std::string column4;
        std::string column5;
    };
    tools::TableEntry bad = PatchEntry(3, IdFromValue(0x99999999), 0xFFFFFFFF);
    bad.executable->xex2 = false;
    const std::vector<Case> cases = {
        {"empty table", {}, "", ""},
        {"no patch executables", {{"a", 1, {}}, {"b", 2, {}}}, "", ""},
        {"one", {PatchEntry(1, IdFromValue(0x1A2B3C4D), 0x000000FF)}, "1A2B3C4D ", "000000FF - NTSC/U"},
        {"regions from the last of two",
         {PatchEntry(1, IdFromValue(0x1A2B3C4D), 0x000000FF), PatchEntry(2, IdFromValue(0x5E6F7081), 0x00010000)},
         "1A2B3C4D 5E6F7081 ", "00010000 - PAL(A)"},
        {"data without XEX2 contributes nothing and the walk goes on",
         {bad, PatchEntry(1, IdFromValue(0x1A2B3C4D), 0x00000300), {"after", 5, {}},
          PatchEntry(2, IdFromValue(0x0000000A), 0x0000FD00)},
         "1A2B3C4D 0000000A ", "0000FD00 - NTSC/J(J) NTSC/J(0)"},
        {"the same data twice",
         {PatchEntry(1, IdFromValue(0xABCDEF01), 0), {"default.xexp", 1, {}}}, "ABCDEF01 ABCDEF01 ",
         "00000000 - "},
    };
    for (const Case& c : cases) {
        PackagePlan plan = BasicPlan();
        plan.entries = c.entries;
        const Row row = Read(tools::BuildPackage(plan));
        EXPECT_TRUE(row.listed) << c.what;
        EXPECT_EQ(row.cells[4], c.column4) << c.what;
        EXPECT_EQ(row.cells[5], c.column5) << c.what;
    }
}

TEST(PackageReader, DataOfLargeStartBlocksIsFoundPastTheHashBlocks) {
    for (const std::uint32_t block : {169u, 170u, 171u, 339u, 340u, 170u * 170u - 1, 170u * 170u}) {
        PackagePlan plan = BasicPlan();
        plan.entries = {PatchEntry(block, IdFromValue(block), 0x00FF0000)};
        Bytes bytes = tools::BuildPackage(plan);
        const Row row = Read(bytes);
        EXPECT_EQ(row.cells[4], HexBytes(IdFromValue(block).data(), 4) + " ") << "block " << block;
    }
}

TEST(PackageReader, DamagedTablesEndTheWalkButKeepThePackage) {
    PackagePlan plan = BasicPlan();
    plan.entries = {PatchEntry(1, IdFromValue(0x11111111), 0x000000FF), {"x", 9, {}},
                    PatchEntry(2, IdFromValue(0x22222222), 0x00FF0000)};
    const Bytes whole = tools::BuildPackage(plan);
    const std::uint64_t first = tools::DataOffset(1);
    const std::uint64_t second = tools::DataOffset(2);
    struct Case {
        const char* what;
        std::uint64_t size;
        std::string column4;
        std::string column5;
    };
    const std::vector<Case> cases = {
        {"ends before the table", 49152, "", ""},
        {"ends inside the first table entry", 49152 + 30, "", ""},
        {"ends inside the first executable's marker", first + 2, "", ""},
        {"ends before the first executable's regions", first + 418, "", ""},
        {"ends before the second executable", second, "11111111 ", "000000FF - NTSC/U"},
        {"ends inside the second executable's media ID", second + 374, "11111111 ", "000000FF - NTSC/U"},
        {"ends inside the second executable's regions", second + 419, "11111111 ", "000000FF - NTSC/U"},
    };
    for (const Case& c : cases) {
        // The table sits before the data here, so every cut keeps the whole table.
        const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.size));
        const Row row = Read(bytes);
        EXPECT_TRUE(row.listed) << c.what;
        EXPECT_EQ(row.cells[3], "4D53078A") << c.what;
        EXPECT_EQ(row.cells[4], c.column4) << c.what;
        EXPECT_EQ(row.cells[5], c.column5) << c.what;
    }
}

TEST(PackageReader, TableWithoutTerminatorEndsAtTheEndOfTheFile) {
    PackagePlan plan = BasicPlan();
    plan.entries = {PatchEntry(300, IdFromValue(0x0A0B0C0D), 0x0000FE00)};
    for (int k = 0; k < 200; ++k) {
        plan.entries.push_back({"filler", 0, {}});
    }
    Bytes bytes = tools::BuildPackage(plan);
    // The executable's data lies past the table; cut the file just after the last
    // full entry, before the terminator, and put the executable back in front.
    Bytes cut(bytes.begin(), bytes.begin() + 49152 + 64 * 201);
    EXPECT_EQ(Read(cut).cells[4], "") << "the executable's data is gone with the cut";

    plan.entries[0] = PatchEntry(1, IdFromValue(0x0A0B0C0D), 0x0000FE00);
    bytes = tools::BuildPackage(plan);  // data at block 1 is overwritten by the long table
    Bytes table(bytes.begin(), bytes.begin() + 49152 + 64 * 201);
    const Row row = Read(table);
    EXPECT_TRUE(row.listed);
    EXPECT_EQ(row.cells[4], "") << "block 1 holds table entries, not an executable";
}

TEST(BlockOffset, AddsOneBlockPerGroupLevel) {
    const std::vector<std::pair<std::uint32_t, std::uint64_t>> cases = {
        {0, 49152},
        {1, 49152 + 4096},
        {169, 49152 + 169 * 4096},
        {170, 49152 + (170 + 2) * 4096},
        {171, 49152 + (171 + 2) * 4096},
        {339, 49152 + (339 + 2) * 4096},
        {340, 49152 + (340 + 3) * 4096},
        {170 * 170 - 1, 49152 + std::uint64_t{170 * 170 - 1 + 170} * 4096},
        {170 * 170, 49152 + std::uint64_t{170 * 170 + 173} * 4096},
        {0xFFFFFF, 49152 + (std::uint64_t{0xFFFFFF} + (0xFFFFFF / 170 + 1) + (0xFFFFFF / 170 / 170 + 1) +
                            (0xFFFFFF / 170 / 170 / 170 + 1)) * 4096},
    };
    for (const auto& [block, offset] : cases) {
        EXPECT_EQ(BlockOffset(block), offset) << "block " << block;
    }
    EXPECT_GT(BlockOffset(0xFFFFFF), std::uint64_t{1} << 31) << "no 32-bit overflow";
}

TEST(DecodeRegions, NamesFollowTheFlagRules) {
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0x00000000, ""},
        {0x000000FF, "NTSC/U"},
        {0x000000FE, ""},
        {0x00FF0000, "PAL"},
        {0x00010000, "PAL(A)"},
        {0x00FE0000, "PAL(E)"},
        {0x00FF0000 - 0x00010000 + 0x00010000, "PAL"},
        {0x0000FF00, "NTSC/J"},
        {0x00000100, "NTSC/J(J)"},
        {0x00000200, "NTSC/J(C)"},
        {0x00000300, "NTSC/J(J) NTSC/J(C)"},
        {0x0000FD00, "NTSC/J(J) NTSC/J(0)"},
        {0x0000FE00, "NTSC/J(C) NTSC/J(0)"},
        {0x0000FC00, "NTSC/J(0)"},
        {0x00FFFFFF, "PAL NTSC/J NTSC/U"},
        {0x7FFFFFFF, "PAL NTSC/J NTSC/U"},
        {0x00FE00FF, "PAL(E) NTSC/U"},
        {0xFF000000, ""},
        {0xFFFFFFFF, "Region Free"},
        {0xFFFFFFFE, "PAL NTSC/J"},
    };
    for (const auto& [flags, names] : cases) {
        EXPECT_EQ(RegionNamesText(flags), names) << std::hex << flags;
    }
}

TEST(ByteHelpers, HexAndBigEndian) {
    const std::uint8_t bytes[] = {0x00, 0x1A, 0xBC, 0xFF};
    EXPECT_EQ(HexBytes(bytes, 4), "001ABCFF");
    EXPECT_EQ(HexBytes(bytes, 0), "");
    EXPECT_EQ(ReadBigEndian32(bytes), 0x001ABCFFu);
}

TEST(PackageReader, PackageValueCarriesTitleIdAndTheWholeDisplayName) {
    PackagePlan plan = BasicPlan();
    plan.titleId = IdFromValue(0x4D5307E6);
    plan.displayName = u"\u30B2\u30FC\u30E0 Update";
    const Bytes bytes = tools::BuildPackage(plan);
    platform::MemorySource source(bytes);
    const std::optional<Package> package = ReadPackage(source);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->TitleId, IdFromValue(0x4D5307E6));
    EXPECT_EQ(package->DisplayName[0], 0x30);
    EXPECT_EQ(package->DisplayName[1], 0xB2);
    EXPECT_EQ(package->DisplayName[7], 0x20);
    EXPECT_EQ(package->PatchName, "\xB2\xFC\xE0 Update") << "the row keeps the low byte of each character";
    EXPECT_FALSE(package->Damaged());
}

TEST(PackageReader, MetadataIsReadAndNeverChangesTheRow) {
    PackagePlan plan = BasicPlan();
    plan.entries = {PatchEntry(1, IdFromValue(0x1A2B3C4D), 0xFF)};
    const Row plain = Read(tools::BuildPackage(plan));
    plan.contentType = 0x000B0000;
    plan.metadataVersion = 2;
    plan.version = 0x20000401;
    plan.baseVersion = 0x20000400;
    plan.titleName = u"Game \u30B2";
    plan.publisher = u"Publisher";
    plan.description = std::u16string(70, u'd');  // only 64 characters are stored
    plan.packageIcon = tools::MakePng(4, 4, 0xFF0000);
    plan.gameIcon = tools::MakePng(8, 8, 0x00FF00);
    const Bytes bytes = tools::BuildPackage(plan);
    platform::MemorySource source(bytes);
    const std::optional<Package> package = ReadPackage(source);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->ContentType, 0x000B0000u);
    EXPECT_EQ(package->MetadataVersion, 2u);
    EXPECT_EQ(package->Version, 0x20000401u);
    EXPECT_EQ(package->BaseVersion, 0x20000400u);
    EXPECT_EQ(package->TitleName, u"Game \u30B2");
    EXPECT_EQ(package->Publisher, u"Publisher");
    EXPECT_EQ(package->Description, std::u16string(64, u'd')) << "the area holds 64 characters, no terminator";
    EXPECT_EQ(package->PackageIcon, plan.packageIcon);
    EXPECT_EQ(package->GameIcon, plan.gameIcon);
    const std::optional<Package> withoutIcons = ReadPackage(source, false);
    ASSERT_TRUE(withoutIcons);
    EXPECT_TRUE(withoutIcons->PackageIcon.empty() && withoutIcons->GameIcon.empty());
    EXPECT_EQ(withoutIcons->TitleName, package->TitleName) << "the rest of the metadata is read all the same";
    const std::optional<Package> withoutMetadata = ReadPackage(source, true, false);
    ASSERT_TRUE(withoutMetadata);
    EXPECT_EQ(withoutMetadata->ContentType, 0u);
    EXPECT_EQ(withoutMetadata->Version, 0u);
    EXPECT_TRUE(withoutMetadata->TitleName.empty() && withoutMetadata->Publisher.empty() &&
                withoutMetadata->Description.empty() && withoutMetadata->PackageIcon.empty());
    EXPECT_EQ(withoutMetadata->Executables.size(), 1u) << "the row's fields are read all the same";
    EXPECT_EQ(withoutMetadata->MediaId, package->MediaId);
    const Row withMetadata = Read(bytes);
    for (int column = 0; column < kColumnCount; ++column) {
        EXPECT_EQ(withMetadata.cells[column], plain.cells[column]) << column;
    }
}

TEST(PackageReader, IconsOnlyWhenTheSizeFitsAndTheBytesArePng) {
    const Bytes png = tools::MakePng(2, 2, 0x123456);
    struct Case {
        const char* what;
        std::uint32_t metadataVersion;
        Bytes icon;
        std::optional<std::uint32_t> size;
        bool kept;
    };
    Bytes notPng = png;
    notPng[1] = 'X';
    Bytes large = png;
    large.resize(0x3D01, 0);
    const Case cases[] = {
        {"a PNG image", 1, png, {}, true},
        {"no icon", 1, {}, {}, false},
        {"no PNG signature", 1, notPng, {}, false},
        {"size of 0x4000 with metadata version 1", 1, png, 0x4000, true},
        {"size past 0x4000", 1, png, 0x4001, false},
        {"size past 0x3D00 with metadata version 2", 2, large, {}, false},
        {"size of 0x3D00 with metadata version 2", 2, png, 0x3D00, true},
        {"size shorter than the signature", 1, png, 7, false},
        {"a huge size", 1, png, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        PackagePlan plan = BasicPlan();
        plan.metadataVersion = c.metadataVersion;
        plan.packageIcon = c.icon;
        plan.packageIconSize = c.size;
        plan.gameIcon = c.icon;
        plan.gameIconSize = c.size;
        const Bytes bytes = tools::BuildPackage(plan);
        platform::MemorySource source(bytes);
        const std::optional<Package> package = ReadPackage(source);
        ASSERT_TRUE(package) << c.what;
        EXPECT_EQ(!package->PackageIcon.empty(), c.kept) << c.what;
        EXPECT_EQ(!package->GameIcon.empty(), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(package->PackageIcon.size(), c.size.value_or(static_cast<std::uint32_t>(c.icon.size())))
                << c.what;
            EXPECT_TRUE(std::equal(png.begin(), png.end(), package->GameIcon.begin())) << c.what;
        }
        EXPECT_FALSE(package->Damaged()) << c.what << ": a missing icon is no damage";
    }
}

TEST(PackageReader, MetadataTextsEndAtTheFirstZeroCharacterAndKeepLoneSurrogates) {
    PackagePlan plan = BasicPlan();
    plan.titleName = std::u16string{u'A', char16_t{0xD800}, u'B', 0, u'C'};
    const Bytes bytes = tools::BuildPackage(plan);
    platform::MemorySource source(bytes);
    const std::optional<Package> package = ReadPackage(source);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->TitleName, (std::u16string{u'A', char16_t{0xD800}, u'B'}));
    EXPECT_EQ(package->Publisher, u"");
}

TEST(PackageReader, DamagedPackagesAreListedAndSayWhy) {
    const tools::TableEntry patch = PatchEntry(1, IdFromValue(0x11111111), 0xFF);
    tools::TableEntry notXex = PatchEntry(2, IdFromValue(0x22222222), 0xFF);
    notXex.executable->xex2 = false;
    struct Case {
        const char* what;
        std::vector<tools::TableEntry> entries;
        std::optional<std::uint64_t> cut;
        std::string problem;  // empty: whole
        std::string xexIds;
    };
    const std::uint64_t data = tools::DataOffset(1);
    const std::vector<Case> cases = {
        {"whole", {patch}, {}, "", "11111111 "},
        {"no file table at all", {patch}, FileTableOffset, "the file table ends before its last entry", ""},
        {"table cut inside its terminator", {{"content.bin", 0, {}}}, FileTableOffset + 64 + 10,
         "the file table ends before its last entry", ""},
        {"executable cut before its region flags", {patch}, data + 400,
         "a patch executable is cut short before its region flags", ""},
        {"executable without XEX2, then a good one", {notXex, patch}, {},
         "a patch executable does not begin with \"XEX2\"", "11111111 "},
    };
    for (const Case& c : cases) {
        PackagePlan plan = BasicPlan();
        plan.entries = c.entries;
        plan.truncateAt = c.cut;
        const Bytes bytes = tools::BuildPackage(plan);
        platform::MemorySource source(bytes);
        const std::optional<Package> package = ReadPackage(source);
        ASSERT_TRUE(package) << c.what;
        EXPECT_EQ(package->Problem, c.problem) << c.what;
        EXPECT_EQ(MakeCells(1, {"f", *package})[kColXexMediaIds], c.xexIds) << c.what;
    }

    // The executable's data offset lies past the end of the file.
    PackagePlan far = BasicPlan();
    far.entries = {PatchEntry(5000, IdFromValue(3), 0xFF)};
    far.truncateAt = FileTableOffset + 2 * 64;
    const Bytes bytes = tools::BuildPackage(far);
    platform::MemorySource source(bytes);
    const std::optional<Package> package = ReadPackage(source);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->Problem, "a patch executable lies beyond the end of the file");
    EXPECT_TRUE(package->Executables.empty());
}

}  // namespace
}  // namespace korvane
