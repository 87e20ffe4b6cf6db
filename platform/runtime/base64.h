// Base64 with the standard alphabet.
#pragma once

#include <string>
#include <string_view>

namespace orn {

// Padded, on one line.
std::string Base64Encode(std::string_view bytes);

// As the hosts write it: CR LF as soon as a line holds 76 characters, but never behind a padded group.
std::string Base64EncodeLines(std::string_view bytes);

// Skips every character outside the alphabet, "=" included. An incomplete last group gives its complete bytes.
std::string Base64Decode(std::string_view text);

// ---- Building blocks for codecs with rules of their own ----

constexpr size_t Base64EncodedSize(size_t bytes) { return (bytes + 2) / 3 * 4; }

// Writes Base64EncodedSize(bytes.size()) characters and answers the end of what it wrote.
char* Base64EncodeTo(std::string_view bytes, char* out);

// Decodes groups of four from the front of `text`, and removes them, up to the first group that is incomplete or
// holds a foreign character. `out` needs room for three bytes per group. Answers the end of what it wrote.
char* Base64DecodeGroups(std::string_view& text, char* out);

// 0..63, or -1 for a character outside the alphabet.
int Base64Value(char c);

}  // namespace orn
