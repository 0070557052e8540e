// korvane-mkpkg: writes synthetic title update packages.
//
//   korvane-mkpkg demo FOLDER
//       fills FOLDER with a small set of sample packages and other files
//   korvane-mkpkg package FILE [options]
//       --media HEX8            the package's media ID
//       --name TEXT             the patch name
//       --xex BLOCK:HEX8:HEX8   a "default.xexp" entry with an executable (media ID, regions)
//       --bad-xex BLOCK         a "default.xexp" entry whose data does not begin with "XEX2"
//       --entry NAME:BLOCK      a table entry with no executable data
//       --no-live, --no-tupd    leave a marker out
//       --truncate BYTES        cut the file after writing
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace {

using korvane::tools::DataOffset;
using korvane::tools::IdFromValue;
using korvane::tools::PackagePlan;
using korvane::tools::PatchEntry;
using korvane::tools::TableEntry;

int Usage() {
    std::fputs("usage: korvane-mkpkg demo FOLDER\n"
               "       korvane-mkpkg package FILE [--media HEX8] [--name TEXT] [--xex BLOCK:HEX8:HEX8]...\n"
               "                     [--bad-xex BLOCK]... [--entry NAME:BLOCK]... [--no-live] [--no-tupd]\n"
               "                     [--truncate BYTES]\n",
               stderr);
    return 2;
}

// Succeeds only when the whole text is a number: strtoull stops at the first character that does
// not fit, so "12x" in base 10 leaves end on the x and fails. Use value only after a true result,
// since it is assigned in that case too.
bool ParseNumber(const std::string& text, int base, unsigned long long& value) {
    // strtoull on an empty text gives 0 with end on the terminator, which the last test would
    // accept as a number.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, base);
    return end != nullptr && *end == '\0';
}

// Splits at the first two colons. For "1:1A2B3C4D:FF" a is 1 and b is 10, which gives block 1,
// media ID 1A2B3C4D and regions FF. A third colon would stay in the regions part and make
// ParseNumber fail. entry is assigned only on success.
bool ParseXex(const std::string& text, TableEntry& entry) {
    const std::size_t a = text.find(':');
    // With no first colon the search starts at npos and finds nothing; a + 1 would wrap round to 0
    // there.
    const std::size_t b = text.find(':', a == std::string::npos ? a : a + 1);
    unsigned long long block = 0;
    unsigned long long media = 0;
    unsigned long long regions = 0;
    if (a == std::string::npos || b == std::string::npos || !ParseNumber(text.substr(0, a), 10, block) ||
        !ParseNumber(text.substr(a + 1, b - a - 1), 16, media) || !ParseNumber(text.substr(b + 1), 16, regions)) {
        return false;
    }
    entry = PatchEntry(static_cast<std::uint32_t>(block), IdFromValue(static_cast<std::uint32_t>(media)),
                       static_cast<std::uint32_t>(regions));
    return true;
}

bool Write(const std::string& path, const PackagePlan& plan) {
    std::string error;
    if (!korvane::tools::WritePackage(path, plan, &error)) {
        std::fprintf(stderr, "korvane-mkpkg: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Failed writes are gathered in ok, so one bad file does not keep the others from being written.
// Some plans copy fields from frontierTu, two or pal, so a change to those reaches the later files
// as well.
int Demo(const std::string& folder) {
    mkdir(folder.c_str(), 0755);
    const std::string dir = folder + "/";
    bool ok = true;

    PackagePlan frontierTu;
    frontierTu.mediaId = IdFromValue(0x4D53078A);
    frontierTu.patchName = "Frontier Racing TU 3";
    // content.bin has no executable, so only its table entry is written; block 0 is where the
    // table itself lies in a plan without a descriptor. The patch entry's media ID is the one the
    // Frontier Racing disc below is given.
    frontierTu.entries = {{"content.bin", 0, {}}, PatchEntry(1, IdFromValue(0x1A2B3C4D), 0xFFFFFFFF)};
    frontierTu.titleId = IdFromValue(0x4D5307E6);
    frontierTu.titleName = u"Frontier Racing";
    frontierTu.publisher = u"Korvane Samples";
    frontierTu.description = u"Title update 3 for Frontier Racing";
    frontierTu.version = 0x00000302;
    frontierTu.baseVersion = 0x00000200;
    frontierTu.packageIcon = korvane::tools::MakePng(32, 32, 0x2060C0);
    frontierTu.gameIcon = korvane::tools::MakePng(32, 32, 0xC04020);
    ok &= Write(dir + "tu_frontier_racing.bin", frontierTu);

    PackagePlan two;
    two.mediaId = IdFromValue(0x2E7F0011);
    two.patchName = "Skyline Tactics Update 2";
    // Block 170 below is the first of the second group. Block 169 has one hash table before it and
    // block 170 has three, so the last entry's data lies past the point where DataOffset starts
    // adding tables.
    two.entries = {PatchEntry(1, IdFromValue(0x1A2B3C4D), 0x000000FF),
                   {"media/intro.wmv", 3, {}},
                   PatchEntry(170, IdFromValue(0x5E6F7081), 0x00FF00FF)};
    two.titleId = IdFromValue(0x5454082B);
    two.titleName = u"Skyline Tactics";
    two.publisher = u"Korvane Samples";
    two.version = 0x00000201;
    two.baseVersion = 0x00000100;
    two.packageIcon = korvane::tools::MakePng(32, 32, 0x30A050);
    ok &= Write(dir + "TU_skyline_tactics", two);

    PackagePlan bare;
    bare.mediaId = IdFromValue(0x00C0FFEE);
    bare.patchName = "Harbor Lights";
    bare.titleId = IdFromValue(0x48420801);
    bare.titleName = u"Harbor Lights";
    bare.version = 0x00000101;
    bare.baseVersion = 0x00000100;
    ok &= Write(dir + "harbor_lights_tu1", bare);

    PackagePlan pal;
    pal.mediaId = IdFromValue(0x7A11C0DE);
    pal.patchName = "Cinder Valley";
    pal.entries = {PatchEntry(2, IdFromValue(0x0BADF00D), 0x00FE0000)};
    pal.titleId = IdFromValue(0x43560805);
    pal.titleName = u"Cinder Valley";
    pal.version = 0x10000400;
    pal.baseVersion = 0x10000000;
    ok &= Write(dir + "cinder_valley_tu", pal);

    // A name outside Latin-1: the window shows it from the whole display name.
    PackagePlan cyrillic;
    cyrillic.mediaId = IdFromValue(0x5A5A0102);
    // Set instead of patchName, which holds one byte per character and so cannot carry these
    // letters.
    cyrillic.displayName = u"\u0421\u0435\u0432\u0435\u0440\u043D\u044B\u0439 \u044D\u043A\u0441\u043F\u0440\u0435\u0441\u0441 2";
    cyrillic.entries = {PatchEntry(1, IdFromValue(0x3C3C0204), 0xFFFFFFFF)};
    cyrillic.titleName = u"\u0421\u0435\u0432\u0435\u0440\u043D\u044B\u0439 \u044D\u043A\u0441\u043F\u0440\u0435\u0441\u0441";
    cyrillic.version = 0x00000200;
    cyrillic.baseVersion = 0x00000100;
    ok &= Write(dir + "severny_express_tu2", cyrillic);

    // A package cut short inside its patch executable: listed, and marked damaged.
    PackagePlan cut = pal;
    cut.mediaId = IdFromValue(0x6B6B0303);
    cut.patchName = "Lantern Coast TU 1";
    cut.titleId = IdFromValue(0x4C430802);
    cut.titleName = u"Lantern Coast";
    cut.version = 0x00000100;
    cut.baseVersion = 0x00000000;
    // Keeps two bytes of the executable: "XE" is there and the rest of "XEX2" is not. The 2 given
    // to DataOffset is the start block of the entry copied from pal, so the two must change
    // together. The file table, at block 0, stays whole.
    cut.truncateAt = DataOffset(2) + 2;
    ok &= Write(dir + "lantern_coast_tu1_partial", cut);

    PackagePlan notUpdate = frontierTu;
    // Everything else equals tu_frontier_racing.bin, and the header keeps its length, with four
    // zero bytes in the marker's place.
    notUpdate.tupd = false;
    ok &= Write(dir + "not_a_title_update.bin", notUpdate);

    // Games to match the packages against: Frontier Racing's disc (the update fits it)
    // and Skyline Tactics on demand, another edition than its update is for.
    mkdir((dir + "games").c_str(), 0755);
    korvane::tools::XexPlan frontier;
    frontier.titleId = frontierTu.titleId;
    frontier.mediaId = IdFromValue(0x1A2B3C4D);
    frontier.version = 0x00000200;
    std::string error;
    if (!korvane::tools::WriteSparse(dir + "games/Frontier Racing.iso",
                                     korvane::tools::BuildDiscImage(
                                         korvane::tools::GameDisc(0, korvane::tools::BuildXex(frontier))),
                                     &error)) {
        std::fprintf(stderr, "korvane-mkpkg: %s\n", error.c_str());
        ok = false;
    }
    korvane::tools::GamesOnDemandPlan skyline;
    skyline.titleId = two.titleId;
    // Neither patch entry of the Skyline Tactics update has this media ID (they have 0x1A2B3C4D
    // and 0x5E6F7081), although the title ID is the same.
    skyline.mediaId = IdFromValue(0x77770001);
    skyline.titleName = u"Skyline Tactics";
    ok &= korvane::tools::WriteBytes(dir + "games/Skyline Tactics", korvane::tools::BuildGamesOnDemandHeader(skyline));

    std::FILE* note = std::fopen((dir + "readme.txt").c_str(), "wb");
    if (note != nullptr) {
        std::fputs("Sample files for Korvane. Only the title update packages are listed.\n", note);
        std::fclose(note);
    }
    mkdir((dir + "subfolder.bin").c_str(), 0755);
    return ok ? 0 : 1;
}

// Needs argc of at least 3, which main checks. Nothing is written until the options have all been
// accepted, so a usage error leaves an existing file at path as it was. Entry options append in
// the order given; for the other options with a value the last one counts.
int Package(int argc, char** argv) {
    PackagePlan plan;
    const std::string path = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        unsigned long long number = 0;
        TableEntry entry;
        // The options without a value are tested before hasValue, so they may come last on the
        // line.
        if (option == "--no-live") {
            plan.live = false;
        } else if (option == "--no-tupd") {
            plan.tupd = false;
        } else if (!hasValue) {
            return Usage();
        } else if (const std::string value = argv[++i]; option == "--media" && ParseNumber(value, 16, number)) {
            // The condition's initialiser has stepped i onto the value, and value stays in scope
            // for the branches below, so the argument is taken once whichever of them matches.
            plan.mediaId = IdFromValue(static_cast<std::uint32_t>(number));
        } else if (option == "--name") {
            plan.patchName = value;
        } else if (option == "--xex" && ParseXex(value, entry)) {
            plan.entries.push_back(entry);
        } else if (option == "--bad-xex" && ParseNumber(value, 10, number)) {
            entry = PatchEntry(static_cast<std::uint32_t>(number), {}, 0);
            // PatchEntry has filled executable, so it can be dereferenced; four zero bytes then
            // stand where "XEX2" would.
            entry.executable->xex2 = false;
            plan.entries.push_back(entry);
        } else if (option == "--entry" && value.rfind(':') != std::string::npos &&
                   ParseNumber(value.substr(value.rfind(':') + 1), 10, number)) {
            // Split at the last colon, so the name may contain colons itself: "a:b:3" is the name
            // a:b at block 3.
            plan.entries.push_back({value.substr(0, value.rfind(':')), static_cast<std::uint32_t>(number), {}});
        } else if (option == "--truncate" && ParseNumber(value, 10, number)) {
            plan.truncateAt = number;
        } else {
            // An unknown option and a value that did not parse both end here, since a failed parse
            // makes its branch's condition false.
            return Usage();
        }
    }
    return Write(path, plan) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // argc is tested first so that argv[1] exists. demo takes exactly one argument; package leaves
    // the rest to its option loop.
    if (argc == 3 && std::string(argv[1]) == "demo") {
        return Demo(argv[2]);
    }
    if (argc >= 3 && std::string(argv[1]) == "package") {
        return Package(argc, argv);
    }
    return Usage();
}
