// The error the program's operations raise: a message for the user.
#pragma once

#include <exception>
#include <string>

namespace korvane {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

}  // namespace korvane
