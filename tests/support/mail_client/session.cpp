// The Extended MAPI entry points of the stand-in: initialisation, profiles, logon and the session's objects.
#include <cstring>

#include "tests/support/mail_client/browse.h"
#include "tests/support/mail_client/objects.h"

namespace standin {
namespace {

// OpenProfileSection compares a requested UID with these 16 bytes in full. A UID that differs in a
// single byte gets MAPI_E_NOT_FOUND.
const BYTE kGlobalSection[] = {0x13, 0xDB, 0xB0, 0xC8, 0xAA, 0x05, 0x10, 0x1A,
                               0x9B, 0xB0, 0x00, 0xAA, 0x00, 0x2F, 0xC4, 0x5A};

// Builds the rows of the profile table from the configured profiles, in their configured order. No
// profiles give an empty table, not an error.
std::vector<TProps> ProfileRows() {
    std::vector<TProps> rows;
    for (const auto& [name, isDefault] : Client().Config.Profiles) {
        // The names are kept in UTF-8; the profile table gives them in the ANSI code page.
        const int size = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, nullptr, 0);
        // With -1 as the length, the size counts the terminator: "Work" gives 5, so the string
        // gets 4 characters and the second call writes the terminator onto the string's own. A
        // failed conversion gives 0, which the guard turns into an empty string instead of a huge
        // length.
        std::wstring wide(size > 0 ? size - 1 : 0, L'\0');
        MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, wide.data(), size);
        std::string ansi(wide.size() * 2 + 1, '\0');
        // The buffer has two bytes for each UTF-16 unit and one spare. Because the length is
        // passed explicitly, no terminator is written, and the returned count is the exact text
        // length: "Work" fills 4 of 9 bytes and the string shrinks to 4.
        ansi.resize(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), ansi.data(),
                                        static_cast<int>(ansi.size()), nullptr, nullptr));
        rows.push_back({{PR_DISPLAY_NAME_A, ansi}, {PR_DEFAULT_PROFILE, isDefault}});
    }
    return rows;
}

class TProfAdmin : public TProfAdminBase {
public:
    STDMETHOD(GetProfileTable)(ULONG, LPMAPITABLE* table) override {
        // A failure set for this call ends it before the output pointer is written, so a caller
        // has no table to release then.
        if (const HRESULT failure = Failure("GetProfileTable")) return failure;
        *table = new TTable(ProfileRows());
        return S_OK;
    }

protected:
    bool Answers(REFIID iid) const override { return iid == IID_IUnknown || iid == IID_IProfAdmin; }
};

class TProfSect : public TProfSectBase {
public:
    explicit TProfSect(std::wstring profile) { FProps[PR_PROFILE_NAME_W] = std::move(profile); }

    // Answers the tags in the order they were asked for. A tag the section lacks keeps its place
    // with a null value, so positions still match the request, and the call succeeds all the same.
    // Null tags give a count of 0, not the full set of properties.
    STDMETHOD(GetProps)(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) override {
        std::vector<std::pair<ULONG, const TValue*>> wanted;
        for (ULONG index = 0; tags && index < tags->cValues; ++index) {
            // The lookup uses the whole tag, property type included. Only PR_PROFILE_NAME_W is
            // stored, so asking for the ANSI form of the name finds nothing.
            const auto found = FProps.find(tags->aulPropTag[index]);
            wanted.emplace_back(tags->aulPropTag[index], found == FProps.end() ? nullptr : &found->second);
        }
        *values = ToPropArray(wanted);
        *count = static_cast<ULONG>(wanted.size());
        return S_OK;
    }

protected:
    bool Answers(REFIID iid) const override {
        return iid == IID_IUnknown || iid == IID_IMAPIProp || iid == IID_IProfSect;
    }

private:
    TProps FProps;
};

class TStatus : public TStatusBase {
public:
    // The flush is noted before Failure is asked, so a flush that is made to fail still appears in
    // the journal. A target is reported as a violation but does not stop the call.
    STDMETHOD(FlushQueues)(ULONG, ULONG size, LPENTRYID target, ULONG flags) override {
        if (size != 0 || target) Violation("FlushQueues with a target transport");
        Note("{\"call\":\"FlushQueues\",\"flags\":" + std::to_string(flags) + "}");
        return Failure("FlushQueues");
    }

protected:
    bool Answers(REFIID iid) const override {
        return iid == IID_IUnknown || iid == IID_IMAPIProp || iid == IID_IMAPIStatus;
    }
};

class TAddrBook : public TAddrBookBase {
public:
    STDMETHOD(OpenEntry)(ULONG size, LPENTRYID id, LPCIID, ULONG, ULONG* type, LPUNKNOWN* object) override {
        return OpenRecipient(size, id, type, object);
    }

    // The three texts are read as UTF-16 whatever the flags say; a missing MAPI_UNICODE is
    // reported and the call goes on.
    STDMETHOD(CreateOneOff)
    (LPTSTR name, LPTSTR type, LPTSTR address, ULONG flags, ULONG* size, LPENTRYID* id) override {
        if (!(flags & MAPI_UNICODE)) Violation("CreateOneOff without MAPI_UNICODE for wide texts");
        if (const HRESULT failure = Failure("CreateOneOff")) return failure;
        if (!name || !type || !address) return MAPI_E_INVALID_PARAMETER;
        // Type "SMTP" and address "X" give the ID "ONE:SMTP:X". The display name must not be null
        // but is not part of the ID, so two recipients that differ only in name get equal bytes.
        const std::string bytes = "ONE:" + Utf8(reinterpret_cast<const wchar_t*>(type)) + ":" +
                                  Utf8(reinterpret_cast<const wchar_t*>(address));
        HandOutEntryId(bytes, size, id);
        return S_OK;
    }

protected:
    bool Answers(REFIID iid) const override { return iid == IID_IUnknown || iid == IID_IAddrBook; }
};

// A session lives from MAPILogonEx until its last reference is released, and Logoff has to come in
// between. Logoff only marks the object: the calls that open, compare or show something check that
// mark through Gone first, while the destructor does the clean-up.
class TSession : public TSessionBase {
public:
    explicit TSession(std::wstring profile) : FProfile(std::move(profile)) {}

    STDMETHOD(GetMsgStoresTable)(ULONG, LPMAPITABLE* table) override {
        if (Gone()) return MAPI_E_OBJECT_DELETED;
        std::vector<TProps> rows{{{PR_ENTRYID, std::string("STORE:default")},
                                  {PR_DEFAULT_STORE, true},
                                  {PR_DISPLAY_NAME_W, std::wstring(L"Persönlicher Ordner")}}};
        // The browse store's row has no display name and is not the default, so code that walks
        // this table must cope with a missing column value.
        if (Browse().Enabled) rows.push_back({{PR_ENTRYID, BrowseStoreId()}, {PR_DEFAULT_STORE, false}});
        *table = new TTable(std::move(rows));
        return S_OK;
    }

    // Opens a store by the ID from GetMsgStoresTable. IDs are compared by length and bytes,
    // without a terminator: "STORE:default" is 13 bytes, and passing 14 to include the zero gives
    // MAPI_E_NOT_FOUND. The default store is opened for writing if either MDB_WRITE or
    // MAPI_BEST_ACCESS is set.
    STDMETHOD(OpenMsgStore)(ULONG_PTR, ULONG size, LPENTRYID id, LPCIID, ULONG flags, LPMDB* store) override {
        if (Gone()) return MAPI_E_OBJECT_DELETED;
        // The browse store is settled before the password check, so StorePassword affects the
        // default store alone.
        if (Browse().Enabled && std::string(reinterpret_cast<const char*>(id), size) == BrowseStoreId()) {
            *store = NewBrowseStore();
            return S_OK;
        }
        if (std::string(reinterpret_cast<const char*>(id), size) != "STORE:default") return MAPI_E_NOT_FOUND;
        if (Client().Config.StorePassword) {
            // Without MDB_NO_DIALOG the store asks in a dialog, which a library called without a window must not
            // raise; with it, the store fails the logon.
            if (flags & MDB_NO_DIALOG) return MAPI_E_LOGON_FAILED;
            Violation("OpenMsgStore without MDB_NO_DIALOG showed a password dialog");
            return MAPI_E_USER_CANCEL;
        }
        *store = NewStore((flags & (MDB_WRITE | MAPI_BEST_ACCESS)) != 0);
        return S_OK;
    }

    STDMETHOD(OpenAddressBook)(ULONG_PTR, LPCIID, ULONG flags, LPADRBOOK* book) override {
        if (Gone()) return MAPI_E_OBJECT_DELETED;
        Note("{\"call\":\"OpenAddressBook\",\"flags\":" + std::to_string(flags) + "}");
        if (const HRESULT failure = Failure("OpenAddressBook")) return failure;
        *book = new TAddrBook;
        return S_OK;
    }

    // The stand-in's entry IDs name their objects in full, so equal bytes are the same object.
    STDMETHOD(CompareEntryIDs)(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG, ULONG* same) override {
        if (Gone()) return MAPI_E_OBJECT_DELETED;
        // A null ID is acceptable only with size zero. The sizes are compared before the bytes, so
        // memcmp does not run past the shorter ID.
        if (!same || (size1 && !id1) || (size2 && !id2)) return MAPI_E_INVALID_PARAMETER;
        *same = size1 == size2 && memcmp(id1, id2, size1) == 0;
        return S_OK;
    }

    STDMETHOD(OpenProfileSection)(LPMAPIUID uid, LPCIID, ULONG, LPPROFSECT* section) override {
        if (Gone()) return MAPI_E_OBJECT_DELETED;
        if (!uid || memcmp(uid->ab, kGlobalSection, sizeof kGlobalSection) != 0) return MAPI_E_NOT_FOUND;
        *section = new TProfSect(FProfile);
        return S_OK;
    }

    // Lists two providers, but OpenEntry opens the spooler's row only. A caller therefore has to
    // pick its row by PR_RESOURCE_TYPE and not simply take the first.
    STDMETHOD(GetStatusTable)(ULONG, LPMAPITABLE* table) override {
        if (Gone()) return MAPI_E_OBJECT_DELETED;
        *table =
            new TTable({{{PR_ENTRYID, std::string("STATUS:store")}, {PR_RESOURCE_TYPE, int32_t{MAPI_STORE_PROVIDER}}},
                        {{PR_ENTRYID, std::string("STATUS:spooler")}, {PR_RESOURCE_TYPE, int32_t{MAPI_SPOOLER}}}});
        return S_OK;
    }

    STDMETHOD(OpenEntry)(ULONG size, LPENTRYID id, LPCIID iid, ULONG, ULONG* type, LPUNKNOWN* object) override {
        if (Gone()) return MAPI_E_OBJECT_DELETED;
        if (std::string(reinterpret_cast<const char*>(id), size) != "STATUS:spooler") return MAPI_E_NOT_FOUND;
        // The interface must be asked for by name; a null IID is refused too. The ID is checked
        // earlier, so a wrong ID with a wrong interface reports MAPI_E_NOT_FOUND.
        if (!iid || *iid != IID_IMAPIStatus) return MAPI_E_INTERFACE_NOT_SUPPORTED;
        *type = MAPI_STATUS;
        *object = static_cast<IMAPIStatus*>(new TStatus);
        return S_OK;
    }

    // Does not go through Gone, so a second Logoff also succeeds and reports nothing. Prepared
    // forms and LoggedOnProfile stay as they are until the session is destroyed.
    STDMETHOD(Logoff)(ULONG_PTR, ULONG, ULONG) override {
        Touched("Logoff");
        FLoggedOff = true;
        return S_OK;
    }

    // First half of showing a form: it parks the message in the session and gives back a token,
    // which ShowForm redeems once. The caller is expected to release its own reference between the
    // two calls.
    STDMETHOD(PrepareForm)(LPCIID, LPMESSAGE message, ULONG* token) override {
        if (Gone()) return MAPI_E_OBJECT_DELETED;
        auto* own = dynamic_cast<TMessage*>(message);
        if (!own) return MAPI_E_INVALID_PARAMETER;
        if (!own->Saved) Violation("PrepareForm of a message that was never saved");
        // The session takes its own reference, which keeps the message alive after the caller lets
        // go. It is given up in ShowForm, or in the destructor if the form is never shown.
        own->AddRef();
        // The token is the position plus one: the first message gets 1, stored at index 0. Zero is
        // thus never a valid token.
        FForms.push_back(own);
        *token = static_cast<ULONG>(FForms.size());
        return S_OK;
    }

    STDMETHOD(ShowForm)
    (ULONG_PTR, LPMDB store, LPMAPIFOLDER folder, LPCIID, ULONG token, LPMESSAGE sent, ULONG flags, ULONG, ULONG, ULONG,
     LPSTR messageClass) override {
        if (Gone()) return MAPI_E_OBJECT_DELETED;
        if (token == 0 || token > FForms.size() || !FForms[token - 1]) return MAPI_E_INVALID_PARAMETER;
        TMessage* message = FForms[token - 1];
        // The slot is emptied, not erased, so later tokens keep their positions and a second
        // ShowForm with this token is refused. From here the local pointer carries the session's
        // reference, and no path may return before the Release below.
        FForms[token - 1] = nullptr;
        if (!store || !folder || sent) Violation("ShowForm without store and folder, or with a sent message");
        // One reference means that the session alone holds the message. Anything higher shows that
        // someone else has not released it yet.
        if (message->References() != 1) Violation("ShowForm while the message is still held by its caller");
        if (!messageClass) Violation("ShowForm without a message class");
        if (!message->Unsent()) Violation("ShowForm of a message that is not unsent: it opens read-only, without Send");
        // A compose window that the user closes leaves its message where it was saved: in the Outbox, an item that
        // is never submitted.
        if (message->Folder() == "outbox") Violation("ShowForm of a message in the Outbox");
        // Position 1 lies just behind the opening brace, so flags of 0 make the entry start with
        // {"formFlags":0, and the rest of the message's JSON follows.
        Note(message->Json("ShowForm").insert(1, "\"formFlags\":" + std::to_string(flags) + ","));
        // Has to be set before Release, which may destroy the message.
        message->Spent = true;
        message->Release();
        // The configured result is returned even if violations were reported above.
        return Client().Config.ShowFormResult;
    }

    // Releases the messages that were prepared but never shown; empty slots belong to forms
    // already shown. The logged-on profile is cleared even when Logoff was forgotten.
    ~TSession() override {
        for (TMessage* message : FForms) {
            if (message) message->Release();
        }
        if (!FLoggedOff) Violation("a session released without Logoff");
        Client().LoggedOnProfile.clear();
    }

protected:
    bool Answers(REFIID iid) const override { return iid == IID_IUnknown || iid == IID_IMAPISession; }

private:
    // Asking has a side effect: after Logoff, each call through here records a violation. Call it
    // once per method, before any output is written.
    bool Gone() const {
        if (FLoggedOff) Violation("a call on a session after Logoff");
        return FLoggedOff;
    }

    std::wstring FProfile;
    bool FLoggedOff = false;
    // Holds one reference per non-null slot. Slots are never removed, because the tokens are
    // derived from their positions.
    std::vector<TMessage*> FForms;
};

// The shared guard of the entry points that need MAPI up. It records the violation itself; the
// caller only has to return MAPI_E_NOT_INITIALIZED.
bool Initialized(const char* call) {
    if (Client().Initialized > 0) return true;
    Violation(std::string(call) + " before MAPIInitialize");
    return false;
}

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" {

// Calls nest, and each success needs its own MAPIUninitialize. Failures return before the counter
// and the COM record change, so a failed call must not be balanced. Null init is accepted and
// counts as no flags.
__declspec(dllexport) HRESULT WINAPI MAPIInitialize(void* init) {
    Touched("MAPIInitialize");
    if (const HRESULT failure = Failure("MAPIInitialize")) return failure;
    const auto* version = static_cast<const MAPIINIT_0*>(init);
    if (version && version->ulVersion != MAPI_INIT_VERSION) return MAPI_E_VERSION;
    // Like a real client, MAPI brings COM up on the thread unless told not to, and passes on what COM answers.
    constexpr ULONG kNoCoInit = 0x8;
    const bool com = !version || !(version->ulFlags & kNoCoInit);
    if (com) {
        // S_FALSE, the answer when COM is already up on the thread, passes this test and must be
        // balanced as well. A thread in the multithreaded apartment fails here with
        // RPC_E_CHANGED_MODE.
        if (const HRESULT result = CoInitialize(nullptr); FAILED(result)) return result;
    }
    ++Client().Initialized;
    // Grows in step with the counter, so that MAPIUninitialize knows whether the matching call
    // brought COM up.
    Client().ComInitialized.push_back(com);
    return S_OK;
}

__declspec(dllexport) void WINAPI MAPIUninitialize() {
    Touched("MAPIUninitialize");
    if (Client().Initialized == 0) {
        Violation("MAPIUninitialize without MAPIInitialize");
        return;
    }
    --Client().Initialized;
    // Objects may outlive an inner MAPIUninitialize; only the last one requires that they are all
    // released.
    if (Client().Initialized == 0 && Client().LiveObjects > 0) {
        Violation("MAPIUninitialize while " + std::to_string(Client().LiveObjects.load()) + " objects are still held");
    }
    // The newest entry is undone first. After a plain call and then one with kNoCoInit the record
    // is {true, false}: the first MAPIUninitialize leaves COM alone, the second calls
    // CoUninitialize.
    const bool com = Client().ComInitialized.back();
    Client().ComInitialized.pop_back();
    if (com) CoUninitialize();
}

__declspec(dllexport) SCODE WINAPI MAPIAllocateBuffer(ULONG size, void** buffer) { return Allocate(size, buffer); }
__declspec(dllexport) SCODE WINAPI MAPIAllocateMore(ULONG size, void* parent, void** buffer) {
    return AllocateMore(size, parent, buffer);
}
__declspec(dllexport) ULONG WINAPI MAPIFreeBuffer(void* buffer) { return FreeBuffer(buffer); }

__declspec(dllexport) HRESULT WINAPI MAPIAdminProfiles(ULONG flags, LPPROFADMIN* admin) {
    Touched("MAPIAdminProfiles");
    if (!Initialized("MAPIAdminProfiles")) return MAPI_E_NOT_INITIALIZED;
    if (flags != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (const HRESULT failure = Failure("MAPIAdminProfiles")) return failure;
    *admin = new TProfAdmin;
    return S_OK;
}

// Settles the profile name, checks it against the configured profiles and hands out a session.
// Missing initialisation and a missing MAPI_EXTENDED are refused before the logon is noted.
__declspec(dllexport) HRESULT WINAPI
    MAPILogonEx(ULONG_PTR, LPTSTR profile, LPTSTR, ULONG flags, LPMAPISESSION* session) {
    Touched("MAPILogonEx");
    if (!Initialized("MAPILogonEx")) return MAPI_E_NOT_INITIALIZED;
    if (!(flags & MAPI_EXTENDED)) {
        Violation("MAPILogonEx without MAPI_EXTENDED");
        return MAPI_E_INVALID_PARAMETER;
    }
    std::string name;
    // A wide name read as ANSI text ends after its first letter.
    if (profile && !(flags & MAPI_UNICODE) && reinterpret_cast<const char*>(profile)[0] &&
        !reinterpret_cast<const char*>(profile)[1]) {
        // L"Work" has a zero as its second byte, which gives it away. The logon still goes on with
        // the name "W", and normally fails below as an unknown profile.
        Violation("MAPILogonEx with a wide profile name but without MAPI_UNICODE");
    }
    if (profile) {
        name = flags & MAPI_UNICODE ? Utf8(reinterpret_cast<const wchar_t*>(profile))
                                    : std::string(reinterpret_cast<const char*>(profile));
    }
    // Noted before the default profile is looked up, so a logon to the default appears with an
    // empty name.
    Note("{\"call\":\"MAPILogonEx\",\"profile\":" + Quote(name) + ",\"flags\":" + std::to_string(flags) + "}");
    if (const HRESULT failure = Failure("MAPILogonEx")) return failure;
    // A null name and an empty one are treated alike. Without MAPI_USE_DEFAULT the choice would
    // fall to a dialog: with MAPI_LOGON_UI the user is taken to have cancelled it, otherwise the
    // logon fails.
    if (name.empty()) {
        if (!(flags & MAPI_USE_DEFAULT)) return flags & MAPI_LOGON_UI ? MAPI_E_USER_CANCEL : MAPI_E_LOGON_FAILED;
        for (const auto& [candidate, isDefault] : Client().Config.Profiles) {
            if (isDefault) name = candidate;
        }
    }
    // Also catches the case where no profile is marked as default: the name is then still empty
    // and matches no named profile.
    bool known = false;
    for (const auto& candidate : Client().Config.Profiles) known |= candidate.first == name;
    if (!known) return MAPI_E_LOGON_FAILED;
    // Stays set until the session's destructor clears it, not merely until Logoff.
    Client().LoggedOnProfile = name;
    const int size = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, nullptr, 0);
    std::wstring wide(size - 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, wide.data(), size);
    *session = new TSession(wide);
    return S_OK;
}

}  // extern "C"
