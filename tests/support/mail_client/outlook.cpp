// Outlook's in-process classes as the stand-in offers them: the MIME converter and the account manager. Their
// interfaces are declared here from the published method order, independently of the library's own declarations.
#include <cstring>

#include "tests/support/mail_client/browse.h"
#include "tests/support/mail_client/objects.h"

namespace standin {

// Implemented by the caller only. Outside the unnamed namespace, or the compiler, seeing no implementation, takes
// every call for unreachable.
struct IHelper : IUnknown {
    // The order of declaration is the binary contract: IUnknown takes slots 0 to 2, so this is
    // slot 3. Moving or removing a method would send calls to the wrong method of the caller's
    // object.
    STDMETHOD(Slot3)(void*) = 0;
    STDMETHOD(GetIdentity)(wchar_t*, DWORD*) = 0;
    STDMETHOD(GetMapiSession)(IUnknown**) = 0;
    STDMETHOD(HandsOffSession)() = 0;
};

namespace {

constexpr CLSID kConverterClass = {0x4E3A7680, 0xB77A, 0x11D0, {0x9D, 0xA5, 0x00, 0xC0, 0x4F, 0xD6, 0x56, 0x85}};
constexpr IID kConverterIid = {0x4B401570, 0xB77B, 0x11D0, {0x9D, 0xA5, 0x00, 0xC0, 0x4F, 0xD6, 0x56, 0x85}};
// Builds the identifiers that differ only in their first two fields; the rest is fixed here for
// all of them.
constexpr GUID Olk(DWORD first, WORD second) {
    return {first, second, 0x11D2, {0x8C, 0x3B, 0x00, 0x10, 0x4B, 0x2A, 0x66, 0x76}};
}
const CLSID kManagerClass = Olk(0xED475410, 0xB0D6);
const CLSID kMailCategory = Olk(0xED475418, 0xB0D6);
const IID kHelperIid = Olk(0x9240A6CB, 0xAF41);
const IID kManagerIid = Olk(0x9240A6CD, 0xAF41);
const IID kAccountIid = Olk(0x9240A6D2, 0xAF41);
const IID kEnumIid = Olk(0x9240A6C1, 0xAF41);
// These literals do not fit a signed 32-bit number, hence the casts. With the top bit set, FAILED
// holds for each of them.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x800C8101);
constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x800C8005);
constexpr HRESULT kAlreadyInitialized = static_cast<HRESULT>(0x800C8002);

// The override makes the compiler check that the interface declares a slot of this number without
// parameters.
#define SLOT(n) \
    STDMETHOD(Slot##n)() override { return E_NOTIMPL; }

// Slots 3 to 14 of the converter in order, the placeholders keeping the later methods at their
// positions: MIMEToMAPI is slot 6 and MAPIToMIMEStm slot 7.
struct IConverter : IUnknown {
    STDMETHOD(SetAdrBook)(void*) = 0;
    STDMETHOD(SetEncoding)(ULONG) = 0;
    STDMETHOD(Slot5)() = 0;
    STDMETHOD(MIMEToMAPI)(IStream*, IMessage*, const char*, ULONG) = 0;
    STDMETHOD(MAPIToMIMEStm)(IMessage*, IStream*, ULONG) = 0;
    STDMETHOD(Slot8)() = 0;
    STDMETHOD(Slot9)() = 0;
    STDMETHOD(Slot10)() = 0;
    STDMETHOD(SetTextWrapping)(BOOL, ULONG) = 0;
    STDMETHOD(SetSaveFormat)(ULONG) = 0;
    STDMETHOD(Slot13)() = 0;
    STDMETHOD(SetCharset)(BOOL, void*, ULONG) = 0;
};

struct IEnum : IUnknown {
    STDMETHOD(GetCount)(DWORD*) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(GetNext)(IUnknown**) = 0;
    STDMETHOD(Skip)(DWORD) = 0;
};

// Type holds the property type and tells which member of the union is valid. Text and Data point
// to memory from Hand, which the receiver gives back through FreeMemory of the same account.
struct TVariant {
    DWORD Type;
    union {
        DWORD Number;
        wchar_t* Text;
        struct {
            DWORD Size;
            BYTE* Data;
        } Bytes;
    };
};

// The account (slots 3 to 18) and the manager (slots 3 to 23), as published.
struct IAccountSlots : IUnknown {
    STDMETHOD(GetLastError)(HRESULT, wchar_t**) = 0;
    STDMETHOD(Slot4)() = 0;
    STDMETHOD(Slot5)() = 0;
    STDMETHOD(Slot6)() = 0;
    STDMETHOD(Slot7)() = 0;
    STDMETHOD(Slot8)() = 0;
    STDMETHOD(Slot9)() = 0;
    STDMETHOD(GetAccountInfo)(CLSID*, DWORD*, CLSID**) = 0;
    STDMETHOD(GetProp)(DWORD tag, TVariant* value) = 0;
    STDMETHOD(SetProp)(DWORD, TVariant*) = 0;
    STDMETHOD(Slot13)() = 0;
    STDMETHOD(Slot14)() = 0;
    STDMETHOD(Slot15)() = 0;
    STDMETHOD(FreeMemory)(BYTE* memory) = 0;
    STDMETHOD(Slot17)() = 0;
    STDMETHOD(SaveChanges)(DWORD) = 0;
};

// Callers reach these methods by position, so the placeholders must stay: they put GetOrder at
// slot 18, EnumerateAccounts at 20 and FreeMemory at 23.
struct IManagerSlots : IUnknown {
    STDMETHOD(GetLastError)(HRESULT, wchar_t**) = 0;
    STDMETHOD(Init)(IHelper* helper, DWORD flags) = 0;
    STDMETHOD(Slot5)() = 0;
    STDMETHOD(Slot6)() = 0;
    STDMETHOD(Slot7)() = 0;
    STDMETHOD(Slot8)() = 0;
    STDMETHOD(Slot9)() = 0;
    STDMETHOD(Slot10)() = 0;
    STDMETHOD(Slot11)() = 0;
    STDMETHOD(Slot12)() = 0;
    STDMETHOD(Slot13)() = 0;
    STDMETHOD(Slot14)() = 0;
    STDMETHOD(Slot15)() = 0;
    STDMETHOD(Slot16)() = 0;
    STDMETHOD(Slot17)() = 0;
    STDMETHOD(GetOrder)(const CLSID* category, DWORD* count, DWORD** ids) = 0;
    STDMETHOD(Slot19)() = 0;
    STDMETHOD(EnumerateAccounts)(const CLSID* category, const CLSID* type, DWORD flags, IEnum** accounts) = 0;
    STDMETHOD(Slot21)() = 0;
    STDMETHOD(Slot22)() = 0;
    STDMETHOD(FreeMemory)(BYTE* memory) = 0;
};

// Memory handed out by an account or the manager; each must come back through its own FreeMemory.
std::map<void*, const void*>& Handed() {
    // Maps each block to the object that handed it out. The map is never destroyed, so a block
    // given back while the process exits still finds it.
    static auto* handed = new std::map<void*, const void*>;
    return *handed;
}

// The owner is kept only as an address to compare and is never dereferenced, so an entry may
// outlive its object. The memory is zeroed.
void* Hand(const void* owner, size_t size) {
    void* memory = calloc(1, size);
    Handed()[memory] = owner;
    ++Client().LiveObjects;  // counted with the objects, so that a leak shows
    return memory;
}

// An unknown block is refused and not freed. A block that comes back through the wrong object is
// noted but freed all the same, so one mistake does not show up a second time as a leak.
HRESULT TakeBack(const void* owner, BYTE* memory) {
    const auto found = Handed().find(memory);
    if (found == Handed().end()) {
        Violation("FreeMemory of memory that was not handed out");
        return E_INVALIDARG;
    }
    if (found->second != owner) Violation("FreeMemory through another object than the one that handed it out");
    free(memory);
    Handed().erase(found);
    --Client().LiveObjects;
    return S_OK;
}

// Keeps a copy of its account, so it stays usable after the enumerator is released or the test
// installs another configuration.
class TAccountObject : public TObject<IAccountSlots> {
public:
    explicit TAccountObject(TAccount account) : FAccount(std::move(account)) {}

    // Slots 3 to 18 of the account, as published.
    STDMETHOD(GetLastError)(HRESULT, wchar_t**) override { return E_NOTIMPL; }
    SLOT(4);
    SLOT(5);
    SLOT(6);
    SLOT(7);
    SLOT(8);
    SLOT(9);
    STDMETHOD(GetAccountInfo)(CLSID*, DWORD*, CLSID**) override { return E_NOTIMPL; }
    STDMETHOD(GetProp)(DWORD tag, TVariant* value) override {
        if (!value) return E_INVALIDARG;
        // Any configured code other than S_OK ends the call, warnings included.
        if (const HRESULT failure = Failure("GetProp")) return failure;
        // A published property asked for with another type is an invalid tag.
        constexpr DWORD kPublished[] = {0x00010003, 0x0002001F, 0x00030003, 0x000B001F, 0x000C001F, 0x000D001F,
                                        0x000E001F, 0x00140003, 0x00180102, 0x00200102, 0x20020102};
        // The id is the upper half of the tag and the type the lower. 0x0002001E shares its id
        // with the published 0x0002001F but not the type, so it is refused; an id that is not in
        // the list goes on to the lookup and can at worst be not found.
        for (const DWORD published : kPublished) {
            if (PROP_ID(published) == PROP_ID(tag) && published != tag) return E_INVALIDARG;
        }
        const auto found = FAccount.Props.find(tag);
        if (found == FAccount.Props.end()) return kNotFound;
        // The type comes from the requested tag, while the member filled below follows the stored
        // value, so the configuration has to keep the two in agreement.
        value->Type = PROP_TYPE(tag);
        if (const auto* number = std::get_if<int32_t>(&found->second)) {
            value->Number = static_cast<DWORD>(*number);
        } else if (const auto* text = std::get_if<std::wstring>(&found->second)) {
            // Room for the terminator as well: "ab" takes 6 bytes. This object is the owner, so
            // the block must come back through its own FreeMemory.
            value->Text = static_cast<wchar_t*>(Hand(this, (text->size() + 1) * 2));
            memcpy(value->Text, text->c_str(), (text->size() + 1) * 2);
        } else {
            const auto& bytes = std::get<std::string>(found->second);
            value->Bytes.Size = static_cast<DWORD>(bytes.size());
            // The extra byte keeps the allocation above zero for an empty value; Size does not
            // count it.
            value->Bytes.Data = static_cast<BYTE*>(Hand(this, bytes.size() + 1));
            memcpy(value->Bytes.Data, bytes.data(), bytes.size());
        }
        return S_OK;
    }
    STDMETHOD(SetProp)(DWORD, TVariant*) override { return E_NOTIMPL; }
    SLOT(13);
    SLOT(14);
    SLOT(15);
    STDMETHOD(FreeMemory)(BYTE* memory) override { return TakeBack(this, memory); }
    SLOT(17);
    STDMETHOD(SaveChanges)(DWORD) override { return E_NOTIMPL; }

protected:
    bool Answers(REFIID iid) const override { return iid == IID_IUnknown || iid == kAccountIid; }

private:
    TAccount FAccount;
};

// Walks over a copy of the accounts, so a new configuration does not disturb a running
// enumeration. Each GetNext makes a new account object, whose first reference belongs to the
// caller.
class TEnum : public TObject<IEnum> {
public:
    explicit TEnum(std::vector<TAccount> accounts) : FAccounts(std::move(accounts)) {}

    STDMETHOD(GetCount)(DWORD* count) override {
        *count = static_cast<DWORD>(FAccounts.size());
        return S_OK;
    }
    STDMETHOD(Reset)() override {
        FNext = 0;
        return S_OK;
    }
    STDMETHOD(GetNext)(IUnknown** next) override {
        if (!next) return E_INVALIDARG;
        *next = nullptr;
        // The position is compared with the configured start: with GetNextFailsAt at 1, the first
        // account is delivered and the second call fails. The position does not advance, so
        // further calls fail too. This comes before the end check, so with two accounts and a
        // start of 2 the failure replaces S_FALSE.
        if (const HRESULT failure = Failure("GetNext"); failure && FNext >= Client().Config.GetNextFailsAt)
            return failure;
        if (FNext >= FAccounts.size()) return S_FALSE;
        *next = new TAccountObject(FAccounts[FNext++]);
        return S_OK;
    }
    STDMETHOD(Skip)(DWORD count) override {
        // May go past the end; GetNext compares with >= and then answers S_FALSE.
        FNext += count;
        return S_OK;
    }

protected:
    bool Answers(REFIID iid) const override { return iid == IID_IUnknown || iid == kEnumIid; }

private:
    std::vector<TAccount> FAccounts;
    size_t FNext = 0;
};

// The helper pointer doubles as the sign of initialization: GetOrder and EnumerateAccounts refuse
// until Init has stored it, and a second Init is refused from then on.
class TManager : public TObject<IManagerSlots> {
public:
    ~TManager() override {
        if (FHelper) FHelper->Release();
    }

    STDMETHOD(GetLastError)(HRESULT, wchar_t**) override { return E_NOTIMPL; }
    // Checks the caller's helper by using it. The helper is stored only after the last step that
    // can fail, so a failed Init leaves the manager uninitialized and may be tried again.
    STDMETHOD(Init)(IHelper* helper, DWORD flags) override {
        if (FHelper) return kAlreadyInitialized;
        if (!helper) return E_INVALIDARG;
        if (const HRESULT failure = Failure("Init")) return failure;
        // The helper must tell the profile that is logged on, and lend a session.
        wchar_t probe[1];
        DWORD length = 0;
        // Asks with a length of 0, so a correct helper must answer E_OUTOFMEMORY and set the
        // length it needs. Anything else is noted, and the call goes on.
        if (helper->GetIdentity(probe, &length) != E_OUTOFMEMORY || length == 0) {
            Violation("IOlkAccountHelper.GetIdentity does not report the length it needs");
        }
        std::wstring identity(length, L'\0');
        if (FAILED(helper->GetIdentity(identity.data(), &length))) return E_FAIL;
        // Cuts the text at its terminator. For "Outlook" a helper that counts the terminator asks
        // for 8 characters; without the cut, the extra zero would make the comparison with the
        // profile name fail.
        identity.resize(wcslen(identity.c_str()));
        if (Utf8(identity) != Client().LoggedOnProfile) Violation("GetIdentity names another profile than the logon");
        IUnknown* session = nullptr;
        if (FAILED(helper->GetMapiSession(&session)) || !session) return E_FAIL;
        // The session is only asked for as proof that the helper can lend one, so its reference
        // goes back at once.
        session->Release();
        // Taken after the last failing return, so the error paths have nothing to release; the
        // destructor gives it back.
        helper->AddRef();
        FHelper = helper;
        Note("{\"call\":\"Init\",\"flags\":" + std::to_string(flags) + ",\"identity\":" + Quote(Utf8(identity)) + "}");
        return S_OK;
    }
    SLOT(5);
    SLOT(6);
    SLOT(7);
    SLOT(8);
    SLOT(9);
    SLOT(10);
    SLOT(11);
    SLOT(12);
    SLOT(13);
    SLOT(14);
    SLOT(15);
    SLOT(16);
    SLOT(17);
    // Hands out the configured account ids in memory that belongs to this manager and must return
    // through its FreeMemory. An empty order answers kNotFound and leaves both outputs untouched.
    STDMETHOD(GetOrder)(const CLSID* category, DWORD* count, DWORD** ids) override {
        if (!FHelper) return kNotInitialized;
        if (!category || *category != kMailCategory) return E_INVALIDARG;
        const auto& order = Client().Config.Order;
        if (order.empty()) return kNotFound;
        *count = static_cast<DWORD>(order.size());
        *ids = static_cast<DWORD*>(Hand(this, order.size() * sizeof(DWORD)));
        memcpy(*ids, order.data(), order.size() * sizeof(DWORD));
        return S_OK;
    }
    SLOT(19);
    STDMETHOD(EnumerateAccounts)(const CLSID* category, const CLSID* type, DWORD flags, IEnum** accounts) override {
        if (!FHelper) return kNotInitialized;
        // Only the plain request for the mail category is accepted; a type filter or any flag is
        // refused.
        if (!category || *category != kMailCategory || type || flags) return E_INVALIDARG;
        if (const HRESULT failure = Failure("EnumerateAccounts")) return failure;
        *accounts = new TEnum(Client().Config.Accounts);
        return S_OK;
    }
    SLOT(21);
    SLOT(22);
    STDMETHOD(FreeMemory)(BYTE* memory) override { return TakeBack(this, memory); }

protected:
    bool Answers(REFIID iid) const override { return iid == IID_IUnknown || iid == kManagerIid; }

private:
    IHelper* FHelper = nullptr;
};

// Headers of the MIME text: the subject and the addresses of To, Cc and, when asked, Bcc.
void ConvertHeaders(const std::string& mime, bool bcc, TMessage& message) {
    // Goes through the text line by line up to the first empty line; what follows that line is the
    // body. Without an empty line the body stays empty.
    size_t position = 0;
    std::string body;
    while (position < mime.size()) {
        size_t end = mime.find("\r\n", position);
        // The last line may lack its line break. The position then moves beyond the end, which
        // finishes the loop.
        if (end == std::string::npos) end = mime.size();
        const std::string line = mime.substr(position, end - position);
        position = end + 2;
        if (line.empty()) {
            body = position < mime.size() ? mime.substr(position) : "";
            break;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        // Header names do not depend on case, so they are compared in lower case.
        for (char& c : name) c = static_cast<char>(tolower(c));
        // Drops the single space after the colon, if there is one: "To: x" has its colon at 2, and
        // the value starts at 4. The length check keeps a bare "To:" from being read past its end
        // and gives an empty value.
        const std::string value = line.substr(colon + 1 + (line.size() > colon + 1 && line[colon + 1] == ' '));
        const std::wstring wide(value.begin(), value.end());
        if (name == "subject") message.Props[PR_SUBJECT_W] = wide;
        // Zero marks a header that names no recipients. A Bcc line counts as such a header unless
        // the caller asked for it.
        const ULONG kind = name == "to" ? MAPI_TO : name == "cc" ? MAPI_CC : name == "bcc" && bcc ? MAPI_BCC : 0;
        if (!kind) continue;
        size_t start = 0;
        // Splits at each comma and takes the part between angle brackets, or the whole item
        // without them: "X <x1>, y1" gives x1 and y1, the space before y1 being removed.
        while (start < value.size()) {
            size_t comma = value.find(',', start);
            if (comma == std::string::npos) comma = value.size();
            std::string item = value.substr(start, comma - start);
            start = comma + 1;
            const size_t open = item.find('<');
            const size_t close = item.find('>');
            std::string address = open != std::string::npos && close != std::string::npos
                                      ? item.substr(open + 1, close - open - 1)
                                      : item;
            while (!address.empty() && address.front() == ' ') address.erase(0, 1);
            // Skips what a trailing or doubled comma leaves behind.
            if (address.empty()) continue;
            const std::wstring wideAddress(address.begin(), address.end());
            // The address also serves as the name; the display name in front of the brackets is
            // not kept.
            message.Recipients.push_back({kind, wideAddress, L"SMTP", wideAddress, true});
        }
    }
    // Set in every case, so an import without a body replaces an earlier body with empty text.
    message.Props[PR_BODY_W] = std::wstring(body.begin(), body.end());
}

// Imports MIME text into a TMessage and passes exports on to ExportMime. The only state between
// calls is the address book, on which it holds a reference until another is set or the converter
// goes away.
class TConverter : public TObject<IConverter> {
public:
    ~TConverter() override {
        if (FBook) FBook->Release();
    }

    // Optional; null drops the book.
    STDMETHOD(SetAdrBook)(void* book) override {
        if (FBook) FBook->Release();
        // A plain cast without QueryInterface, so the caller must pass the IAddrBook pointer
        // itself and not another interface of the object.
        FBook = static_cast<IAddrBook*>(book);
        if (FBook) FBook->AddRef();
        return S_OK;
    }
    STDMETHOD(SetEncoding)(ULONG encoding) override { return encoding >= 1 && encoding <= 5 ? S_OK : E_INVALIDARG; }
    STDMETHOD(Slot5)() override { return E_NOTIMPL; }
    STDMETHOD(MIMEToMAPI)(IStream* stream, IMessage* target, const char* folder, ULONG flags) override {
        // The complete set of accepted import flags; a single bit outside it refuses the whole
        // call.
        constexpr ULONG kImportFlags = 0x2 | 0x20 | 0x80 | 0x8000 | 0x200000;
        if (folder) {
            Violation("MIMEToMAPI with a folder text, which must be null");
            return E_INVALIDARG;
        }
        if (flags & ~kImportFlags) {
            Violation("MIMEToMAPI with a flag that is not documented for import: " + std::to_string(flags));
            return E_INVALIDARG;
        }
        // Only a TMessage can take the import. Another kind of message, or null, gives a null
        // pointer here and is refused below.
        auto* message = dynamic_cast<TMessage*>(target);
        if (!stream || !message) return E_INVALIDARG;
        // Comes before the stream is read, so a configured failure leaves both the stream and the
        // target message as they were.
        if (const HRESULT failure = Failure("MIMEToMAPI")) return failure;
        std::string mime;
        char buffer[4096];
        ULONG read = 0;
        while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) mime.append(buffer, read);
        message->Mime = mime;
        message->MimeFlags = flags;
        // A second import into the same message replaces the recipients instead of adding to them.
        message->Recipients.clear();
        // The flag 0x20 decides whether Bcc lines become recipients.
        ConvertHeaders(mime, flags & 0x20, *message);
        // The text is taken for a mail that was received and read: the import never marks a message unsent.
        message->Props[PR_MESSAGE_FLAGS] = int32_t{MSGFLAG_READ};
        return S_OK;
    }
    STDMETHOD(MAPIToMIMEStm)(IMessage* message, IStream* stream, ULONG flags) override {
        // The book is null when none was set, and is passed on like that.
        return ExportMime(message, stream, flags, FBook);
    }
    // The placeholders of the real converter's method table must never be called.
    STDMETHOD(Slot8)() override { return Placeholder(8); }
    STDMETHOD(Slot9)() override { return Placeholder(9); }
    STDMETHOD(Slot10)() override { return Placeholder(10); }
    STDMETHOD(SetTextWrapping)(BOOL, ULONG) override { return S_OK; }
    STDMETHOD(SetSaveFormat)(ULONG format) override {
        // SAVE_RFC822 (uuencode) and SAVE_RFC1521 (MIME) are all there is.
        if (format > 1) return E_INVALIDARG;
        Note("{\"call\":\"SetSaveFormat\",\"format\":" + std::to_string(format) + "}");
        return S_OK;
    }
    STDMETHOD(Slot13)() override { return Placeholder(13); }
    STDMETHOD(SetCharset)(BOOL, void*, ULONG) override { return S_OK; }

private:
    IAddrBook* FBook = nullptr;

    // Notes the slot number, so the journal tells which position of the method table a wrong call
    // reached.
    static HRESULT Placeholder(int slot) {
        Violation("a placeholder of the converter was called: slot " + std::to_string(slot));
        return E_NOTIMPL;
    }

protected:
    bool Answers(REFIID iid) const override { return iid == IID_IUnknown || iid == kConverterIid; }
};

// One factory class serves both kinds of object; the class ID given at construction decides what
// it makes.
class TFactory : public TObject<IClassFactory> {
public:
    explicit TFactory(CLSID kind) : FKind(kind) {}

    STDMETHOD(CreateInstance)(IUnknown* outer, REFIID iid, void** object) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        IUnknown* created =
            FKind == kConverterClass ? static_cast<IUnknown*>(new TConverter) : static_cast<IUnknown*>(new TManager);
        // A new object starts with one reference and QueryInterface adds the caller's. The Release
        // after it leaves the caller as sole owner, or destroys the object when the interface was
        // refused.
        const HRESULT result = created->QueryInterface(iid, object);
        created->Release();
        return result;
    }
    STDMETHOD(LockServer)(BOOL) override { return S_OK; }

protected:
    bool Answers(REFIID iid) const override { return iid == IID_IUnknown || iid == IID_IClassFactory; }

private:
    CLSID FKind;
};

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" __declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID kind, REFIID iid, void** object) {
    // Only the converter and the account manager can be created. The factory's references are
    // balanced as in CreateInstance, so a refused interface leaks nothing.
    if (kind != kConverterClass && kind != kManagerClass) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new TFactory(kind);
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

// Never unloaded by COM: the test reads the journal from the same module.
extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
