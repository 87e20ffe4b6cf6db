// A mail that writes itself as complete MIME text: what a caller hands the SMTP client when it builds its mails with
// a component of its own rather than with the library's MIME engine.
#pragma once

#include "platform/runtime/stream.h"

namespace orn {

class TPackSimpleMessage {
public:
    virtual ~TPackSimpleMessage() = default;

    // The whole mail, header and body, from the stream's position on. The envelope is read from this header.
    virtual void SaveToStream(TStream& Stream) const = 0;
};

}  // namespace orn
