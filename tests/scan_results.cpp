#include "tests/scan_results.h"

namespace korvane {

namespace {

class RowFinisher final : public ScanListener {
public:
    RowFinisher(Results& results, ScanListener* next) : results_(results), next_(next) {}

    void PackageFound(const std::string& entryName, Package package) override {
        if (next_ != nullptr) {
            FinishRow(results_, entryName, package);
            next_->PackageFound(entryName, std::move(package));
        } else {
            FinishRow(results_, entryName, std::move(package));
        }
    }
    void FileSkipped(const std::string& entryName, platform::ErrorCode error) override {
        if (next_ != nullptr) {
            next_->FileSkipped(entryName, error);
        }
    }
    void FileFailed(const std::string& entryName, platform::ErrorCode error) override {
        if (next_ != nullptr) {
            next_->FileFailed(entryName, error);
        }
    }
    void FolderSkipped(const std::string& entryName, platform::ErrorCode error) override {
        if (next_ != nullptr) {
            next_->FolderSkipped(entryName, error);
        }
    }
    void FolderFailed(const std::string& entryName, platform::ErrorCode error) override {
        if (next_ != nullptr) {
            next_->FolderFailed(entryName, error);
        }
    }
    void Progress(std::size_t done, std::size_t listed) override {
        if (next_ != nullptr) {
            next_->Progress(done, listed);
        }
    }

private:
    Results& results_;
    ScanListener* next_;
};

}  // namespace

platform::ErrorCode ScanFolder(const std::string& folder, Results& results, ScanListener* listener,
                               const ScanOptions& options) {
    ResetResults(results);
    RowFinisher finisher(results, listener);
    return ScanFolder(folder, finisher, options);
}

}  // namespace korvane
