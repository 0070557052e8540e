#include "platform/input_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvane::platform {

void InputStream::Attach(ByteSource& source) {
    source_ = &source;
    position_ = 0;
    DropBuffers();
    knownEnd_ = kAtEnd;
    eof_ = fail_ = bad_ = false;
}

void InputStream::Detach() {
    source_ = nullptr;
    DropBuffers();
}

void InputStream::DropBuffers() {
    for (Buffer& buffer : buffers_) {
        buffer.start = 0;
        buffer.length = 0;
    }
}

void InputStream::MarkOpenFailed() {
    Detach();
    fail_ = true;
}

void InputStream::Seek(std::uint64_t offset) {
    if (Failed()) {
        return;
    }
    if (source_ == nullptr || offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        fail_ = true;
        return;
    }
    position_ = offset;
}

void InputStream::SeekEnd() {
    if (Failed()) {
        return;
    }
    if (source_ == nullptr) {
        fail_ = true;
        return;
    }
    // The end is resolved only if somebody asks for the position: a read there
    // delivers nothing either way, so moving to the end costs no system call.
    position_ = kAtEnd;
}

std::uint64_t InputStream::Tell() {
    if (source_ == nullptr) {
        return 0;
    }
    if (position_ == kAtEnd) {
        const std::int64_t size = source_->Size();
        if (size < 0) {
            bad_ = true;
            return 0;
        }
        position_ = static_cast<std::uint64_t>(size);
    }
    return position_;
}

InputStream::Buffer* InputStream::BufferFor(std::uint64_t offset) {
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
    const std::int64_t got = source_->ReadAt(offset, buffer.bytes.data(), buffer.bytes.size());
    if (got < 0) {
        bad_ = true;
        return nullptr;
    }
    buffer.start = offset;
    buffer.length = static_cast<std::size_t>(got);
    if (buffer.length < buffer.bytes.size()) {
        knownEnd_ = offset + buffer.length;
    }
    if (buffer.length == 0) {
        return nullptr;
    }
    recent_ = other;
    return &buffer;
}

std::size_t InputStream::Read(void* destination, std::size_t count) {
    if (Failed()) {
        return 0;
    }
    if (source_ == nullptr || position_ == kAtEnd) {
        eof_ = fail_ = true;
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t delivered = 0;
    while (delivered < count) {
        const std::uint64_t at = position_ + delivered;
        const Buffer* buffer = BufferFor(at);
        if (buffer == nullptr) {
            break;
        }
        const std::size_t offsetInBuffer = static_cast<std::size_t>(at - buffer->start);
        const std::size_t n = std::min(count - delivered, buffer->length - offsetInBuffer);
        std::memcpy(out + delivered, buffer->bytes.data() + offsetInBuffer, n);
        delivered += n;
    }
    position_ += delivered;
    if (delivered < count) {
        eof_ = fail_ = true;
    }
    return delivered;
}

}  // namespace korvane::platform
