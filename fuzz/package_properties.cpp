#include "fuzz/package_properties.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/byte_source.h"
#include "platform/input_stream.h"
#include "results/result_table.h"
#include "tests/scan_results.h"
#include "scan/package_reader.h"
#include "tools/package_writer.h"

namespace korvane::fuzz {

namespace {

// Offsets written out again here rather than taken from the reader's header, so a
// wrong constant there shows up as a difference.
constexpr std::uint64_t kLiveAt = 0;
constexpr std::uint64_t kTupdAt = 38682;
constexpr std::uint64_t kMediaAt = 852;
constexpr std::uint64_t kNameAt = 1042;
constexpr std::uint64_t kEntryBytes = 64;

bool HasBytes(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t count) {
    return at <= bytes.size() && count <= bytes.size() - at;
}

bool Matches(std::span<const std::uint8_t> bytes, std::uint64_t at, const char* word) {
    const std::size_t n = std::strlen(word);
    return HasBytes(bytes, at, n) && std::memcmp(bytes.data() + at, word, n) == 0;
}

std::string Hex8(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string text;
    for (std::uint64_t i = at; i < at + 4; ++i) {
        text += kDigits[bytes[i] / 16];
        text += kDigits[bytes[i] % 16];
    }
    return text;
}

// Where the header says the blocks lie; the fixed layout where it says nothing.
struct ModelLayout {
    std::uint64_t dataStart = 0xB000;  // the first hash table, then block 0
    std::uint64_t tableBlocks = 1;     // blocks one hash table takes
    std::uint64_t table = 0;           // the file table's first block
    std::uint64_t tableLength = 0;     // in blocks; 0: up to its terminating entry
    bool told = false;
};

// Blocks of data come in groups of 170, and every group, group of groups and so on
// is preceded by one hash table: count them level by level.
std::uint64_t ModelBlockOffset(const ModelLayout& layout, std::uint64_t block) {
    std::uint64_t hashTables = 1;
    for (std::uint64_t group = 170; group <= block; group *= 170) {
        hashTables += block / group + 1;
    }
    return layout.dataStart + (block + hashTables * layout.tableBlocks) * 4096;
}

std::uint32_t Big32(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The layout the header tells (at 0x340 its size, at 0x379 the volume descriptor:
// size, reserved, block separation, table length (16 bits), table block (24 bits),
// least significant first); false when what it tells cannot be right.
bool ModelReadLayout(std::span<const std::uint8_t> bytes, ModelLayout& layout) {
    if (const std::uint32_t size = Big32(bytes, 0x340); size != 0) {
        if (size < kTupdAt + 4) return false;
        layout.dataStart = (std::uint64_t{size} + 4095) / 4096 * 4096;
        layout.told = true;
    }
    const std::uint8_t* d = bytes.data() + 0x379;
    if (d[0] == 0) return true;
    if (d[0] != 36) return false;
    layout.tableBlocks = (d[2] & 1) != 0 ? 1 : 2;
    layout.tableLength = d[3] + 256u * d[4];
    layout.table = d[5] + 256u * d[6] + 65536u * d[7];
    layout.told = true;
    return layout.tableLength == 0 || layout.table + layout.tableLength - 1 <= 0xFFFFFF;
}

std::string ModelRegions(std::uint8_t top, std::uint8_t pal, std::uint8_t ntscj, std::uint8_t ntscu) {
    if (top == 0xFF && pal == 0xFF && ntscj == 0xFF && ntscu == 0xFF) {
        return "Region Free";
    }
    std::vector<const char*> names;
    if (pal == 0xFF) {
        names.push_back("PAL");
    } else {
        if (pal & 0x01) names.push_back("PAL(A)");
        if ((pal & 0xFE) == 0xFE) names.push_back("PAL(E)");
    }
    if (ntscj == 0xFF) {
        names.push_back("NTSC/J");
    } else {
        if (ntscj & 0x01) names.push_back("NTSC/J(J)");
        if (ntscj & 0x02) names.push_back("NTSC/J(C)");
        if ((ntscj & 0xFC) == 0xFC) names.push_back("NTSC/J(0)");
    }
    if (ntscu == 0xFF) names.push_back("NTSC/U");
    std::string text;
    for (const char* name : names) {
        if (!text.empty()) text += ' ';
        text += name;
    }
    return text;
}

bool IsPatchEntryName(std::span<const std::uint8_t> entry) {
    static const char* const kName = "default.xexp";
    for (std::size_t i = 0; i < 12; ++i) {
        const int c = entry[i];
        const int lower = (c >= 'A' && c <= 'Z') ? c + 32 : c;
        if (lower != kName[i]) return false;
    }
    return entry[12] == 0;
}

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool IsId(const std::string& text, std::size_t at) {
    if (at + 8 > text.size()) return false;
    for (std::size_t i = at; i < at + 8; ++i) {
        if (!IsUpperHex(text[i])) return false;
    }
    return true;
}

// Column 5: empty, or eight hex digits, " - ", and region names in their fixed order,
// each at most once, separated by one blank ("Region Free" alone).
bool IsRegionsText(const std::string& text) {
    if (text.empty()) return true;
    if (!IsId(text, 0) || text.compare(8, 3, " - ") != 0) return false;
    const std::string names = text.substr(11);
    if (names.empty() || names == "Region Free") return true;
    static const char* const kOrder[] = {"PAL", "PAL(A)", "PAL(E)", "NTSC/J", "NTSC/J(J)", "NTSC/J(C)", "NTSC/J(0)",
                                         "NTSC/U"};
    std::size_t next = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t blank = names.find(' ', at);
        const std::string name = names.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        while (next < std::size(kOrder) && name != kOrder[next]) ++next;
        if (next == std::size(kOrder)) return false;
        ++next;
        if (blank == std::string::npos) return true;
        at = blank + 1;
    }
}

std::string CheckColumns(const RowCells& cells) {
    const std::string& name = cells[kColPatchName];
    if (name.size() > 128) return "patch name longer than 128 bytes";
    if (name.find('\0') != std::string::npos) return "patch name holds a zero byte";
    const std::string& media = cells[kColMediaId];
    if (media.size() != 8 || !IsId(media, 0)) return "column 3 is not eight upper-case hex digits: " + media;
    const std::string& ids = cells[kColXexMediaIds];
    if (ids.size() % 9 != 0) return "column 4 is not a run of IDs each followed by a blank: " + ids;
    for (std::size_t at = 0; at < ids.size(); at += 9) {
        if (!IsId(ids, at) || ids[at + 8] != ' ') return "column 4 is not a run of IDs each followed by a blank: " + ids;
    }
    const std::string& regions = cells[kColRegions];
    if (!IsRegionsText(regions)) return "column 5 is not an ID, \" - \" and region names: " + regions;
    if (ids.empty() != regions.empty()) return "columns 4 and 5 disagree on whether an executable was found";
    return {};
}

std::string CompareWithModel(const RowCells& cells, const ExpectedRow& model) {
    struct Pair {
        int column;
        const std::string* expected;
    };
    const Pair pairs[] = {{kColPatchName, &model.patchName},
                          {kColMediaId, &model.mediaId},
                          {kColXexMediaIds, &model.xexMediaIds},
                          {kColRegions, &model.regions}};
    for (const Pair& pair : pairs) {
        const std::string& cell = cells[static_cast<std::size_t>(pair.column)];
        if (cell != *pair.expected) {
            return "column " + std::to_string(pair.column) + " is \"" + cell +
                   "\", the model says \"" + *pair.expected + "\"";
        }
    }
    return {};
}

// The cells of row 1 for the package in `bytes`, all empty when it is none.
bool ReadInMemory(std::span<const std::uint8_t> bytes, RowCells& cells, bool* damaged = nullptr) {
    platform::MemorySource source(bytes);
    const std::optional<Package> package = ReadPackage(source);
    if (damaged != nullptr) {
        *damaged = package && package->Damaged();
    }
    if (package) {
        cells = MakeCells(1, {kEntryName, *package});
    }
    return package.has_value();
}

class SkipRecorder final : public ScanListener {
public:
    void FileSkipped(const std::string& entryName, platform::ErrorCode error) override {
        skipped += entryName + " (" + std::to_string(error) + ") ";
    }
    std::string skipped;
};

// Takes bytes from the front of a description; zeros once it is used up.
class FieldReader {
public:
    explicit FieldReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t Byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    std::uint32_t Word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
        return value;
    }
    std::string Text(std::size_t length) {
        std::string text;
        while (text.size() < length && at_ < bytes_.size()) text.push_back(static_cast<char>(Byte()));
        return text;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::vector<std::uint8_t> PackageFromFields(std::span<const std::uint8_t> fields) {
    static const char* const kNames[] = {"default.xexp", "DEFAULT.XEXP", "Default.XeXp", "default.xexp ",
                                         "default.xex",  "xdefault.xexp", "default.xexq", "other"};
    static const std::uint32_t kBlocks[] = {1, 2, 3, 4, 5, 169, 170, 171, 339, 340};
    FieldReader in(fields);
    tools::PackagePlan plan;
    plan.mediaId = tools::IdFromValue(in.Word());
    plan.patchName = in.Text(in.Byte() % 160);
    const int count = in.Byte() % 12;
    for (int k = 0; k < count; ++k) {
        const std::uint8_t kind = in.Byte();
        tools::TableEntry entry;
        entry.name = (kind & 0x08) != 0 ? in.Text(in.Byte() % 70) : kNames[kind & 0x07];
        // Data only at blocks that keep the input small; any block without data.
        const std::uint8_t block = in.Byte();
        entry.startBlock = block < 200 ? kBlocks[block % std::size(kBlocks)] : in.Word() & 0xFFFFFF;
        if ((kind & 0x30) != 0 && block < 200) {
            tools::Executable executable;
            executable.xex2 = (kind & 0x30) != 0x30;
            executable.mediaId = tools::IdFromValue(in.Word());
            executable.regions = in.Word();
            entry.executable = executable;
        }
        plan.entries.push_back(std::move(entry));
    }
    const std::uint32_t cut = in.Word();
    // The layout the header tells: the magic, the header's size, the volume descriptor
    // and where the executables' security info lies (all zero: the fixed layout).
    static const char* const kMagics[] = {"LIVE", "PIRS", "CON ", "LIVE"};
    static const std::uint32_t kHeaderSizes[] = {0xAD0E, 0xB001, 0x971E, 0x344, 0x9000, 0xC000};
    static const std::uint32_t kSecurityInfos[] = {0, 0x28, 0x38, 0x48, 0x100, 0x1000};
    const std::uint8_t layout = in.Byte();
    plan.magic = kMagics[layout & 3];
    if ((layout & 0x04) != 0) {
        plan.headerSize = kHeaderSizes[in.Byte() % std::size(kHeaderSizes)];
    }
    if ((layout & 0x08) != 0) {
        tools::VolumeDescriptor descriptor;
        descriptor.size = (layout & 0x10) != 0 ? in.Byte() : 0x24;
        descriptor.blockSeparation = in.Byte();
        descriptor.tableBlocks = in.Byte() % 4;
        descriptor.tableBlock = kBlocks[in.Byte() % std::size(kBlocks)];
        plan.descriptor = descriptor;
    }
    if ((layout & 0x20) != 0) {
        const std::uint32_t security = kSecurityInfos[in.Byte() % std::size(kSecurityInfos)];
        for (tools::TableEntry& entry : plan.entries) {
            if (entry.executable) {
                entry.executable->securityInfo = security;
            }
        }
    }
    std::vector<std::uint8_t> bytes = tools::BuildPackage(plan);
    // A cut anywhere in the last part of the package, often inside a field.
    if ((cut & 0x80000000u) != 0 && !bytes.empty()) {
        bytes.resize(bytes.size() - (cut & 0x7FFFFFFFu) % std::min<std::size_t>(bytes.size(), 70000));
    }
    return bytes;
}

ExpectedRow ModelRow(std::span<const std::uint8_t> bytes) {
    ExpectedRow row;
    if (!(Matches(bytes, kLiveAt, "LIVE") || Matches(bytes, kLiveAt, "PIRS") || Matches(bytes, kLiveAt, "CON ")) ||
        !Matches(bytes, kTupdAt, "TUPD")) {
        return row;
    }
    row.listed = true;
    row.mediaId = Hex8(bytes, kMediaAt);
    for (std::uint64_t i = 0; i < 128 && bytes[kNameAt + 2 * i] != 0; ++i) {
        row.patchName += static_cast<char>(bytes[kNameAt + 2 * i]);
    }
    ModelLayout layout;
    if (!ModelReadLayout(bytes, layout)) {
        row.damaged = true;
        return row;
    }
    const std::uint64_t entries = layout.tableLength == 0 ? UINT64_MAX : layout.tableLength * 64;
    for (std::uint64_t k = 0; k < entries; ++k) {
        // Without a length the table runs on from its first block; with one, each of
        // its blocks holds 64 entries and the next block follows in block order.
        const std::uint64_t at = layout.tableLength == 0
                                     ? ModelBlockOffset(layout, layout.table) + k * kEntryBytes
                                     : ModelBlockOffset(layout, layout.table + k / 64) + (k % 64) * kEntryBytes;
        if (!HasBytes(bytes, at, kEntryBytes)) {  // no terminating entry
            row.damaged = true;
            break;
        }
        const auto entry = bytes.subspan(at, kEntryBytes);
        if (entry[0] == 0) break;
        if (!IsPatchEntryName(entry)) continue;
        const std::uint64_t block = entry[47] + 256u * entry[48] + 65536u * entry[49];
        const std::uint64_t data = ModelBlockOffset(layout, block);
        if (!HasBytes(bytes, data, 4)) {  // a failed read ends the walk
            row.damaged = true;
            break;
        }
        if (!Matches(bytes, data, "XEX2")) {  // no executable: next table entry
            row.damaged = true;
            continue;
        }
        // The security info where the executable says, or at 0x28 where it says 0 or
        // is cut before it says.
        std::uint64_t security = HasBytes(bytes, data + 0x10, 4) ? Big32(bytes, data + 0x10) : 0;
        if (security == 0) security = 0x28;
        const std::uint64_t media = data + security + 0x14C;
        const std::uint64_t regions = data + security + 0x178;
        if (!HasBytes(bytes, regions, 4)) {  // cut short: contributes nothing
            row.damaged = true;
            break;
        }
        row.xexMediaIds += Hex8(bytes, media) + " ";
        const std::uint8_t* r = bytes.data() + regions;
        row.regions = Hex8(bytes, regions) + " - " + ModelRegions(r[0], r[1], r[2], r[3]);
    }
    return row;
}

std::string CheckReaderOnBytes(std::span<const std::uint8_t> bytes) {
    RowCells cells;
    bool damaged = false;
    const bool listed = ReadInMemory(bytes, cells, &damaged);
    const ExpectedRow model = ModelRow(bytes);
    if (listed != model.listed) {
        return listed ? "listed without a package magic at 0 and \"TUPD\" at 38682" : "not listed with both markers";
    }
    if (damaged != model.damaged) {
        return damaged ? "read as damaged, the model finds it whole" : "read as whole, the model finds it damaged";
    }
    if (!listed) {
        return {};
    }
    if (cells[kColNumber] != "1") return "column 0 is not the row number";
    if (cells[kColFileName] != kEntryName) return "column 1 is not the entry name";
    if (std::string problem = CheckColumns(cells); !problem.empty()) return problem;
    return CompareWithModel(cells, model);
}

std::string CheckPackageReaderInput(std::span<const std::uint8_t> bytes) {
    std::string problem = CheckReaderOnBytes(bytes);
    if (problem.empty() && bytes.size() < kTupdAt + 4) {
        problem = CheckReaderOnBytes(PackageFromFields(bytes));
        if (!problem.empty()) problem = "package built from the fields: " + problem;
    }
    return problem;
}

std::string CheckScanOfFolder(const std::string& folder, std::span<const std::uint8_t> bytes) {
    RowCells inMemory;
    const bool listed = ReadInMemory(bytes, inMemory);

    Results results;
    SkipRecorder recorder;
    if (const platform::ErrorCode error = ScanFolder(folder, results, &recorder); error != 0) {
        return "the folder could not be listed: " + std::to_string(error);
    }
    if (!recorder.skipped.empty()) return "the scan skipped " + recorder.skipped;
    const std::size_t expectedLines = listed ? 1 : 0;
    if (results.Rows.size() != expectedLines) return "the scan's rows do not match the reader";
    if (CurrentRow(results) != static_cast<std::int32_t>(1 + expectedLines)) return "CurrentRow does not match";
    if (!listed) return {};
    const RowCells scanned = MakeCells(1, results.Rows[0]);
    for (int column = 0; column < kColumnCount; ++column) {
        if (scanned[static_cast<std::size_t>(column)] != inMemory[static_cast<std::size_t>(column)]) {
            return "the scan's column " + std::to_string(column) + " differs from the reader over memory";
        }
    }
    if (BuildSummaryLine(results.Rows[0]) != BuildSummaryLine(inMemory)) {
        return "the scan's summary line differs from the reader over memory";
    }
    return {};
}

std::string CheckFolderScanInput(const std::string& folder, std::span<const std::uint8_t> bytes) {
    auto check = [&folder](std::span<const std::uint8_t> file) {
        std::string error;
        if (!tools::WriteBytes(folder + kEntryName, std::vector<std::uint8_t>(file.begin(), file.end()), &error)) {
            return "cannot write the input: " + error;
        }
        std::string problem = CheckReaderOnBytes(file);
        return problem.empty() ? CheckScanOfFolder(folder, file) : problem;
    };
    std::string problem = check(bytes);
    if (problem.empty() && bytes.size() < kTupdAt + 4) {
        problem = check(PackageFromFields(bytes));
        if (!problem.empty()) problem = "package built from the fields: " + problem;
    }
    return problem;
}

}  // namespace korvane::fuzz
