#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/options.h"

namespace korvane::cli {

namespace {

// The length of `text` without a character cut short at its end.
std::size_t WholeUtf8(const std::string& text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0u) == 0x80u) {
            continue;  // a continuation byte: look further back for its lead
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? text.size() - back : text.size();
    }
    return text.size();
}

}  // namespace

void WriteError(const std::string& text) {
    if (IsConsole(Stream::Err) && WriteToConsole(Stream::Err, text, Encoding::Utf8)) {
        return;
    }
    std::fputs(MessageBytes(text).c_str(), stderr);
}

void Complain(const std::string& message) {
    WriteError(std::string(kProgramName) + ": " + TerminalText(message) + "\n");
}

Output::Output() : console_(IsConsole(Stream::Out)), terminal_(cli::IsTerminal(Stream::Out)) {}

void Output::Write(std::string_view bytes, Encoding encoding) {
    if (error_ != 0) {
        return;
    }
    if (console_) {
        pending_.append(bytes);
        const std::size_t whole = encoding == Encoding::Utf8 ? WholeUtf8(pending_) : pending_.size();
        if (!WriteToConsole(Stream::Out, std::string_view(pending_).substr(0, whole), encoding)) {
            error_ = EIO;
        }
        pending_.erase(0, whole);
        return;
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        Failed();
    }
}

void Output::Flush() {
    errno = 0;
    if (error_ == 0 && !console_ && std::fflush(stdout) != 0) {
        Failed();
    }
}

int Output::Finish() {
    Flush();
    if (error_ == 0) {
        return 0;
    }
    if (error_ != EPIPE) {
        // An errno value: the C library's text (Windows' own texts are for its own codes).
        Complain(std::string("write error: ") + std::strerror(error_));
    }
    return 1;
}

void Output::Failed() { error_ = errno != 0 ? errno : EIO; }

}  // namespace korvane::cli
