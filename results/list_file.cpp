#include "results/list_file.h"

#include "platform/errors.h"
#include "platform/platform.h"

namespace korvane {

namespace {

// The system's text without its trailing blanks, control bytes and full stops, so
// that it reads well after "Cannot create file "...". ".
std::string TrimmedErrorText(platform::ErrorCode code) {
    std::string text = platform::SystemErrorText(code);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 0x20 || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

void SaveList(const std::string& folder, const SummaryList& summary) {
    const std::string path = folder + kListFileName;
    platform::WritableFile file;
    if (const platform::ErrorCode error = file.Create(path); error != 0) {
        throw EFCreateError("Cannot create file \"" + path + "\". " + TrimmedErrorText(error));
    }
    const std::string text = summary.Text();
    if (!text.empty() && !file.WriteAll(text.data(), text.size())) {
        file.Close();
        throw EWriteError("Stream write error");
    }
    file.Close();
}

}  // namespace korvane
