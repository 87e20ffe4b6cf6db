#include "core/log/message_log.h"

#include "platform/runtime/format.h"
#include "platform/runtime/global.h"
#include "platform/runtime/system.h"

namespace orn {
namespace {

constinit TLibraryGlobal<TOrnBaseTList<TOrnDLLMessage>> GMessages;

std::u16string_view KindText(TOrnDLLMessageKind kind) {
    constexpr std::u16string_view kTexts[] = {u"Normal", u"Fehler", u"Warnung"};
    return kind < std::size(kTexts) ? kTexts[kind] : u"Unbekannt";
}

}  // namespace

TOrnDLLMessage::TOrnDLLMessage(TOrnDLLMessageKind AKind, std::u16string AText)
    : FMessageText(std::move(AText)), FTimestamp(Now()), FMessageKind(AKind) {}

std::u16string TOrnDLLMessage::ToString() const {
    return Format(u"Datum: %0:s | Art: %1:s | Nachricht: %2:s",
                  {DateTimeToStr(FTimestamp), KindText(FMessageKind), FMessageText});
}

TOrnBaseTList<TOrnDLLMessage>& DLLMessageList() { return GMessages.Get(); }

void FreeDLLMessageList() { GMessages.Release(); }

}  // namespace orn
