#include "platform/runtime/exception.h"

#include <new>

#include "platform/runtime/text.h"

namespace orn {

Exception::Exception(std::u16string message, std::u16string stackTrace)
    : FMessage(std::move(message)), FStackTrace(std::move(stackTrace)), FUtf8Message(Utf8Encode(FMessage)) {}

std::u16string ExceptionMessage(const std::exception& error) {
    if (auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
    if (dynamic_cast<const std::bad_alloc*>(&error)) return u"Out of memory";
    return Utf8Decode(error.what());
}

}  // namespace orn
