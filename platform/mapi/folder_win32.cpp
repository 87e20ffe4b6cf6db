// Stores, folders and messages of a logged-on session.
#include <cmath>
#include <cstring>

#include "platform/mapi/browse.h"
#include "platform/mapi/connection.h"
#include "platform/mapi/error.h"
#include "platform/mapi/session.h"
#include "platform/runtime/text.h"

namespace orn::mapi {
namespace {

constexpr double kFileTimeDayZero = 109'205;
constexpr ULONG PR_ADDITIONAL_REN_ENTRYIDS_ = 0x36D81102;
constexpr ULONG PR_SMTP_ADDRESS_W_ = 0x39FE001F;
constexpr ULONG MDB_ONLINE_ = 0x100;
constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);

// The special folders that an entry ID property names: one of the store's own, or one of the inbox's, read from the
// root folder where the inbox has none.
struct TSpecialFolderTag {
    uint32_t Kind;
    bool OfStore;
    ULONG Tag;
};

constexpr TSpecialFolderTag kSpecialFolderTags[] = {
    {fkOutbox, true, PR_IPM_OUTBOX_ENTRYID},
    {fkDeletedItems, true, PR_IPM_WASTEBASKET_ENTRYID},
    {fkSentItems, true, PR_IPM_SENTMAIL_ENTRYID},
    {fkIpmSubtree, true, PR_IPM_SUBTREE_ENTRYID},
    {fkCalendar, false, 0x36D00102},
    {fkContacts, false, 0x36D10102},
    {fkJournal, false, 0x36D20102},
    {fkNotes, false, 0x36D30102},
    {fkTasks, false, 0x36D40102},
    {fkDrafts, false, PR_IPM_DRAFTS_ENTRYID_},
};

// From 1 January 1601, where FILETIME begins, to the end of the year 9999, the last day that a host's date names.
// Before 30 December 1899 the whole days alone count backwards: any time of the day 1 January 1601 lies above the day
// before it.
bool Representable(TDateTime value) {
    constexpr double kFirstDayAfter = 2'958'466;  // 1 January 10000
    return std::isfinite(value.Value) && value.Value > -kFileTimeDayZero - 1 && value.Value < kFirstDayAfter;
}

FILETIME ToFileTime(TDateTime value) {
    const auto ticks = static_cast<uint64_t>(DateTimeToFileTimeTicks(value));
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

TDateTime FromFileTime(const FILETIME& time) {
    return FileTimeTicksToDateTime(
        static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime));
}

LPENTRYID Id(const TEntryId& entryId) { return reinterpret_cast<LPENTRYID>(const_cast<char*>(entryId.data())); }
ULONG Size(const TEntryId& entryId) { return static_cast<ULONG>(entryId.size()); }

TPropValue GetProp(const TExtendedConnection& connection, IMAPIProp& object, ULONG tag) {
    TMapiBuffer<SPropValue> value(connection.Library->FreeBuffer());
    connection.GetOneProp(object, tag, value);
    return value ? ReadProp(*value.Get()) : TPropValue{};
}

// Checked before anything is asked of the message. A date written over a property of another type would replace
// its value, a subject or the flags, and a value beyond the span of Representable would be stored as some other date.
void NeedDate(ULONG type, TDateTime utc) {
    if (type != PT_SYSTIME && type != PT_UNSPECIFIED) {
        throw EMapiError(u"Eine Eigenschaft vom Typ 0x" + HexCode(type) + u" nimmt kein Datum auf.");
    }
    if (!Representable(utc)) throw EMapiError(u"Das Datum liegt außerhalb des darstellbaren Bereichs.");
}

void SetDate(IMAPIProp& object, ULONG tag, TDateTime utc) {
    SPropValue value{};
    value.ulPropTag = CHANGE_PROP_TYPE(tag, PT_SYSTIME);
    value.Value.ft = ToFileTime(utc);
    Check(object.SetProps(1, &value, nullptr), u"IMAPIProp.SetProps");
}

TExtendedConnection& Connected(TMapiSession& session) { return *session.Connection(); }

}  // namespace

TDateTime UtcToLocal(TDateTime utc) {
    if (!Representable(utc)) return utc;
    const FILETIME time = ToFileTime(utc);
    SYSTEMTIME universal, local;
    if (!FileTimeToSystemTime(&time, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return utc;
    FILETIME result;
    return SystemTimeToFileTime(&local, &result) ? FromFileTime(result) : utc;
}

TDateTime LocalToUtc(TDateTime local) {
    if (!Representable(local)) return local;
    const FILETIME time = ToFileTime(local);
    SYSTEMTIME localTime, universal;
    if (!FileTimeToSystemTime(&time, &localTime) || !TzSpecificLocalTimeToSystemTime(nullptr, &localTime, &universal))
        return local;
    FILETIME result;
    return SystemTimeToFileTime(&universal, &result) ? FromFileTime(result) : local;
}

// ---- Messages ----

TMapiMessage::TMapiMessage(std::shared_ptr<void> owner, std::shared_ptr<TExtendedConnection> connection,
                           TComPtr<IMessage> message)
    : FOwner(std::move(owner)), FConnection(std::move(connection)), FMessage(std::move(message)) {}

TPropValue TMapiMessage::Prop(ULONG tag) { return GetProp(*FConnection, *FMessage.Get(), tag); }

TPropValue TMapiMessage::NamedProp(const TNamedProp& named) {
    const ULONG tag = ResolveNamed(FConnection->Library->FreeBuffer(), *FMessage.Get(), named, false);
    return PROP_TYPE(tag) == PT_ERROR ? TPropValue{} : Prop(tag);
}

void TMapiMessage::SetDateProp(ULONG tag, TDateTime utc) {
    NeedDate(PROP_TYPE(tag), utc);
    SetDate(*FMessage.Get(), tag, utc);
}

void TMapiMessage::SetNamedDateProp(const TNamedProp& named, TDateTime utc) {
    NeedDate(named.Type, utc);
    const ULONG tag = ResolveNamed(FConnection->Library->FreeBuffer(), *FMessage.Get(), named, true);
    if (PROP_TYPE(tag) == PT_ERROR) throw EMapiError(u"Die benannte MAPI-Eigenschaft ist unbekannt.");
    SetDate(*FMessage.Get(), tag, utc);
}

void TMapiMessage::SaveChanges(ULONG flags) { Check(FMessage->SaveChanges(flags), u"IMessage.SaveChanges"); }

std::string TMapiMessage::ExportToMime() {
    TComPtr<IConverterSession> converter;
    const HRESULT created = CoCreateInstance(CLSID_ConverterSession, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_ConverterSession, converter.PutAs<void>());
    if (created == kClassNotRegistered) {
        throw EMapiError(u"Der MIME-Konverter des MAPI-Clients ist nicht registriert.", created);
    }
    Check(created, u"CoCreateInstance(IConverterSession)");
    constexpr ULONG kSaveRfc1521 = 1;
    Check(converter->SetSaveFormat(kSaveRfc1521), u"IConverterSession.SetSaveFormat");
    // Exchange senders and ambiguous addresses are resolved only through an address book; without one a colleague's
    // mail comes out with an X.500 address that no mail program can answer. A session without an address book
    // converts without.
    IAddrBook* book = nullptr;
    try {
        book = &FConnection->AddressBook();
    } catch (const EMapiError&) {
    }
    if (book) Check(converter->SetAdrBook(book), u"IConverterSession.SetAdrBook");
    // The body's transfer encoding is left to the converter: SetEncoding takes the encodings 1 to 5 only, and the
    // message's texts are read as Unicode anyway.
    TComPtr<IStream> stream;
    Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), u"CreateStreamOnHGlobal");
    const HRESULT result = converter->MAPIToMIMEStm(FMessage.Get(), stream.Get(), CCSF_SMTP);
    Check(result, u"IConverterSession.MAPIToMIMEStm");
    // A partial conversion succeeds by the letter and still lacks parts of the message.
    if (result != S_OK) {
        throw EMapiError(u"Der MIME-Konverter hat die Nachricht nur teilweise umgewandelt (Fehlercode 0x" +
                             HexCode(static_cast<uint32_t>(result)) + u").",
                         result);
    }
    Check(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), u"IStream.Seek");
    std::string mime;
    char buffer[8192];
    for (;;) {
        ULONG read = 0;
        Check(stream->Read(buffer, sizeof buffer, &read), u"IStream.Read");
        if (read == 0) break;
        mime.append(buffer, read);
    }
    return mime;
}

// ---- Folders ----

TMapiFolder::TMapiFolder(std::shared_ptr<TMapiStore> store, TComPtr<IMAPIFolder> folder)
    : FStore(std::move(store)), FFolder(std::move(folder)) {}

TPropValue TMapiFolder::Prop(ULONG tag) { return GetProp(*FStore->Connection(), *FFolder.Get(), tag); }

uint32_t TMapiFolder::FolderType() {
    const TEntryId id = Prop(PR_ENTRYID).AsBytes();
    if (id.empty()) throw EMapiError(u"Der Ordner hat keine Entry-ID.");
    return FStore->FolderType(id);
}

std::unique_ptr<TMapiTable> TMapiFolder::HierarchyTable() {
    TComPtr<IMAPITable> table;
    Check(FFolder->GetHierarchyTable(MAPI_UNICODE, table.Put()), u"IMAPIFolder.GetHierarchyTable");
    return std::make_unique<TMapiTable>(FStore->Connection(), std::move(table), FStore);
}

std::unique_ptr<TMapiTable> TMapiFolder::ContentsTable() {
    TComPtr<IMAPITable> table;
    Check(FFolder->GetContentsTable(MAPI_UNICODE, table.Put()), u"IMAPIFolder.GetContentsTable");
    return std::make_unique<TMapiTable>(FStore->Connection(), std::move(table), FStore);
}

ULONG TMapiFolder::ResolveNamed(const TNamedProp& named) {
    return mapi::ResolveNamed(FStore->Connection()->Library->FreeBuffer(), *FFolder.Get(), named, false);
}

void TMapiFolder::DeleteMessage(const TEntryId& entryId) {
    SBinary binary{Size(entryId), reinterpret_cast<LPBYTE>(const_cast<char*>(entryId.data()))};
    ENTRYLIST list{1, &binary};
    const HRESULT result = FFolder->DeleteMessages(&list, 0, nullptr, 0);
    Check(result, u"IMAPIFolder.DeleteMessages");
    // A message that the folder does not hold is reported as a warning only.
    if (result != S_OK) throw EMapiError(u"Die Nachricht wurde nicht gelöscht.", result);
}

// ---- Stores ----

TMapiStore::TMapiStore(std::shared_ptr<TExtendedConnection> connection, TComPtr<IMsgStore> store)
    : FConnection(std::move(connection)), FStore(std::move(store)) {}

TEntryId TMapiStore::SpecialFolderId(uint32_t kind) {
    if (const auto found = FSpecial.find(kind); found != FSpecial.end()) return found->second;
    TEntryId id;
    if (kind == fkInbox) {
        id = InboxId();
    } else if (kind == fkJunk) {
        id = JunkId();
    } else {
        for (const TSpecialFolderTag& special : kSpecialFolderTags) {
            if (special.Kind != kind) continue;
            id = special.OfStore ? FConnection->EntryIdProp(*FStore.Get(), special.Tag) : InboxOrRootId(special.Tag);
        }
    }
    FSpecial[kind] = id;
    return id;
}

TEntryId TMapiStore::InboxId() {
    ULONG size = 0;
    TMapiBuffer<ENTRYID> inboxId(FConnection->Library->FreeBuffer());
    if (FAILED(FStore->GetReceiveFolder(reinterpret_cast<LPTSTR>(const_cast<wchar_t*>(L"IPM.Note")), MAPI_UNICODE,
                                        &size, inboxId.Put(), nullptr)) ||
        !inboxId || size == 0) {
        return {};
    }
    return TEntryId(reinterpret_cast<const char*>(inboxId.Get()), size);
}

TComPtr<IMAPIFolder> TMapiStore::OpenInbox() {
    const TEntryId inboxId = SpecialFolderId(fkInbox);
    if (inboxId.empty()) return {};
    return OpenFolder(inboxId)->Folder();
}

TEntryId TMapiStore::InboxOrRootId(ULONG tag) {
    if (auto folder = OpenInbox()) {
        TEntryId found = FConnection->EntryIdProp(*folder.Get(), tag);
        if (!found.empty()) return found;
    }
    ULONG type = 0;
    TComPtr<IMAPIFolder> root;
    if (FAILED(FStore->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, root.PutAs<IUnknown>()))) return {};
    return FConnection->EntryIdProp(*root.Get(), tag);
}

TEntryId TMapiStore::JunkId() {
    const auto folder = OpenInbox();
    if (!folder) return {};
    TMapiBuffer<SPropValue> value(FConnection->Library->FreeBuffer());
    FConnection->GetOneProp(*folder.Get(), PR_ADDITIONAL_REN_ENTRYIDS_, value);
    if (!value || value->Value.MVbin.cValues <= 4) return {};
    const SBinary& junk = value->Value.MVbin.lpbin[4];
    return TEntryId(reinterpret_cast<const char*>(junk.lpb), junk.cb);
}

uint32_t TMapiStore::FolderType(const TEntryId& entryId) {
    for (const uint32_t kind : {fkIpmSubtree, fkInbox, fkOutbox, fkDeletedItems, fkSentItems, fkDrafts, fkCalendar,
                                fkContacts, fkJournal, fkNotes, fkTasks, fkJunk}) {
        const TEntryId special = SpecialFolderId(kind);
        if (special.empty()) continue;
        if (special == entryId) return kind;
        ULONG same = FALSE;
        if (SUCCEEDED(FStore->CompareEntryIDs(Size(special), Id(special), Size(entryId), Id(entryId), 0, &same)) &&
            same)
            return kind;
    }
    return fkOrdinary;
}

std::shared_ptr<TMapiFolder> TMapiStore::OpenFolderByType(uint32_t kind) {
    const TEntryId id = SpecialFolderId(kind);
    if (id.empty()) throw EMapiError(u"Der Nachrichtenspeicher hat keinen Ordner der Art " + IntToStr(kind) + u".");
    return OpenFolder(id);
}

std::shared_ptr<TMapiFolder> TMapiStore::OpenFolder(const TEntryId& entryId) {
    ULONG type = 0;
    TComPtr<IMAPIFolder> folder;
    Check(FStore->OpenEntry(Size(entryId), Id(entryId), nullptr, MAPI_BEST_ACCESS, &type, folder.PutAs<IUnknown>()),
          u"IMsgStore.OpenEntry");
    if (type != MAPI_FOLDER) throw EMapiError(u"Der Eintrag des Nachrichtenspeichers ist kein Ordner.");
    return std::make_shared<TMapiFolder>(shared_from_this(), std::move(folder));
}

std::shared_ptr<TMapiMessage> TMapiStore::OpenMessage(const TEntryId& entryId) {
    ULONG type = 0;
    TComPtr<IMessage> message;
    Check(FStore->OpenEntry(Size(entryId), Id(entryId), nullptr, MAPI_BEST_ACCESS, &type, message.PutAs<IUnknown>()),
          u"IMsgStore.OpenEntry");
    if (type != MAPI_MESSAGE) throw EMapiError(u"Der Eintrag des Nachrichtenspeichers ist keine Nachricht.");
    return std::make_shared<TMapiMessage>(shared_from_this(), FConnection, std::move(message));
}

// ---- The session ----

std::unique_ptr<TMapiTable> MsgStoresTable(TMapiSession& session) {
    const auto connection = session.Connection();
    TComPtr<IMAPITable> table;
    Check(connection->Session->GetMsgStoresTable(0, table.Put()), u"IMAPISession.GetMsgStoresTable");
    return std::make_unique<TMapiTable>(connection, std::move(table));
}

std::shared_ptr<TMapiStore> OpenMsgStore(TMapiSession& session, const TEntryId& entryId, bool online) {
    const auto connection = session.Connection();
    const ULONG flags = MDB_WRITE | MAPI_BEST_ACCESS | MDB_NO_DIALOG;
    TComPtr<IMsgStore> store;
    HRESULT result = connection->Session->OpenMsgStore(0, Size(entryId), Id(entryId), nullptr,
                                                       flags | (online ? MDB_ONLINE_ : 0), store.Put());
    if (online && result == MAPI_E_UNKNOWN_FLAGS) {
        result = connection->Session->OpenMsgStore(0, Size(entryId), Id(entryId), nullptr, flags, store.Put());
    }
    Check(result, u"IMAPISession.OpenMsgStore");
    return std::make_shared<TMapiStore>(connection, std::move(store));
}

std::shared_ptr<TMapiStore> OpenDefaultMsgStore(TMapiSession& session) {
    const auto connection = session.Connection();
    IMsgStore& store = connection->DefaultStore();
    store.AddRef();
    return std::make_shared<TMapiStore>(connection, TComPtr<IMsgStore>(&store));
}

bool CompareEntryIDs(TMapiSession& session, const TEntryId& first, const TEntryId& second) {
    ULONG same = FALSE;
    Check(Connected(session).Session->CompareEntryIDs(Size(first), Id(first), Size(second), Id(second), 0, &same),
          u"IMAPISession.CompareEntryIDs");
    return same != FALSE;
}

TAddressBook::TAddressBook(std::shared_ptr<TExtendedConnection> connection) : FConnection(std::move(connection)) {}

TRecipientAddress TAddressBook::RecipientAddress(const TEntryId& entryId) {
    // An empty entry ID would open the address book's root container.
    if (entryId.empty()) throw EMapiError(u"Der Adressbuch-Eintrag hat keine Entry-ID.");
    TExtendedConnection& connection = *FConnection;
    ULONG type = 0;
    TComPtr<IMAPIProp> recipient;
    Check(connection.AddressBook().OpenEntry(Size(entryId), Id(entryId), nullptr, MAPI_BEST_ACCESS, &type,
                                             recipient.PutAs<IUnknown>()),
          u"IAddrBook.OpenEntry");
    if (!recipient) throw EMapiError(u"Der Adressbuch-Eintrag konnte nicht geöffnet werden.");
    if (const TPropValue smtp = GetProp(connection, *recipient.Get(), PR_SMTP_ADDRESS_W_); !smtp.Missing()) {
        return {true, smtp.AsString()};
    }
    const TPropValue address = GetProp(connection, *recipient.Get(), PR_EMAIL_ADDRESS_W);
    if (address.Missing()) throw EMapiError(u"Der Adressbuch-Eintrag hat keine E-Mail-Adresse.");
    return {false, address.AsString()};
}

std::shared_ptr<TAddressBook> OpenAddressBook(TMapiSession& session) {
    const auto connection = session.Connection();
    try {
        connection->AddressBook();
    } catch (const EMapiError&) {
        return nullptr;
    }
    return std::make_shared<TAddressBook>(connection);
}

}  // namespace orn::mapi
