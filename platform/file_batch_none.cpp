// Where the system has no way to open and read many files in a few calls, no batch is
// ever usable and every file is read the usual way.
#include "platform/file_batch.h"

namespace korvane::platform {

struct FileBatch::State {};

FileBatch::FileBatch(const ScanRoot& root) : root_(root) {}

FileBatch::~FileBatch() = default;

bool FileBatch::Usable() {
    tried_ = true;
    return false;
}

bool FileBatch::Start(std::span<const std::string* const> below) {
    static_cast<void>(below);
    return false;
}

ByteSource* FileBatch::File(std::size_t i) {
    static_cast<void>(i);
    return nullptr;
}

bool FileBatch::StartBytes(std::size_t i, std::span<const std::uint8_t>& bytes) const {
    static_cast<void>(i);
    static_cast<void>(bytes);
    return false;
}

}  // namespace korvane::platform
