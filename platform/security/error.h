#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/exception.h"

namespace orn {

// Base of the failures of this layer, the MIME engine and the SMTP client.
class ESecurityPackError : public Exception {
public:
    explicit ESecurityPackError(std::u16string message, int32_t errorCode = 0, int32_t supplErrorCode = 0)
        : Exception(std::move(message)), ErrorCode(errorCode), SupplErrorCode(supplErrorCode) {}

    static constexpr TExceptionClass HostClass{"ESecurityPackError", &Exception::HostClass, true};
    const TExceptionClass& Class() const override { return HostClass; }
    std::optional<TErrorCodes> Codes() const override { return TErrorCodes{ErrorCode, SupplErrorCode}; }

    int32_t ErrorCode;
    int32_t SupplErrorCode;
};

}  // namespace orn
