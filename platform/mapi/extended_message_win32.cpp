// A message in Extended MAPI: made in a folder of the default store, filled through properties and the MIME
// converter, then submitted or shown in the client's compose window.
#include <cstring>

#include "platform/mapi/accounts.h"
#include "platform/mapi/connection.h"
#include "platform/mapi/error.h"
#include "platform/mapi/message.h"
#include "platform/runtime/file.h"
#include "platform/runtime/text.h"

namespace orn::mapi {
namespace {

constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);

// The folder's entry ID: Outbox, Sent Items and the IPM subtree come from the store, the others from the Inbox,
// failing that from the root folder.
std::string FolderEntryId(TExtendedConnection& connection, ULONG storeTag, ULONG inboxTag) {
    IMsgStore& store = connection.DefaultStore();
    if (storeTag) return connection.EntryIdProp(store, storeTag);
    ULONG size = 0;
    TMapiBuffer<ENTRYID> inboxId(connection.Library->FreeBuffer());
    if (SUCCEEDED(store.GetReceiveFolder(reinterpret_cast<LPTSTR>(const_cast<wchar_t*>(L"IPM.Note")), MAPI_UNICODE,
                                         &size, inboxId.Put(), nullptr)) &&
        inboxId && size > 0) {
        const std::string id(reinterpret_cast<const char*>(inboxId.Get()), size);
        const std::string found = connection.EntryIdProp(*connection.OpenFolder(id).Get(), inboxTag);
        if (!found.empty()) return found;
    }
    ULONG type = 0;
    TComPtr<IMAPIFolder> root;
    Check(store.OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, root.PutAs<IUnknown>()),
          u"IMsgStore.OpenEntry");
    return connection.EntryIdProp(*root.Get(), inboxTag);
}

class TExtendedMessage : public TMapiMailMessage {
public:
    TExtendedMessage(std::shared_ptr<TExtendedConnection> connection, TComPtr<IMAPIFolder> folder,
                     TComPtr<IMessage> message)
        : FConnection(std::move(connection)), FFolder(std::move(folder)), FMessage(std::move(message)) {}

    void AddRecipients(std::u16string_view text, TRwMAPIRecipientType kind, bool) override {
        const TRecipientText recipient = ParseRecipient(text);
        if (recipient.Address.empty())
            throw EMapiError(u"Der Empfänger \"" + std::u16string(text) + u"\" hat keine Adresse.");
        const TMapiLibrary& library = *FConnection->Library;
        ULONG idSize = 0;
        TMapiBuffer<ENTRYID> entryId(library.FreeBuffer());
        Check(FConnection->AddressBook().CreateOneOff(Tstr(recipient.Name), Tstr(u"SMTP"), Tstr(recipient.Address),
                                                      MAPI_UNICODE | MAPI_SEND_NO_RICH_INFO, &idSize, entryId.Put()),
              u"IAddrBook.CreateOneOff");
        // ModifyRecipients frees nothing, and wants the list and each row's values as allocations of their own.
        TMapiBuffer<ADRLIST> list(library.FreeBuffer());
        Check(library.AllocateBuffer()(CbNewADRLIST(1), reinterpret_cast<void**>(list.Put())), u"MAPIAllocateBuffer");
        list->cEntries = 0;
        TMapiBuffer<SPropValue> values(library.FreeBuffer());
        Check(library.AllocateBuffer()(5 * sizeof(SPropValue), reinterpret_cast<void**>(values.Put())),
              u"MAPIAllocateBuffer");
        SPropValue* value = values.Get();
        value[0].ulPropTag = PR_RECIPIENT_TYPE;
        value[0].Value.l = kind;
        value[1].ulPropTag = PR_DISPLAY_NAME_W;
        value[1].Value.lpszW = Copy(values.Get(), recipient.Name);
        value[2].ulPropTag = PR_ADDRTYPE_W;
        value[2].Value.lpszW = Copy(values.Get(), u"SMTP");
        value[3].ulPropTag = PR_EMAIL_ADDRESS_W;
        value[3].Value.lpszW = Copy(values.Get(), recipient.Address);
        value[4].ulPropTag = PR_ENTRYID;
        value[4].Value.bin.cb = idSize;
        value[4].Value.bin.lpb = static_cast<LPBYTE>(CopyBytes(values.Get(), entryId.Get(), idSize));
        list->cEntries = 1;
        list->aEntries[0].ulReserved1 = 0;
        list->aEntries[0].cValues = 5;
        list->aEntries[0].rgPropVals = values.Get();
        const HRESULT result = Message().ModifyRecipients(MODRECIP_ADD, list.Get());
        list->aEntries[0].rgPropVals = nullptr;  // freed by its own owner
        Check(result, u"IMessage.ModifyRecipients");
    }

    void SetSubject(std::u16string_view subject) override { SetText(PR_SUBJECT_W, subject); }

    void SetFlag(TMessageFlag flag, bool on) override {
        SPropValue value{};
        value.ulPropTag =
            flag == TMessageFlag::ReadReceipt ? PR_READ_RECEIPT_REQUESTED : PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED;
        value.Value.b = on;
        Check(Message().SetProps(1, &value, nullptr), u"IMessage.SetProps");
    }

    void SetPlainText(std::u16string_view text) override { SetText(PR_BODY_W, text); }

    void AddFileAttachment(std::u16string_view path, std::u16string_view displayName) override {
        const TSharedBytes content = LoadFile(std::u16string(path));
        ULONG number = 0;
        TComPtr<IAttach> attach;
        Check(Message().CreateAttach(nullptr, 0, &number, attach.Put()), u"IMessage.CreateAttach");
        const std::u16string name(displayName);
        SPropValue values[3]{};
        values[0].ulPropTag = PR_ATTACH_METHOD;
        values[0].Value.l = ATTACH_BY_VALUE;
        values[1].ulPropTag = PR_ATTACH_LONG_FILENAME_W;
        values[1].Value.lpszW = const_cast<wchar_t*>(Wide(name));
        values[2].ulPropTag = PR_DISPLAY_NAME_W;
        values[2].Value.lpszW = const_cast<wchar_t*>(Wide(name));
        Check(attach->SetProps(3, values, nullptr), u"IAttach.SetProps");
        TComPtr<IStream> stream;
        Check(attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY,
                                   stream.PutAs<IUnknown>()),
              u"IAttach.OpenProperty");
        ULONG written = 0;
        Check(stream->Write(content.View().data(), static_cast<ULONG>(content.size()), &written), u"IStream.Write");
        Check(stream->Commit(STGC_DEFAULT), u"IStream.Commit");
        Check(attach->SaveChanges(KEEP_OPEN_READWRITE), u"IAttach.SaveChanges");
    }

    void ImportFromMime(std::string_view mime, uint32_t flags) override {
        TComPtr<IConverterSession> converter;
        const HRESULT created = CoCreateInstance(CLSID_ConverterSession, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_ConverterSession, converter.PutAs<void>());
        if (created == kClassNotRegistered) {
            throw EMapiError(
                u"Der MIME-Konverter des MAPI-Clients ist nicht registriert (bei Outlook als "
                u"Click-to-Run-Installation behebt das die Click-to-Run-Reparatur).",
                created);
        }
        Check(created, u"CoCreateInstance(IConverterSession)");
        TComPtr<IStream> stream;
        Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), u"CreateStreamOnHGlobal");
        ULONG written = 0;
        Check(stream->Write(mime.data(), static_cast<ULONG>(mime.size()), &written), u"IStream.Write");
        Check(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), u"IStream.Seek");
        // Taking the headers brings the Bcc recipients only with their own flag. Ignoring the headers is documented
        // for export alone, so the import takes them and the recipients are dropped after it.
        const bool withHeaders = flags & CCSF_SMTP;
        const ULONG importFlags = withHeaders ? CCSF_SMTP | CCSF_INCLUDE_BCC : 0;
        const HRESULT result = converter->MIMEToMAPI(stream.Get(), &Message(), nullptr, importFlags);
        Check(result, u"IConverterSession.MIMEToMAPI");
        if (result != S_OK) {
            throw EMapiError(u"Der MIME-Konverter hat die Nachricht nur teilweise übernommen (Fehlercode 0x" +
                                 HexCode(static_cast<uint32_t>(result)) + u").",
                             result);
        }
        if (!withHeaders) ClearRecipients();
        // The converter takes the text for a mail received. Unsent is the flag that makes the compose window offer
        // Send, and it can be set only before the first save.
        MarkUnsent();
    }

    std::unique_ptr<TOlkAccount> SendUsingAccount() override {
        const auto manager = CreateAccountManager(FConnection);
        auto accounts = manager->Accounts();
        TMapiBuffer<SPropValue> current(FConnection->Library->FreeBuffer());
        FConnection->GetOneProp(Message(), PR_PRIMARY_SEND_ACCT_W, current);
        if (current) {
            const std::u16string stamp = FromWide(current->Value.lpszW);
            for (auto& account : accounts) {
                if (account->Text(PROP_ACCT_SEND_STAMP) == stamp) return std::move(account);
            }
        }
        // A message without a stamp goes out through the default account, taken to be the first of the sending
        // order, else the first mail account. No published rule confirms that, so a message without a stamp is given
        // that account's: the account reported is then the one it goes out through. A stamp of another form is left
        // as it is.
        std::unique_ptr<TOlkAccount> chosen;
        for (const uint32_t id : manager->MailOrder()) {
            for (auto& account : accounts) {
                const TAccountValue value = account->Value(PROP_ACCT_ID);
                const auto* number = std::get_if<uint32_t>(&value);
                if (number && *number == id) chosen = std::move(account);
                if (chosen) break;
            }
            if (chosen) break;
        }
        if (!chosen && !accounts.empty()) chosen = std::move(accounts.front());
        if (!chosen) throw EMapiError(u"Die Nachricht hat kein Outlook-Konto, über das sie gesendet wird.");
        if (!current && !chosen->Text(PROP_ACCT_SEND_STAMP).empty()) SetSendUsingAccount(*chosen);
        return chosen;
    }

    void SetSendUsingAccount(const TOlkAccount& account) override {
        const std::u16string sendStamp = account.Text(PROP_ACCT_SEND_STAMP);
        if (sendStamp.empty())
            throw EMapiError(u"Das Outlook-Konto \"" + account.AccountName() + u"\" kann nicht senden.");
        SetText(PR_PRIMARY_SEND_ACCT_W, sendStamp);
        SetText(PR_NEXT_SEND_ACCT_W, sendStamp);
        SetNamedText(kLidInternetAccountName, account.AccountName());
        SetNamedText(kLidInternetAccountStamp, account.Text(PROP_ACCT_STAMP));
    }

    void SubmitMessage(uint32_t keepCopy, uint32_t) override {
        // The sent copy goes to Sent Items; a store without that folder keeps the message where it is, since the
        // copy was asked for. Without a copy the message goes after the submit.
        SPropValue value{};
        std::string sentItems;
        if (keepCopy) {
            sentItems = FConnection->EntryIdProp(FConnection->DefaultStore(), PR_IPM_SENTMAIL_ENTRYID);
            value.ulPropTag = PR_SENTMAIL_ENTRYID;
            value.Value.bin.cb = static_cast<ULONG>(sentItems.size());
            value.Value.bin.lpb = reinterpret_cast<LPBYTE>(sentItems.data());
        } else {
            value.ulPropTag = PR_DELETE_AFTER_SUBMIT;
            value.Value.b = TRUE;
        }
        if (!keepCopy || !sentItems.empty()) Check(Message().SetProps(1, &value, nullptr), u"IMessage.SetProps");
        Check(Message().SubmitMessage(0), u"IMessage.SubmitMessage");
        FMessage.Reset();
    }

    int ShowForm() override {
        Check(Message().SaveChanges(KEEP_OPEN_READWRITE), u"IMessage.SaveChanges");
        SizedSPropTagArray(4, tags) = {4, {PR_MSG_STATUS, PR_MESSAGE_FLAGS, PR_ACCESS, PR_MESSAGE_CLASS_A}};
        ULONG count = 0;
        TMapiBuffer<SPropValue> values(FConnection->Library->FreeBuffer());
        Check(Message().GetProps(reinterpret_cast<SPropTagArray*>(&tags), 0, &count, values.Put()),
              u"IMessage.GetProps");
        const auto number = [&](ULONG tag) {
            const SPropValue* found = FindProp(values.Get(), count, tag);
            return found ? static_cast<ULONG>(found->Value.l) : 0UL;
        };
        const SPropValue* kind = FindProp(values.Get(), count, PR_MESSAGE_CLASS_A);
        std::string messageClass = kind ? kind->Value.lpszA : "IPM.Note";
        ULONG token = 0;
        IMAPISession& session = *FConnection->Session.Get();
        Check(session.PrepareForm(nullptr, &Message(), &token), u"IMAPISession.PrepareForm");
        // The form takes the message over through the token; it must not be held while the window is open.
        FMessage.Reset();
        const HRESULT result =
            session.ShowForm(0, &FConnection->DefaultStore(), FFolder.Get(), nullptr, token, nullptr, 0,
                             number(PR_MSG_STATUS), number(PR_MESSAGE_FLAGS), number(PR_ACCESS), messageClass.data());
        if (result == MAPI_E_USER_CANCEL) return 1;
        Check(result, u"IMAPISession.ShowForm");
        return 0;
    }

private:
    static LPTSTR Tstr(const std::u16string& text) {
        return reinterpret_cast<LPTSTR>(const_cast<char16_t*>(text.c_str()));
    }
    static LPTSTR Tstr(const char16_t* text) { return reinterpret_cast<LPTSTR>(const_cast<char16_t*>(text)); }

    void* CopyBytes(void* parent, const void* bytes, size_t size) {
        void* copy = nullptr;
        Check(FConnection->Library->AllocateMore()(static_cast<ULONG>(size), parent, &copy), u"MAPIAllocateMore");
        std::memcpy(copy, bytes, size);
        return copy;
    }

    wchar_t* Copy(void* parent, std::u16string_view text) {
        std::u16string terminated(text);
        return static_cast<wchar_t*>(CopyBytes(parent, terminated.c_str(), (terminated.size() + 1) * sizeof(char16_t)));
    }

    IMessage& Message() {
        if (!FMessage) throw EMapiError(u"Die MAPI-Nachricht wurde bereits übergeben.");
        return *FMessage.Get();
    }

    void SetText(ULONG tag, std::u16string_view text) {
        const std::u16string terminated(text);
        SPropValue value{};
        value.ulPropTag = tag;
        value.Value.lpszW = const_cast<wchar_t*>(Wide(terminated));
        Check(Message().SetProps(1, &value, nullptr), u"IMessage.SetProps");
    }

    void SetNamedText(LONG id, std::u16string_view text) {
        MAPINAMEID name{};
        name.lpguid = const_cast<GUID*>(&PSETID_Common);
        name.ulKind = MNID_ID;
        name.Kind.lID = id;
        LPMAPINAMEID names[] = {&name};
        TMapiBuffer<SPropTagArray> tags(FConnection->Library->FreeBuffer());
        Check(Message().GetIDsFromNames(1, names, MAPI_CREATE, tags.Put()), u"IMessage.GetIDsFromNames");
        if (!tags || tags->cValues < 1 || PROP_TYPE(tags->aulPropTag[0]) == PT_ERROR) {
            throw EMapiError(u"Der Nachrichtenspeicher kennt die benannte Eigenschaft nicht.");
        }
        SetText(PROP_TAG(PT_UNICODE, PROP_ID(tags->aulPropTag[0])), text);
    }

    void MarkUnsent() {
        TMapiBuffer<SPropValue> current(FConnection->Library->FreeBuffer());
        FConnection->GetOneProp(Message(), PR_MESSAGE_FLAGS, current);
        SPropValue flags{};
        flags.ulPropTag = PR_MESSAGE_FLAGS;
        flags.Value.l = static_cast<LONG>((current ? static_cast<ULONG>(current->Value.l) : 0UL) | MSGFLAG_UNSENT);
        Check(Message().SetProps(1, &flags, nullptr), u"IMessage.SetProps");
    }

    void ClearRecipients() {
        TMapiBuffer<ADRLIST> empty(FConnection->Library->FreeBuffer());
        Check(FConnection->Library->AllocateBuffer()(CbNewADRLIST(0), reinterpret_cast<void**>(empty.Put())),
              u"MAPIAllocateBuffer");
        empty->cEntries = 0;
        Check(Message().ModifyRecipients(0, empty.Get()), u"IMessage.ModifyRecipients");
    }

    std::shared_ptr<TExtendedConnection> FConnection;
    TComPtr<IMAPIFolder> FFolder;
    TComPtr<IMessage> FMessage;
};

}  // namespace

std::unique_ptr<TMapiMailMessage> CreateExtendedMessage(std::shared_ptr<TExtendedConnection> connection,
                                                        uint32_t folderType) {
    std::string folderId;
    switch (folderType) {
        case 16:
            // Messages are submitted from the Outbox, the folder the spooler is documented to take them from; the
            // sent copy still goes to Sent Items.
            folderId = FolderEntryId(*connection, PR_IPM_OUTBOX_ENTRYID, 0);
            break;
        case 0x4000:
            // Where a message being edited is kept: one for the compose window, which the user may close unsent.
            folderId = FolderEntryId(*connection, 0, PR_IPM_DRAFTS_ENTRYID_);
            break;
        default:
            throw EMapiError(u"Unbekannte Ordnerart " + IntToStr(folderType) + u" für eine neue MAPI-Nachricht.");
    }
    if (folderId.empty()) throw EMapiError(u"Der Nachrichtenspeicher hat den Ordner für neue Nachrichten nicht.");
    TComPtr<IMAPIFolder> folder = connection->OpenFolder(folderId);
    TComPtr<IMessage> message;
    Check(folder->CreateMessage(nullptr, 0, message.Put()), u"IMAPIFolder.CreateMessage");
    // A new message is one being composed from its first save on, whether it is shown or submitted.
    SPropValue values[2]{};
    values[0].ulPropTag = PR_MESSAGE_CLASS_W;
    values[0].Value.lpszW = const_cast<wchar_t*>(L"IPM.Note");
    values[1].ulPropTag = PR_MESSAGE_FLAGS;
    values[1].Value.l = MSGFLAG_UNSENT;
    Check(message->SetProps(2, values, nullptr), u"IMessage.SetProps");
    return std::make_unique<TExtendedMessage>(std::move(connection), std::move(folder), std::move(message));
}

}  // namespace orn::mapi
