// The one message store of the stand-in, its folders, its messages and its tables.
#include <cstring>

#include "tests/support/mail_client/objects.h"

namespace standin {
namespace {

// FolderOf recognises these names and no others, so an entry id built from another name makes
// OpenEntry answer MAPI_E_NOT_FOUND.
const std::vector<std::string> kFolders{"root", "ipm", "inbox", "outbox", "sent", "drafts", "deleted"};

// The key is the raw GUID bytes with the numeric id, the value the property id given out for it.
// All messages share the map, so a name keeps its id from one message to the next. It is never
// deleted, which keeps it usable while other statics are destroyed at exit.
std::map<std::pair<std::string, LONG>, ULONG>& NamedIds() {
    static auto* ids = new std::map<std::pair<std::string, LONG>, ULONG>;
    return *ids;
}

// Folder, store and message all answer GetProps through this. With tags, the result has one entry
// for each tag in the order asked; without them, it holds every property in map order.
HRESULT GetPropsOf(const TProps& props, LPSPropTagArray tags, ULONG* count, LPSPropValue* values) {
    if (!count || !values) return MAPI_E_INVALID_PARAMETER;
    std::vector<std::pair<ULONG, const TValue*>> wanted;
    bool missing = false;
    if (tags) {
        // A missing property keeps its place with a null value, so positions still match the
        // request: two tags with one found give a count of 2 and MAPI_W_ERRORS_RETURNED. That code
        // is a warning, and the array is handed out with it. The pointers reach into props, which
        // must not change before ToPropArray has run.
        for (ULONG index = 0; index < tags->cValues; ++index) {
            const auto found = props.find(tags->aulPropTag[index]);
            wanted.emplace_back(tags->aulPropTag[index], found == props.end() ? nullptr : &found->second);
            missing |= found == props.end();
        }
    } else {
        for (const auto& [tag, value] : props) wanted.emplace_back(tag, &value);
    }
    *values = ToPropArray(wanted);
    *count = static_cast<ULONG>(wanted.size());
    return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

class TFolder : public TFolderBase {
public:
    TFolder(std::string name, bool writable) : FName(std::move(name)), FWritable(writable) {
        // The inbox alone carries this tag, so a client gets from GetReceiveFolder to the drafts
        // folder by opening the inbox and reading it.
        if (FName == "inbox") FProps[0x36D70102] = EntryId("drafts");
        FProps[PR_ENTRYID] = EntryId(FName);
    }

    STDMETHOD(GetProps)(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) override {
        return GetPropsOf(FProps, tags, count, values);
    }

    STDMETHOD(CreateMessage)(LPCIID, ULONG, LPMESSAGE* message) override {
        // A failure from here comes before the access check, so no violation is noted for that
        // call.
        if (const HRESULT failure = Failure("CreateMessage")) return failure;
        if (!FWritable) {
            Violation("CreateMessage in a folder opened without MAPI_MODIFY");
            return MAPI_E_NO_ACCESS;
        }
        *message = new TMessage(FName, true);
        return S_OK;
    }

protected:
    // IMAPIFolder and each interface it derives from.
    bool Answers(REFIID iid) const override {
        return iid == IID_IUnknown || iid == IID_IMAPIProp || iid == IID_IMAPIContainer || iid == IID_IMAPIFolder;
    }

private:
    std::string FName;
    bool FWritable;
    TProps FProps;
};

class TStore : public TStoreBase {
public:
    explicit TStore(bool writable) : FWritable(writable) {
        FProps[PR_IPM_SUBTREE_ENTRYID] = EntryId("ipm");
        FProps[PR_IPM_OUTBOX_ENTRYID] = EntryId("outbox");
        FProps[PR_IPM_SENTMAIL_ENTRYID] = EntryId("sent");
        FProps[PR_IPM_WASTEBASKET_ENTRYID] = EntryId("deleted");
    }

    STDMETHOD(GetProps)(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) override {
        return GetPropsOf(FProps, tags, count, values);
    }

    STDMETHOD(OpenEntry)(ULONG size, LPENTRYID id, LPCIID, ULONG flags, ULONG* type, LPUNKNOWN* object) override {
        // A size of 0 stands for the root folder, and id is then not read.
        const std::string folder = size == 0 ? "root" : FolderOf(id, size);
        if (folder.empty()) return MAPI_E_NOT_FOUND;
        // A store opened read-only hands out read-only folders whatever is asked.
        const bool writable = FWritable && (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS));
        *type = MAPI_FOLDER;
        *object = static_cast<IMAPIFolder*>(new TFolder(folder, writable));
        return S_OK;
    }

    // The message class is ignored: the inbox receives every class, and the explicit class, if
    // asked for, is null.
    STDMETHOD(GetReceiveFolder)(LPTSTR, ULONG, ULONG* size, LPENTRYID* id, LPTSTR* explicitClass) override {
        const std::string inbox = EntryId("inbox");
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
    TProps FProps;
};

}  // namespace

// FolderOf finds a folder by building this same text for each known name, so the two always agree
// on the form.
std::string EntryId(const std::string& name) { return "EID:" + name; }

std::string FolderOf(const void* entryId, ULONG size) {
    // Exactly size bytes are compared. "EID:inbox" has 9, so a size of 8, or of 10 with the
    // terminator, matches no folder and gives an empty string.
    const std::string id(static_cast<const char*>(entryId), size);
    for (const std::string& folder : kFolders) {
        if (id == EntryId(folder)) return folder;
    }
    return {};
}

IMsgStore* NewStore(bool writable) { return new TStore(writable); }

// Searches NamedIds backwards, from property id to numeric name. Json takes the 0 for an unknown
// id as a sign that the property has no name.
LONG NamedLid(ULONG propId) {
    for (const auto& [name, id] : NamedIds()) {
        if (id == propId) return name.second;
    }
    return 0;
}

// ---- Tables ----

HRESULT TTable::SetColumns(LPSPropTagArray tags, ULONG) {
    if (!tags) return MAPI_E_INVALID_PARAMETER;
    // The tags are copied, so the caller may free its array. An empty array leaves no columns,
    // which QueryRows treats like a missing SetColumns.
    FColumns.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
    return S_OK;
}

HRESULT TTable::SeekRow(BOOKMARK origin, LONG count, LONG* sought) {
    if (origin != BOOKMARK_BEGINNING) return MAPI_E_NO_SUPPORT;
    // A negative count becomes row 0. A count past the end is kept as it is, and QueryRows copes
    // with it.
    FCursor = static_cast<size_t>(std::max<LONG>(0, count));
    if (sought) *sought = count;
    return S_OK;
}

// Counts the whole table, wherever the cursor stands.
HRESULT TTable::GetRowCount(ULONG, ULONG* count) {
    *count = static_cast<ULONG>(FRows.size());
    return S_OK;
}

HRESULT TTable::QueryRows(LONG count, ULONG, LPSRowSet* rows) {
    // Rows are read forwards only, and the check also keeps a negative count from turning into a
    // huge size_t below.
    if (!rows || count <= 0) return MAPI_E_INVALID_PARAMETER;
    if (FColumns.empty()) {
        Violation("QueryRows before SetColumns");
        return MAPI_E_INVALID_PARAMETER;
    }
    // With 5 rows and the cursor at 3, a count of 10 takes 5 - 3 = 2 rows. The inner min covers a
    // cursor past the end: at 8 it gives 5 - 5 = 0, where 5 - 8 would wrap to a huge number.
    const size_t take = std::min(static_cast<size_t>(count), FRows.size() - std::min(FCursor, FRows.size()));
    void* block = nullptr;
    Allocate(CbNewSRowSet(take), &block);
    auto* set = static_cast<SRowSet*>(block);
    set->cRows = static_cast<ULONG>(take);
    for (size_t row = 0; row < take; ++row) {
        const TProps& props = FRows[FCursor + row];
        std::vector<std::pair<ULONG, const TValue*>> values;
        // Each row has one value per column in SetColumns order, null for a missing one, so a
        // caller can index values by column.
        for (const ULONG column : FColumns) {
            const auto found = props.find(column);
            values.emplace_back(column, found == props.end() ? nullptr : &found->second);
        }
        set->aRow[row].cValues = static_cast<ULONG>(values.size());
        set->aRow[row].lpProps = ToPropArray(values);
    }
    // The next call goes on from here; at the end of the table it returns S_OK with no rows.
    FCursor += take;
    *rows = set;
    return S_OK;
}

// ---- Messages ----

bool TMessage::Refuse(HRESULT& result) {
    // Spent ends the use of a message: each method that begins with this check then fails with
    // MAPI_E_OBJECT_DELETED. When the message is still usable, result is left untouched.
    if (Spent) {
        Violation("a call on a message after it was submitted or handed to the form");
        result = MAPI_E_OBJECT_DELETED;
        return true;
    }
    return false;
}

HRESULT TMessage::SaveChanges(ULONG) {
    HRESULT result = S_OK;
    if (Refuse(result)) return result;
    if (const HRESULT failure = Failure("SaveChanges")) return failure;
    // From here on SetProps no longer lets a client change MSGFLAG_UNSENT.
    Saved = true;
    return S_OK;
}

// A message whose flags were never set counts as not unsent. The flags must be stored as int32_t,
// or std::get throws.
bool TMessage::Unsent() const {
    const auto found = Props.find(PR_MESSAGE_FLAGS);
    return found != Props.end() && (std::get<int32_t>(found->second) & MSGFLAG_UNSENT);
}

HRESULT TMessage::GetProps(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) {
    HRESULT result = S_OK;
    if (Refuse(result)) return result;
    return GetPropsOf(Props, tags, count, values);
}

HRESULT TMessage::SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) {
    HRESULT result = S_OK;
    if (Refuse(result)) return result;
    if (const HRESULT failure = Failure("SetProps")) return failure;
    if (!FWritable) return MAPI_E_NO_ACCESS;
    for (ULONG index = 0; index < count; ++index) {
        TValue value;
        if (!FromProp(values[index], value)) continue;
        // MSGFLAG_UNSENT can be changed only until the message is first saved; afterwards the bit stays as it was.
        if (values[index].ulPropTag == PR_MESSAGE_FLAGS && Saved) {
            // Unsent reads the stored flags, so this must come before the assignment below
            // replaces them. A message saved without the bit and now given MSGFLAG_READ |
            // MSGFLAG_UNSENT stores MSGFLAG_READ alone.
            auto& flags = std::get<int32_t>(value);
            flags = (flags & ~MSGFLAG_UNSENT) | (Unsent() ? MSGFLAG_UNSENT : 0);
        }
        Props[values[index].ulPropTag] = value;
    }
    if (problems) *problems = nullptr;
    return S_OK;
}

HRESULT TMessage::GetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags) {
    HRESULT result = S_OK;
    if (Refuse(result)) return result;
    void* block = nullptr;
    Allocate(CbNewSPropTagArray(count), &block);
    auto* array = static_cast<SPropTagArray*>(block);
    array->cValues = count;
    for (ULONG index = 0; index < count; ++index) {
        const MAPINAMEID& name = *names[index];
        const auto key =
            std::make_pair(std::string(reinterpret_cast<const char*>(name.lpguid), sizeof(GUID)), name.Kind.lID);
        auto found = NamedIds().find(key);
        if (found == NamedIds().end() && (flags & MAPI_CREATE) && name.ulKind == MNID_ID) {
            // The size is taken before the insertion, so the first name gets 0x9000 and the second
            // 0x9001. Nothing is removed from the map, so no id is given twice, and all lie in the
            // range that Json searches for names.
            found = NamedIds().emplace(key, 0x9000 + static_cast<ULONG>(NamedIds().size())).first;
        }
        // An unknown name is marked by PT_ERROR in its own slot while the call still succeeds. A
        // known one comes without a type, which the client has to put in before it sets the
        // property.
        array->aulPropTag[index] =
            found == NamedIds().end() ? PROP_TAG(PT_ERROR, 0) : PROP_TAG(PT_UNSPECIFIED, found->second);
    }
    *tags = array;
    return S_OK;
}

HRESULT TMessage::ModifyRecipients(ULONG flags, LPADRLIST list) {
    HRESULT result = S_OK;
    if (Refuse(result)) return result;
    if (const HRESULT failure = Failure("ModifyRecipients")) return failure;
    if (!list) return MAPI_E_INVALID_PARAMETER;
    if (!IsBuffer(list)) Violation("ModifyRecipients with a list not allocated by MAPIAllocateBuffer");
    // Flags of 0 replace the recipients, MODRECIP_ADD appends to them.
    if (flags == 0)
        Recipients.clear();
    else if (flags != MODRECIP_ADD)
        return MAPI_E_NO_SUPPORT;
    for (ULONG entry = 0; entry < list->cEntries; ++entry) {
        const ADRENTRY& row = list->aEntries[entry];
        if (!IsBuffer(row.rgPropVals)) Violation("ModifyRecipients with a row not allocated by MAPIAllocateBuffer");
        TRecipient recipient;
        for (ULONG index = 0; index < row.cValues; ++index) {
            const SPropValue& prop = row.rgPropVals[index];
            switch (prop.ulPropTag) {
                case PR_RECIPIENT_TYPE:
                    recipient.Kind = prop.Value.l;
                    break;
                case PR_DISPLAY_NAME_W:
                    recipient.Name = prop.Value.lpszW;
                    break;
                case PR_ADDRTYPE_W:
                    recipient.Type = prop.Value.lpszW;
                    break;
                case PR_EMAIL_ADDRESS_W:
                    recipient.Address = prop.Value.lpszW;
                    break;
                case PR_ENTRYID:
                    // Only an entry id that begins with "ONE:" counts as resolved; SubmitMessage
                    // refuses a recipient without one.
                    recipient.HasEntryId =
                        std::string(reinterpret_cast<const char*>(prop.Value.bin.lpb), prop.Value.bin.cb)
                            .starts_with("ONE:");
                    break;
            }
        }
        // The range runs from MAPI_TO, 1, to MAPI_BCC, 3, so MAPI_ORIG, 0, is refused.
        if (recipient.Kind < MAPI_TO || recipient.Kind > MAPI_BCC) return MAPI_E_INVALID_PARAMETER;
        Recipients.push_back(recipient);
    }
    return S_OK;
}

// Each early return leaves the message unspent and unrecorded, so a client can correct it and
// submit again.
HRESULT TMessage::SubmitMessage(ULONG) {
    HRESULT result = S_OK;
    if (Refuse(result)) return result;
    if (const HRESULT failure = Failure("SubmitMessage")) return failure;
    if (Recipients.empty()) return MAPI_E_NO_RECIPIENTS;
    for (const TRecipient& recipient : Recipients) {
        if (!recipient.HasEntryId || recipient.Type.empty() || recipient.Address.empty()) {
            Violation("SubmitMessage with an unresolved recipient");
            return MAPI_E_INVALID_PARAMETER;
        }
    }
    // One property says where to keep the sent copy, the other to keep none.
    if (Props.contains(PR_SENTMAIL_ENTRYID) && Props.contains(PR_DELETE_AFTER_SUBMIT)) {
        Violation("PR_SENTMAIL_ENTRYID together with PR_DELETE_AFTER_SUBMIT");
        return MAPI_E_INVALID_PARAMETER;
    }
    // The store marks a message unsent at its submit when the client has not.
    if (!Saved && !Unsent()) {
        // Other flags survive: MSGFLAG_READ becomes MSGFLAG_READ | MSGFLAG_UNSENT, and a message
        // with no flags gets MSGFLAG_UNSENT alone.
        const auto found = Props.find(PR_MESSAGE_FLAGS);
        Props[PR_MESSAGE_FLAGS] =
            static_cast<int32_t>((found == Props.end() ? 0 : std::get<int32_t>(found->second)) | MSGFLAG_UNSENT);
    }
    Saved = true;
    // Noted after the flags are settled, so that the record shows the message as it was submitted.
    Note(Json("SubmitMessage"));
    Spent = true;
    return S_OK;
}

std::string TMessage::Json(const char* call) const {
    std::string named = "{";
    for (const auto& [tag, value] : Props) {
        // Ids from 0x8000 up belong to named properties. The record repeats these under their
        // numeric names, because the ids depend on the order in which names were first asked for.
        const LONG lid = PROP_ID(tag) >= 0x8000 ? NamedLid(PROP_ID(tag)) : 0;
        if (!lid) continue;
        char name[8];
        snprintf(name, sizeof name, "%04lX", lid);
        TProps one{{tag, value}};
        const std::string json = PropsJson(one);
        if (named.size() > 1) named += ',';
        // Keeps only the value from an object with one member: in {"a":12} the colon is at 4 and
        // the size is 8, so 8 - 4 - 2 = 2 characters are taken from 5, which is 12.
        named += Quote(name) + ":" + json.substr(json.find(':') + 1, json.size() - json.find(':') - 2);
    }
    named += "}";
    return std::string("{\"call\":\"") + call + "\",\"folder\":" + Quote(FFolder) + ",\"props\":" + PropsJson(Props) +
           ",\"named\":" + named + ",\"recipients\":" + RecipientsJson(Recipients) + ",\"mime\":" + Quote(Mime) +
           ",\"mimeFlags\":" + std::to_string(MimeFlags) + "}";
}

}  // namespace standin
