// The dispatchers that hand one mail to the MAPI client: Simple MAPI, and Outlook with or without the mail's own
// headers. Each serves one request; the mail is borrowed and must outlive the dispatcher.
#pragma once

#include "platform/runtime/win32.h"

// The system's macro would rename the accessor below.
#undef GetTempPath

#include <memory>
#include <string>

#include "core/log/logging.h"
#include "mail/accounts/mapi_account.h"
#include "mail/mail_message.h"

namespace orn {

// What the send step sees of a dispatcher.
class IOrnOutlookDispatcherInterface {
public:
    virtual ~IOrnOutlookDispatcherInterface() = default;

    // True when the mail was handed to the client. Logs and swallows every failure.
    virtual bool DispatchMessage() = 0;
    virtual std::u16string GetSender() = 0;
    virtual bool GetShowDialog() = 0;
    virtual std::u16string GetTempPath() = 0;
    virtual void SetSender(std::u16string_view value) = 0;
    virtual void SetShowDialog(bool value) = 0;
    virtual void SetTempPath(std::u16string_view value) = 0;
};

// The construction and the accessors that the three dispatchers share.
class TOrnMapiDispatcher : public IOrnOutlookDispatcherInterface {
public:
    std::u16string GetSender() override;
    bool GetShowDialog() override;
    std::u16string GetTempPath() override;
    void SetSender(std::u16string_view value) override;
    void SetShowDialog(bool value) override;
    void SetTempPath(std::u16string_view value) override;

protected:
    // Keeps profile and client of the account, not the account itself.
    TOrnMapiDispatcher(std::u16string_view className, TOrnMailMessage* message, const TOrnMailMapiAccount& account,
                       bool announcesSession);

    std::u16string_view FClassName;
    std::u16string FTempPath;
    bool FShowDialog = false;
    TOrnMailMessage* FMailMessage;  // borrowed
    std::u16string FSender;
    std::u16string FProfileName;
    std::u16string FClientName;
};

std::shared_ptr<IOrnOutlookDispatcherInterface> CreateSimpleMAPIDispatcher(TOrnMailMessage* message,
                                                                           const TOrnMailMapiAccount& account);
// `smtpMode`: the mail's MIME text is taken with its headers; otherwise recipients, subject and receipt requests are
// set from the parsed mail.
std::shared_ptr<IOrnOutlookDispatcherInterface> CreateOutlookDispatcher(TOrnMailMessage* message,
                                                                        const TOrnMailMapiAccount& account,
                                                                        bool smtpMode);

// Chooses the dispatcher by the account's protocol kind, configures it from the account and dispatches. Throws for a
// protocol kind that MAPI does not serve.
bool DispatchMapiMail(TOrnMailMessage& message, const TOrnMailMapiAccount& account);

}  // namespace orn
