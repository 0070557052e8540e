// Reads a byte source at absolute offsets through two small buffers, so the few
// scattered fields of a package cost a few system calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/byte_source.h"

namespace korvane::platform {

class InputStream {
public:
    InputStream() = default;
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Reads from `source` from now on; nothing read from an earlier source remains.
    void Attach(ByteSource& source);
    void Detach();

    // Copies up to `count` bytes at `offset` into `destination` and returns how many
    // came: fewer at the end of the data, none past it or when the source fails. A
    // source that gives fewer bytes than asked is asked again for the rest, until all
    // came, it gives none (the end) or it fails.
    // Bytes of `destination` beyond those that came are left as they were.
    // Where no buffer holds the bytes, the source is asked for a buffer's worth; with
    // `fill` (at least `count`, at most a buffer) for that many only, when the reads
    // that follow want no more than those (a few fields at one place): the system
    // copies fewer bytes.
    std::size_t ReadAt(std::uint64_t offset, void* destination, std::size_t count, std::size_t fill = kBufferSize);

    static constexpr std::size_t kBufferSize = 4096;

private:
    static constexpr std::uint64_t kUnknownEnd = UINT64_MAX;

    // A buffer holds the source's bytes [start, start + length).
    struct Buffer {
        std::uint64_t start = 0;
        std::size_t length = 0;
        std::array<std::uint8_t, kBufferSize> bytes;
        bool Holds(std::uint64_t offset) const { return offset >= start && offset - start < length; }
    };

    // The buffer holding `offset`, filled with up to `fill` bytes from the source if
    // neither does; null when nothing lies there or the source failed.
    Buffer* BufferFor(std::uint64_t offset, std::size_t fill);

    ByteSource* source_ = nullptr;
    // Two buffers, so reads that go back and forth between two places (the package
    // header and the marker, a table entry and its executable) cost no new call.
    // A fill replaces the one used less recently.
    std::array<Buffer, 2> buffers_{};
    std::size_t recent_ = 0;
    // Where a fill that gave nothing, or failed, showed the data to end; reads there
    // need no call.
    std::uint64_t knownEnd_ = kUnknownEnd;
};

}  // namespace korvane::platform
