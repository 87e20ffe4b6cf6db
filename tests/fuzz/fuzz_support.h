// What the fuzz targets share: the entry point's types and a check that stops the run with its reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace orn::fuzz {

// A broken invariant is a finding like a crash: libFuzzer keeps the input that caused it.
inline void Expect(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline std::string_view Bytes(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

}  // namespace orn::fuzz
