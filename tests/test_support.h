// Helpers shared by the tests: temporary folders, file bytes, running a command.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path without a final separator.
    const std::string& Path() const { return path_; }
    // The folder's path with its final separator, as the scan wants it.
    std::string Folder() const { return path_ + "/"; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);

struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs a program with arguments (no shell) and collects its output.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& workingFolder = "");

// A game found in `folder` as the program names it: `folder` as given, the system's
// separator, and its path `below` ("a/b") with the system's separator between the names.
std::string GameBelow(const std::string& folder, const std::string& below);

// The lines of a text, without the CR that Windows puts before each LF on stderr.
std::vector<std::string> LinesOf(const std::string& text);
// `argv` as the array of pointers, ending with a null one, that the system's spawn and
// exec functions take (pointing into `argv`, which must outlive it).
std::vector<char*> ArgvPointers(std::vector<std::string>& argv);

#ifndef _WIN32
// The first sheet's XML in the spreadsheet (.xlsx) at `path`, as `unzip` reads it out;
// empty when it cannot be read.
std::string SheetXml(const std::string& path);

// Runs `body` in a child process (for what must not touch the test program itself:
// resource limits, signals, mounts, the user) and returns the text it returned, with
// " (the child process died)" after it when the child did not end normally.
std::string InChildProcess(const std::function<std::string()>& body);
#endif

}  // namespace korvane::testing
