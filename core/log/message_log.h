// The in-memory log that the host fetches and clears.
#pragma once

#include <cstdint>
#include <string>

#include "core/base_list.h"
#include "platform/runtime/date_time.h"
#include "platform/runtime/json/record.h"

namespace orn {

enum TOrnDLLMessageKind : uint8_t { DLLM_REGULAR, DLLM_ERROR, DLLM_WARNING };

constexpr auto EnumNames(TOrnDLLMessageKind) { return std::array{"DLLM_REGULAR", "DLLM_ERROR", "DLLM_WARNING"}; }

struct TOrnDLLMessage {
    TOrnDLLMessage() = default;
    // Stamped with the local time.
    TOrnDLLMessage(TOrnDLLMessageKind AKind, std::u16string AText);

    std::shared_ptr<TOrnDLLMessage> Clone() const { return std::make_shared<TOrnDLLMessage>(*this); }
    std::u16string ToString() const;

    static void Members(auto& self, auto&& member) {
        member("FMessageText", self.FMessageText);
        member("FTimestamp", self.FTimestamp);
        member("FMessageKind", self.FMessageKind);
    }

    std::u16string FMessageText;
    TDateTime FTimestamp;
    TOrnDLLMessageKind FMessageKind = DLLM_REGULAR;
};

// Oldest first, without a size limit; created on first use.
TOrnBaseTList<TOrnDLLMessage>& DLLMessageList();
void FreeDLLMessageList();

}  // namespace orn
