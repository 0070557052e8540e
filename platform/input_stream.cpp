#include "platform/input_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvane::platform {

void InputStream::Attach(ByteSource& source) {
    source_ = &source;
    position_ = 0;
    bufferStart_ = 0;
    bufferLength_ = 0;
    knownEnd_ = kAtEnd;
    eof_ = fail_ = bad_ = false;
}

void InputStream::Detach() {
    source_ = nullptr;
    bufferLength_ = 0;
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

bool InputStream::Fill(std::uint64_t offset) {
    if (offset >= knownEnd_) {
        return false;
    }
    const std::int64_t got = source_->ReadAt(offset, buffer_.data(), buffer_.size());
    if (got < 0) {
        bad_ = true;
        return false;
    }
    bufferStart_ = offset;
    bufferLength_ = static_cast<std::size_t>(got);
    if (bufferLength_ < buffer_.size()) {
        knownEnd_ = offset + bufferLength_;
    }
    return bufferLength_ > 0;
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
        if (at >= bufferStart_ && at < bufferStart_ + bufferLength_) {
            const std::size_t offsetInBuffer = static_cast<std::size_t>(at - bufferStart_);
            const std::size_t n = std::min(count - delivered, bufferLength_ - offsetInBuffer);
            std::memcpy(out + delivered, buffer_.data() + offsetInBuffer, n);
            delivered += n;
        } else if (!Fill(at)) {
            break;
        }
    }
    position_ += delivered;
    if (delivered < count) {
        eof_ = fail_ = true;
    }
    return delivered;
}

}  // namespace korvane::platform
