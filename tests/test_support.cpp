// The test helpers that need nothing of the operating system.
#include "tests/test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/platform.h"
#include "tools/package_writer.h"

namespace korvane::testing {

// Files are read and written whole in binary mode, so a test sees the exact bytes on disk, CR LF
// included, and a file that cannot be opened reads as empty. The destructor drops removal errors
// through the error_code overload, since throwing from a destructor would end the test program.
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

std::string GameBelow(const std::string& folder, const std::string& below) {
    std::string path = folder + platform::PathSeparator();
    for (const char c : below) {
        // Only "/" in `below` is translated; with a backslash separator, folder "C:\g" and below
        // "a/b" give "C:\g\a\b".
        path += c == '/' ? platform::PathSeparator() : std::string(1, c);
    }
    return path;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // getline cuts at LF only, so "a\r\nb" arrives as "a\r" and "b"; just one CR is dropped,
        // and empty lines stay in the list.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<char*> ArgvPointers(std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace korvane::testing
