#include "fuzz/game_properties.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_source.h"
#include "scan/game.h"

namespace korvane::fuzz {

namespace {

// A sparse file as a byte source that counts the calls and bytes read.
class CountingSparseSource final : public platform::ByteSource {
public:
    explicit CountingSparseSource(const tools::SparseFile& file) : file_(file) {}
    std::int64_t ReadAt(std::uint64_t offset, void* destination, std::size_t count) override {
        ++calls;
        const std::size_t n = tools::ReadSparse(file_, offset, static_cast<std::uint8_t*>(destination), count);
        bytes += n;
        return static_cast<std::int64_t>(n);
    }
    std::int64_t Size() override { return static_cast<std::int64_t>(file_.size); }

    std::uint64_t calls = 0;
    std::uint64_t bytes = 0;

private:
    const tools::SparseFile& file_;
};

// Takes bytes off the front of the fields; zero once they run out.
class FieldReader {
public:
    explicit FieldReader(std::span<const std::uint8_t> fields) : fields_(fields) {}
    std::uint8_t Byte() { return at_ < fields_.size() ? fields_[at_++] : 0; }
    std::uint16_t Word16() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    std::uint32_t Word32() { return static_cast<std::uint32_t>(Word16()) | static_cast<std::uint32_t>(Word16()) << 16; }
    bool Empty() const { return at_ >= fields_.size(); }

private:
    std::span<const std::uint8_t> fields_;
    std::size_t at_ = 0;
};

// The fewest calls a reader may need, and how many more each byte of the file allows:
// every entry of a table is visited once, and an entry takes at least 14 bytes.
constexpr std::uint64_t kBaseCalls = 64;

}  // namespace

tools::SparseFile DiscFromFields(std::span<const std::uint8_t> fields) {
    static const char* const kNames[] = {"default.xex", "DEFAULT.XEX", "default.xexp", "default.xe", "media",
                                         "Default.Xex ", "$SystemUpdate", ""};
    FieldReader in(fields);
    tools::XexPlan xex;
    xex.mediaId = tools::IdFromValue(in.Word32());
    xex.titleId = tools::IdFromValue(in.Word32());
    const std::uint8_t flags = in.Byte();
    xex.xex2 = (flags & 1) == 0;
    xex.executionInfo = (flags & 2) == 0;
    xex.otherHeaders = (flags >> 2) & 7;
    if ((flags & 0x20) != 0) {
        xex.executionInfoOffset = in.Word32();
    }
    if ((flags & 0x40) != 0) {
        xex.headerCount = in.Word32();
    }
    tools::DiscPlan plan;
    const std::uint8_t layout = in.Byte();
    plan.partitionStart = kDiscPartitionStarts[layout & 3];
    plan.volume = (layout & 4) == 0;
    if ((layout & 8) != 0) {
        plan.rootSector = in.Word32();
    }
    if ((layout & 0x10) != 0) {
        plan.rootSize = in.Word16();
    }
    const std::size_t entries = std::min<std::size_t>(in.Byte() & 0x0F, 12);
    for (std::size_t i = 0; i < entries; ++i) {
        tools::DiscEntry entry;
        const std::uint8_t shape = in.Byte();
        entry.name = kNames[shape & 7];
        entry.attributes = (shape & 8) != 0 ? 0x10 : 0x80;
        entry.left = (shape & 0x10) != 0 ? static_cast<int>(in.Byte() % 16) : -1;
        entry.right = (shape & 0x20) != 0 ? static_cast<int>(in.Byte() % 16) : -1;
        if ((shape & 0x40) != 0) {
            entry.rawRight = in.Word16();
        }
        entry.sector = (shape & 0x80) != 0 ? in.Word32() : 64;
        entry.size = 0x400;
        plan.root.push_back(entry);
    }
    std::vector<std::uint8_t> xexBytes = tools::BuildXex(xex);
    plan.files = {{64, std::move(xexBytes)}};
    tools::SparseFile file = tools::BuildDiscImage(plan);
    if (!in.Empty()) {
        // A cut anywhere up to the end of the image.
        const std::uint32_t cut = in.Word32();
        file.size = std::min<std::uint64_t>(file.size, plan.partitionStart + cut);
    }
    return file;
}

std::string CheckGameReadersOn(const tools::SparseFile& file) {
    // The bytes that exist to be read: the pieces (the rest is zero and a table there
    // is empty at its first entry).
    std::uint64_t stored = 0;
    for (const tools::SparsePiece& piece : file.pieces) {
        stored += piece.bytes.size();
    }
    CountingSparseSource source(file);
    const GameRead read = ReadGameFile(source);
    if (read.Value.has_value() == !read.Problem.empty()) {
        return "a game must come with no problem, and no game with one";
    }
    if (source.calls > kBaseCalls + stored / 2) {
        return std::to_string(source.calls) + " reads for " + std::to_string(stored) + " stored bytes";
    }
    return {};
}

std::string CheckGameReaderInput(std::span<const std::uint8_t> bytes) {
    tools::SparseFile whole;
    whole.size = bytes.size();
    whole.pieces.push_back({0, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    if (std::string problem = CheckGameReadersOn(whole); !problem.empty()) {
        return "the bytes: " + problem;
    }
    if (bytes.size() < 256) {
        if (std::string problem = CheckGameReadersOn(DiscFromFields(bytes)); !problem.empty()) {
            return "the disc they describe: " + problem;
        }
    }
    return {};
}

}  // namespace korvane::fuzz
