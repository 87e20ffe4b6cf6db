#include "core/log/message_queue.h"

#include "platform/runtime/exception.h"
#include "platform/runtime/text.h"

namespace orn {

const IOrnCodeSiteMessageQueueItemInterfaceVtbl TOrnCodeSiteMessageQueueItem::MethodTable = {
    QueryInterfaceSlot,
    AddRefSlot,
    ReleaseSlot,
    Slot<&TOrnCodeSiteMessageQueueItem::GetMessageType>,
    Slot<&TOrnCodeSiteMessageQueueItem::GetText>,
};

// The operations whose arguments arrive in the module's form.
struct TOrnCodeSiteMessageQueue::TModuleCalls {
    using TQueue = TOrnCodeSiteMessageQueue;
    using TText = std::u16string_view;

    static TLogMessageType Type(int32_t type) { return static_cast<TLogMessageType>(type); }

    static void SendMessage(TQueue& queue, int32_t type, TText text) { queue.SendMessage(Type(type), text); }

    static void SendMessageFormat(TQueue& queue, int32_t type, TText text, const THostFormatArg* args, int32_t high) {
        queue.SendMessage(Type(type), text, TFormatArgs(ReadFormatArgs(args, high)));
    }

    static void SendException(TQueue& queue, const OrnException* error) {
        if (error) queue.SendException(Exception(std::u16string(ViewOf(error->Message))));
    }

    static void SendList(TQueue& queue, int32_t type, TText intro, const THostList* items) {
        queue.SendList(Type(type), intro, ReadTextList(items));
    }

    static void SendListNumbered(TQueue& queue, int32_t type, TText intro, TText numerator, const THostList* items) {
        queue.SendList(Type(type), intro, numerator, ReadTextList(items));
    }

    static const THostList* GetItems(TQueue& queue) { return queue.FHostItems.List(); }
};

const IOrnCodeSiteMessageQueueInterfaceVtbl TOrnCodeSiteMessageQueue::MethodTable = {
    QueryInterfaceSlot,
    AddRefSlot,
    ReleaseSlot,
    Slot<&TModuleCalls::SendMessage>,
    Slot<&TModuleCalls::SendMessageFormat>,
    Slot<&TModuleCalls::SendException>,
    Slot<&TModuleCalls::SendList>,
    Slot<&TModuleCalls::SendListNumbered>,
    Slot<&TOrnCodeSiteMessageQueue::GetVersion>,
    Slot<&TModuleCalls::GetItems>,
    Slot<&TOrnCodeSiteMessageQueue::GetName>,
    Slot<&TOrnCodeSiteMessageQueue::SetName>,
    Slot<&TOrnCodeSiteMessageQueue::Clear>,
};

void TOrnCodeSiteMessageQueue::SendMessage(TLogMessageType AType, std::u16string_view AText) {
    FItems.push_back(TOrnCodeSiteMessageQueueItem::Create(AType, AText));
    FHostItems.Add(static_cast<IOrnCodeSiteMessageQueueItemInterface*>(FItems.back().get()));
}

void TOrnCodeSiteMessageQueue::SendMessage(TLogMessageType AType, std::u16string_view AText, TFormatArgs AArgs) {
    SendMessage(AType, Format(AText, AArgs));
}

void TOrnCodeSiteMessageQueue::SendException(const std::exception& AException) {
    const std::u16string message = ExceptionMessage(AException);
    auto* own = dynamic_cast<const Exception*>(&AException);
    if (own && !Trim(own->StackTrace()).empty()) {
        SendMessage(lmtError, u"Message: %0:s %1:s Stacktrace: %2:s", {message, u"\r\n", own->StackTrace()});
    } else {
        SendMessage(lmtError, u"Message: %0:s", {message});
    }
}

void TOrnCodeSiteMessageQueue::SendList(TLogMessageType AType, std::u16string_view AIntroText,
                                        const TTextList& AItems) {
    SendList(AType, AIntroText, u"", AItems);
}

void TOrnCodeSiteMessageQueue::SendList(TLogMessageType AType, std::u16string_view AIntroText,
                                        std::u16string_view ANumerator, const TTextList& AItems) {
    std::u16string text(AIntroText);
    if (!Trim(AIntroText).empty()) text += u"\r\n";
    std::u16string prefix(ANumerator);
    if (!Trim(ANumerator).empty()) prefix += u' ';
    for (const auto& item : AItems) text.append(prefix).append(item).append(u"\r\n");
    SendMessage(AType, text);
}

void TOrnCodeSiteMessageQueue::Clear() {
    FHostItems.Clear();
    FItems.clear();
}

}  // namespace orn
