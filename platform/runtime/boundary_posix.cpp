#include "platform/runtime/boundary.h"

namespace orn {

// Programs of the native build never unmask them.
TMaskedFloatingPoint::TMaskedFloatingPoint() = default;
TMaskedFloatingPoint::~TMaskedFloatingPoint() = default;

}  // namespace orn
