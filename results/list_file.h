#pragma once

#include <string>

#include "results/result_table.h"

namespace korvane {

inline constexpr const char* kListFileName = "Title_Update_List.txt";

// Writes the summary list's text to "Title_Update_List.txt" in `folder` (which ends
// with its separator, or is empty for the current folder), replacing any earlier
// list file whole: until the new list is written, the old one stays as it was, and
// after a failure it still does. A list file that is a symbolic link stays one; the
// file it leads to is replaced, unless the link is one the system would not follow
// (another user's in a shared sticky folder). Only a regular file is written: a pipe,
// socket or device there is refused at once. Raises EFCreateError (naming the list
// file) when the file cannot be created or cannot take the old one's place, and
// EWriteError ("Stream write error", with the path and the system's reason apart)
// when its text cannot be written whole. Changes neither the list nor the table.
void SaveList(const std::string& folder, const SummaryList& summary);

}  // namespace korvane
