#pragma once

#include <string>
#include <vector>

#include "core/log/message_log.h"
#include "platform/runtime/text.h"

namespace orn::test {

// Empties the DLL message log and answers what it held, as "DLLM_ERROR text".
inline std::vector<std::string> TakeLoggedMessages() {
    std::vector<std::string> lines;
    for (const auto& message : DLLMessageList()) {
        lines.push_back(EnumNames(message->FMessageKind)[message->FMessageKind] +
                        (' ' + Utf8Encode(message->FMessageText)));
    }
    FreeDLLMessageList();
    return lines;
}

}  // namespace orn::test
