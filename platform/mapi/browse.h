// Browsing a logged-on Extended MAPI session: its stores, their folders and messages, read through tables that
// fetch their rows in batches. Each object keeps what it was opened from alive (a message its store, a store its
// session), so they may be released in any order. Every failure throws EMapiError. Windows only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/mapi/com.h"
#include "platform/runtime/date_time.h"

struct IStorage;

namespace orn::mapi {

class TMapiSession;
struct TExtendedConnection;
class TMapiStore;

// An entry ID's bytes.
using TEntryId = std::string;

// A value as MAPI delivered it. Times are UTC FILETIME ticks; binary values are bytes.
struct TPropValue {
    struct TFileTime {
        int64_t Ticks = 0;
    };
    std::variant<std::monostate, int32_t, bool, std::u16string, std::string, TFileTime, double, int64_t> Value;

    bool Missing() const { return Value.index() == 0; }
    // Texts as they stand, numbers in decimal, bytes as upper-case hex; empty when missing.
    std::u16string AsString() const;
    // 0 when missing or not a number.
    int32_t AsInteger() const;
    // UTC; 0 when missing or not a time.
    TDateTime AsDateTime() const;
    TEntryId AsBytes() const;
};

TPropValue ReadProp(const SPropValue& prop);

// Between FILETIME ticks and the hosts' date, which keeps the day's sign apart from a time of day that always counts
// forward from midnight: -1.25 is 29 December 1899, 06:00. The date must lie within the span of FILETIME.
int64_t DateTimeToFileTimeTicks(TDateTime value);
TDateTime FileTimeTicksToDateTime(int64_t ticks);

// A named property: a GUID with a number or a name, and the type wanted.
struct TNamedProp {
    GUID Set{};
    std::optional<int32_t> Id;
    std::u16string Name;
    ULONG Type = 0;
};

// ---- Property keys, as hosts name a property: a key below 2^32 is a MAPI tag; above, the upper half is the number
// of a registered named property and the lower half its type. The numbers hold for every session and store. ----

uint64_t RegisterNamedProp(const TNamedProp& named);

struct TPropKey {
    ULONG Tag = 0;
    std::optional<TNamedProp> Named;
};
// Throws for a key that was never registered.
TPropKey ResolvePropKey(uint64_t key);

// For the library's unload: forgets every registration.
void ReleaseNamedProps() noexcept;

// Resolves a named property to a tag through the object that will be asked for it; PT_ERROR when unknown.
ULONG ResolveNamed(MAPIFreeBufferFunc free, IMAPIProp& object, const TNamedProp& named, bool create);

// A cursor over a MAPI table. Columns and sorting take effect at the next First. Only one batch of rows is held.
class TMapiTable {
public:
    TMapiTable(std::shared_ptr<TExtendedConnection> connection, TComPtr<IMAPITable> table,
               std::shared_ptr<void> keepAlive = {});
    TMapiTable(const TMapiTable&) = delete;
    ~TMapiTable();

    void AddColumn(ULONG tag);
    void Sort(ULONG tag, bool ascending);

    void First();
    void Next();
    bool Eof();
    int32_t RowCount();

    // The current row's value of a column; missing when the column has none. Throws at the end of the table.
    TPropValue Field(ULONG tag);

    static constexpr LONG kBatchSize = 64;

private:
    void Fetch();

    std::shared_ptr<TExtendedConnection> FConnection;
    std::shared_ptr<void> FKeepAlive;
    TComPtr<IMAPITable> FTable;
    std::vector<ULONG> FColumns;
    std::optional<std::pair<ULONG, bool>> FSort;
    bool FPrepared = false;
    SRowSet* FBatch = nullptr;
    ULONG FIndex = 0;
    bool FEnd = false;
};

class TMapiMessage {
public:
    TMapiMessage(std::shared_ptr<void> owner, std::shared_ptr<TExtendedConnection> connection,
                 TComPtr<IMessage> message);

    TPropValue Prop(ULONG tag);
    TPropValue NamedProp(const TNamedProp& named);
    void SetDateProp(ULONG tag, TDateTime utc);
    void SetNamedDateProp(const TNamedProp& named, TDateTime utc);
    void SaveChanges(ULONG flags);

    // The message's MIME form (RFC 1521) through the client's converter. Throws also when the conversion was
    // only partial.
    std::string ExportToMime();

    IMessage& Message() { return *FMessage.Get(); }

private:
    std::shared_ptr<void> FOwner;
    std::shared_ptr<TExtendedConnection> FConnection;
    TComPtr<IMessage> FMessage;
};

// Store-wide folder classification: 1 an ordinary folder, a bit for each special folder.
enum TFolderKind : uint32_t {
    fkOrdinary = 1,
    fkInbox = 2,
    fkOutbox = 4,
    fkDeletedItems = 8,
    fkSentItems = 16,
    fkIpmSubtree = 32,
    fkContacts = 512,
    fkCalendar = 1024,
    fkJournal = 2048,
    fkNotes = 4096,
    fkTasks = 8192,
    fkDrafts = 16384,
    fkJunk = 65536,
};

class TMapiFolder {
public:
    TMapiFolder(std::shared_ptr<TMapiStore> store, TComPtr<IMAPIFolder> folder);

    TPropValue Prop(ULONG tag);
    uint32_t FolderType();
    // Direct subfolders only.
    std::unique_ptr<TMapiTable> HierarchyTable();
    std::unique_ptr<TMapiTable> ContentsTable();
    // A named property's tag as the folder's messages know it.
    ULONG ResolveNamed(const TNamedProp& named);
    void DeleteMessage(const TEntryId& entryId);

    const std::shared_ptr<TMapiStore>& Store() const { return FStore; }
    const TComPtr<IMAPIFolder>& Folder() const { return FFolder; }

private:
    std::shared_ptr<TMapiStore> FStore;
    TComPtr<IMAPIFolder> FFolder;
};

class TMapiStore : public std::enable_shared_from_this<TMapiStore> {
public:
    TMapiStore(std::shared_ptr<TExtendedConnection> connection, TComPtr<IMsgStore> store);

    std::shared_ptr<TMapiFolder> OpenFolderByType(uint32_t kind);
    std::shared_ptr<TMapiFolder> OpenFolder(const TEntryId& entryId);
    std::shared_ptr<TMapiMessage> OpenMessage(const TEntryId& entryId);
    uint32_t FolderType(const TEntryId& entryId);

    const std::shared_ptr<TExtendedConnection>& Connection() const { return FConnection; }
    IMsgStore& Store() { return *FStore.Get(); }

private:
    std::map<uint32_t, TEntryId> FSpecial;
    // Looked up once for each kind; empty where the store has no such folder.
    TEntryId SpecialFolderId(uint32_t kind);
    TEntryId InboxId();
    TComPtr<IMAPIFolder> OpenInbox();
    TEntryId InboxOrRootId(ULONG tag);
    TEntryId JunkId();

    std::shared_ptr<TExtendedConnection> FConnection;
    TComPtr<IMsgStore> FStore;
};

// ---- What a logged-on session offers for browsing. Each throws when the session is not logged on with Extended
// MAPI. ----

std::unique_ptr<TMapiTable> MsgStoresTable(TMapiSession& session);
// `online` asks for the server's copy of an Exchange store; stores that know no such thing are opened as usual.
std::shared_ptr<TMapiStore> OpenMsgStore(TMapiSession& session, const TEntryId& entryId, bool online);
std::shared_ptr<TMapiStore> OpenDefaultMsgStore(TMapiSession& session);
bool CompareEntryIDs(TMapiSession& session, const TEntryId& first, const TEntryId& second);

// An address-book entry's address: its SMTP address when it has one, else its e-mail address (an Exchange address,
// for instance).
struct TRecipientAddress {
    bool Smtp = false;
    std::u16string Address;
};

class TAddressBook {
public:
    explicit TAddressBook(std::shared_ptr<TExtendedConnection> connection);

    // Throws when the entry cannot be opened or has neither address.
    TRecipientAddress RecipientAddress(const TEntryId& entryId);

private:
    std::shared_ptr<TExtendedConnection> FConnection;
};

// The session's address book, opened without dialogs; null when the client gives none.
std::shared_ptr<TAddressBook> OpenAddressBook(TMapiSession& session);

// Between UTC and the local time of the machine, by the rules of the date's own year.
TDateTime UtcToLocal(TDateTime utc);
TDateTime LocalToUtc(TDateTime local);

// An Outlook message file's storage opened as a message (read only).
std::shared_ptr<TMapiMessage> OpenDroppedMessage(TMapiSession& session, IStorage& storage);

}  // namespace orn::mapi
