#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane::platform {

// Bytes that can be read at absolute offsets: an open file, or bytes in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to `count` bytes from `offset` into `destination`. Returns how many
    // came, or -1 on a hard error. Fewer than asked may come before the end (a network
    // or user-space file system gives what it has); 0 only at or past the end.
    virtual std::int64_t ReadAt(std::uint64_t offset, void* destination, std::size_t count) = 0;
    // The size in bytes, or -1 when it cannot be told.
    virtual std::int64_t Size() = 0;
};

// A byte source over memory the caller keeps alive.
class MemorySource final : public ByteSource {
public:
    MemorySource() = default;
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::int64_t ReadAt(std::uint64_t offset, void* destination, std::size_t count) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace korvane::platform
