// The buffered input stream of a scan: attached to one byte source after another,
// read by absolute positions, reporting every failure through its error state.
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

    // Attaches a source and clears the error state; the position is 0.
    void Attach(ByteSource& source);
    // Detaches the source (the caller closes it). A failed open is reported with
    // MarkOpenFailed, which detaches and sets the failure flag.
    void Detach();
    void MarkOpenFailed();

    // Moves to an absolute offset. Does nothing on a failed stream; an offset the
    // stream cannot represent sets the failure flag.
    void Seek(std::uint64_t offset);
    // Moves to the end of the source. Does nothing on a failed stream.
    void SeekEnd();
    // The current position (the size of the source after SeekEnd); 0 without a source.
    std::uint64_t Tell();

    // Reads `count` bytes at the position into `destination` and advances past them.
    // On a failed stream it delivers nothing and leaves `destination` as it was. When
    // fewer bytes come, those are stored, the rest of `destination` is left as it was,
    // and end of file and failure are set; an error of the source sets the hard-error
    // flag as well. Returns the number of bytes delivered.
    std::size_t Read(void* destination, std::size_t count);

    bool Eof() const { return eof_; }
    bool Failed() const { return fail_ || bad_; }
    bool Bad() const { return bad_; }
    bool Attached() const { return source_ != nullptr; }

private:
    static constexpr std::uint64_t kAtEnd = UINT64_MAX;
    static constexpr std::size_t kBufferSize = 4096;

    // A buffer holds the source's bytes [start, start + length).
    struct Buffer {
        std::uint64_t start = 0;
        std::size_t length = 0;
        std::array<std::uint8_t, kBufferSize> bytes{};
        bool Holds(std::uint64_t offset) const { return offset >= start && offset - start < length; }
    };

    // The buffer holding `offset`, filled from the source if neither does; null when
    // nothing lies there or the source failed.
    Buffer* BufferFor(std::uint64_t offset);
    void DropBuffers();

    ByteSource* source_ = nullptr;
    std::uint64_t position_ = 0;
    // Two buffers, so reads that go back and forth between two places (the package
    // header and the marker, a table entry and its executable) cost no new call.
    // A fill replaces the one used less recently.
    std::array<Buffer, 2> buffers_{};
    std::size_t recent_ = 0;
    // Where a short read showed the source to end; further reads there need no call.
    std::uint64_t knownEnd_ = kAtEnd;
    bool eof_ = false;
    bool fail_ = false;
    bool bad_ = false;
};

}  // namespace korvane::platform
