#include "cli/progress_line.h"

#include <cstdio>
#include <string>

#include "cli/options.h"

namespace korvane::cli {

void ProgressLine::Update(std::uint64_t done, std::uint64_t total) {
    if (!shown_) {
        return;
    }
    const auto now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || (width_ > 0 && now - last_ < std::chrono::milliseconds(100))) {
        return;
    }
    last_ = now;
    std::string line = std::string(kProgramName) + ": " + std::to_string(done) +
                       (total > 0 ? " of " + std::to_string(total) : std::string()) + " " + unit_;
    const std::size_t width = line.size();
    if (line.size() < width_) {
        line.append(width_ - line.size(), ' ');
    }
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    width_ = width;
}

void ProgressLine::Erase() {
    if (width_ == 0) {
        return;
    }
    std::fprintf(stderr, "\r%s\r", std::string(width_, ' ').c_str());
    std::fflush(stderr);
    width_ = 0;
}

}  // namespace korvane::cli
