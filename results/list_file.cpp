#include "results/list_file.h"

#include <string_view>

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

namespace {

// Writes the text that `write` gives, piece by piece, to the file at `path`: whole or
// not at all. Pieces are gathered up to 64 KiB before they go to the file, and a
// piece longer than that goes as it is, so no text is copied whole once more.
template <typename Write>
void SaveWith(const std::string& path, const Write& write) {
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
    constexpr std::size_t kBuffer = 64 * 1024;
    std::string pending;
    platform::ErrorCode error = 0;
    const auto flushPending = [&] {
        if (error == 0 && !pending.empty()) {
            error = file.WriteAll(pending.data(), pending.size());
        }
        pending.clear();
    };
    write([&](std::string_view piece) {
        if (pending.size() + piece.size() > kBuffer) {
            flushPending();
        }
        if (piece.size() > kBuffer) {
            if (error == 0) {
                error = file.WriteAll(piece.data(), piece.size());
            }
        } else {
            pending.append(piece);
        }
    });
    flushPending();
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

}  // namespace

void SaveFile(const std::string& path, const std::string& text) {
    SaveWith(path, [&text](const auto& put) { put(text); });
}

void SaveList(const std::string& folder, const SummaryList& summary) {
    // Line by line: the list's text is never held whole beside its lines.
    SaveWith(folder + kListFileName, [&summary](const auto& put) {
        for (const std::string& line : summary.Lines()) {
            put(line);
            put("\r\n");
        }
    });
}

}  // namespace korvane
