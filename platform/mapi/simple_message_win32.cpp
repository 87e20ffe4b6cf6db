// A message in Simple MAPI: gathered here and handed to the client in one MAPISendMailW call, or MAPISendMail with
// ANSI texts where the client has no wide form.
#include "platform/mapi/connection.h"

#include <mapi.h>

#include <list>
#include <vector>

#include "platform/mapi/error.h"
#include "platform/mapi/message.h"
#include "platform/runtime/text.h"

namespace orn::mapi {
namespace {

struct TRecipient {
    ULONG Kind;
    std::u16string Name;
    std::u16string Address;  // with the "SMTP:" that Simple MAPI expects
};

struct TFile {
    std::u16string Path;
    std::u16string Name;
};

std::u16string SimpleError(ULONG code) {
    switch (code) {
        case 2:
            return u"allgemeiner Fehler";
        case 3:
            return u"Anmeldung fehlgeschlagen";
        case 11:
            return u"Anhang nicht gefunden";
        case 12:
            return u"Anhang nicht lesbar";
        case 14:
            return u"unbekannter Empfänger";
        case 21:
            return u"mehrdeutiger Empfänger";
        case 25:
            return u"ungültige Empfänger";
        case 26:
            return u"nicht unterstützt";
        case 28:
            return u"Anhang zu groß";
        default:
            return u"Fehler";
    }
}

[[noreturn]] void SimpleFail(ULONG code, std::u16string_view call) {
    throw EMapiError(std::u16string(call) + u" ist fehlgeschlagen: " + SimpleError(code) + u" (Simple-MAPI-Fehler " +
                         IntToStr(code) + u").",
                     static_cast<int32_t>(code));
}

class TSimpleMessage : public TMapiMailMessage {
public:
    explicit TSimpleMessage(std::shared_ptr<TSimpleConnection> connection) : FConnection(std::move(connection)) {}

    void AddRecipients(std::u16string_view text, TRwMAPIRecipientType kind, bool) override {
        const TRecipientText recipient = ParseRecipient(text);
        if (recipient.Address.empty())
            throw EMapiError(u"Der Empfänger \"" + std::u16string(text) + u"\" hat keine Adresse.");
        FRecipients.push_back({kind, recipient.Name, u"SMTP:" + recipient.Address});
    }

    void SetSubject(std::u16string_view subject) override { FSubject = subject; }

    // Simple MAPI has no delivery report; only the read receipt reaches the client.
    void SetFlag(TMessageFlag flag, bool on) override {
        if (flag == TMessageFlag::ReadReceipt) FReadReceipt = on;
    }

    void SetPlainText(std::u16string_view text) override { FText = text; }

    void AddFileAttachment(std::u16string_view path, std::u16string_view name) override {
        FFiles.push_back({std::u16string(path), std::u16string(name)});
    }

    void ImportFromMime(std::string_view, uint32_t) override {
        throw EMapiError(u"Simple MAPI kann keinen MIME-Text übernehmen.");
    }
    std::unique_ptr<TOlkAccount> SendUsingAccount() override {
        throw EMapiError(u"Simple MAPI kennt keine Outlook-Konten.");
    }
    void SetSendUsingAccount(const TOlkAccount&) override {
        throw EMapiError(u"Simple MAPI kennt keine Outlook-Konten.");
    }

    void SubmitMessage(uint32_t, uint32_t) override {
        if (FRecipients.empty()) {
            // Without the compose window the client would have to ask for them, and there is nobody to answer.
            throw EMapiError(u"Eine E-Mail ohne Empfänger kann nicht ohne Dialog an Simple MAPI übergeben werden.");
        }
        const ULONG result = Send(0);
        if (result != kSimpleSuccess) SimpleFail(result, u"MAPISendMail");
    }

    int ShowForm() override {
        const ULONG result = Send(kSimpleDialog);
        if (result == kSimpleUserAbort) return 1;
        if (result != kSimpleSuccess) SimpleFail(result, u"MAPISendMail");
        return 0;
    }

private:
    ULONG Send(ULONG flags) {
        const TMapiLibrary& library = *FConnection->Library;
        // Without a session of its own the client logs on for the send, and may have to ask.
        if (!FConnection->LoggedOn) flags |= kSimpleLogonUI;
        const auto sendWide = library.Find<MAPISendMailWFunc>("MAPISendMailW@20", "MAPISendMailW");
        const auto sendAnsi = library.Find<MAPISendMailAFunc>("MAPISendMail@20", "MAPISendMail");
        if (!sendWide && !sendAnsi)
            throw EMapiError(u"Die Bibliothek " + library.Path() + u" bietet MAPISendMail nicht an.");
        if (sendWide) {
            const ULONG result = SendWide(sendWide, flags);
            // A client that cannot take wide texts, or a dispatcher that does not relay the wide form to a client of
            // the other bitness, gets the ANSI form.
            const bool retry = result == kSimpleNotSupported || result == kSimpleUnicodeNotSupported ||
                               (result == 2 && library.SystemDispatcher());
            if (!retry || !sendAnsi) return result;
        }
        return SendAnsi(sendAnsi, flags);
    }

    ULONG SendWide(MAPISendMailWFunc send, ULONG flags) {
        return SendAs<MapiMessageW, MapiRecipDescW, MapiFileDescW>(
            send, flags, [](const std::u16string& text) { return Wide(text); });
    }

    ULONG SendAnsi(MAPISendMailAFunc send, ULONG flags) {
        // An address the ANSI code page cannot hold would reach another mailbox, or none.
        for (const TRecipient& recipient : FRecipients) {
            if (AnsiDecode(AnsiEncode(recipient.Address)) != recipient.Address) {
                throw EMapiError(u"Die Adresse \"" + recipient.Address.substr(5) +
                                 u"\" kann nicht über die ANSI-Schnittstelle von Simple MAPI übergeben werden.");
            }
        }
        std::list<std::string> texts;  // stable addresses for the structures
        return SendAs<MapiMessage, MapiRecipDesc, MapiFileDesc>(
            send, flags, [&](std::u16string_view text) { return texts.emplace_back(AnsiEncode(text)).data(); });
    }

    // The wide and the ANSI structures differ in their texts only; `text` gives the form of one that lives until the
    // call has returned.
    template <class Message, class Recipient, class File>
    ULONG SendAs(auto send, ULONG flags, auto text) {
        std::vector<Recipient> recipients;
        for (const TRecipient& recipient : FRecipients) {
            recipients.push_back({0, recipient.Kind, text(recipient.Name), text(recipient.Address), 0, nullptr});
        }
        std::vector<File> files;
        for (const TFile& file : FFiles) files.push_back({0, 0, 0xFFFFFFFF, text(file.Path), text(file.Name), nullptr});
        Message message{};
        message.lpszSubject = text(FSubject);
        message.lpszNoteText = text(FText);
        message.flFlags = FReadReceipt ? kSimpleReceiptRequested : 0;
        message.nRecipCount = static_cast<ULONG>(recipients.size());
        message.lpRecips = recipients.empty() ? nullptr : recipients.data();
        message.nFileCount = static_cast<ULONG>(files.size());
        message.lpFiles = files.empty() ? nullptr : files.data();
        return send(FConnection->Handle, 0, &message, flags, 0);
    }

    std::shared_ptr<TSimpleConnection> FConnection;
    std::vector<TRecipient> FRecipients;
    std::vector<TFile> FFiles;
    std::u16string FSubject;
    std::u16string FText;
    bool FReadReceipt = false;
};

}  // namespace

std::unique_ptr<TMapiMailMessage> CreateSimpleMessage(std::shared_ptr<TSimpleConnection> connection) {
    return std::make_unique<TSimpleMessage>(std::move(connection));
}

}  // namespace orn::mapi
