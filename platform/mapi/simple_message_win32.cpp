// A message in Simple MAPI: gathered here and handed to the client in one MAPISendMailW call, or MAPISendMail with
// ANSI texts where the client has no wide form.
#include "platform/mapi/connection.h"

#include <mapi.h>

#include <list>
#include <vector>

#include "platform/mapi/error.h"
#include "platform/mapi/message.h"
#include "platform/runtime/file.h"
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

bool AnsiHolds(const std::u16string& text) { return AnsiDecode(AnsiEncode(text)) == text; }

bool IsForbiddenInFileName(char16_t c) {
    return c < u' ' || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos;
}

// The nearest form of a name that the ANSI code page holds, by Windows' best fit ("Łódź" becomes "Lódz"). What the
// page lacks even then becomes "_", and so does what the best fit would turn into a folder delimiter or a character
// that a file name may not hold ("／" into "/"): the name still names one file. What the page holds stays.
std::u16string AnsiFileName(std::u16string_view name) {
    std::u16string result;
    for (size_t index = 0; index < name.size();) {
        const size_t length =
            IS_HIGH_SURROGATE(name[index]) && index + 1 < name.size() && IS_LOW_SURROGATE(name[index + 1]) ? 2 : 1;
        const std::u16string character(name.substr(index, length));
        index += length;
        if (AnsiHolds(character)) {
            result += character;
            continue;
        }
        char bytes[8];
        BOOL lacking = FALSE;
        const int count = WideCharToMultiByte(CP_ACP, 0, Wide(character), static_cast<int>(length), bytes, sizeof bytes,
                                              "_", &lacking);
        const std::u16string fit = count > 0 && !lacking ? AnsiDecode(std::string_view(bytes, count)) : u"_";
        for (const char16_t c : fit) result += IsForbiddenInFileName(c) ? u'_' : c;
    }
    return result;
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
            send, flags, FFiles, [](const std::u16string& text) { return Wide(text); });
    }

    // A client of the ANSI form opens the path it is given through its code page, and a character that the page
    // lacks leads it to another file, or to none. Such a file is renamed inside its own folder to the nearest name
    // that the page holds, once: a later send finds it there.
    void HoldInAnsi(TFile& file) {
        if (AnsiHolds(file.Path)) return;
        const std::u16string folder = file.Path.substr(0, file.Path.find_last_of(u'\\') + 1);
        auto refuse = [&](std::u16string_view reason) {
            return EMapiError(u"Der Dateianhang \"" + file.Name +
                              u"\" kann nicht über die ANSI-Schnittstelle von Simple MAPI übergeben werden: " +
                              std::u16string(reason));
        };
        if (!AnsiHolds(folder)) throw refuse(u"Die ANSI-Codepage kann den Ordner " + folder + u" nicht wiedergeben.");
        std::u16string name = AnsiFileName(std::u16string_view(file.Path).substr(folder.size()));
        // Windows drops dots and blanks at the end of a name, and takes a name such as "CON.txt" for a device.
        name.erase(name.find_last_not_of(u". ") + 1);
        const std::u16string opened = ExpandFileName(folder);
        if (name.empty() || ExpandFileName(folder + name) != opened + name) name.insert(name.begin(), u'_');
        const std::u16string path = folder + name;
        if (!AnsiHolds(path) || ExpandFileName(path) != opened + name)
            throw refuse(u"Es gibt keinen Namen für " + file.Path + u", den die ANSI-Codepage wiedergeben kann.");
        if (!MoveFileExW(Wide(file.Path), Wide(path), 0)) {
            throw refuse(u"Die Datei " + file.Path + u" konnte nicht in " + path + u" umbenannt werden: " +
                         SysErrorMessage(GetLastError()));
        }
        file.Path = path;
    }

    ULONG SendAnsi(MAPISendMailAFunc send, ULONG flags) {
        // An address the ANSI code page cannot hold would reach another mailbox, or none.
        for (const TRecipient& recipient : FRecipients) {
            if (!AnsiHolds(recipient.Address)) {
                throw EMapiError(u"Die Adresse \"" + recipient.Address.substr(5) +
                                 u"\" kann nicht über die ANSI-Schnittstelle von Simple MAPI übergeben werden.");
            }
        }
        std::vector<TFile> files;
        for (TFile& file : FFiles) {
            HoldInAnsi(file);
            files.push_back({file.Path, AnsiFileName(file.Name)});
        }
        std::list<std::string> texts;  // stable addresses for the structures
        return SendAs<MapiMessage, MapiRecipDesc, MapiFileDesc>(
            send, flags, files, [&](std::u16string_view text) { return texts.emplace_back(AnsiEncode(text)).data(); });
    }

    // The wide and the ANSI structures differ in their texts only; `text` gives the form of one that lives until the
    // call has returned.
    template <class Message, class Recipient, class File>
    ULONG SendAs(auto send, ULONG flags, const std::vector<TFile>& attached, auto text) {
        std::vector<Recipient> recipients;
        for (const TRecipient& recipient : FRecipients) {
            recipients.push_back({0, recipient.Kind, text(recipient.Name), text(recipient.Address), 0, nullptr});
        }
        std::vector<File> files;
        for (const TFile& file : attached)
            files.push_back({0, 0, 0xFFFFFFFF, text(file.Path), text(file.Name), nullptr});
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
