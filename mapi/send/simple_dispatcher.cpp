// Hands a mail to Simple MAPI field by field: recipients, subject, receipt request, plain text and files.
#include "platform/runtime/win32.h"

#include "mapi/rapware_manager.h"
#include "mapi/send/dispatcher.h"
#include "mapi/send/mail_copy.h"
#include "platform/mapi/message.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/file.h"
#include "platform/runtime/format.h"
#include "platform/runtime/system.h"

namespace orn {
namespace {

class TOrnSimpleMAPIDispatcher final : public TOrnMapiDispatcher {
public:
    TOrnSimpleMAPIDispatcher(TOrnMailMessage* message, const TOrnMailMapiAccount& account)
        : TOrnMapiDispatcher(u"TOrnSimpleMAPIDispatcher", message, account, true) {}

    bool DispatchMessage() override {
        return Logged(FClassName, u"DispatchMessage", false, [&](TChapter& chapter) {
            chapter.OmitEndLine();
            if (!FMailMessage) return false;
            const bool sent = Dispatch();
            if (sent) LogCompleted();
            return sent;
        });
    }

private:
    bool Dispatch() {
        const TMapiSessionRef session = TOrnRapwareManager::GenerateGenericMapiSession(false);
        if (!session) throw Exception(u"Es konnte keine MAPI-Sitzung erzeugt werden.");
        // Logged off on every way out, before a failure is reported.
        struct TLogoff {
            mapi::TMapiSession& Session;
            ~TLogoff() {
                if (!Session.Active()) return;
                Log(lmtProgress, u"Mapi-Session Logout wird durchgeführt.");
                Session.Logoff();
            }
        } logoff{*session};
        session->Logoff();
        if (!LogonSession(*session)) return false;
        Log(lmtProgress, u"Mapi-Message Interface wird erzeugt.");
        const auto message = session->CreateMessage(mapi::mftDrafts, 0);
        bool complete = CopyRecipientsAndHeadings(*FMailMessage, *message);
        LogAssigning(u"Plaintext");
        message->SetPlainText(FMailMessage->PlainMessage());
        const std::u16string folder =
            Format(u"%0:s%1:s", {IncludeTrailingPathDelimiter(GetTempPath()), NewGuidText()}) + u"\\";
        Log(lmtProgress, u"Verzeichnis %0:s wird erstellt.", {folder});
        CreateDirectoryW(Wide(folder), nullptr);
        LogAssigning(u"Dateianhänge");
        complete &= CopyAttachments(folder, FMailMessage->MailAttachments(), *message);
        if (!GetShowDialog()) {
            // Unseen, a mail without one of its recipients or attachments would go out as if it were whole.
            if (!complete) {
                Log(lmtError,
                    u"Fehler - Die E-Mail wird nicht übergeben, da nicht alle Empfänger und Dateianhänge "
                    u"übernommen werden konnten.");
                return false;
            }
            Log(lmtProgress, u"E-Mail wird an den Mapi-Client übergeben.");
            message->SubmitMessage(1, 0);
            return true;
        }
        Log(lmtProgress, u"E-Mail wird an den Mapi-Client übergeben und angezeigt.");
        if (message->ShowForm() == -2) {
            Log(lmtProgress, u"Fehler beim Dispatchen der E-Mail");
            return false;
        }
        return true;
    }
};

}  // namespace

std::shared_ptr<IOrnOutlookDispatcherInterface> CreateSimpleMAPIDispatcher(TOrnMailMessage* message,
                                                                           const TOrnMailMapiAccount& account) {
    return std::make_shared<TOrnSimpleMAPIDispatcher>(message, account);
}

}  // namespace orn
