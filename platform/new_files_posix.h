// POSIX: new files that SIGINT or SIGTERM must not leave behind. A writer that makes a
// file under a temporary name (the list file's save, a copy) claims a place, makes the
// file through CreateNewFile and releases the place once the file is gone or has its
// real name; a signal meanwhile removes the file and ends the program by that signal.
// Internal to platform/: the shared header is platform.h.
#pragma once

#include <string>

namespace korvane::platform {

// Puts the handler in place of the default action of SIGINT and SIGTERM, once; a
// signal the program ignores or handles itself is left to it.
void CatchEndingSignals();
// Takes a free place for a new file in the folder open as `folder`, or -1 when there
// is none (the file is then made without this care).
int ClaimRemoval(int folder);
// Makes the new file `name` in `folder` if nobody has one by that name (O_EXCL),
// under the eye of the handler when `place` is one: the file is never left behind by
// a signal, not even one that comes while it is made. Returns the descriptor, or -1
// with errno set.
int CreateNewFile(int folder, const std::string& name, int place);
// Gives a place back once its file is gone or has its real name, and sets it to -1.
void ReleaseRemoval(int& place);

}  // namespace korvane::platform
