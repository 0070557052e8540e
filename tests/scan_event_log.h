// A listener that writes down everything a scan reports, in the order it comes, so
// two scans of one folder can be compared call for call.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "scan/folder_scan.h"
#include "results/field_text.h"
#include "scan/package_reader.h"

namespace korvane::testing {

class EventLog : public ScanListener {
public:
    void PackageFound(const std::string& entryName, Package package) override {
        std::string text = "package " + entryName + " | " + package.PatchName + " | " +
                           HexBytes(package.MediaId.data(), 4) + " " + HexBytes(package.TitleId.data(), 4) + " | " +
                           HexBytes(package.DisplayName.data(), package.DisplayName.size()) + " |";
        for (const PatchExecutable& executable : package.Executables) {
            text += " " + HexBytes(executable.MediaId.data(), 4) + "/" + HexBytes(executable.Regions.data(), 4);
        }
        events.push_back(text + " | " + package.Problem);
        packages.push_back(entryName);
        reported.fetch_add(1, std::memory_order_relaxed);
    }
    void FileSkipped(const std::string& entryName, platform::ErrorCode error) override {
        events.push_back("skipped " + entryName + " " + std::to_string(error));
        reported.fetch_add(1, std::memory_order_relaxed);
    }
    void FolderSkipped(const std::string& entryName, platform::ErrorCode error) override {
        events.push_back("folder skipped " + entryName + " " + std::to_string(error));
        reported.fetch_add(1, std::memory_order_relaxed);
    }
    void FolderFailed(const std::string& entryName, platform::ErrorCode error) override {
        events.push_back("folder failed " + entryName + " " + std::to_string(error));
        reported.fetch_add(1, std::memory_order_relaxed);
    }
    void FileFailed(const std::string& entryName, platform::ErrorCode error) override {
        events.push_back("failed " + entryName + " " + std::to_string(error));
        reported.fetch_add(1, std::memory_order_relaxed);
    }
    void ScanFailed(const std::string& entryName, platform::ErrorCode error) override {
        events.push_back("scan failed " + entryName + " " + std::to_string(error));
    }
    void Progress(std::size_t done, std::size_t listed) override {
        events.push_back("progress " + std::to_string(done) + " of " + std::to_string(listed));
        progress.store(done, std::memory_order_relaxed);
    }

    std::vector<std::string> events;
    // The entry names of the packages, in order.
    std::vector<std::string> packages;
    // Read by reader threads of the tests while the scan runs.
    std::atomic<std::size_t> progress{0};
    std::atomic<std::size_t> reported{0};
};

// The events of a scan of `folder` with these options.
inline std::vector<std::string> EventsOfScan(const std::string& folder, ScanOptions options) {
    EventLog log;
    if (const platform::ErrorCode error = ScanFolder(folder, log, options); error != 0) {
        return {"cannot list: " + std::to_string(error)};
    }
    return log.events;
}

}  // namespace korvane::testing
