#include "cli/terminal.h"

#include <unistd.h>

namespace korvane::cli {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool IsConsole(Stream /*stream*/) { return false; }

bool IsTerminal(Stream stream) { return isatty(stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO) != 0; }

bool WriteToConsole(Stream /*stream*/, std::string_view /*text*/, Encoding /*encoding*/) { return false; }

std::string MessageBytes(const std::string& message) { return message; }

}  // namespace korvane::cli
