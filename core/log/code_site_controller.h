#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "core/log/message_types.h"
#include "platform/runtime/format.h"
#include "platform/runtime/list.h"

namespace orn {

class TOrnCodeSiteMessageQueue;

// The bridge to the optional logging module OrnCodeSite.dll. Every call is forwarded to the module's operation of the
// same name. When the module is absent or too old, calls do nothing and answer false or the empty text.
class TOrnCodeSiteController {
public:
    // Looks in the folder of the host's executable.
    TOrnCodeSiteController();
    explicit TOrnCodeSiteController(std::u16string_view AFilepath);
    virtual ~TOrnCodeSiteController();

    // Whether calls are forwarded. Ask before building a costly text that only the module would see.
    bool CodeSiteMode() const { return FCodeSiteMode; }

    int32_t GetVersion() const { return 1; }
    bool GetActive() const;
    bool GetInstalled() const;
    std::u16string GetModuleName() const;

    virtual void SendMessage(TLogMessageType AType, std::u16string_view AText);
    void SendMessage(TLogMessageType AType, std::u16string_view AText, TFormatArgs AArgs);

    void SendList(TLogMessageType AType, std::u16string_view AIntroText, const TTextList& AItems);
    void SendList(TLogMessageType AType, std::u16string_view AIntroText, std::u16string_view ANumerator,
                  const TTextList& AItems);

    void EnterChapter(std::u16string_view AChapterName);
    void EnterChapter(std::u16string_view AClassName, std::u16string_view AMethodName);
    void EnterChapter(std::u16string_view AText, TFormatArgs AArgs);
    void LeaveChapter(std::u16string_view AChapterName);
    void LeaveChapter(std::u16string_view AClassName, std::u16string_view AMethodName);
    void LeaveChapter(std::u16string_view AText, TFormatArgs AArgs);

    void SendException(const std::exception& AException);
    virtual void SendException(const std::exception& AException, bool ARaiseException);
    virtual void SendException(std::u16string_view AText, bool ARaiseException);
    void SendException(std::u16string_view AText, TFormatArgs AArgs, bool ARaiseException);

    virtual void SendMessageQueue(TLogMessageType AType, TOrnCodeSiteMessageQueue& AQueue);
    virtual void SendMessageQueue(TOrnCodeSiteMessageQueue& AQueue);

    void Start(std::u16string_view AFilePath, std::u16string_view AModuleName);
    virtual void Start(std::u16string_view AModuleName);
    virtual void Stop();

private:
    struct TModule;

    template <class Slot, class... Args>
    void Forward(Slot slot, const Args&... args);

    std::unique_ptr<TModule> FModule;
    bool FCodeSiteMode = false;
};

}  // namespace orn
