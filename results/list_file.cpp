#include "results/list_file.h"

#include "platform/errors.h"
#include "platform/platform.h"

namespace korvane {

namespace {

// The system's text without its final full stop, so that it reads well after
// "Cannot create file "...". ".
std::string TrimmedErrorText(platform::ErrorCode code) {
    std::string text = platform::SystemErrorText(code);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

}  // namespace

void SaveFile(const std::string& path, const std::string& text) {
    const auto createError = [&path](platform::ErrorCode error) {
        return SaveError(SaveError::Step::Create, "Cannot create file \"" + path + "\". " + TrimmedErrorText(error));
    };
    // The new file goes beside the old one and takes its place only when all of it
    // is on the disk; whatever fails before, the old file stays as it was (the
    // WritableFile removes the new one).
    platform::WritableFile file;
    if (const platform::ErrorCode error = file.Create(path); error != 0) {
        throw createError(error);
    }
    platform::ErrorCode error = text.empty() ? 0 : file.WriteAll(text.data(), text.size());
    if (const platform::ErrorCode flushError = file.Flush(); error == 0) {
        error = flushError;
    }
    if (error != 0) {
        throw SaveError(SaveError::Step::Write, "Stream write error", path, TrimmedErrorText(error));
    }
    if (const platform::ErrorCode error = file.Replace(); error != 0) {
        throw createError(error);
    }
}

void SaveList(const std::string& folder, const SummaryList& summary) { SaveFile(folder + kListFileName, summary.Text()); }

}  // namespace korvane
