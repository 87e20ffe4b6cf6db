#include "core/log/code_site_controller.h"

#include <tuple>

#include "core/log/code_site_interfaces.h"
#include "core/log/message_queue.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/file.h"
#include "platform/runtime/system.h"

namespace orn {
namespace {

using TSlots = IOrnCodeSiteInterfaceVtbl;

// An argument in the module's form: it owns what has to live during the call, and Words are what goes on the stack.
template <class Value>
struct TArgument {
    auto Words() const { return std::tuple(FValue); }
    Value FValue;
};

template <>
struct TArgument<std::u16string_view> {
    explicit TArgument(std::u16string_view text) : FText(text) {}
    auto Words() const { return std::tuple<OrnText>(FText); }
    THostText FText;
};

template <>
struct TArgument<TFormatArgs> {
    explicit TArgument(TFormatArgs args) : FArgs(args) {}
    auto Words() const { return std::tuple(FArgs.First(), FArgs.High()); }
    THostFormatArgs FArgs;
};

template <>
struct TArgument<TTextList> {
    explicit TArgument(const TTextList& items) : FItems(items) {}
    auto Words() const { return std::tuple(FItems.List()); }
    THostTextList FItems;
};

template <>
struct TArgument<std::exception> {
    explicit TArgument(const std::exception& error) : FObject(error) {}
    auto Words() const { return std::tuple(FObject.Object()); }
    THostException FObject;
};

}  // namespace

// In this order, so that the interface is released before its code is unloaded.
struct TOrnCodeSiteController::TModule {
    TLibrary FDLLHandle;
    TRef<IOrnCodeSiteInterface> FDLLInterface;

    template <class Slot, class... Args>
    auto Call(Slot slot, Args... args) const {
        return (FDLLInterface->lpVtbl->*slot)(FDLLInterface.get(), args...);
    }
};

TOrnCodeSiteController::TOrnCodeSiteController() : TOrnCodeSiteController(ExtractFilePath(ExecutablePath())) {}

TOrnCodeSiteController::TOrnCodeSiteController(std::u16string_view AFilepath) : FModule(std::make_unique<TModule>()) {
    FModule->FDLLHandle = TLibrary(IncludeTrailingPathDelimiter(AFilepath) + u"OrnCodeSite.dll");
    const auto proc = FModule->FDLLHandle.Find<TOrnCodeSiteInterfaceDLLProc>("GetCodeSiteInterface");
    if (!proc) return;
    IOrnCodeSiteInterface* logger = nullptr;
    proc(&logger);
    FModule->FDLLInterface = TRef<IOrnCodeSiteInterface>::Adopt(logger);
    FCodeSiteMode = logger && FModule->Call(&TSlots::GetVersion) >= GetVersion();
}

TOrnCodeSiteController::~TOrnCodeSiteController() = default;

template <class Slot, class... Args>
void TOrnCodeSiteController::Forward(Slot slot, const Args&... args) {
    if (!FCodeSiteMode) return;
    std::apply([&](auto... words) { FModule->Call(slot, words...); }, std::tuple_cat(TArgument<Args>{args}.Words()...));
}

bool TOrnCodeSiteController::GetActive() const { return FCodeSiteMode && FModule->Call(&TSlots::GetActive); }

bool TOrnCodeSiteController::GetInstalled() const { return FCodeSiteMode && FModule->Call(&TSlots::GetInstalled); }

std::u16string TOrnCodeSiteController::GetModuleName() const {
    if (!FCodeSiteMode) return {};
    OrnText result = nullptr;
    FModule->FDLLInterface->lpVtbl->GetModuleName(&result, FModule->FDLLInterface.get());
    const std::unique_ptr<const char16_t, void (*)(OrnText)> name(result, ReleaseText);
    return std::u16string(ViewOf(name.get()));
}

void TOrnCodeSiteController::SendMessage(TLogMessageType AType, std::u16string_view AText) {
    Forward(&TSlots::SendMessage, AType, AText);
}

void TOrnCodeSiteController::SendMessage(TLogMessageType AType, std::u16string_view AText, TFormatArgs AArgs) {
    Forward(&TSlots::SendMessageFormat, AType, AText, AArgs);
}

void TOrnCodeSiteController::SendList(TLogMessageType AType, std::u16string_view AIntroText, const TTextList& AItems) {
    Forward(&TSlots::SendList, AType, AIntroText, AItems);
}

void TOrnCodeSiteController::SendList(TLogMessageType AType, std::u16string_view AIntroText,
                                      std::u16string_view ANumerator, const TTextList& AItems) {
    Forward(&TSlots::SendListNumbered, AType, AIntroText, ANumerator, AItems);
}

void TOrnCodeSiteController::EnterChapter(std::u16string_view AChapterName) {
    Forward(&TSlots::EnterChapter, AChapterName);
}

void TOrnCodeSiteController::EnterChapter(std::u16string_view AClassName, std::u16string_view AMethodName) {
    Forward(&TSlots::EnterChapterMethod, AClassName, AMethodName);
}

void TOrnCodeSiteController::EnterChapter(std::u16string_view AText, TFormatArgs AArgs) {
    Forward(&TSlots::EnterChapterFormat, AText, AArgs);
}

void TOrnCodeSiteController::LeaveChapter(std::u16string_view AChapterName) {
    Forward(&TSlots::LeaveChapter, AChapterName);
}

void TOrnCodeSiteController::LeaveChapter(std::u16string_view AClassName, std::u16string_view AMethodName) {
    Forward(&TSlots::LeaveChapterMethod, AClassName, AMethodName);
}

void TOrnCodeSiteController::LeaveChapter(std::u16string_view AText, TFormatArgs AArgs) {
    Forward(&TSlots::LeaveChapterFormat, AText, AArgs);
}

void TOrnCodeSiteController::SendException(const std::exception& AException) {
    Forward(&TSlots::SendException, AException);
}

void TOrnCodeSiteController::SendException(const std::exception& AException, bool ARaiseException) {
    Forward(&TSlots::SendExceptionObject, AException, ARaiseException);
}

void TOrnCodeSiteController::SendException(std::u16string_view AText, bool ARaiseException) {
    Forward(&TSlots::SendExceptionText, AText, ARaiseException);
}

void TOrnCodeSiteController::SendException(std::u16string_view AText, TFormatArgs AArgs, bool ARaiseException) {
    Forward(&TSlots::SendExceptionFormat, AText, AArgs, ARaiseException);
}

void TOrnCodeSiteController::SendMessageQueue(TLogMessageType AType, TOrnCodeSiteMessageQueue& AQueue) {
    Forward(&TSlots::SendMessageQueueTyped, AType, &AQueue);
}

void TOrnCodeSiteController::SendMessageQueue(TOrnCodeSiteMessageQueue& AQueue) {
    Forward(&TSlots::SendMessageQueue, &AQueue);
}

void TOrnCodeSiteController::Start(std::u16string_view AFilePath, std::u16string_view AModuleName) {
    Forward(&TSlots::StartInFolder, AFilePath, AModuleName);
}

void TOrnCodeSiteController::Start(std::u16string_view AModuleName) { Forward(&TSlots::Start, AModuleName); }

void TOrnCodeSiteController::Stop() { Forward(&TSlots::Stop); }

}  // namespace orn
