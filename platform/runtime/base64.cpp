#include "platform/runtime/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace orn {
namespace {

static_assert(std::endian::native == std::endian::little);

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12 bits.
constexpr auto kPairs = [] {
    std::array<uint16_t, 4096> pairs{};
    for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = kAlphabet[i >> 6] | kAlphabet[i & 63] << 8;
    return pairs;
}();

// For each place in a group, the character's bits where they belong in the three output bytes, so that a group is
// four look-ups and one test.
constexpr uint32_t kForeign = 0xFF000000;
constexpr auto kBits = [] {
    std::array<std::array<uint32_t, 256>, 4> bits{};
    for (int place = 0; place < 4; ++place) {
        bits[place].fill(kForeign);
        for (uint32_t value = 0; value < 64; ++value) {
            const uint32_t group = value << (18 - 6 * place);
            bits[place][kAlphabet[value]] = group >> 16 | (group & 0xFF00) | (group & 0xFF) << 16;
        }
    }
    return bits;
}();

uint32_t EncodeGroup(uint32_t group) {
    return kPairs[group >> 12] | static_cast<uint32_t>(kPairs[group & 0xFFF]) << 16;
}

char* PutBytes(uint32_t bytes, int count, char* out) {
    for (int i = 0; i < count; ++i) *out++ = static_cast<char>(bytes >> 8 * i);
    return out;
}

}  // namespace

int Base64Value(char c) {
    const uint32_t bits = kBits[0][static_cast<uint8_t>(c)];
    return bits == kForeign ? -1 : static_cast<int>(bits >> 2);
}

char* Base64EncodeTo(std::string_view bytes, char* out) {
    auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    for (const uint8_t* end = in + bytes.size() / 3 * 3; in != end; in += 3, out += 4) {
        const uint32_t characters = EncodeGroup(in[0] << 16 | in[1] << 8 | in[2]);
        std::memcpy(out, &characters, 4);
    }
    if (const int rest = bytes.size() % 3) {
        out = PutBytes(EncodeGroup(in[0] << 16 | (rest == 2 ? in[1] << 8 : 0)), rest + 1, out);
        for (int i = rest; i < 3; ++i) *out++ = '=';
    }
    return out;
}

char* Base64DecodeGroups(std::string_view& text, char* out) {
    auto* const start = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* in = start;
    for (const uint8_t* end = start + text.size() / 4 * 4; in != end; in += 4, out += 3) {
        const uint32_t bytes = kBits[0][in[0]] | kBits[1][in[1]] | kBits[2][in[2]] | kBits[3][in[3]];
        if (bytes & kForeign) break;
        std::memcpy(out, &bytes, 2);
        out[2] = static_cast<char>(bytes >> 16);
    }
    text.remove_prefix(in - start);
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    std::string text(Base64EncodedSize(bytes.size()), '\0');
    Base64EncodeTo(bytes, text.data());
    return text;
}

std::string Base64EncodeLines(std::string_view bytes) {
    constexpr size_t kLineBytes = 76 / 4 * 3;
    std::string text(Base64EncodedSize(bytes.size()) + bytes.size() / kLineBytes * 2, '\0');
    char* out = text.data();
    for (; bytes.size() >= kLineBytes; bytes.remove_prefix(kLineBytes)) {
        out = Base64EncodeTo(bytes.substr(0, kLineBytes), out);
        *out++ = '\r';
        *out++ = '\n';
    }
    Base64EncodeTo(bytes, out);
    return text;
}

std::string Base64Decode(std::string_view text) {
    std::string bytes(text.size() / 4 * 3 + 2, '\0');
    char* out = bytes.data();
    while (!text.empty()) {
        out = Base64DecodeGroups(text, out);
        // The group that stopped the run, collected past its foreign characters.
        uint32_t group = 0;
        int count = 0;
        for (; count < 4 && !text.empty(); text.remove_prefix(1)) {
            const uint32_t bits = kBits[count][static_cast<uint8_t>(text.front())];
            if (bits == kForeign) continue;
            group |= bits;
            ++count;
        }
        out = PutBytes(group, count - 1, out);
    }
    bytes.resize(out - bytes.data());
    return bytes;
}

}  // namespace orn
