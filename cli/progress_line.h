// How far the scan (or the copying) is, on one line of stderr that is written over:
// "korvane-scan: 1200 of 20000 files", or in another unit ("... bytes").
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace korvane::cli {

// Shown only on a terminal (never into a pipe or a file), only once the scan has run
// for a second, and erased before any other message, before a row is written to the
// same terminal, and at the end.
class ProgressLine {
public:
    explicit ProgressLine(bool shown, std::string unit = "files")
        : shown_(shown), unit_(std::move(unit)), start_(Clock::now()) {}
    ~ProgressLine() { Erase(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // `total` 0: not known yet.
    void Update(std::uint64_t done, std::uint64_t total);
    void Erase();

private:
    using Clock = std::chrono::steady_clock;
    bool shown_;
    std::string unit_;
    Clock::time_point start_;
    Clock::time_point last_;
    std::size_t width_ = 0;  // the line's width on the terminal; 0 while none is shown
};

}  // namespace korvane::cli
