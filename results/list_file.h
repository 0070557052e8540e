#pragma once

#include <string>

#include "platform/errors.h"
#include "results/result_table.h"

namespace korvane {

inline constexpr const char* kListFileName = "Title_Update_List.txt";

// Why the list file could not be saved. Its message is what the window's error box
// tells: "Cannot create file "PATH". REASON" when the file could not be created or
// could not take the old one's place, "Stream write error" when its text could not be
// written whole. A write error also keeps the file and the system's reason apart, for
// the places (a terminal) where they are shown too.
class SaveError : public Exception {
public:
    enum class Step { Create, Write };
    SaveError(Step step, std::string message, std::string path = {}, std::string reason = {})
        : Exception(std::move(message)), FailedStep(step), Path(std::move(path)), Reason(std::move(reason)) {}
    Step FailedStep;
    std::string Path;    // the file that could not be written whole
    std::string Reason;  // the system's description of why
};

// Writes the summary list's text to "Title_Update_List.txt" in `folder` (which ends
// with its separator, or is empty for the current folder), replacing any earlier
// list file whole: until the new list is written, the old one stays as it was, and
// after a failure it still does. A list file that is a symbolic link stays one; the
// file it leads to is replaced, unless the link is one the system would not follow
// (another user's in a shared sticky folder). Only a regular file is written: a pipe,
// socket or device there is refused at once. Raises SaveError. Changes neither the
// list nor the results.
void SaveList(const std::string& folder, const SummaryList& summary);

// Writes `text` to the file at `path` the same way: whole or not at all, with the same
// errors. The window's "Export..." writes through it.
void SaveFile(const std::string& path, const std::string& text);

}  // namespace korvane
