// The game readers and the fit rule, on games made by the game writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "scan/game.h"
#include "scan/game_fit.h"
#include "tools/game_writer.h"

namespace korvane {
namespace {

using tools::IdFromValue;
using Bytes = std::vector<std::uint8_t>;

// A sparse file as a byte source, so disc images with their partition 400 MB in cost
// nothing. Counts the bytes asked for, to show that only a few sectors are read.
class SparseSource final : public platform::ByteSource {
public:
    explicit SparseSource(const tools::SparseFile& file) : file_(file) {}
    std::int64_t ReadAt(std::uint64_t offset, void* destination, std::size_t count) override {
        // The tally grows by what ReadSparse returns, and a stretch read twice counts twice. That
        // is what lets the tests below notice a reader that goes over the same sectors again and
        // again.
        const std::size_t n = tools::ReadSparse(file_, offset, static_cast<std::uint8_t*>(destination), count);
        bytesRead += n;
        return static_cast<std::int64_t>(n);
    }
    std::int64_t Size() override { return static_cast<std::int64_t>(file_.size); }
    std::uint64_t bytesRead = 0;

private:
    // Held by reference and not copied, so the sparse file must outlive the source. The tests keep
    // the image in a local variable declared before it.
    const tools::SparseFile& file_;
};

// A valid executable that the damage tests alter one point at a time. Version and base version
// differ (0x200 and 0x100), as do disc number and disc count (2 and 3), so a reader that mixes up
// either pair fails.
tools::XexPlan SampleXex() {
    tools::XexPlan plan;
    plan.mediaId = IdFromValue(0x1A2B3C4D);
    plan.titleId = IdFromValue(0x4D5307E6);
    plan.version = 0x00000200;
    plan.baseVersion = 0x00000100;
    plan.platform = 2;
    plan.executableType = 1;
    plan.discNumber = 2;
    plan.discCount = 3;
    return plan;
}

// Goes through ReadGameFile, the entry point for each kind of game, so the recognition of the kind
// is tested along with the reading. The memory source only has to live until the result is
// returned.
GameRead ReadBytes(const Bytes& bytes) {
    platform::MemorySource source(bytes);
    return ReadGameFile(source);
}

TEST(XexReader, ReadsTheExecutionInfo) {
    const GameRead read = ReadBytes(tools::BuildXex(SampleXex()));
    ASSERT_TRUE(read.Value) << read.Problem;
    EXPECT_EQ(read.Value->MediaId, IdFromValue(0x1A2B3C4D));
    EXPECT_EQ(read.Value->TitleId, IdFromValue(0x4D5307E6));
    EXPECT_EQ(read.Value->Version, 0x200u);
    EXPECT_EQ(read.Value->BaseVersion, 0x100u);
    EXPECT_EQ(read.Value->Platform, 2);
    EXPECT_EQ(read.Value->ExecutableType, 1);
    EXPECT_EQ(read.Value->DiscNumber, 2);
    EXPECT_EQ(read.Value->DiscCount, 3);
    // An executable read on its own gives no title name; in these tests only the Games on Demand
    // header supplies one.
    EXPECT_TRUE(read.Value->TitleName.empty());
}

TEST(XexReader, DamagedExecutablesAreNoGameAndSayWhy) {
    struct Case {
        const char* what;
        void (*change)(tools::XexPlan&);
        const char* problem;
    };
    // A null problem marks a change that must still leave a readable game. The lambdas capture
    // nothing, which is what lets them convert to the plain function pointers in Case.
    const Case cases[] = {
        {"execution info first", [](tools::XexPlan& p) { p.otherHeaders = 0; }, nullptr},
        {"not XEX2", [](tools::XexPlan& p) { p.xex2 = false; },
         "neither a default.xex, a disc image nor a Games on Demand header"},
        {"cut before the header count", [](tools::XexPlan& p) { p.truncateAt = 0x16; },
         "the executable is cut short before its optional headers"},
        {"a hostile header count", [](tools::XexPlan& p) { p.headerCount = 0xFFFFFFFF; },
         "the executable claims 4294967295 optional headers"},
        {"headers past the end",
         [](tools::XexPlan& p) {
             // With the execution info left out, no header that is present can satisfy the search
             // before the claimed count leads past the end.
             p.executionInfo = false;
             // 200 is low enough to get past the check on the count itself; the 0xFFFFFFFF of the
             // case above is refused there with a different message.
             p.headerCount = 200;
         },
         "the optional headers run past the end of the executable"},
        {"no execution info", [](tools::XexPlan& p) { p.executionInfo = false; },
         "the executable has no execution info"},
        {"execution info past the end", [](tools::XexPlan& p) { p.executionInfoOffset = 0x1F0; },
         "the execution info lies beyond the end of the executable"},
        {"execution info at a huge offset", [](tools::XexPlan& p) { p.executionInfoOffset = 0xFFFFFFF0; },
         "the execution info lies beyond the end of the executable"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh plan, so the changes do not add up.
        tools::XexPlan plan = SampleXex();
        c.change(plan);
        const GameRead read = ReadBytes(tools::BuildXex(plan));
        if (c.problem == nullptr) {
            EXPECT_TRUE(read.Value) << c.what << ": " << read.Problem;
        } else {
            EXPECT_FALSE(read.Value) << c.what;
            EXPECT_EQ(read.Problem, c.problem) << c.what;
        }
    }
}

TEST(DiscImageReader, FindsTheGameAtEachPartitionStartReadingOnlyAFewSectors) {
    const Bytes xex = tools::BuildXex(SampleXex());
    for (const std::uint64_t start : kDiscPartitionStarts) {
        const tools::SparseFile image = tools::BuildDiscImage(tools::GameDisc(start, xex));
        // A new source for each partition start sets the tally back to 0, so the limit below
        // applies to one read at a time.
        SparseSource source(image);
        const GameRead read = ReadGameFile(source);
        ASSERT_TRUE(read.Value) << start << ": " << read.Problem;
        EXPECT_EQ(read.Value->MediaId, IdFromValue(0x1A2B3C4D)) << start;
        EXPECT_EQ(read.Value->DiscNumber, 2) << start;
        // The limit is 65,536 bytes whatever the partition start. A reader that went through the
        // bytes before a distant partition, instead of jumping to its start, would exceed it.
        EXPECT_LE(source.bytesRead, 16u * 4096) << start << ": a few buffers' worth, never the image";
    }
}

TEST(DiscImageReader, DamagedImagesAreNoGameAndSayWhy) {
    const Bytes xex = tools::BuildXex(SampleXex());
    // Used after the table of cases, for an image whose folder can be read but whose default.xex
    // is not an executable.
    tools::XexPlan notXexPlan = SampleXex();
    notXexPlan.xex2 = false;
    const Bytes notXex = tools::BuildXex(notXexPlan);
    struct Case {
        const char* what;
        void (*change)(tools::DiscPlan&);
        const char* problem;
    };
    const Case cases[] = {
        {"upper-case name", [](tools::DiscPlan& p) { p.root[0].name = "DEFAULT.XEX"; }, nullptr},
        {"default.xex found down the tree",
         [](tools::DiscPlan& p) {
             // Entries 0 and 2 trade name, sector, size and attributes but keep their subtree
             // links. The tree keeps its shape while default.xex moves from the first entry to the
             // third, so the reader has to follow links to reach it.
             std::swap(p.root[0].name, p.root[2].name);
             std::swap(p.root[0].sector, p.root[2].sector);
             std::swap(p.root[0].size, p.root[2].size);
             std::swap(p.root[0].attributes, p.root[2].attributes);
         },
         nullptr},
        {"no volume descriptor", [](tools::DiscPlan& p) { p.volume = false; },
         "neither a default.xex, a disc image nor a Games on Demand header"},
        {"root past the end",
         [](tools::DiscPlan& p) {
             // Sector 0x7FFFFFFF times 2048 is byte 4,398,046,509,056, far beyond the 409,600
             // bytes that the next line gives the image.
             p.rootSector = 0x7FFFFFFF;
             p.size = 200 * 2048;
         },
         "the disc image's root folder lies beyond the end of the image"},
        {"root of size 0", [](tools::DiscPlan& p) { p.rootSize = 0; }, "the disc image's root folder is empty"},
        {"root without entries", [](tools::DiscPlan& p) { p.root = {{"", 0, 0, 0, -1, -1, {}, {}}}; },
         "the disc image's root folder is empty"},
        {"a subtree that loops back to the top",
         [](tools::DiscPlan& p) {
             // Renaming default.xex takes away the match at the first entry, so the walk has to go
             // on into the subtrees, where the loop is.
             p.root[0].name = "m";
             p.root[2].rawLeft = 0;  // 0 is none: no loop through it
             // Raw links count in units of 4 bytes from the start of the table: 16 / 4 = 4 stands
             // for byte 16, where entry 1 itself begins.
             p.root[1].rawRight = 16 / 4;  // entry 1 (after the 16 bytes of "m") points at itself
         },
         "the disc image's root folder has entries that loop"},
        {"a subtree outside the table", [](tools::DiscPlan& p) {
             // As in the loop case, the rename keeps the search from succeeding before it meets
             // the bad link.
             p.root[0].name = "m";
             // In 4-byte units 0xFFFF points 262,140 bytes into the table, well past its end.
             p.root[2].rawRight = 0xFFFF;
         },
         "an entry of the disc image's root folder lies outside it"},
        {"default.xex is a folder", [](tools::DiscPlan& p) { p.root[0].attributes = 0x10; },
         "the disc image's root folder holds no default.xex"},
        {"default.xex past the end", [](tools::DiscPlan& p) { p.root[0].sector = 0x00FFFFFF; },
         "the disc image's default.xex lies beyond the end of the image"},
        {"image cut inside the root", [](tools::DiscPlan& p) { p.files.clear(); p.size = 48 * 2048 + 8; },
         "the disc image's root folder lies beyond the end of the image"},
    };
    for (const Case& c : cases) {
        // The plan is rebuilt for each case with the partition at 0, so one case's damage cannot
        // reach the next.
        tools::DiscPlan plan = tools::GameDisc(0, xex);
        c.change(plan);
        const tools::SparseFile image = tools::BuildDiscImage(plan);
        SparseSource source(image);
        const GameRead read = ReadGameFile(source);
        if (c.problem == nullptr) {
            EXPECT_TRUE(read.Value) << c.what << ": " << read.Problem;
        } else {
            EXPECT_FALSE(read.Value) << c.what;
            EXPECT_EQ(read.Problem, c.problem) << c.what;
        }
    }
    // Here the partition starts 34,078,720 bytes in. Once a default.xex has been found in the
    // image, a missing "XEX2" is reported as that file's problem; the same bytes read as a loose
    // file get the general "neither a default.xex" answer instead.
    tools::DiscPlan plan = tools::GameDisc(0x2080000, notXex);
    const tools::SparseFile image = tools::BuildDiscImage(plan);
    SparseSource source(image);
    EXPECT_EQ(ReadGameFile(source).Problem, "the disc image's default.xex: it does not begin with \"XEX2\"");
}

TEST(DiscImageReader, ALoopThroughManyEntriesEndsAtOnce) {
    // 2,000 entries, each one's right subtree the next and the last back at the second.
    tools::DiscPlan plan = tools::GameDisc(0, tools::BuildXex(SampleXex()));
    plan.root.clear();
    plan.files.clear();  // the table reaches past sector 64
    for (int i = 0; i < 2000; ++i) {
        // The last number but two is the index of the right subtree's entry. For the last entry, i
        // = 1999, it would be 2000, one past the end of the list, until the line after the loop
        // replaces it. None of the names is default.xex, so the walk cannot end early with a
        // match.
        plan.root.push_back({"f" + std::to_string(i), 0, 0, 0, -1, i + 1, {}, {}});
    }
    // Index 1 is the second entry, so the loop runs through 1,999 of the 2,000 entries and leaves
    // out the first.
    plan.root.back().right = 1;
    const tools::SparseFile image = tools::BuildDiscImage(plan);
    SparseSource source(image);
    const GameRead read = ReadGameFile(source);
    EXPECT_EQ(read.Problem, "the disc image's root folder has entries that loop");
    // Since repeated reads are counted again, a walk that kept circling would soon pass the size
    // of the image.
    EXPECT_LE(source.bytesRead, image.size);
}

TEST(GamesOnDemandReader, ReadsTheHeaderOfEachMagic) {
    // Each magic is four characters long, so "CON " needs its trailing space.
    for (const char* magic : {"LIVE", "PIRS", "CON "}) {
        tools::GamesOnDemandPlan plan;
        plan.magic = magic;
        plan.mediaId = IdFromValue(0x11223344);
        plan.titleId = IdFromValue(0x4D5307E6);
        plan.version = 0x00000300;
        // The high bits are set so that a reader keeping only the low half of the field would
        // return 0x100 and fail.
        plan.baseVersion = 0x20000100;
        plan.platform = 2;
        plan.executableType = 1;
        plan.discNumber = 1;
        plan.discCount = 2;
        // U+30B2 has two different non-zero bytes, so swapped bytes or a title cut down to 8-bit
        // characters would show.
        plan.titleName = u"Frontier \u30B2";
        const GameRead read = ReadBytes(tools::BuildGamesOnDemandHeader(plan));
        ASSERT_TRUE(read.Value) << magic << ": " << read.Problem;
        EXPECT_EQ(read.Value->MediaId, IdFromValue(0x11223344));
        EXPECT_EQ(read.Value->TitleId, IdFromValue(0x4D5307E6));
        EXPECT_EQ(read.Value->Version, 0x300u);
        EXPECT_EQ(read.Value->BaseVersion, 0x20000100u);
        EXPECT_EQ(read.Value->Platform, 2);
        EXPECT_EQ(read.Value->ExecutableType, 1);
        EXPECT_EQ(read.Value->DiscNumber, 1);
        EXPECT_EQ(read.Value->DiscCount, 2);
        EXPECT_EQ(read.Value->TitleName, u"Frontier \u30B2");
    }
}

TEST(GamesOnDemandReader, OtherContentAndShortHeadersAreNoGame) {
    tools::GamesOnDemandPlan update;
    // The type is repeated in the message as eight hex digits, leading zeros included.
    update.contentType = 0x000B0000;
    tools::GamesOnDemandPlan cut;
    // At 0x1700 bytes the content type can still be read but the header is not complete; at 0x300
    // even the content type is missing. The two lengths therefore give different messages.
    cut.truncateAt = 0x1700;
    tools::GamesOnDemandPlan veryCut;
    veryCut.truncateAt = 0x300;
    EXPECT_EQ(ReadBytes(tools::BuildGamesOnDemandHeader(update)).Problem,
              "a content package of type 000B0000, not a Games on Demand header");
    EXPECT_EQ(ReadBytes(tools::BuildGamesOnDemandHeader(cut)).Problem, "the Games on Demand header is cut short");
    EXPECT_EQ(ReadBytes(tools::BuildGamesOnDemandHeader(veryCut)).Problem,
              "the content package is cut short before its content type");
    // Empty input is answered like any unknown content, not as something cut short.
    EXPECT_EQ(ReadBytes({}).Problem, "neither a default.xex, a disc image nor a Games on Demand header");
}

// The title ID must be equal, and the game's media ID must be the package's own or that of one of
// its executables. Trying the first and the last executable catches a search that stops too soon.
// In the last case the media ID matches but the title ID is one off, and the package does not fit.
TEST(FitRule, TitleIdAndOneMediaIdMustMatch) {
    Package package;
    package.TitleId = IdFromValue(0x4D5307E6);
    package.MediaId = IdFromValue(0xAAAAAAAA);
    package.Executables = {{IdFromValue(0xBBBBBBBB), {}}, {IdFromValue(0xCCCCCCCC), {}}};
    struct Case {
        const char* what;
        std::uint32_t titleId;
        std::uint32_t mediaId;
        bool fits;
    };
    const Case cases[] = {
        {"the package's media ID", 0x4D5307E6, 0xAAAAAAAA, true},
        {"the first executable's", 0x4D5307E6, 0xBBBBBBBB, true},
        {"the last executable's", 0x4D5307E6, 0xCCCCCCCC, true},
        {"another disc", 0x4D5307E6, 0xDDDDDDDD, false},
        {"another game with the media ID", 0x4D5307E7, 0xAAAAAAAA, false},
    };
    for (const Case& c : cases) {
        Game game;
        game.TitleId = IdFromValue(c.titleId);
        game.MediaId = IdFromValue(c.mediaId);
        EXPECT_EQ(PackageFitsGame(package, game), c.fits) << c.what;
    }
}

TEST(FitIndex, NamesTheGamesFittedAndTellsOtherDiscsApart) {
    const auto game = [](std::uint32_t titleId, std::uint32_t mediaId) {
        Game g;
        g.TitleId = IdFromValue(titleId);
        g.MediaId = IdFromValue(mediaId);
        return g;
    };
    // GamesFitted answers with positions in this list. Positions 0 and 3 hold the same IDs on
    // purpose: a game present twice must be named twice.
    const std::vector<Game> games = {game(1, 10), game(2, 20), game(1, 11), game(1, 10)};
    const FitIndex index(games);
    const auto package = [](std::uint32_t titleId, std::uint32_t mediaId, std::uint32_t executable) {
        Package p;
        p.TitleId = IdFromValue(titleId);
        p.MediaId = IdFromValue(mediaId);
        p.Executables = {{IdFromValue(executable), {}}};
        return p;
    };
    // Media ID 10 matches at positions 0 and 3; executable 99 belongs to no game and adds nothing.
    EXPECT_EQ(index.GamesFitted(package(1, 10, 99)), (std::vector<std::size_t>{0, 3}));
    // The package's own media ID, 99, matches nothing, so position 2 is found through the
    // executable's 11 alone.
    EXPECT_EQ(index.GamesFitted(package(1, 99, 11)), (std::vector<std::size_t>{2}));
    EXPECT_EQ(index.FitOf(package(1, 10, 99)), Fit::Fits);
    // Title 2 is in the list, but only with media ID 20. Neither 21 nor 22 matches it, which makes
    // this another disc or edition and not an unknown game.
    EXPECT_EQ(index.FitOf(package(2, 21, 22)), Fit::OtherDiscOrEdition);
    // Media IDs 10 and 20 are both in the list, but under titles 1 and 2. Title 3 is not, so they
    // count for nothing.
    EXPECT_EQ(index.FitOf(package(3, 10, 20)), Fit::None);
    // An index made without games is valid to ask and fits nothing.
    EXPECT_EQ(FitIndex().FitOf(package(1, 10, 10)), Fit::None);
}

}  // namespace
}  // namespace korvane
