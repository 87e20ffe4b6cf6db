#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace orn {

// The class under which the hosts' run time, and so the logging module, knows an exception: its name, its parent, and
// whether its objects carry the two codes of TErrorCodes. Every chain ends at Exception, whose parent is the base
// object class.
struct TExceptionClass {
    const char* Name;
    const TExceptionClass* Parent;
    bool WithCodes;
};

// Names the class of an exception for the hosts; `Base` is the C++ base class, whose host class is the parent.
#define ORN_HOST_EXCEPTION_CLASS(Name, Base)                                                        \
    static constexpr TExceptionClass HostClass{#Name, &Base::HostClass, Base::HostClass.WithCodes}; \
    const TExceptionClass& Class() const override { return HostClass; }

// The two codes that the security layer's errors carry for the hosts.
struct TErrorCodes {
    int32_t ErrorCode;
    int32_t SupplErrorCode;
};

// Base of every ordinary failure. What does not derive from it (std::bad_alloc above all) is fatal: code that turns
// failures into result codes catches `const Exception&` and lets the rest pass.
class Exception : public std::exception {
public:
    explicit Exception(std::u16string message, std::u16string stackTrace = {});

    const std::u16string& Message() const { return FMessage; }
    const std::u16string& StackTrace() const { return FStackTrace; }
    const char* what() const noexcept override { return FUtf8Message.c_str(); }

    // What the logging module is shown of the error besides its message.
    static constexpr TExceptionClass HostClass{"Exception", nullptr, false};
    virtual const TExceptionClass& Class() const { return HostClass; }
    virtual std::optional<TErrorCodes> Codes() const { return std::nullopt; }

private:
    std::u16string FMessage;
    std::u16string FStackTrace;
    std::string FUtf8Message;
};

struct EConvertError : Exception {
    using Exception::Exception;
    ORN_HOST_EXCEPTION_CLASS(EConvertError, Exception)
};

struct EOSError : Exception {
    using Exception::Exception;
    ORN_HOST_EXCEPTION_CLASS(EOSError, Exception)
};

struct EStreamError : Exception {
    using Exception::Exception;
    ORN_HOST_EXCEPTION_CLASS(EStreamError, Exception)
};

// The text under which any exception appears in the logs.
std::u16string ExceptionMessage(const std::exception& error);

}  // namespace orn
