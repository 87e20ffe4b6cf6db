#include "platform/mapi/connection.h"

#include "platform/mapi/error.h"
#include "platform/runtime/text.h"

namespace orn::mapi {

TRows::~TRows() {
    if (!FRows) return;
    for (ULONG row = 0; row < FRows->cRows; ++row) FFree(FRows->aRow[row].lpProps);
    FFree(FRows);
}

SRowSet** TRows::Put() {
    if (FRows) {
        for (ULONG row = 0; row < FRows->cRows; ++row) FFree(FRows->aRow[row].lpProps);
        FFree(std::exchange(FRows, nullptr));
    }
    return &FRows;
}

const SPropValue* FindProp(const SPropValue* values, ULONG count, ULONG tag) {
    for (ULONG index = 0; values && index < count; ++index) {
        if (values[index].ulPropTag == tag) return &values[index];
    }
    return nullptr;
}

TExtendedConnection::~TExtendedConnection() {
    AddrBook.Reset();
    Store.Reset();
    if (Session) Session->Logoff(0, 0, 0);
    Session.Reset();
    if (Initialized) {
        if (auto uninitialize = Library->Find<MAPIUninitializeFunc>("MAPIUninitialize@0", "MAPIUninitialize")) {
            uninitialize();
        }
    }
}

void TExtendedConnection::Initialize(bool multiThreadedNotifications) {
    const auto initialize = Library->Need<MAPIInitializeFunc>("MAPIInitialize@4", "MAPIInitialize");
    MAPIINIT_0 init = {MAPI_INIT_VERSION, multiThreadedNotifications ? MAPI_MULTITHREAD_NOTIFICATIONS : 0UL};
    HRESULT result = initialize(&init);
    // MAPI brings COM up in a single-threaded apartment, which fails on a thread that the host has put into the
    // multithreaded one. COM is up there already, so MAPI is asked to leave it alone.
    if (result == RPC_E_CHANGED_MODE) {
        init.ulFlags |= MAPI_NO_COINIT_;
        result = initialize(&init);
    }
    Check(result, u"MAPIInitialize");
    Initialized = true;
}

void TExtendedConnection::QueryAllRows(IMAPITable& table, std::span<const ULONG> columns, TRows& rows) const {
    TMapiBuffer<SPropTagArray> tags(Library->FreeBuffer());
    Check(Library->AllocateBuffer()(CbNewSPropTagArray(columns.size()), reinterpret_cast<void**>(tags.Put())),
          u"MAPIAllocateBuffer");
    tags->cValues = static_cast<ULONG>(columns.size());
    for (size_t index = 0; index < columns.size(); ++index) tags->aulPropTag[index] = columns[index];
    Check(table.SetColumns(tags.Get(), 0), u"IMAPITable.SetColumns");
    Check(table.SeekRow(BOOKMARK_BEGINNING, 0, nullptr), u"IMAPITable.SeekRow");
    // A table may hand its rows out in portions; they are gathered in one set.
    std::vector<SRow> gathered;
    std::vector<std::unique_ptr<TRows>> portions;
    for (;;) {
        auto portion = std::make_unique<TRows>(Library->FreeBuffer());
        Check(table.QueryRows(100, 0, portion->Put()), u"IMAPITable.QueryRows");
        if (!portion->Get() || portion->Get()->cRows == 0) break;
        portions.push_back(std::move(portion));
    }
    ULONG total = 0;
    for (const auto& portion : portions) total += portion->Get()->cRows;
    Check(Library->AllocateBuffer()(CbNewSRowSet(total), reinterpret_cast<void**>(rows.Put())), u"MAPIAllocateBuffer");
    rows.Get()->cRows = 0;
    for (auto& portion : portions) {
        SRowSet* set = portion->Get();
        for (ULONG row = 0; row < set->cRows; ++row) {
            rows.Get()->aRow[rows.Get()->cRows++] = set->aRow[row];
            set->aRow[row].lpProps = nullptr;  // now owned by the gathered set
        }
    }
}

IMsgStore& TExtendedConnection::DefaultStore() {
    if (Store) return *Store.Get();
    TComPtr<IMAPITable> table;
    Check(Session->GetMsgStoresTable(0, table.Put()), u"IMAPISession.GetMsgStoresTable");
    TRows rows(Library->FreeBuffer());
    constexpr ULONG columns[] = {PR_ENTRYID, PR_DEFAULT_STORE};
    QueryAllRows(*table.Get(), columns, rows);
    for (ULONG row = 0; row < rows.Get()->cRows; ++row) {
        const SRow& entry = rows.Get()->aRow[row];
        const SPropValue* isDefault = FindProp(entry.lpProps, entry.cValues, PR_DEFAULT_STORE);
        const SPropValue* id = FindProp(entry.lpProps, entry.cValues, PR_ENTRYID);
        if (!isDefault || !isDefault->Value.b || !id) continue;
        // A store that wants a password must fail rather than raise a dialog from a library without a window.
        Check(Session->OpenMsgStore(0, id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb), nullptr,
                                    MDB_WRITE | MAPI_BEST_ACCESS | MDB_NO_DIALOG, Store.Put()),
              u"IMAPISession.OpenMsgStore");
        return *Store.Get();
    }
    throw EMapiError(u"Das MAPI-Profil hat keinen Standard-Nachrichtenspeicher.");
}

IAddrBook& TExtendedConnection::AddressBook() {
    // A library that the host calls has no window for the address book's dialogs.
    if (!AddrBook) {
        Check(Session->OpenAddressBook(0, nullptr, AB_NO_DIALOG, AddrBook.Put()), u"IMAPISession.OpenAddressBook");
    }
    return *AddrBook.Get();
}

std::u16string TExtendedConnection::ProfileName() {
    static const BYTE kGlobalSection[] = {0x13, 0xDB, 0xB0, 0xC8, 0xAA, 0x05, 0x10, 0x1A,
                                          0x9B, 0xB0, 0x00, 0xAA, 0x00, 0x2F, 0xC4, 0x5A};
    MAPIUID uid;
    std::copy(std::begin(kGlobalSection), std::end(kGlobalSection), uid.ab);
    TComPtr<IProfSect> section;
    Check(Session->OpenProfileSection(&uid, nullptr, 0, section.Put()), u"IMAPISession.OpenProfileSection");
    TMapiBuffer<SPropValue> value(Library->FreeBuffer());
    GetOneProp(*section.Get(), PR_PROFILE_NAME_W, value);
    return value ? FromWide(value->Value.lpszW) : u"";
}

void TExtendedConnection::GetOneProp(IMAPIProp& object, ULONG tag, TMapiBuffer<SPropValue>& value) const {
    SizedSPropTagArray(1, tags) = {1, {tag}};
    ULONG count = 0;
    Check(object.GetProps(reinterpret_cast<SPropTagArray*>(&tags), 0, &count, value.Put()), u"IMAPIProp.GetProps");
    // A missing value comes back as one of type PT_ERROR, with a warning for a result.
    if (value && (count < 1 || value->ulPropTag != tag)) value.Reset();
}

std::string TExtendedConnection::EntryIdProp(IMAPIProp& object, ULONG tag) const {
    TMapiBuffer<SPropValue> value(Library->FreeBuffer());
    GetOneProp(object, tag, value);
    if (!value) return {};
    return std::string(reinterpret_cast<const char*>(value->Value.bin.lpb), value->Value.bin.cb);
}

TComPtr<IMAPIFolder> TExtendedConnection::OpenFolder(const std::string& entryId) {
    ULONG type = 0;
    TComPtr<IMAPIFolder> folder;
    Check(DefaultStore().OpenEntry(static_cast<ULONG>(entryId.size()),
                                   reinterpret_cast<LPENTRYID>(const_cast<char*>(entryId.data())), nullptr,
                                   MAPI_MODIFY | MAPI_BEST_ACCESS, &type, folder.PutAs<IUnknown>()),
          u"IMsgStore.OpenEntry");
    if (type != MAPI_FOLDER) throw EMapiError(u"Der Eintrag des Nachrichtenspeichers ist kein Ordner.");
    return folder;
}

TSimpleConnection::~TSimpleConnection() {
    if (!LoggedOn) return;
    if (auto logoff = Library->Find<MAPILogoffFunc>("MAPILogoff@16", "MAPILogoff")) logoff(Handle, 0, 0, 0);
}

TRecipientText ParseRecipient(std::u16string_view text) {
    const size_t open = text.rfind(u'<');
    const size_t close = open == text.npos ? text.npos : text.find(u'>', open);
    TRecipientText recipient;
    if (open == text.npos || close == text.npos) {
        recipient.Address = std::u16string(Trim(text));
    } else {
        recipient.Address = std::u16string(Trim(text.substr(open + 1, close - open - 1)));
        std::u16string_view name = Trim(text.substr(0, open));
        if (name.size() >= 2 && name.front() == u'"' && name.back() == u'"') name = name.substr(1, name.size() - 2);
        recipient.Name = std::u16string(name);
    }
    if (recipient.Name.empty()) recipient.Name = recipient.Address;
    return recipient;
}

}  // namespace orn::mapi
