// The errors the system raises, named as the platform it was first made for names them.
#pragma once

#include <stdexcept>
#include <string>

namespace korvane {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// Raised to end an operation quietly; the application drops it without a word.
class EAbort : public Exception {
public:
    using Exception::Exception;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
    // The message stays the system's own; the file and the reason are told apart, for
    // the places (a terminal) where they are shown too.
    EWriteError(std::string message, std::string path, std::string reason)
        : EStreamError(std::move(message)), Path(std::move(path)), Reason(std::move(reason)) {}
    std::string Path;    // the file that could not be written whole
    std::string Reason;  // the system's description of why
};

}  // namespace korvane
