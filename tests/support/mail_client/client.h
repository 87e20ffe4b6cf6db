// Inside the stand-in mail client: its state, its buffers and the base of its objects. It is strict: what the MAPI
// documentation forbids is refused and noted as a violation in the journal.
#pragma once

#include <windows.h>

#include <mapix.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace standin {

// A value of a property as the client keeps it.
using TValue = std::variant<int32_t, bool, std::wstring, std::string>;  // std::string holds bytes or ANSI text
using TProps = std::map<ULONG, TValue>;

struct TAccount {
    TProps Props;  // by account property tag
};

struct TRecipient {
    ULONG Kind = 0;
    std::wstring Name;
    std::wstring Type;
    std::wstring Address;
    bool HasEntryId = false;
};

struct TConfig {
    std::vector<std::pair<std::string, bool>> Profiles{{"Outlook", true}};
    std::vector<TAccount> Accounts;
    std::vector<DWORD> Order;
    std::map<std::string, HRESULT> Failures;  // by call name
    HRESULT ShowFormResult = S_OK;
    ULONG SimpleDialogResult = 0;
    bool WideSend = true;
    size_t GetNextFailsAt = 0;   // the first account for which a configured failure of GetNext comes
    bool StorePassword = false;  // the default store asks for a password before it opens
};

// The stand-in's whole state; calls come from one thread, but the lock keeps the journal whole anyway.
struct TClient {
    std::recursive_mutex Lock;
    TConfig Config;
    std::vector<std::string> Journal;             // JSON objects
    std::map<void*, std::vector<void*>> Buffers;  // MAPIAllocateBuffer blocks with their MAPIAllocateMore blocks
    std::atomic<int> LiveObjects = 0;
    int Initialized = 0;
    std::vector<bool> ComInitialized;  // for each MAPIInitialize: whether it brought COM up
    std::string LoggedOnProfile;
    std::set<LHANDLE> SimpleSessions;
    LHANDLE NextSimpleSession = 100;
};

TClient& Client();

// Appends a JSON object to the journal.
void Note(const std::string& json);
void Violation(const std::string& text);

// Writes the call to the watch file, when a test has asked for one (StandInWatch): written at once, so that what
// happens while the process exits is seen too. While a host unloads the library (StandInUnloading), the call is a
// violation.
void Touched(const char* call);

// The configured failure of a call, or S_OK.
HRESULT Failure(const char* call);

// ---- JSON helpers for the journal ----
std::string Quote(const std::string& utf8);
std::string Utf8(const std::wstring& text);
std::string PropsJson(const TProps& props);
std::string RecipientsJson(const std::vector<TRecipient>& recipients);

// ---- Buffers ----
SCODE Allocate(ULONG size, void** buffer);
SCODE AllocateMore(ULONG size, void* parent, void** buffer);
bool IsBuffer(void* buffer);
// Hands out an entry ID as MAPI does: its bytes in an allocation of their own, and their number.
void HandOutEntryId(const std::string& bytes, ULONG* size, LPENTRYID* id);
ULONG FreeBuffer(void* buffer);

// Copies the properties into one MAPI allocation: values first, texts and bytes behind them.
SPropValue* ToPropArray(const std::vector<std::pair<ULONG, const TValue*>>& values);

// Reads one SPropValue into a client value; false for a type the client does not keep.
bool FromProp(const SPropValue& prop, TValue& value);

// ---- Objects ----
template <class... Interfaces>
class TObject : public Interfaces... {
public:
    TObject() { ++Client().LiveObjects; }
    TObject(const TObject&) = delete;
    virtual ~TObject() { --Client().LiveObjects; }

    STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!Answers(iid)) return E_NOINTERFACE;
        *object = static_cast<void*>(static_cast<First*>(this));
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override {
        Touched("AddRef");
        return ++FReferences;
    }
    STDMETHOD_(ULONG, Release)() override {
        Touched("Release");
        const ULONG left = --FReferences;
        if (left == 0) delete this;
        return left;
    }

    ULONG References() const { return FReferences; }

protected:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    virtual bool Answers(REFIID iid) const = 0;

private:
    std::atomic<ULONG> FReferences = 1;
};

// What every method that the client does not offer answers.
#define STANDIN_REFUSED \
    override { return MAPI_E_NO_SUPPORT; }

}  // namespace standin
