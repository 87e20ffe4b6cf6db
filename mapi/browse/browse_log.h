// The lines that the browsing classes share.
#pragma once

#include "core/log/logging.h"

namespace orn::browse {

inline void Detail(std::u16string_view text) { Log(lmtDetail, text); }

// The stored text begins with a double quote.
inline void LogRead(std::u16string_view label) { Log(lmtDetail, u"\"Feld \"%0:s\" wird gelesen.", {label}); }
inline void LogWrite(std::u16string_view label) { Log(lmtDetail, u"Feld \"%0:s\" wird geschrieben.", {label}); }
inline void LogSchema(std::u16string_view label) {
    Log(lmtDetail, u"Feld \"%0:s\" wird dem Datenschema hinzugefügt.", {label});
}
inline void LogAssigned(std::u16string_view field, std::u16string_view source) {
    Log(lmtDetail, u"%0:s das Feld \"%1:s\" zugewiesen.", {field, source});
}
inline void LogKind(std::u16string_view kind) {
    Log(lmtDetail, u"%0:s \"%1:s\" wird zugeordnet.", {u"Message-Type", kind});
}

constexpr std::u16string_view kNoMoreRows =
    u"Mapi-Folder-Table Interface besitzt keine weiteren Einträgewird zugeordnet.";
constexpr std::u16string_view kNoMoreMessages =
    u"Mapi-Message-Table Interface besitzt keine weiteren Einträgewird zugeordnet.";
constexpr std::u16string_view kRowCount =
    u"Die Anzahl der Mapi-Messages wird vom Mapi-Message-Table Interface abgerufen.";
constexpr std::u16string_view kNextRow = u"Mapi-Folder-Table Interface wird auf den nächsten Eintrag gesetzt.";
constexpr std::u16string_view kNextMessage = u"Mapi-Message-Table Interface wird auf den nächsten Eintrag gesetzt.";
constexpr std::u16string_view kReset = u"Der Controller wird zurückgesetzt.";

}  // namespace orn::browse
