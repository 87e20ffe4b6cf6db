// The system's secure random source. It needs no seed.
#pragma once

#include <cstdint>
#include <string>

namespace orn {

std::string RandomBytes(size_t count);

// Uniform in 0..limit-1; the limit must not be 0.
uint32_t RandomBelow(uint32_t limit);

}  // namespace orn
