// Hands a mail to Outlook by importing its MIME text into a new message, sent through the Outlook account that
// matches the sender.
#include "mapi/rapware_manager.h"
#include "mapi/send/dispatcher.h"
#include "mapi/send/mail_copy.h"
#include "platform/mapi/message.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

class TOrnMapiOutlookDispatcher final : public TOrnMapiDispatcher {
public:
    TOrnMapiOutlookDispatcher(TOrnMailMessage* message, const TOrnMailMapiAccount& account, bool smtpMode)
        : TOrnMapiDispatcher(smtpMode ? u"TOrnMapiOutlookSMTPDispatcher" : u"TOrnMapiOutlookDispatcher", message,
                             account, false),
          FSmtpMode(smtpMode) {}

    bool DispatchMessage() override {
        return Logged(FClassName, u"DispatchMessage", false, [&](TChapter& chapter) {
            chapter.OmitEndLine();
            if (!FMailMessage) {
                Log(lmtProgress, u"Funktion wurde fehlerhaft durchgeführt.");
                return false;
            }
            const bool sent = Dispatch();
            // A failed flush has been reported as the method's failure; the hand-over stands all the same.
            if (sent && !FFlushFailed) LogCompleted();
            return sent;
        });
    }

private:
    bool Dispatch() {
        Log(lmtProgress, u"Neues Mapi-Session Interface wird erzeugt.");
        const TMapiSessionRef session = TOrnRapwareManager::GenerateGenericMapiSession(true);
        if (!session) throw Exception(u"Es konnte keine MAPI-Sitzung erzeugt werden.");
        // Flushed and logged off on every way out, before a failure is reported.
        struct TLogoff {
            mapi::TMapiSession& Session;
            std::unique_ptr<mapi::TMapiMailMessage>& Message;
            bool& FlushFailed;
            ~TLogoff() {
                Message.reset();
                if (!Session.Active()) return;
                // A failed flush is reported as a failure, but the session is logged off all the same.
                try {
                    Session.FlushQueues(14);
                } catch (const std::exception& error) {
                    LogFailed(error);
                    FlushFailed = true;
                }
                Log(lmtProgress, u"Mapi-Session Logout wird durchgeführt.");
                Session.Logoff();
            }
        };
        std::unique_ptr<mapi::TMapiMailMessage> message;
        const TLogoff logoff{*session, message, FFlushFailed};
        if (!LogonSession(*session)) return false;
        Log(lmtProgress, u"Mapi-Message Interface wird erzeugt.");
        // A message for the compose window is one being edited, which Outlook keeps in Drafts; a compose window
        // closed unsent would otherwise leave an item in the Outbox that is never submitted.
        message = session->CreateMessage(FShowDialog ? mapi::mftDrafts : mapi::mftSentItems, 0);
        Log(lmtProgress, u"Accountdaten werden in das werden in die Mapi-Message kopiert");
        const std::u16string current = message->SendUsingAccount()->AccountName();
        if (UnicodeLowerCase(TOrnRapwareManager::StripMailAdress(current)) !=
            UnicodeLowerCase(TOrnRapwareManager::StripMailAdress(FSender))) {
            Log(lmtProgress, u"Outlook-Account Interface wird abgerufen.");
            const auto account = TOrnRapwareManager::GetOutlookAccount(*session, FSender);
            if (!account) throw Exception(u"Es gibt kein Outlook-Konto mit dem Namen \"" + FSender + u"\".");
            message->SetSendUsingAccount(*account);
        }
        Log(lmtProgress, u"Mime-Stream wird in Mapi-Stream umgewandelt.");
        const std::string mime = AnsiEncode(FMailMessage->MimeMessage());
        Log(lmtProgress, u"Mime-Stream wird in Mapi-Message umgewandelt.");
        message->ImportFromMime(mime, FSmtpMode ? 2 : 4);
        const bool complete = FSmtpMode || CopyRecipientsAndHeadings(*FMailMessage, *message);
        if (GetShowDialog()) {
            Log(lmtProgress, u"E-Mail wird an den Mapi-Client übergeben und angezeigt.");
            message->ShowForm();
        } else {
            // Unseen, a mail without one of its recipients would go out as if it were whole.
            if (!complete) {
                Log(lmtError,
                    u"Fehler - Die E-Mail wird nicht übergeben, da nicht alle Empfänger übernommen werden "
                    u"konnten.");
                return false;
            }
            Log(lmtProgress, u"E-Mail wird an den Mapi-Client übergeben.");
            message->SubmitMessage(1, 0);
        }
        Log(lmtProgress, u"E-Mail wurde erfolgreich versendet.");
        return true;
    }

    bool FSmtpMode;
    bool FFlushFailed = false;
};

}  // namespace

std::shared_ptr<IOrnOutlookDispatcherInterface> CreateOutlookDispatcher(TOrnMailMessage* message,
                                                                        const TOrnMailMapiAccount& account,
                                                                        bool smtpMode) {
    return std::make_shared<TOrnMapiOutlookDispatcher>(message, account, smtpMode);
}

}  // namespace orn
