// A named batch of log lines, filled first and then handed to the logger as a whole. The logging module reads it, and
// may keep or fill it, through the interfaces of ornmail.h.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "core/log/code_site_interfaces.h"

namespace orn {

class TOrnCodeSiteMessageQueueItem
    : public TInterfacedObject<TOrnCodeSiteMessageQueueItem, IOrnCodeSiteMessageQueueItemInterface> {
public:
    static const IOrnCodeSiteMessageQueueItemInterfaceVtbl MethodTable;
    static constexpr TGuid InterfaceIds[] = {IID_IOrnCodeSiteMessageQueueItemInterface};

    TOrnCodeSiteMessageQueueItem(TLogMessageType AType, std::u16string_view AText)
        : FMessageType(AType), FText(AText) {}

    TLogMessageType GetMessageType() const { return FMessageType; }
    const std::u16string& GetText() const { return FText; }

private:
    TLogMessageType FMessageType;
    std::u16string FText;
};

class TOrnCodeSiteMessageQueue : public TInterfacedObject<TOrnCodeSiteMessageQueue, IOrnCodeSiteMessageQueueInterface> {
public:
    static const IOrnCodeSiteMessageQueueInterfaceVtbl MethodTable;
    static constexpr TGuid InterfaceIds[] = {IID_IOrnCodeSiteMessageQueueInterface,
                                             IID_IOrnCodeSiteMessageMethodsInterface};

    explicit TOrnCodeSiteMessageQueue(std::u16string_view AChapterName = {}) : FName(AChapterName) {}
    TOrnCodeSiteMessageQueue(std::u16string_view AClassName, std::u16string_view AMethodName)
        : TOrnCodeSiteMessageQueue(u"%0:s.%1:s", {AClassName, AMethodName}) {}
    TOrnCodeSiteMessageQueue(std::u16string_view AText, TFormatArgs AArgs) : FName(Format(AText, AArgs)) {}

    // Each of these appends one item.
    void SendMessage(TLogMessageType AType, std::u16string_view AText);
    void SendMessage(TLogMessageType AType, std::u16string_view AText, TFormatArgs AArgs);
    void SendException(const std::exception& AException);
    void SendList(TLogMessageType AType, std::u16string_view AIntroText, const TTextList& AItems);
    void SendList(TLogMessageType AType, std::u16string_view AIntroText, std::u16string_view ANumerator,
                  const TTextList& AItems);

    int32_t GetVersion() const { return 1; }
    const std::vector<TRef<TOrnCodeSiteMessageQueueItem>>& GetItems() const { return FItems; }
    const std::u16string& GetName() const { return FName; }
    void SetName(std::u16string_view name) { FName = name; }
    void Clear();

private:
    struct TModuleCalls;

    std::vector<TRef<TOrnCodeSiteMessageQueueItem>> FItems;
    // The same items as the module reads them; it may hold on to this list while the queue changes.
    THostListStorage FHostItems{"IOrnCodeSiteMessageQueueItemInterface"};
    std::u16string FName;
};

}  // namespace orn
