// The stand-in's MAPI objects, as far as the session and the converter need to know them.
#pragma once

#include "tests/support/mail_client/client.h"

namespace standin {

// Bases that refuse every method; the objects below override what they offer.
struct TTableBase : TObject<IMAPITable> {
    MAPI_IMAPITABLE_METHODS(STANDIN_REFUSED)
};
struct TMessageBase : TObject<IMessage> {
    MAPI_IMAPIPROP_METHODS(STANDIN_REFUSED)
    MAPI_IMESSAGE_METHODS(STANDIN_REFUSED)
};
struct TFolderBase : TObject<IMAPIFolder> {
    MAPI_IMAPIPROP_METHODS(STANDIN_REFUSED)
    MAPI_IMAPICONTAINER_METHODS(STANDIN_REFUSED)
    MAPI_IMAPIFOLDER_METHODS(STANDIN_REFUSED)
};
struct TStoreBase : TObject<IMsgStore> {
    MAPI_IMAPIPROP_METHODS(STANDIN_REFUSED)
    MAPI_IMSGSTORE_METHODS(STANDIN_REFUSED)
};
struct TProfAdminBase : TObject<IProfAdmin> {
    MAPI_IPROFADMIN_METHODS(STANDIN_REFUSED)
};
struct TProfSectBase : TObject<IProfSect> {
    MAPI_IMAPIPROP_METHODS(STANDIN_REFUSED)
};
struct TStatusBase : TObject<IMAPIStatus> {
    MAPI_IMAPIPROP_METHODS(STANDIN_REFUSED)
    MAPI_IMAPISTATUS_METHODS(STANDIN_REFUSED)
};
struct TAddrBookBase : TObject<IAddrBook> {
    MAPI_IMAPIPROP_METHODS(STANDIN_REFUSED)
    MAPI_IADDRBOOK_METHODS(STANDIN_REFUSED)
};
struct TSessionBase : TObject<IMAPISession> {
    MAPI_IMAPISESSION_METHODS(STANDIN_REFUSED)
};

class TTable : public TTableBase {
public:
    explicit TTable(std::vector<TProps> rows) : FRows(std::move(rows)) {}

    STDMETHOD(SetColumns)(LPSPropTagArray tags, ULONG flags) override;
    STDMETHOD(SeekRow)(BOOKMARK origin, LONG count, LONG* sought) override;
    STDMETHOD(QueryRows)(LONG count, ULONG flags, LPSRowSet* rows) override;
    STDMETHOD(GetRowCount)(ULONG flags, ULONG* count) override;

protected:
    bool Answers(REFIID iid) const override { return iid == IID_IUnknown || iid == IID_IMAPITable; }

private:
    std::vector<TProps> FRows;
    std::vector<ULONG> FColumns;
    size_t FCursor = 0;
};

// A message made in a folder of the store.
class TMessage : public TMessageBase {
public:
    TMessage(std::string folder, bool writable) : FFolder(std::move(folder)), FWritable(writable) {}

    STDMETHOD(SaveChanges)(ULONG flags) override;
    STDMETHOD(GetProps)(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override;
    STDMETHOD(SetProps)(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) override;
    STDMETHOD(GetIDsFromNames)(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags) override;
    STDMETHOD(ModifyRecipients)(ULONG flags, LPADRLIST list) override;
    STDMETHOD(SubmitMessage)(ULONG flags) override;

    // For the converter and the compose window.
    TProps Props;
    std::vector<TRecipient> Recipients;
    std::string Mime;
    ULONG MimeFlags = 0;
    bool Saved = false;
    bool Spent = false;

    // MSGFLAG_UNSENT in PR_MESSAGE_FLAGS: without it, the compose window opens the message read-only, without Send.
    bool Unsent() const;
    const std::string& Folder() const { return FFolder; }

    // The message as the journal shows it.
    std::string Json(const char* call) const;

protected:
    bool Answers(REFIID iid) const override {
        return iid == IID_IUnknown || iid == IID_IMAPIProp || iid == IID_IMessage;
    }

private:
    bool Refuse(HRESULT& result);

    std::string FFolder;
    bool FWritable;
};

// Named properties of PSETID_Common get ids from 0x9000 on; these give them back.
LONG NamedLid(ULONG propId);

// The entry IDs of the store and its folders, and the folder of an entry ID.
std::string EntryId(const std::string& name);
std::string FolderOf(const void* entryId, ULONG size);

IMsgStore* NewStore(bool writable);

}  // namespace standin
