#include "platform/byte_source.h"

#include <algorithm>
#include <cstring>

namespace korvane::platform {

std::int64_t MemorySource::ReadAt(std::uint64_t offset, void* destination, std::size_t count) {
    if (offset >= bytes_.size()) {
        return 0;
    }
    const std::size_t available = bytes_.size() - static_cast<std::size_t>(offset);
    const std::size_t n = std::min(count, available);
    if (n > 0) {
        std::memcpy(destination, bytes_.data() + offset, n);
    }
    return static_cast<std::int64_t>(n);
}

}  // namespace korvane::platform
