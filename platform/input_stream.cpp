#include "platform/input_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvane::platform {

void InputStream::Attach(ByteSource& source) {
    source_ = &source;
    for (Buffer& buffer : buffers_) {
        buffer.start = 0;
        buffer.length = 0;
    }
    knownEnd_ = kUnknownEnd;
}

void InputStream::Detach() { source_ = nullptr; }

InputStream::Buffer* InputStream::BufferFor(std::uint64_t offset, std::size_t fill) {
    if (buffers_[recent_].Holds(offset)) {
        return &buffers_[recent_];
    }
    const std::size_t other = 1 - recent_;
    if (buffers_[other].Holds(offset)) {
        recent_ = other;
        return &buffers_[other];
    }
    if (offset >= knownEnd_) {
        return nullptr;
    }
    Buffer& buffer = buffers_[other];
    const std::int64_t got = source_->ReadAt(offset, buffer.bytes.data(), fill);
    if (got <= 0) {
        // The end of the data, or a source that failed: not asked again for anything
        // at or after here.
        knownEnd_ = offset;
        return nullptr;
    }
    // Fewer bytes than asked need not be the end (a network or user-space file system
    // may give a part); a read that needs the bytes after them asks for them next.
    buffer.start = offset;
    buffer.length = static_cast<std::size_t>(got);
    recent_ = other;
    return &buffer;
}

std::size_t InputStream::ReadAt(std::uint64_t offset, void* destination, std::size_t count, std::size_t fill) {
    constexpr auto kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (source_ == nullptr || offset > kLargestOffset || count > kLargestOffset - offset) {
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t delivered = 0;
    while (delivered < count) {
        const std::uint64_t at = offset + delivered;
        // A fill asks for at least what is still wanted, and never more than a buffer.
        const Buffer* buffer = BufferFor(at, std::min(std::max(fill, count - delivered), kBufferSize));
        if (buffer == nullptr) {
            break;
        }
        const std::size_t offsetInBuffer = static_cast<std::size_t>(at - buffer->start);
        const std::size_t n = std::min(count - delivered, buffer->length - offsetInBuffer);
        std::memcpy(out + delivered, buffer->bytes.data() + offsetInBuffer, n);
        delivered += n;
    }
    return delivered;
}

}  // namespace korvane::platform
