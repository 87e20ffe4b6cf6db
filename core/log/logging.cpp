#include "core/log/logging.h"

namespace orn {
namespace {

// Logging can run out of memory, and there is nowhere left to report that.
void Quietly(auto&& log) noexcept {
    try {
        log(DLLCodeSite());
    } catch (const std::exception&) {
    }
}

}  // namespace

void LogEntryPoint(std::u16string_view exportName, std::u16string_view separatorText) {
    Log(lmtSeparator, separatorText);
    Log(lmtCheckPoint, u"DLL-EntryPoint %0:s.%1:s", {u"OrnMail", exportName});
}

void LogCompleted() noexcept {
    Quietly([](auto& logger) { logger.SendMessage(lmtResult, u"Funktion wurde vollständig durchgeführt."); });
}

void LogFailed() noexcept {
    Quietly([](auto& logger) { logger.SendMessage(lmtError, u"Funktion wurde fehlerhaft durchgeführt."); });
}

void LogFailed(const std::exception& error) noexcept {
    Quietly([&](auto& logger) { logger.SendException(error, false); });
    LogFailed();
}

TChapter::TChapter(std::u16string_view className, std::u16string_view methodName) noexcept
    : FClassName(className), FMethodName(methodName) {
    Quietly([&](auto& logger) { logger.EnterChapter(className, methodName); });
}

TChapter::~TChapter() {
    Quietly([&](auto& logger) { logger.LeaveChapter(FClassName, FMethodName); });
}

}  // namespace orn
