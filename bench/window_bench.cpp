// korvane-bench-window FOLDER [ROUNDS]: the window's "Scan" against the core's scan of
// the same folder into a plain table, in one process, alternating, on Qt's offscreen
// platform. The window's time runs from the click handler until the scan's thread has
// ended and the rows it sent (the grid's updates and repaint) are processed. Prints the medians and their ratio;
// exits 1 when the two scans disagree.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/qt/form2.h"
#include "results/result_table.h"
#include "tests/scan_results.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: korvane-bench-window FOLDER [ROUNDS]\n", stderr);
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '/') {
        folder += '/';
    }
    const int rounds = argc == 3 ? std::max(5, std::atoi(argv[2])) : 11;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    QApplication application(argc, argv);
    korvane::qt::TForm2 form(folder);
    form.show();
    QCoreApplication::processEvents();

    korvane::Results plain;

    const auto scanWindow = [&] {
        const Clock::time_point start = Clock::now();
        form.Button1Click();
        while (form.Controller().Running()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QCoreApplication::processEvents();
        return Milliseconds(Clock::now() - start);
    };
    const auto scanCore = [&] {
        const Clock::time_point start = Clock::now();
        korvane::ScanFolder(folder, plain);
        return Milliseconds(Clock::now() - start);
    };

    // One of each first, so both find the folder in the page cache.
    scanWindow();
    scanCore();
    std::vector<double> window;
    std::vector<double> core;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            window.push_back(scanWindow());
            core.push_back(scanCore());
        } else {
            core.push_back(scanCore());
            window.push_back(scanWindow());
        }
    }

    const std::vector<std::string> lines = korvane::BuildSummaryList(plain).Lines();
    if (korvane::BuildSummaryList(form.Controller().CurrentResults()).Lines() != lines) {
        std::fputs("korvane-bench-window: the window and the core listed different packages\n", stderr);
        return 1;
    }
    const double windowMs = Median(window);
    const double coreMs = Median(core);
    std::printf("packages %zu rounds %d window_ms %.3f core_ms %.3f ratio %.3f\n", lines.size(), rounds, windowMs,
                coreMs, windowMs / coreMs);
    return 0;
}
