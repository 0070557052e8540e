// What korvane-scan reads from and writes to its terminal, where the system makes a
// difference: its arguments, and whether standard output and standard error are a
// console that takes characters (Windows) or a stream of bytes (a file, a pipe, and
// every terminal elsewhere).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

// The arguments after the program's name: on Windows from the wide command line as
// UTF-8, so a folder named in any script reaches the scan; elsewhere as given.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// What a text's bytes are: the list's bytes (names in the system's code page on
// Windows) or UTF-8 (the JSON records and the messages).
enum class Encoding { CodePage, Utf8 };

enum class Stream { Out, Err };

// True when `stream` is a Windows console: it is written characters (WriteConsole)
// rather than bytes. Always false off Windows.
bool IsConsole(Stream stream);
// True when `stream` is a terminal someone reads: a console on Windows (IsConsole),
// a terminal device elsewhere; never a file or a pipe.
bool IsTerminal(Stream stream);
// Writes `text`, read in `encoding`, to the console `stream` as its characters, each
// LF as a line end. False when the console took not all of it.
bool WriteToConsole(Stream stream, std::string_view text, Encoding encoding);

// A message (UTF-8) as the bytes written to a standard error that is no console: the
// system's code page on Windows (as the list's names), unchanged elsewhere.
std::string MessageBytes(const std::string& message);

}  // namespace korvane::cli
