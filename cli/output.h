// Where korvane-scan writes: standard output, which remembers its first failure, and
// the messages on standard error, each one line starting with "korvane-scan: ".
#pragma once

#include <string>
#include <string_view>

#include "cli/terminal.h"

namespace korvane::cli {

// Writes lines of a message (UTF-8, each ending in LF) to stderr: a console is given its
// characters; a file or a pipe its bytes, in text mode (each LF becomes CR LF on Windows).
void WriteError(const std::string& text);

// One message, one line: the names in it cannot break it up or command the terminal.
void Complain(const std::string& message);

// Standard output that remembers its first failure. Once a write has failed nothing
// more is written, and the program ends with status 1 after its other work (the list
// file is saved all the same).
class Output {
public:
    Output();

    // `bytes` are in `encoding`; a console is given their characters. Pieces of UTF-8
    // may end inside a character: its first bytes wait for the rest.
    void Write(std::string_view bytes, Encoding encoding = Encoding::CodePage);
    // Hands what is buffered to the system, so a pipe has each row as it comes.
    void Flush();
    // Flushes; the exit status the output allows: 0 or 1. A reader that went away (a
    // closed pipe) ends the program quietly; any other failure, a full disk say, is
    // reported.
    int Finish();
    // True when the output is a terminal (or a console), where a progress line on the
    // same screen must be out of the way before a row is written.
    bool IsTerminal() const { return terminal_; }

private:
    void Failed();
    bool console_;
    bool terminal_;
    std::string pending_;  // the start of a character, for a console
    int error_ = 0;
};

}  // namespace korvane::cli
