// How far the scan is, on one line of stderr that is written over.
#pragma once

#include <chrono>
#include <cstddef>

namespace korvane::cli {

// Shown only on a terminal (never into a pipe or a file), only once the scan has run
// for a second, and erased before any other message, before a row is written to the
// same terminal, and at the end.
class ProgressLine {
public:
    explicit ProgressLine(bool shown) : shown_(shown), start_(Clock::now()) {}
    ~ProgressLine() { Erase(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Update(std::size_t done, std::size_t total);
    void Erase();

private:
    using Clock = std::chrono::steady_clock;
    bool shown_;
    Clock::time_point start_;
    Clock::time_point last_;
    std::size_t width_ = 0;  // the line's width on the terminal; 0 while none is shown
};

}  // namespace korvane::cli
