// The JSON record of a package (korvane-scan --json), checked on packages made by the
// package writer and read back by the reader.
#include "results/json_record.h"
#include "results/csv_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/byte_source.h"
#include "results/display_text.h"
#include "results/field_text.h"
#include "scan/package_reader.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using nlohmann::ordered_json;
using tools::IdFromValue;
using tools::PackagePlan;
using tools::PatchEntry;

Package ReadBack(const PackagePlan& plan) {
    const std::vector<std::uint8_t> bytes = tools::BuildPackage(plan);
    platform::MemorySource source(bytes);
    std::optional<Package> package = ReadPackage(source);
    EXPECT_TRUE(package.has_value()) << "the writer's plan makes no package";
    return package.value_or(Package{});
}

std::string JsonLine(std::int32_t number, const std::string& file, const Package& package) {
    return korvane::JsonLine(number, {file, package});
}

// The record read back by a JSON parser.
ordered_json JsonRecord(std::int32_t number, const std::string& file, const Package& package) {
    return ordered_json::parse(JsonLine(number, file, package));
}

PackagePlan BasicPlan() {
    PackagePlan plan;
    plan.mediaId = IdFromValue(0x4D53078A);
    plan.titleId = IdFromValue(0x4D5307E6);
    plan.patchName = "Update 3";
    return plan;
}

TEST(JsonRecord, WholePackageGivesEveryFieldInOrder) {
    PackagePlan plan = BasicPlan();
    plan.entries = {PatchEntry(1, IdFromValue(0x1A2B3C4D), 0x00FF00FF), {"content.bin", 3, {}},
                    PatchEntry(2, IdFromValue(0x5E6F7081), 0xFFFFFFFF)};
    const std::string line = JsonLine(4, "patch_a.bin", ReadBack(plan));
    EXPECT_EQ(line,
              R"({"number":4,"file":"patch_a.bin","patch_name":"Update 3","media_id":"4D53078A",)"
              R"("title_id":"4D5307E6","title_name":"","publisher":"","description":"",)"
              R"("version":"0.0.0.0","base_version":"0.0.0.0","content_type":"000B0000","executables":[)"
              R"({"media_id":"1A2B3C4D","regions":"00FF00FF","region_names":["PAL","NTSC/U"]},)"
              R"({"media_id":"5E6F7081","regions":"FFFFFFFF","region_names":["Region Free"]}],)"
              R"("damaged":false,"problem":null})"
              "\n");
}

TEST(JsonRecord, MetadataFields) {
    PackagePlan plan = BasicPlan();
    plan.titleName = std::u16string{u'G', u'\u00E9', char16_t{0xDC00}};
    plan.publisher = u"P";
    plan.description = u"About \"it\"";
    plan.contentType = 0x00007000;
    struct Case {
        std::uint32_t version;
        const char* text;
    };
    // major: top 4 bits, minor: next 4, build: next 16, qfe: low 8.
    const Case cases[] = {
        {0x00000000, "0.0.0.0"},
        {0x20000401, "2.0.4.1"},
        {0xFFFFFFFF, "15.15.65535.255"},
        {0x1234567A, "1.2.13398.122"},
    };
    for (const Case& c : cases) {
        plan.version = c.version;
        plan.baseVersion = 0x20000400;
        const ordered_json record = JsonRecord(1, "p", ReadBack(plan));
        EXPECT_EQ(record["version"], c.text);
        EXPECT_EQ(record["base_version"], "2.0.4.0") << c.text;
        EXPECT_EQ(record["title_name"], "G\xC3\xA9\xEF\xBF\xBD") << "a lone surrogate shows as U+FFFD";
        EXPECT_EQ(record["publisher"], "P");
        EXPECT_EQ(record["description"], "About \"it\"");
        EXPECT_EQ(record["content_type"], "00007000");
    }
}

TEST(JsonRecord, RegionNamesAreTheDecodedNamesAsAList) {
    struct Case {
        std::uint32_t flags;
        const char* regions;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0x00000000, "00000000", {}},
        {0x000000FF, "000000FF", {"NTSC/U"}},
        {0x00FF00FF, "00FF00FF", {"PAL", "NTSC/U"}},
        {0x0000FD00, "0000FD00", {"NTSC/J(J)", "NTSC/J(0)"}},
        {0x00FFFFFF, "00FFFFFF", {"PAL", "NTSC/J", "NTSC/U"}},
        {0xFFFFFFFE, "FFFFFFFE", {"PAL", "NTSC/J"}},
        {0xFFFFFFFF, "FFFFFFFF", {"Region Free"}},
    };
    for (const Case& c : cases) {
        PackagePlan plan = BasicPlan();
        plan.entries = {PatchEntry(1, IdFromValue(0xCAFEF00D), c.flags)};
        const ordered_json record = JsonRecord(1, "p", ReadBack(plan));
        ASSERT_EQ(record["executables"].size(), 1u) << c.regions;
        const ordered_json& executable = record["executables"][0];
        EXPECT_EQ(executable["regions"], c.regions);
        EXPECT_EQ(executable["region_names"], ordered_json(c.names)) << c.regions;
        EXPECT_TRUE(executable["region_names"].is_array()) << c.regions << ": an empty list, not null";
    }
}

TEST(JsonRecord, DamagedPackagesSayWhyAndKeepWhatCameWhole) {
    const tools::TableEntry good = PatchEntry(1, IdFromValue(0x11111111), 0x000000FF);
    tools::TableEntry notXex = PatchEntry(2, IdFromValue(0x22222222), 0x00FF0000);
    notXex.executable->xex2 = false;
    struct Case {
        const char* what;
        std::vector<tools::TableEntry> entries;
        std::optional<std::uint64_t> cut;
        std::vector<std::string> mediaIds;  // of the executables listed
        const char* problem;                // nullptr: whole
    };
    const std::vector<Case> cases = {
        {"whole", {good}, {}, {"11111111"}, nullptr},
        {"no executables at all", {{"content.bin", 0, {}}}, {}, {}, nullptr},
        {"table cut inside its terminator", {{"content.bin", 0, {}}}, FileTableOffset + 64 + 10, {},
         "the file table ends before its last entry"},
        {"executable beyond the end", {PatchEntry(5000, IdFromValue(3), 0xFF)}, FileTableOffset + 2 * 64, {},
         "a patch executable lies beyond the end of the file"},
        {"executable cut before its region flags", {good}, tools::DataOffset(1) + 400, {},
         "a patch executable is cut short before its region flags"},
        {"not XEX2, then a good one", {notXex, good}, {}, {"11111111"},
         "a patch executable does not begin with \"XEX2\""},
        {"a good one, then one cut short", {good, PatchEntry(2, IdFromValue(0x22222222), 0xFF)},
         tools::DataOffset(2) + 380, {"11111111"}, "a patch executable is cut short before its region flags"},
    };
    for (const Case& c : cases) {
        PackagePlan plan = BasicPlan();
        plan.entries = c.entries;
        plan.truncateAt = c.cut;
        const ordered_json record = JsonRecord(1, "p", ReadBack(plan));
        EXPECT_EQ(record["damaged"], c.problem != nullptr) << c.what;
        if (c.problem != nullptr) {
            EXPECT_EQ(record["problem"], c.problem) << c.what;
        } else {
            EXPECT_TRUE(record.contains("problem") && record["problem"].is_null()) << c.what;
        }
        std::vector<std::string> mediaIds;
        for (const ordered_json& executable : record["executables"]) {
            mediaIds.push_back(executable["media_id"]);
        }
        EXPECT_EQ(mediaIds, c.mediaIds) << c.what;
        EXPECT_EQ(record["media_id"], "4D53078A") << c.what << ": the header is read whole";
    }
}

TEST(JsonRecord, TextsAreUtf8FromFileNameBytesAndTheWholeDisplayName) {
    struct Case {
        const char* what;
        std::string file;
        std::u16string displayName;
        std::string fileShown;
        std::string patchNameShown;
    };
    const Case cases[] = {
        {"plain", "tu.bin", u"Update 3", "tu.bin", "Update 3"},
        {"UTF-8 name kept", "Caf\xC3\xA9.bin", u"", "Caf\xC3\xA9.bin", ""},
        {"Windows-1252 name", "Caf\xE9 \x80.bin", u"", "Caf\xC3\xA9 \xE2\x82\xAC.bin", ""},
        {"unassigned Windows-1252 bytes", "\x81\x8D\x8F\x90\x9D", u"", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", ""},
        {"Japanese display name", "jp.bin", u"\u30BF\u30A4\u30C8\u30EB\u66F4\u65B0 2",
         "jp.bin", "\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB\xE6\x9B\xB4\xE6\x96\xB0 2"},
        {"surrogate pair", "p", u"\U0001F3AE", "p", "\xF0\x9F\x8E\xAE"},
        {"lone high surrogate", "p", std::u16string{u'a', char16_t{0xD83C}, u'b'}, "p", "a\xEF\xBF\xBD" "b"},
        {"lone low surrogate at the end", "p", std::u16string{u'a', char16_t{0xDF2E}}, "p", "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        PackagePlan plan = BasicPlan();
        plan.displayName = c.displayName;
        const Package package = ReadBack(plan);
        const ordered_json record = JsonRecord(2, c.file, package);
        EXPECT_EQ(record["file"], c.fileShown) << c.what;
        EXPECT_EQ(record["patch_name"], c.patchNameShown) << c.what;
        // The line is UTF-8 as it stands: it parses back to the same texts.
        const ordered_json parsed = ordered_json::parse(JsonLine(2, c.file, package));
        EXPECT_EQ(parsed["file"], c.fileShown) << c.what;
        EXPECT_EQ(parsed["patch_name"], c.patchNameShown) << c.what;
    }
}

// The record as a general JSON library builds and writes it, field by field.
std::string ReferenceLine(std::int32_t number, const std::string& file, const Package& package) {
    ordered_json executables = ordered_json::array();
    for (const PatchExecutable& executable : package.Executables) {
        std::vector<std::string> names;
        for (const std::string_view name : DecodeRegions(ReadBigEndian32(executable.Regions.data()))) {
            names.emplace_back(name);
        }
        executables.push_back({{"media_id", HexBytes(executable.MediaId)},
                               {"regions", HexBytes(executable.Regions)},
                               {"region_names", names}});
    }
    ordered_json record;
    record["number"] = number;
    record["file"] = DisplayTextUtf8(file);
    record["patch_name"] = DisplayNameUtf8(package);
    record["media_id"] = HexBytes(package.MediaId);
    record["title_id"] = HexBytes(package.TitleId);
    record["title_name"] = Utf16ToUtf8(package.TitleName);
    record["publisher"] = Utf16ToUtf8(package.Publisher);
    record["description"] = Utf16ToUtf8(package.Description);
    record["version"] = VersionText(package.Version);
    record["base_version"] = VersionText(package.BaseVersion);
    const Bytes4 contentType = {static_cast<std::uint8_t>(package.ContentType >> 24),
                                static_cast<std::uint8_t>(package.ContentType >> 16),
                                static_cast<std::uint8_t>(package.ContentType >> 8),
                                static_cast<std::uint8_t>(package.ContentType)};
    record["content_type"] = HexBytes(contentType);
    record["executables"] = std::move(executables);
    record["damaged"] = package.Damaged();
    record["problem"] = package.Damaged() ? ordered_json(package.Problem) : ordered_json();
    return record.dump() + "\n";
}

TEST(JsonLine, SameBytesAsAGeneralJsonWriter) {
    std::string everyByte;
    for (int c = 1; c < 0x80; ++c) {
        everyByte.push_back(static_cast<char>(c));
    }
    std::u16string everyUnit;
    for (char16_t c = 1; c < 0x100; ++c) {
        everyUnit.push_back(c);
    }
    everyUnit += u"\u30BF\U0001F3AE";
    struct Case {
        const char* what;
        std::string file;
        std::u16string displayName;
        std::vector<tools::TableEntry> entries;
        std::optional<std::uint64_t> cut;
    };
    std::vector<tools::TableEntry> many;
    const std::uint32_t flags[] = {0, 0xFF, 0x00FF0000, 0x00010300, 0x00FEFC00, 0xFFFFFFFF, 0x7FFFFFFF, 0xFFFFFFFE};
    for (std::uint32_t i = 0; i < 40; ++i) {
        many.push_back(PatchEntry(1 + i, IdFromValue(0x01000000u * i + i), flags[i % std::size(flags)]));
    }
    const Case cases[] = {
        {"every ASCII byte in the name", everyByte, u"Update", {}, std::nullopt},
        {"Windows-1252 name, every display unit", "\x80\xE9\xFF.bin", everyUnit, {}, std::nullopt},
        {"many executables with every region shape", "p.bin", u"X", many, std::nullopt},
        {"damaged", "d", u"", {PatchEntry(5000, IdFromValue(3), 0xFF)}, FileTableOffset + 2 * 64},
    };
    for (const Case& c : cases) {
        PackagePlan plan = BasicPlan();
        plan.displayName = c.displayName;
        plan.entries = c.entries;
        plan.truncateAt = c.cut;
        const Package package = ReadBack(plan);
        for (const std::int32_t number : {1, 2147483647}) {
            EXPECT_EQ(JsonLine(number, c.file, package), ReferenceLine(number, c.file, package)) << c.what;
        }
    }
}

TEST(JsonLine, AHugeRecordComesInBoundedPiecesThatMakeTheSameLine) {
    Package package;
    package.Executables.assign(20000, PatchExecutable{IdFromValue(0x1A2B3C4D), IdFromValue(0x00FF00FF)});
    package.Problem = "a patch executable does not begin with \"XEX2\"";
    std::string joined;
    std::size_t pieces = 0;
    WriteJsonLine(7, {"big.bin", package}, [&](std::string_view piece) {
        ++pieces;
        EXPECT_LE(piece.size(), 66u * 1024u);
        joined += piece;
    });
    EXPECT_GT(pieces, 10u) << "written as it is built, not held whole";
    EXPECT_EQ(joined, ReferenceLine(7, "big.bin", package));
}

TEST(JsonLine, OneLineWhateverTheNamesHoldAndUtf8Unescaped) {
    PackagePlan plan = BasicPlan();
    plan.displayName = u"A\tB\n\"C\\\u00E9";
    const std::string line = JsonLine(1, "odd\nname\r\"x\"\x1F", ReadBack(plan));
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "only the final LF: " << line;
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_NE(line.find(R"("file":"odd\nname\r\"x\"\u001f")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("patch_name":"A\tB\n\"C\\)" "\xC3\xA9\""), std::string::npos)
        << "beyond ASCII stays UTF-8: " << line;
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST(CsvRecord, TheTitlesThenOneRecordPerPackageAsTheWindowShowsThem) {
    EXPECT_EQ(CsvHeader(), "\xEF\xBB\xBF,Filename,Patch Name,MediaID,MediaID (XEXs),Region (XEXs)\r\n");
    PackagePlan plan = BasicPlan();
    plan.displayName = u"Caf\u00E9, \"GOTY\"";
    plan.entries = {PatchEntry(1, IdFromValue(0x1A2B3C4D), 0x00FF00FF), PatchEntry(2, IdFromValue(0x5E6F7081), 0xFFFFFFFF)};
    EXPECT_EQ(CsvLine(4, {"caf\xE9.bin", ReadBack(plan)}),
              "4,caf\xC3\xA9.bin,\"Caf\xC3\xA9, \"\"GOTY\"\"\",4D53078A,1A2B3C4D 5E6F7081,FFFFFFFF - Region Free\r\n");
    EXPECT_EQ(CsvLine(1, {"none.bin", ReadBack(BasicPlan())}), "1,none.bin,Update 3,4D53078A,,\r\n");
}

TEST(CsvField, QuotesWhatNeedsItAndNeverLetsATextReadAsAFormula) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"=1+2", "'=1+2"},
        {"+x", "'+x"},
        {"-x", "'-x"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
        {"a=b", "a=b"},
    };
    for (const auto& [text, field] : cases) {
        EXPECT_EQ(CsvField(text), field) << text;
    }
}

TEST(JsonRecord, TheStandingComesBeforeTheFits) {
    const Package package = ReadBack(BasicPlan());
    const std::vector<std::string> fits = {"games/disc1.xex"};
    const std::string tail = R"("damaged":false,"problem":null,)";
    JsonStanding standing;
    standing.Newest = true;
    std::string line = korvane::JsonLine(1, {"a.bin", package}, &fits, &standing);
    EXPECT_NE(line.find(tail + R"("newest":true,"superseded_by":null,"fits":["games/disc1.xex"]})"), std::string::npos)
        << line;
    standing.Newest = false;
    standing.SupersededBy = "sub/b\".bin";
    line = korvane::JsonLine(1, {"a.bin", package}, nullptr, &standing);
    EXPECT_NE(line.find(tail + R"("newest":false,"superseded_by":"sub/b\".bin"})"), std::string::npos) << line;
}

}  // namespace
}  // namespace korvane
