// The digests that the SASL mechanisms are built on, from the system's provider.
#pragma once

#include <string>
#include <string_view>

namespace orn {

enum class THashAlgorithm { Md4, Md5 };

std::string Hash(THashAlgorithm algorithm, std::string_view bytes);
std::string Hmac(THashAlgorithm algorithm, std::string_view key, std::string_view bytes);

inline std::string Md5(std::string_view bytes) { return Hash(THashAlgorithm::Md5, bytes); }
inline std::string HmacMd5(std::string_view key, std::string_view bytes) {
    return Hmac(THashAlgorithm::Md5, key, bytes);
}

// Lower-case hexadecimal digits, two for each byte.
std::string HexDigits(std::string_view bytes);

}  // namespace orn
