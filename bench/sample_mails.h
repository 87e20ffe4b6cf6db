// The mails that the benchmarks send through the engine and the DLL. They are made here, byte for byte, as a mail
// client would write them, so that no part of the library helps to build its own input.
#pragma once

#include <cstddef>
#include <string>

namespace orn::bench {

// About 5 KB: a German letter as plain text and HTML, both quoted-printable, with an encoded subject.
std::string SmallMail();

// A short text and one attachment of `attachmentBytes` random bytes in Base64 lines of 76 characters.
std::string LargeMail(size_t attachmentBytes);

// A multipart/mixed of `parts` parts of about 1 KB each: quoted-printable texts and Base64 attachments, alternating.
std::string ManyPartsMail(size_t parts);

inline constexpr size_t kMiB = 1024 * 1024;

}  // namespace orn::bench
