#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace orn {

// Base of every ordinary failure. What does not derive from it (std::bad_alloc above all) is fatal: code that turns
// failures into result codes catches `const Exception&` and lets the rest pass.
class Exception : public std::exception {
public:
    explicit Exception(std::u16string message, std::u16string stackTrace = {});

    const std::u16string& Message() const { return FMessage; }
    const std::u16string& StackTrace() const { return FStackTrace; }
    const char* what() const noexcept override { return FUtf8Message.c_str(); }

private:
    std::u16string FMessage;
    std::u16string FStackTrace;
    std::string FUtf8Message;
};

struct EConvertError : Exception {
    using Exception::Exception;
};

struct EOSError : Exception {
    using Exception::Exception;
};

struct EStreamError : Exception {
    using Exception::Exception;
};

// The text under which any exception appears in the logs.
std::u16string ExceptionMessage(const std::exception& error);

}  // namespace orn
