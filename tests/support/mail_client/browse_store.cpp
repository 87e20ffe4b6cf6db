// The browsable store: folders in a tree below the IPM subtree, their messages, and the tables over both.
#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/support/mail_client/browse.h"

#undef GetObject

namespace standin {
namespace {

// {00062008-0000-0000-C000-000000000046}
constexpr GUID kPsetidCommon = {0x00062008, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Entry IDs are readable text: folder "inbox" is "BF:inbox", its message "m0" is "BM:inbox:m0".
// FindMessage splits at the first colon after the prefix, so a folder id must not contain a colon,
// while a message id may.
std::string FolderEntryId(const std::string& folder) { return "BF:" + folder; }
std::string MessageEntryId(const std::string& folder, const std::string& message) {
    return "BM:" + folder + ":" + message;
}

// The pointer leads into Browse().Folders and holds until that vector changes or
// StandInConfigureBrowse replaces it, so callers look the folder up again by id instead of keeping
// it. The first folder with the id wins.
TBrowseFolder* FindFolder(const std::string& id) {
    for (TBrowseFolder& folder : Browse().Folders) {
        if (folder.Id == id) return &folder;
    }
    return nullptr;
}

std::string Bytes(const void* data, ULONG size) { return std::string(static_cast<const char*>(data), size); }

// The bytes of the tick count in memory order, low byte first, the same form ReadProps stores for
// times from JSON. TBrowseTable::Order copies them back into a uint64_t to compare them.
std::string FileTimeBytes(uint64_t ticks) { return std::string(reinterpret_cast<const char*>(&ticks), 8); }

// A generated message: the newer the lower its number, every second one read.
TProps GeneratedProps(const TBrowseFolder& folder, int index) {
    constexpr uint64_t kStart = 133'500'000'000'000'000ULL;  // in the year 2024
    TProps props;
    props[PR_SUBJECT_W] = L"Nachricht " + std::to_wstring(index);
    props[PR_MESSAGE_CLASS_W] = std::wstring(L"IPM.Note");
    // Ticks are 100 ns, so 600'000'000 of them are one minute: message 3 arrived three minutes
    // before message 0. Large tables rely on this order, because Order does not sort them.
    props[PR_MESSAGE_DELIVERY_TIME] = FileTimeBytes(kStart - uint64_t(index) * 600'000'000ULL);
    props[PR_MESSAGE_FLAGS] = int32_t(index % 2 ? MSGFLAG_READ : 0);
    props[PR_MESSAGE_SIZE] = int32_t(1000 + index);
    props[0x0065001F] = std::wstring(L"absender@example.org");
    props[PR_DISPLAY_TO_W] = std::wstring(L"Empfänger");
    props[0x1035001F] =
        L"<" + std::to_wstring(index) + L"@" + std::wstring(folder.Name.begin(), folder.Name.end()) + L">";
    return props;
}

// The rows of a folder's messages, each with its entry ID; nullptr for a message id that is gone.
struct TMessageRef {
    // Both pointers lead into the browsable state, so a reference is for use on the spot and must
    // not outlive a change to the folders or their messages.
    const TBrowseFolder* Folder = nullptr;
    const TBrowseMessage* Message = nullptr;  // null for a generated one
    int Generated = -1;

    std::string Id() const {
        return MessageEntryId(Folder->Id, Message ? Message->Id : "g" + std::to_string(Generated));
    }
    // The entry ID is not kept with the stored message but added to the copy here; SaveChanges
    // takes it out again before it writes the properties back.
    TProps Props() const {
        TProps props = Message ? Message->Props : GeneratedProps(*Folder, Generated);
        props[PR_ENTRYID] = Id();
        return props;
    }
};

size_t MessageCount(const TBrowseFolder& folder) { return folder.Messages.size() + size_t(folder.Generated); }

// Explicit messages come first, generated ones follow. With two explicit and three generated
// messages the count is 5 and index 3 is generated message 1. The index is not checked, so it must
// be below MessageCount.
TMessageRef MessageAt(const TBrowseFolder& folder, size_t index) {
    if (index < folder.Messages.size()) return {&folder, &folder.Messages[index], -1};
    return {&folder, nullptr, static_cast<int>(index - folder.Messages.size())};
}

// Turns an entry ID back into the index that MessageAt takes. "BM:inbox:g1" in a folder with two
// explicit messages gives index 3. Folder and index may be changed even when the answer is false,
// so callers must look at the result first.
bool FindMessage(const std::string& entryId, TBrowseFolder*& folder, size_t& index) {
    if (!entryId.starts_with("BM:")) return false;
    const size_t colon = entryId.find(':', 3);
    if (colon == std::string::npos) return false;
    folder = FindFolder(entryId.substr(3, colon - 3));
    if (!folder) return false;
    const std::string id = entryId.substr(colon + 1);
    // Explicit messages are searched first, so one whose own id is "g1" hides the generated
    // message of that number.
    for (index = 0; index < folder->Messages.size(); ++index) {
        if (folder->Messages[index].Id == id) return true;
    }
    if (id.starts_with("g")) {
        const int generated = atoi(id.c_str() + 1);
        if (generated >= 0 && generated < folder->Generated) {
            index = folder->Messages.size() + size_t(generated);
            return true;
        }
    }
    return false;
}

// Answers one value per requested tag, in the order of the request. A null tag list gives no
// values and S_OK. The collected pointers lead into props, which therefore has to live until
// ToPropArray has run.
HRESULT PropsOf(const TProps& props, LPSPropTagArray tags, ULONG* count, LPSPropValue* values) {
    if (!count || !values) return MAPI_E_INVALID_PARAMETER;
    std::vector<std::pair<ULONG, const TValue*>> wanted;
    bool missing = false;
    for (ULONG index = 0; tags && index < tags->cValues; ++index) {
        const ULONG tag = tags->aulPropTag[index];
        auto found = props.find(tag);
        // A tag without a type matches a property of the same id whatever its type, and the answer
        // then carries the stored tag. This is what makes the untyped tags from NamesToIds usable
        // here.
        if (found == props.end() && PROP_TYPE(tag) == PT_UNSPECIFIED) {
            found = std::find_if(props.begin(), props.end(),
                                 [&](const auto& entry) { return PROP_ID(entry.first) == PROP_ID(tag); });
        }
        wanted.emplace_back(found == props.end() ? tag : found->first, found == props.end() ? nullptr : &found->second);
        missing |= found == props.end();
    }
    *values = ToPropArray(wanted);
    *count = static_cast<ULONG>(wanted.size());
    // The warning is a success code, so SUCCEEDED alone does not tell a caller that each value is
    // there; SmtpAddress also checks the tag of the value it got.
    return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

HRESULT NamesToIds(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags) {
    if (!names || !tags) return MAPI_E_INVALID_PARAMETER;
    void* block = nullptr;
    Allocate(CbNewSPropTagArray(count), &block);
    auto* array = static_cast<SPropTagArray*>(block);
    array->cValues = count;
    bool missing = false;
    for (ULONG index = 0; index < count; ++index) {
        const ULONG id = BrowseNamedId(*names[index], flags & MAPI_CREATE);
        // The id goes out without a type, which the caller has to add or leave open for PropsOf. A
        // name without an id gets a PT_ERROR tag in its place, so that the positions still match
        // the names.
        array->aulPropTag[index] = id ? PROP_TAG(PT_UNSPECIFIED, id) : PROP_TAG(PT_ERROR, 0);
        missing |= id == 0;
    }
    *tags = array;
    return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

// A table over rows that are made when asked for, so that only the rows handed out cost memory.
class TBrowseTable : public TTableBase {
public:
    using TRowCount = std::function<size_t()>;
    using TRowAt = std::function<TProps(size_t)>;

    // Both functions are called again for each query, so a table shows the store as it is at that
    // moment and not as it was when the table was made.
    TBrowseTable(TRowCount count, TRowAt row) : FCount(std::move(count)), FRow(std::move(row)) {}

    STDMETHOD(SetColumns)(LPSPropTagArray tags, ULONG) override {
        if (!tags) return MAPI_E_INVALID_PARAMETER;
        FColumns.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
        return S_OK;
    }

    // Just remembers the order, with exactly one sort key accepted; the sorting happens in Order
    // on each QueryRows. The cursor goes back to the start because the old position means nothing
    // in the new order.
    STDMETHOD(SortTable)(LPSSortOrderSet order, ULONG) override {
        if (!order || order->cSorts != 1) return MAPI_E_TOO_COMPLEX;
        FSortTag = order->aSort[0].ulPropTag;
        FDescending = order->aSort[0].ulOrder == TABLE_SORT_DESCEND;
        FCursor = 0;
        return S_OK;
    }

    STDMETHOD(SeekRow)(BOOKMARK origin, LONG count, LONG* sought) override {
        if (origin != BOOKMARK_BEGINNING) return MAPI_E_NO_SUPPORT;
        // A negative count becomes 0. A position past the end is kept as it is, and QueryRows then
        // hands out an empty set.
        FCursor = static_cast<size_t>(std::max<LONG>(0, count));
        if (sought) *sought = count;
        return S_OK;
    }

    STDMETHOD(GetRowCount)(ULONG, ULONG* count) override {
        *count = static_cast<ULONG>(FCount());
        return S_OK;
    }

    STDMETHOD(QueryRows)(LONG count, ULONG, LPSRowSet* rows) override {
        // A negative count, which in MAPI means reading backwards, is refused just like zero.
        if (!rows || count <= 0) return MAPI_E_INVALID_PARAMETER;
        if (FColumns.empty()) {
            Violation("QueryRows before SetColumns");
            return MAPI_E_INVALID_PARAMETER;
        }
        // Records the size asked for, before it is cut to the rows that are left, since the tests
        // look at the request.
        Browse().LargestBatch = std::max(Browse().LargestBatch, count);
        const std::vector<size_t> order = Order();
        // With 10 rows, the cursor at 8 and a count of 5 this takes 2. The inner min keeps the
        // unsigned subtraction from wrapping when the cursor is past the end: at 12 it gives 10 -
        // 10 = 0.
        const size_t take = std::min(static_cast<size_t>(count), order.size() - std::min(FCursor, order.size()));
        void* block = nullptr;
        Allocate(CbNewSRowSet(take), &block);
        auto* set = static_cast<SRowSet*>(block);
        set->cRows = static_cast<ULONG>(take);
        for (size_t row = 0; row < take; ++row) {
            const TProps props = FRow(order[FCursor + row]);
            std::vector<std::pair<ULONG, const TValue*>> values;
            // A column the row does not have keeps its place with a null value, so the values stay
            // in the order given to SetColumns. The pointers lead into props, hence the conversion
            // before this pass of the loop ends.
            for (const ULONG column : FColumns) {
                const auto found = props.find(column);
                values.emplace_back(column, found == props.end() ? nullptr : &found->second);
            }
            set->aRow[row].cValues = static_cast<ULONG>(values.size());
            set->aRow[row].lpProps = ToPropArray(values);
        }
        // Moves on by the rows handed out, so repeated calls walk through the table until one
        // returns zero rows.
        FCursor += take;
        *rows = set;
        return S_OK;
    }

protected:
    bool Answers(REFIID iid) const override { return iid == IID_IUnknown || iid == IID_IMAPITable; }

private:
    // Made rows keep their natural order, which is newest first; explicit ones are sorted by their value.
    std::vector<size_t> Order() const {
        std::vector<size_t> order(FCount());
        for (size_t index = 0; index < order.size(); ++index) order[index] = index;
        // Sorting would make each row once per query just for its key. Above 10000 rows the index
        // order therefore stays, whatever direction SortTable was given; exactly 10000 rows are
        // still sorted.
        if (!FSortTag || order.size() > 10000) return order;
        std::vector<std::string> keys;
        for (const size_t index : order) {
            const TProps props = FRow(index);
            const auto found = props.find(FSortTag);
            // The sort property has to be stored as bytes, as times are; std::get throws for a
            // property of another type. A row without the property gets an empty key.
            keys.push_back(found == props.end() ? std::string() : std::get<std::string>(found->second));
        }
        // Reads the key as a number, because comparing the strings would start with the lowest
        // byte. An empty key stays 0 and so counts as the oldest: last when descending, first when
        // ascending.
        const auto value = [&](size_t index) {
            uint64_t ticks = 0;
            memcpy(&ticks, keys[index].data(), std::min<size_t>(8, keys[index].size()));
            return ticks;
        };
        // Stable, so rows with equal times keep their index order and successive batches of an
        // unchanged store fit together.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return FDescending ? value(a) > value(b) : value(a) < value(b); });
        return order;
    }

    TRowCount FCount;
    TRowAt FRow;
    std::vector<ULONG> FColumns;
    ULONG FSortTag = 0;
    bool FDescending = false;
    size_t FCursor = 0;
};

// An open message works on its own copy of the properties. SetProps changes that copy, and other
// readers see the change after SaveChanges has written it to the store. When two objects of the
// same message are saved, the later one replaces all properties of the earlier.
class TBrowseMessageObject : public TMessageBase {
public:
    TBrowseMessageObject(std::string entryId, TProps props, std::string mime, bool writable)
        : FEntryId(std::move(entryId)), FProps(std::move(props)), FWritable(writable) {
        Mime = std::move(mime);
    }

    STDMETHOD(GetProps)(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) override {
        return PropsOf(FProps, tags, count, values);
    }
    STDMETHOD(SetProps)(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) override {
        // A failure reported here ends the call before the copy is touched.
        if (const HRESULT failure = Failure("SetProps")) return failure;
        if (!FWritable) return MAPI_E_NO_ACCESS;
        for (ULONG index = 0; index < count; ++index) {
            TValue value;
            // A value that FromProp does not convert is skipped, and the rest of the list is still
            // applied.
            if (FromProp(values[index], value)) FProps[values[index].ulPropTag] = value;
        }
        if (problems) *problems = nullptr;
        return S_OK;
    }
    STDMETHOD(SaveChanges)(ULONG flags) override {
        if (const HRESULT failure = Failure("SaveChanges")) return failure;
        TBrowseFolder* folder = nullptr;
        size_t index = 0;
        // Looks the message up again by its ID, since it may have been deleted or the store
        // replaced while the object was open.
        if (!FindMessage(FEntryId, folder, index)) return MAPI_E_OBJECT_DELETED;
        // A generated message has no stored entry to write to. Its save still succeeds and is
        // noted, but opening it again gives the made-up properties.
        if (index < folder->Messages.size()) {
            folder->Messages[index].Props = FProps;
            folder->Messages[index].Props.erase(PR_ENTRYID);
        }
        Note("{\"call\":\"SaveChanges\",\"message\":" + Quote(FEntryId) + ",\"flags\":" + std::to_string(flags) +
             ",\"props\":" + PropsJson(FProps) + "}");
        return S_OK;
    }
    STDMETHOD(GetIDsFromNames)(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags) override {
        return NamesToIds(count, names, flags, tags);
    }

    std::string Mime;
    const TProps& Properties() const { return FProps; }

protected:
    bool Answers(REFIID iid) const override {
        return iid == IID_IUnknown || iid == IID_IMAPIProp || iid == IID_IMessage;
    }

private:
    std::string FEntryId;
    TProps FProps;
    bool FWritable;
};

// Holds the folder's id and looks the folder up on each call, so an open object follows later
// changes to the store. If its folder is gone, the display name is missing and the contents table
// is empty.
class TBrowseFolderObject : public TFolderBase {
public:
    explicit TBrowseFolderObject(std::string id) : FId(std::move(id)) {}

    STDMETHOD(GetProps)(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) override {
        TProps props;
        props[PR_ENTRYID] = FolderEntryId(FId);
        if (const TBrowseFolder* folder = FindFolder(FId)) props[PR_DISPLAY_NAME_W] = folder->Name;
        // The inbox is where the entry IDs of the calendar and the drafts folder are found. For a
        // folder the test did not configure the property is left out, and PropsOf reports it as
        // missing.
        if (FId == "inbox") {
            if (FindFolder("calendar")) props[0x36D00102] = FolderEntryId("calendar");
            if (FindFolder("drafts")) props[0x36D70102] = FolderEntryId("drafts");
        }
        return PropsOf(props, tags, count, values);
    }

    STDMETHOD(GetHierarchyTable)(ULONG flags, LPMAPITABLE* table) override {
        if (flags & CONVENIENT_DEPTH) Violation("GetHierarchyTable asked for all levels");
        // The table's functions capture a copy of the id and not this object, because a client may
        // release the folder while it still reads the table.
        const std::string parent = FId;
        const auto children = [parent] {
            std::vector<const TBrowseFolder*> found;
            for (const TBrowseFolder& folder : Browse().Folders) {
                if (folder.Parent == parent) found.push_back(&folder);
            }
            return found;
        };
        *table = new TBrowseTable(
            [children] { return children().size(); },
            [children](size_t index) {
                // The vector from children() is gone after this statement, but the reference stays
                // good: it leads to the folder in Browse().Folders, not into the vector.
                const TBrowseFolder& folder = *children()[index];
                // Generated messages with an even number are unread, which is half of them rounded
                // up: of 5 these are 0, 2 and 4, and 5 / 2 + 5 % 2 = 3.
                int unread = folder.Generated / 2 + folder.Generated % 2;
                for (const TBrowseMessage& message : folder.Messages) {
                    const auto flags = message.Props.find(PR_MESSAGE_FLAGS);
                    // An explicit message without flags counts as unread.
                    if (flags == message.Props.end() || !(std::get<int32_t>(flags->second) & MSGFLAG_READ)) ++unread;
                }
                bool subfolders = false;
                for (const TBrowseFolder& other : Browse().Folders) subfolders |= other.Parent == folder.Id;
                return TProps{{PR_ENTRYID, FolderEntryId(folder.Id)},
                              {PR_DISPLAY_NAME_W, folder.Name},
                              {PR_SUBFOLDERS, subfolders},
                              {PR_CONTENT_UNREAD, int32_t(unread)}};
            });
        return S_OK;
    }

    STDMETHOD(GetContentsTable)(ULONG, LPMAPITABLE* table) override {
        if (const HRESULT failure = Failure("GetContentsTable")) return failure;
        const std::string id = FId;
        *table = new TBrowseTable(
            [id] {
                const TBrowseFolder* folder = FindFolder(id);
                return folder ? MessageCount(*folder) : 0;
            },
            [id](size_t index) { return MessageAt(*FindFolder(id), index).Props(); });
        return S_OK;
    }

    STDMETHOD(DeleteMessages)(LPENTRYLIST list, ULONG_PTR, LPMAPIPROGRESS, ULONG) override {
        if (!list) return MAPI_E_INVALID_PARAMETER;
        bool missing = false;
        // Each ID is resolved anew because an erase shifts the indexes of the messages behind it.
        for (ULONG entry = 0; entry < list->cValues; ++entry) {
            TBrowseFolder* folder = nullptr;
            size_t index = 0;
            const std::string id = Bytes(list->lpbin[entry].lpb, list->lpbin[entry].cb);
            // Unknown messages, those of other folders and generated ones cannot be deleted here.
            // They are passed over and turn the result into MAPI_W_PARTIAL_COMPLETION, a success
            // code, while the other entries of the list are still deleted.
            if (!FindMessage(id, folder, index) || folder->Id != FId || index >= folder->Messages.size()) {
                missing = true;
                continue;
            }
            folder->Messages.erase(folder->Messages.begin() + static_cast<ptrdiff_t>(index));
            Note("{\"call\":\"DeleteMessages\",\"message\":" + Quote(id) + "}");
        }
        return missing ? MAPI_W_PARTIAL_COMPLETION : S_OK;
    }

    STDMETHOD(GetIDsFromNames)(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags) override {
        return NamesToIds(count, names, flags, tags);
    }

protected:
    bool Answers(REFIID iid) const override {
        return iid == IID_IUnknown || iid == IID_IMAPIProp || iid == IID_IMAPIContainer || iid == IID_IMAPIFolder;
    }

private:
    std::string FId;
};

class TBrowseStore : public TStoreBase {
public:
    explicit TBrowseStore(bool writable) : FWritable(writable) {}

    STDMETHOD(GetProps)(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) override {
        TProps props{{PR_IPM_SUBTREE_ENTRYID, FolderEntryId("ipm")}, {PR_DISPLAY_NAME_W, std::wstring(L"Archiv")}};
        for (const auto& [tag, folder] :
             std::initializer_list<std::pair<ULONG, const char*>>{{PR_IPM_OUTBOX_ENTRYID, "outbox"},
                                                                  {PR_IPM_SENTMAIL_ENTRYID, "sent"},
                                                                  {PR_IPM_WASTEBASKET_ENTRYID, "deleted"}}) {
            // The store names a special folder if the test configured one with exactly this id;
            // otherwise the client finds the property missing.
            if (FindFolder(folder)) props[tag] = FolderEntryId(folder);
        }
        return PropsOf(props, tags, count, values);
    }

    STDMETHOD(OpenEntry)(ULONG size, LPENTRYID id, LPCIID, ULONG flags, ULONG* type, LPUNKNOWN* object) override {
        if (!type || !object) return MAPI_E_INVALID_PARAMETER;
        // An empty entry ID means the root, as is usual in MAPI.
        const std::string entryId = size == 0 ? FolderEntryId("root") : Bytes(id, size);
        if (entryId.starts_with("BF:")) {
            const std::string folder = entryId.substr(3);
            // "root" has no entry in the folder list and "ipm" has none before the store is
            // configured, so both are let through by name. Their tables work without an entry, as
            // they go by the parent id.
            if (folder != "root" && folder != "ipm" && !FindFolder(folder)) return MAPI_E_NOT_FOUND;
            *type = MAPI_FOLDER;
            *object = static_cast<IMAPIFolder*>(new TBrowseFolderObject(folder));
            return S_OK;
        }
        TBrowseFolder* folder = nullptr;
        size_t index = 0;
        if (!FindMessage(entryId, folder, index)) return MAPI_E_NOT_FOUND;
        // Counts messages that were found, not folders and not failed attempts;
        // StandInBrowseCounters reports the number.
        ++Browse().OpenedMessages;
        const TMessageRef message = MessageAt(*folder, index);
        // Writing needs both a writable store and a caller that asked for it. Without that the
        // message still opens, but SetProps answers MAPI_E_NO_ACCESS.
        const bool writable = FWritable && (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS));
        *type = MAPI_MESSAGE;
        *object = static_cast<IMessage*>(
            new TBrowseMessageObject(entryId, message.Props(), message.Message ? message.Message->Mime : "", writable));
        return S_OK;
    }

    // The message class is ignored: mail of each class is received in the inbox, and the explicit
    // class handed back is null.
    STDMETHOD(GetReceiveFolder)(LPTSTR, ULONG, ULONG* size, LPENTRYID* id, LPTSTR* explicitClass) override {
        if (!FindFolder("inbox")) return MAPI_E_NOT_FOUND;
        const std::string inbox = FolderEntryId("inbox");
        HandOutEntryId(inbox, size, id);
        if (explicitClass) *explicitClass = nullptr;
        return S_OK;
    }

protected:
    bool Answers(REFIID iid) const override {
        return iid == IID_IUnknown || iid == IID_IMAPIProp || iid == IID_IMsgStore;
    }

private:
    bool FWritable;
};

// The macro declares the methods of IMAPIProp with STANDIN_REFUSED as their body, so a derived
// class overrides just those it supports.
struct TPropBase : TObject<IMAPIProp> {
    MAPI_IMAPIPROP_METHODS(STANDIN_REFUSED)
};

class TRecipientObject : public TPropBase {
public:
    explicit TRecipientObject(TProps props) : FProps(std::move(props)) {}
    STDMETHOD(GetProps)(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) override {
        return PropsOf(FProps, tags, count, values);
    }

protected:
    bool Answers(REFIID iid) const override { return iid == IID_IUnknown || iid == IID_IMAPIProp; }

private:
    TProps FProps;
};

std::wstring Wide(const char* utf8) {
    // The length -1 makes the size include the closing null: "abc" gives 4, and the string gets 3
    // characters. The second call writes its null onto the string's own terminator. Empty text
    // gives 1 and needs no second call.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(size > 0 ? size - 1 : 0, L'\0');
    if (size > 1) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), size);
    return wide;
}

// Texts by their hex tag: "yyyy-mm-ddThh:mm:ss" for times (UTC), numbers for numbers.
TProps ReadProps(const rapidjson::Value& object) {
    TProps props;
    for (const auto& member : object.GetObject()) {
        // Base 16 accepts the "0x" in front. The low half of the tag is its type and decides how
        // the JSON value is read, so the value must have the matching JSON kind: rapidjson's
        // getters do not convert.
        const ULONG tag = strtoul(member.name.GetString(), nullptr, 16);
        switch (PROP_TYPE(tag)) {
            case PT_LONG:
                props[tag] = member.value.GetInt();
                break;
            case PT_BOOLEAN:
                props[tag] = member.value.GetBool();
                break;
            case PT_SYSTIME: {
                SYSTEMTIME time{};
                sscanf(member.value.GetString(), "%hu-%hu-%huT%hu:%hu:%hu", &time.wYear, &time.wMonth, &time.wDay,
                       &time.wHour, &time.wMinute, &time.wSecond);
                FILETIME file{};
                // Converts without a time-zone shift. If the text gives no valid date the call
                // fails, file stays zero, and the message sorts as the oldest.
                SystemTimeToFileTime(&time, &file);
                props[tag] = FileTimeBytes((uint64_t(file.dwHighDateTime) << 32) | file.dwLowDateTime);
                break;
            }
            case PT_BINARY:
                // The text's own bytes are the value, with no hex decoding. A sender's entry ID
                // written this way can thus equal a key under "recipients".
                props[tag] = std::string(member.value.GetString());
                break;
            default:
                props[tag] = Wide(member.value.GetString());
        }
    }
    return props;
}

}  // namespace

TBrowseState& Browse() {
    // Allocated once and not destroyed at exit, so objects released late still find it. The
    // address stays the same when the store is configured again; only the content is replaced.
    static auto* state = new TBrowseState;
    return *state;
}

std::string BrowseStoreId() { return "STORE:browse"; }

IMsgStore* NewBrowseStore() { return new TBrowseStore(true); }

ULONG BrowseNamedId(const MAPINAMEID& name, bool create) {
    // These ids last as long as the process and are not reset by StandInConfigureBrowse, so a name
    // keeps its id across configurations.
    static std::map<std::pair<std::wstring, LONG>, ULONG> created;
    if (!name.lpguid) return 0;
    if (*name.lpguid == kPsetidCommon && name.ulKind == MNID_ID) {
        // The two fixed ids are answered even without the create flag, because dropped items use
        // them in their stream names.
        if (name.Kind.lID == 0x8580) return kAccountId;
        if (name.Kind.lID == 0x8514) return kPaperclipId;
    }
    // The lookup converts the pointer to the map's std::wstring key, so names are compared by
    // their text and not by their address. A numeric name has an empty text, a string name the
    // number 0.
    const auto key = std::make_pair(name.ulKind == MNID_STRING && name.Kind.lpwstrName ? name.Kind.lpwstrName : L"",
                                    name.ulKind == MNID_ID ? name.Kind.lID : 0);
    const auto found = created.find(key);
    if (found != created.end()) return found->second;
    if (!create) return 0;
    // The right side is evaluated before the new entry is inserted, so the first name gets 0x8700
    // and the second 0x8701.
    return created[key] = 0x8700 + static_cast<ULONG>(created.size());
}

HRESULT OpenRecipient(ULONG size, LPENTRYID id, ULONG* type, LPUNKNOWN* object) {
    if (!type || !object) return MAPI_E_INVALID_PARAMETER;
    const auto found = Browse().Recipients.find(Bytes(id, size));
    if (found == Browse().Recipients.end()) return MAPI_E_NOT_FOUND;
    *type = MAPI_MAILUSER;
    *object = new TRecipientObject(found->second);
    return S_OK;
}

// The SMTP address of an address-book entry, through the book the converter was given; empty without one.
std::string SmtpAddress(IAddrBook* book, const std::string& entryId) {
    if (!book || entryId.empty()) return {};
    ULONG type = 0;
    IUnknown* entry = nullptr;
    if (FAILED(book->OpenEntry(static_cast<ULONG>(entryId.size()),
                               reinterpret_cast<LPENTRYID>(const_cast<char*>(entryId.data())), nullptr, 0, &type,
                               &entry)))
        return {};
    std::string address;
    IMAPIProp* prop = nullptr;
    if (SUCCEEDED(entry->QueryInterface(IID_IMAPIProp, reinterpret_cast<void**>(&prop)))) {
        SizedSPropTagArray(1, tags) = {1, {0x39FE001F}};
        ULONG count = 0;
        LPSPropValue values = nullptr;
        // GetProps also succeeds with a warning when the property is missing, and the value then
        // does not carry this tag. Reading its text without the check would follow a pointer that
        // is not there.
        if (SUCCEEDED(prop->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &values)) && count == 1 &&
            values[0].ulPropTag == 0x39FE001F)
            address = Utf8(values[0].Value.lpszW);
        // The address has been copied into a string of its own by now, so the values can go. Both
        // interface pointers hold a reference, and each is released separately.
        FreeBuffer(values);
        prop->Release();
    }
    entry->Release();
    return address;
}

HRESULT ExportBrowseMime(IMessage* message, std::string& mime, IAddrBook* book) {
    auto* own = dynamic_cast<TBrowseMessageObject*>(message);
    if (!own) return E_INVALIDARG;
    // The store's present text, so that a test can change it between two exports of an open message.
    mime = own->Mime;
    TBrowseFolder* folder = nullptr;
    size_t index = 0;
    // A message that has been deleted since it was opened keeps the text it had at opening.
    const auto id = own->Properties().find(PR_ENTRYID);
    if (id != own->Properties().end() && FindMessage(std::get<std::string>(id->second), folder, index) &&
        index < folder->Messages.size())
        mime = folder->Messages[index].Mime;
    // Without a MIME text a small mail is built from the properties of the open object, which
    // include changes that were set but not yet saved.
    if (!mime.empty()) return S_OK;
    const auto text = [&](ULONG tag) {
        const auto found = own->Properties().find(tag);
        return found == own->Properties().end() ? std::string() : Utf8(std::get<std::wstring>(found->second));
    };
    // An Exchange sender is resolved to the SMTP address only through an address book; without one its X.500
    // address stands in the From field, which no mail program can answer.
    std::string sender = text(0x0065001F);
    // An address with an "@" is taken as SMTP and the address book is not asked. If the lookup
    // finds nothing, the sender stays as it was.
    if (sender.find('@') == std::string::npos) {
        const auto entry = own->Properties().find(PR_SENDER_ENTRYID);
        const std::string smtp =
            SmtpAddress(book, entry == own->Properties().end() ? "" : std::get<std::string>(entry->second));
        if (!smtp.empty()) sender = smtp;
    }
    mime = "From: " + sender + "\r\nSubject: " + text(PR_SUBJECT_W) + "\r\nMessage-ID: " + text(0x1035001F) +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text(PR_BODY_W) + "\r\n";
    return S_OK;
}

}  // namespace standin

using namespace standin;

// Replaces the browsable store's folders, messages and address-book entries; answers false for JSON it cannot read.
// {"folders":[{"id","parent","name","generated","messages":[{"id","mime","props":{"0x0037001F":"..."}}]}],
//  "recipients":{"entry id":{"0x39FE001F":"..."}}}. The folders "root" and "ipm" are always there.
extern "C" __declspec(dllexport) BOOL WINAPI StandInConfigureBrowse(const char* json) {
    rapidjson::Document document;
    // A null pointer counts as an empty object and leaves a store with just the "ipm" folder.
    document.Parse(json ? json : "{}");
    if (document.HasParseError() || !document.IsObject()) return FALSE;
    // The new state is built aside, so JSON that cannot be read leaves the present store
    // untouched. Being new, it also starts both counters at 0.
    TBrowseState state;
    state.Enabled = true;
    state.Folders.push_back({"ipm", "root", L"Oberste Ebene des Informationsspeichers", {}, 0});
    if (document.HasMember("folders")) {
        for (const auto& entry : document["folders"].GetArray()) {
            TBrowseFolder folder;
            folder.Id = entry["id"].GetString();
            folder.Parent = entry.HasMember("parent") ? entry["parent"].GetString() : "ipm";
            folder.Name = Wide(entry.HasMember("name") ? entry["name"].GetString() : "");
            folder.Generated = entry.HasMember("generated") ? entry["generated"].GetInt() : 0;
            if (entry.HasMember("messages")) {
                int number = 0;
                for (const auto& item : entry["messages"].GetArray()) {
                    TBrowseMessage message;
                    // The default id is the position among all messages of the folder, including
                    // those with an id of their own: if just the first of two has one, the second
                    // becomes "m1".
                    message.Id = item.HasMember("id") ? item["id"].GetString() : "m" + std::to_string(number);
                    ++number;
                    if (item.HasMember("mime")) message.Mime = item["mime"].GetString();
                    if (item.HasMember("props")) message.Props = ReadProps(item["props"]);
                    folder.Messages.push_back(std::move(message));
                }
            }
            state.Folders.push_back(std::move(folder));
        }
    }
    if (document.HasMember("recipients")) {
        for (const auto& member : document["recipients"].GetObject()) {
            state.Recipients[member.name.GetString()] = ReadProps(member.value);
        }
    }
    // Parsing is done by now, so the lock covers just the exchange. Pointers into the old folders
    // are invalid afterwards, while open objects and tables find the new ones by id.
    const std::scoped_lock lock(Client().Lock);
    Browse() = std::move(state);
    return TRUE;
}

// {"largestBatch":n,"openedMessages":n}
extern "C" __declspec(dllexport) int WINAPI StandInBrowseCounters(char* buffer, int length) {
    const std::string json = "{\"largestBatch\":" + std::to_string(Browse().LargestBatch) +
                             ",\"openedMessages\":" + std::to_string(Browse().OpenedMessages) + "}";
    // Without a buffer the answer is the length of the text without the closing null, so the
    // caller has to provide one byte more.
    if (!buffer || length <= 0) return static_cast<int>(json.size());
    // Keeps one byte for the null: a buffer of 10 takes at most 9 characters. The text is cut if
    // it does not fit, and the result is the number copied, not the full length.
    const size_t copied = json.copy(buffer, static_cast<size_t>(length) - 1);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}
