// How the MAPI layer fails: every call that does not succeed throws EMapiError with a German text for the logs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/exception.h"

namespace orn::mapi {

class EMapiError : public Exception {
public:
    EMapiError(std::u16string message, int32_t code = 0) : Exception(std::move(message)), FCode(code) {}

    ORN_HOST_EXCEPTION_CLASS(EMapiError, Exception)

    // The HRESULT or Simple MAPI result; 0 when the layer itself refused.
    int32_t Code() const { return FCode; }

private:
    int32_t FCode;
};

// "8 hexadecimal digits", as error codes are written.
std::u16string HexCode(uint32_t code);
// Two upper-case hexadecimal digits for each byte, as binary values are written.
std::u16string HexBytes(std::string_view bytes);

// Throws unless the HRESULT succeeded: "MAPI-Aufruf <call> ist fehlgeschlagen (Fehlercode 0x...)."
void Check(long result, std::u16string_view call);

[[noreturn]] void Fail(long result, std::u16string_view call);

}  // namespace orn::mapi
