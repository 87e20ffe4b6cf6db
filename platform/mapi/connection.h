// Inside the layer: what a logged-on session holds. Messages and account managers share it, so that the client's
// library and MAPI stay up until the last of them is gone. Windows only.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/mapi/com.h"
#include "platform/mapi/library.h"

namespace orn::mapi {

// Rows of a table; each row's values are an allocation of their own.
class TRows {
public:
    explicit TRows(MAPIFreeBufferFunc free) : FFree(free) {}
    TRows(const TRows&) = delete;
    ~TRows();

    SRowSet** Put();
    SRowSet* Get() const { return FRows; }

private:
    MAPIFreeBufferFunc FFree;
    SRowSet* FRows = nullptr;
};

// A property value of a row or a GetProps answer; null when missing or of another type.
const SPropValue* FindProp(const SPropValue* values, ULONG count, ULONG tag);

struct TExtendedConnection {
    explicit TExtendedConnection(std::shared_ptr<TMapiLibrary> library) : Library(std::move(library)) {}
    TExtendedConnection(const TExtendedConnection&) = delete;
    ~TExtendedConnection();

    // MAPIInitialize; balanced by the destructor.
    void Initialize(bool multiThreadedNotifications);

    // Every row of a table, with the given columns.
    void QueryAllRows(IMAPITable& table, std::span<const ULONG> columns, TRows& rows) const;

    IMsgStore& DefaultStore();
    IAddrBook& AddressBook();
    std::u16string ProfileName();

    // Empty when the object lacks the property.
    void GetOneProp(IMAPIProp& object, ULONG tag, TMapiBuffer<SPropValue>& value) const;

    // The entry ID held by a property of an object; empty when the object has none.
    std::string EntryIdProp(IMAPIProp& object, ULONG tag) const;

    TComPtr<IMAPIFolder> OpenFolder(const std::string& entryId);

    // Library is declared first, so that it is unloaded last.
    std::shared_ptr<TMapiLibrary> Library;
    bool Initialized = false;
    TComPtr<IMAPISession> Session;
    TComPtr<IMsgStore> Store;
    TComPtr<IAddrBook> AddrBook;
};

struct TSimpleConnection {
    explicit TSimpleConnection(std::shared_ptr<TMapiLibrary> library) : Library(std::move(library)) {}
    TSimpleConnection(const TSimpleConnection&) = delete;
    ~TSimpleConnection();

    std::shared_ptr<TMapiLibrary> Library;
    LHANDLE Handle = 0;
    bool LoggedOn = false;
};

std::unique_ptr<class TMapiMailMessage> CreateExtendedMessage(std::shared_ptr<TExtendedConnection> connection,
                                                              uint32_t folderType);
std::unique_ptr<class TMapiMailMessage> CreateSimpleMessage(std::shared_ptr<TSimpleConnection> connection);
std::unique_ptr<class TOlkAccountManager> CreateAccountManager(std::shared_ptr<TExtendedConnection> connection);

// "Name <address>" taken apart; the name is the address when there is none.
struct TRecipientText {
    std::u16string Name;
    std::u16string Address;
};
TRecipientText ParseRecipient(std::u16string_view text);

}  // namespace orn::mapi
