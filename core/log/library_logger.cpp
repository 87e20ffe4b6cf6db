#include "core/log/library_logger.h"

#include "core/log/message_log.h"
#include "core/log/message_queue.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/global.h"

namespace orn {
namespace {

constinit TLibraryGlobal<TOrnMailDLLCodeSiteImplementation> GLogger;

void Record(TLogMessageType type, std::u16string_view text) {
    if (type != lmtError && type != lmtWarning) return;
    DLLMessageList().Add(
        std::make_shared<TOrnDLLMessage>(type == lmtError ? DLLM_ERROR : DLLM_WARNING, std::u16string(text)));
}

void Announce(TOrnCodeSiteController& logger, std::u16string_view chapter, std::u16string_view line) {
    const auto queue = TOrnCodeSiteMessageQueue::Create(logger.GetModuleName(), chapter);
    queue->SendMessage(lmtMessage, line);
    logger.SendMessageQueue(*queue);
}

}  // namespace

void TOrnMailDLLCodeSiteImplementation::SendMessage(TLogMessageType AType, std::u16string_view AText) {
    Record(AType, AText);
    TOrnCodeSiteController::SendMessage(AType, AText);
}

void TOrnMailDLLCodeSiteImplementation::SendException(const std::exception& AException, bool ARaiseException) {
    Record(lmtError, ExceptionMessage(AException));
    TOrnCodeSiteController::SendException(AException, ARaiseException);
}

void TOrnMailDLLCodeSiteImplementation::SendException(std::u16string_view AText, bool ARaiseException) {
    Record(lmtError, AText);
    TOrnCodeSiteController::SendException(AText, ARaiseException);
}

void TOrnMailDLLCodeSiteImplementation::SendMessageQueue(TLogMessageType AType, TOrnCodeSiteMessageQueue& AQueue) {
    for (const auto& item : AQueue.GetItems()) Record(AType, item->GetText());
    TOrnCodeSiteController::SendMessageQueue(AType, AQueue);
}

void TOrnMailDLLCodeSiteImplementation::SendMessageQueue(TOrnCodeSiteMessageQueue& AQueue) {
    for (const auto& item : AQueue.GetItems()) Record(item->GetMessageType(), item->GetText());
    TOrnCodeSiteController::SendMessageQueue(AQueue);
}

void TOrnMailDLLCodeSiteImplementation::Start(std::u16string_view AModuleName) {
    if (GetActive()) return;
    TOrnCodeSiteController::Start(AModuleName);
    SendMessage(lmtSeparator, u"");
    Announce(*this, u"ActivateDeveloperMode", u"Codelogger wurde aktivert.");
}

void TOrnMailDLLCodeSiteImplementation::Stop() {
    if (!GetActive()) return;
    Announce(*this, u"DeactivateDeveloperMode", u"Codelogger wurde deaktivert.");
    SendMessage(lmtSeparator, u"");
    TOrnCodeSiteController::Stop();
}

TOrnMailDLLCodeSiteImplementation& DLLCodeSite() { return GLogger.Get(); }

void ReleaseDLLCodeSite() { GLogger.Release(); }

}  // namespace orn
