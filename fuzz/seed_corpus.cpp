#include "fuzz/seed_corpus.h"

#include <algorithm>
#include <functional>
#include <set>

#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane::fuzz {

namespace {

using tools::IdFromValue;
using tools::PackagePlan;
using tools::PatchEntry;
using tools::TableEntry;

struct Shape {
    const char* name;
    PackagePlan plan;
};

std::vector<Shape> Shapes() {
    std::vector<Shape> shapes;
    auto add = [&](const char* name, std::vector<TableEntry> entries, const std::string& patchName = "Seed") {
        PackagePlan plan;
        plan.mediaId = IdFromValue(0x4D53078A);
        plan.patchName = patchName;
        plan.entries = std::move(entries);
        shapes.push_back({name, std::move(plan)});
    };
    add("empty-table", {});
    add("one-xex", {PatchEntry(1, IdFromValue(0x1A2B3C4D), 0xFFFFFFFF)}, std::string(128, 'N'));
    add("two-xex", {PatchEntry(1, IdFromValue(0x1A2B3C4D), 0x000000FF), {"media/intro.wmv", 3, {}},
                    PatchEntry(2, IdFromValue(0x5E6F7081), 0x00FF00FF)});
    TableEntry notXex = PatchEntry(1, {}, 0);
    notXex.executable->xex2 = false;
    add("bad-then-good", {notXex, PatchEntry(2, IdFromValue(0x0BADF00D), 0x0000FD00), {"after", 0, {}}});
    TableEntry upper = PatchEntry(1, IdFromValue(0x11223344), 0x00FE0000);
    upper.name = "DEFAULT.XEXP";
    add("upper-case", {upper, {"default.xexp.bak", 2, {}}, {"default.xex", 2, {}}});
    add("many-entries", {{"a", 0, {}}, {"b", 0, {}}, {"c", 0, {}}, {"d", 0, {}}, {"e", 0, {}},
                         PatchEntry(4, IdFromValue(0xCAFEBABE), 0x00000300), {"f", 0, {}}});
    add("block-169", {PatchEntry(169, IdFromValue(0x00000169), 0x0001FF00)});
    add("block-170", {PatchEntry(170, IdFromValue(0x00000170), 0x00FFFFFF)});
    // Block 170 * 170 lies far beyond what the fuzzer feeds; its data is cut off.
    PackagePlan far;
    far.mediaId = IdFromValue(0x00028900);
    far.patchName = "Far";
    far.entries = {PatchEntry(28900, IdFromValue(0x28900000), 0xFFFFFFFF)};
    far.truncateAt = 49152 + 2 * 64;
    shapes.push_back({"block-28900", std::move(far)});

    // The layouts a header may tell: the executables' security info elsewhere, the
    // table at another block or over two blocks, paired hash tables, a larger header,
    // and packages signed by a console or by the publisher.
    auto told = [&](const char* name, const std::function<void(PackagePlan&)>& change) {
        PackagePlan plan;
        plan.mediaId = IdFromValue(0x4D53078A);
        plan.patchName = "Told";
        plan.entries = {{"content.bin", 0, {}}, PatchEntry(4, IdFromValue(0x1A2B3C4D), 0x00FF0000),
                        PatchEntry(6, IdFromValue(0x5E6F7081), 0xFFFFFFFF)};
        change(plan);
        shapes.push_back({name, std::move(plan)});
    };
    told("security-0x38", [](PackagePlan& p) { p.entries[1].executable->securityInfo = 0x38; });
    told("table-block-3", [](PackagePlan& p) {
        p.headerSize = 0xAD0E;
        p.descriptor = tools::VolumeDescriptor{0x24, 1, 1, 3};
    });
    told("paired-tables", [](PackagePlan& p) { p.descriptor = tools::VolumeDescriptor{0x24, 0, 1, 0}; });
    told("header-size", [](PackagePlan& p) {
        p.headerSize = 0xB001;
        p.descriptor = tools::VolumeDescriptor{0x24, 1, 1, 0};
    });
    told("console-signed", [](PackagePlan& p) { p.magic = "CON "; });
    told("publisher-signed", [](PackagePlan& p) { p.magic = "PIRS"; });
    told("table-two-blocks", [](PackagePlan& p) {
        p.entries.insert(p.entries.begin(), 68, TableEntry{"filler", 0, {}});
        p.descriptor = tools::VolumeDescriptor{0x24, 0, 2, 169};
    });
    return shapes;
}

// Every offset at which a field of the package begins or ends.
std::set<std::uint64_t> FieldBoundaries(const PackagePlan& plan) {
    const std::uint64_t table = tools::DataOffset(plan, plan.descriptor ? plan.descriptor->tableBlock : 0);
    std::set<std::uint64_t> cuts = {0, 2, 4, 852, 856, 1042, 1298, 38682, 38684, 38686, table};
    for (std::size_t k = 0; k <= std::min<std::size_t>(plan.entries.size(), 63); ++k) {
        const std::uint64_t entry = table + 64 * k;
        cuts.insert({entry + 1, entry + 47, entry + 50, entry + 64});
    }
    for (const TableEntry& entry : plan.entries) {
        if (entry.executable) {
            const std::uint64_t data = tools::DataOffset(plan, entry.startBlock);
            const std::uint64_t security = entry.executable->securityInfo != 0 ? entry.executable->securityInfo : 0x28;
            cuts.insert({data, data + 2, data + 4, data + 0x12, data + 0x14, data + security + 0x14C,
                         data + security + 0x150, data + security + 0x178, data + security + 0x17A,
                         data + security + 0x17C});
        }
    }
    return cuts;
}

}  // namespace

std::vector<Seed> MakeSeeds() {
    std::vector<Seed> seeds;
    for (const Shape& shape : Shapes()) {
        seeds.push_back({std::string(shape.name) + ".pkg", tools::BuildPackage(shape.plan)});
        const std::uint64_t whole = seeds.back().bytes.size();
        // Cuts of the small shapes only: the cuts of the others repeat them.
        if (whole > 200000) {
            continue;
        }
        for (const std::uint64_t cut : FieldBoundaries(shape.plan)) {
            if (cut >= whole) {
                continue;
            }
            PackagePlan truncated = shape.plan;
            truncated.truncateAt = cut;
            seeds.push_back({std::string(shape.name) + "-cut-" + std::to_string(cut) + ".pkg",
                             tools::BuildPackage(truncated)});
        }
    }
    // A few files that are no packages.
    PackagePlan noTupd;
    noTupd.tupd = false;
    seeds.push_back({"no-tupd.pkg", tools::BuildPackage(noTupd)});
    seeds.push_back({"empty.bin", {}});
    seeds.push_back({"live-only.bin", {'L', 'I', 'V', 'E'}});

    // Games: a default.xex, Games on Demand headers, a rebuilt disc image whole and cut
    // inside its root folder, and short descriptions of disc images at each partition
    // start (the game readers' fuzz target builds them).
    tools::XexPlan xex;
    xex.mediaId = IdFromValue(0x1A2B3C4D);
    xex.titleId = IdFromValue(0x4D5307E6);
    const std::vector<std::uint8_t> xexBytes = tools::BuildXex(xex);
    seeds.push_back({"default.xex", xexBytes});
    for (const char* magic : {"LIVE", "PIRS", "CON "}) {
        tools::GamesOnDemandPlan god;
        god.magic = magic;
        god.titleName = u"Seed";
        god.baseVersion = 0x20000100;
        god.platform = 2;
        god.executableType = 1;
        seeds.push_back({std::string("god-") + (magic[0] == 'C' ? "CON" : magic) + ".bin",
                         tools::BuildGamesOnDemandHeader(god)});
    }
    tools::SparseFile disc = tools::BuildDiscImage(tools::GameDisc(0, xexBytes));
    seeds.push_back({"disc.iso", tools::Flatten(disc)});
    disc.size = 48 * 2048 + 20;
    seeds.push_back({"disc-cut-root.iso", tools::Flatten(disc)});
    for (std::uint8_t start = 0; start < 4; ++start) {
        // Media ID, title ID, XEX flags, layout (the partition start), 3 root entries:
        // default.xex with both subtrees, then two folders.
        seeds.push_back({"disc-fields-" + std::to_string(start) + ".bin",
                         {0x4D, 0x3C, 0x2B, 0x1A, 0xE6, 0x07, 0x53, 0x4D, 0x08, start, 3, 0x30, 1, 2, 0x0C, 0x0C}});
    }
    return seeds;
}

}  // namespace korvane::fuzz
