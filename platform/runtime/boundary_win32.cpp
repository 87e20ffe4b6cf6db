#include "platform/runtime/boundary.h"

namespace orn {
namespace {

constexpr unsigned kX87Masks = 0x3F;
constexpr unsigned kSseMasks = 0x1F80;

// Exceptions raised while masked are cleared first, or unmasking would deliver them to the host.
void SetControl(unsigned controlWord, unsigned sseControl) {
    asm volatile("fnclex; fldcw %0; ldmxcsr %1" : : "m"(controlWord), "m"(sseControl) : "memory");
}

}  // namespace

TMaskedFloatingPoint::TMaskedFloatingPoint() {
    asm volatile("fnstcw %0; stmxcsr %1" : "+m"(FControlWord), "=m"(FSseControl));
    SetControl(FControlWord | kX87Masks, FSseControl | kSseMasks);
}

TMaskedFloatingPoint::~TMaskedFloatingPoint() { SetControl(FControlWord, FSseControl); }

}  // namespace orn
