// The test helpers that need nothing of the operating system.
#include "tests/test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/package_writer.h"

namespace korvane::testing {

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(tools::FilePath(path_), ignored);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(tools::FilePath(path), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(tools::FilePath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileText(const std::string& path, const std::string& text) {
    std::ofstream out(tools::FilePath(path), std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace korvane::testing
