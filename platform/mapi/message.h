// A mail being made in the client. The texts handed to it are those of the requests; the message turns them into
// what its kind of MAPI accepts. Every failure throws EMapiError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orn::mapi {

class TOlkAccount;

enum TRwMAPIRecipientType : uint32_t { rtTo = 1, rtCC = 2, rtBCC = 3 };

// Properties set by name.
enum class TMessageFlag { ReadReceipt, DeliveryReport };

class TMapiMailMessage {
public:
    virtual ~TMapiMailMessage() = default;

    // `recipient` is "Name <address>" or "<address>" (or a bare address).
    virtual void AddRecipients(std::u16string_view recipient, TRwMAPIRecipientType kind, bool resolve) = 0;
    virtual void SetSubject(std::u16string_view subject) = 0;
    virtual void SetFlag(TMessageFlag flag, bool value) = 0;
    virtual void SetPlainText(std::u16string_view text) = 0;
    // The file is read by the client before the send returns; `displayName` is the name the recipient sees.
    virtual void AddFileAttachment(std::u16string_view path, std::u16string_view displayName) = 0;

    // Extended MAPI only: replaces the content by a MIME text. `flags` 2 takes the headers, 4 ignores them.
    virtual void ImportFromMime(std::string_view mime, uint32_t flags) = 0;

    // Extended MAPI only. The account the message currently goes out through; throws when it has none.
    virtual std::unique_ptr<TOlkAccount> SendUsingAccount() = 0;
    virtual void SetSendUsingAccount(const TOlkAccount& account) = 0;

    // Sends without showing. `keepCopy` 1 keeps a copy in the sent items. The message is spent afterwards.
    virtual void SubmitMessage(uint32_t keepCopy, uint32_t options) = 0;

    // Shows the compose window and answers 0 when it was sent or saved, 1 when the user closed it. The message is
    // spent afterwards.
    virtual int ShowForm() = 0;
};

}  // namespace orn::mapi
