// The stand-in's state, journal and buffers, and the exports through which a test drives it.
#include <rapidjson/document.h>

#include <cstring>
#include <memory>

#include "tests/support/mail_client/client.h"

// windows.h renames this method.
#undef GetObject

namespace standin {

// The pointer is never deleted, so no destructor runs at exit and a release that comes late still
// finds its counters and lock. The first call creates the state, and the language runs that
// initialization once even when threads race for it.
TClient& Client() {
    static TClient* client = new TClient;  // lives as long as the process: the library may be unloaded late
    return *client;
}

// Stores the text as it stands, so the caller must pass one complete JSON object: StandInJournal
// joins the entries with commas and checks nothing. The lock is recursive, which lets AllocateMore
// and FreeBuffer note a violation while they hold it.
void Note(const std::string& json) {
    const std::scoped_lock lock(Client().Lock);
    Client().Journal.push_back(json);
}

// Only records the breach. It stops nothing, so each caller still decides which result code to
// return or whether to carry on.
void Violation(const std::string& text) { Note("{\"call\":\"violation\",\"text\":" + Quote(text) + "}"); }

// Looks the name up exactly as the test configured it. The stored code need not be an error: a
// success code other than S_OK comes back as well, and ExportMime uses that for a partial
// conversion.
HRESULT Failure(const char* call) {
    const std::scoped_lock lock(Client().Lock);
    const auto found = Client().Config.Failures.find(call);
    return found == Client().Config.Failures.end() ? S_OK : found->second;
}

// Makes a JSON string literal with its quotes. Bytes from 0x20 up pass unchanged, so UTF-8
// sequences survive; control characters become escapes of four hex digits, a line feed for
// instance 000a. The cast to unsigned char matters where char is signed: a lead byte such as 0xC3
// would otherwise be negative and count as a control character.
std::string Quote(const std::string& utf8) {
    std::string text = "\"";
    for (const char c : utf8) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Backslash, u, four digits and the terminator take seven bytes.
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            text += escaped;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

// Converts in two passes, first to measure and then to write. The length is passed explicitly, so
// no terminator is counted and embedded zeros are kept. Empty text returns early because
// WideCharToMultiByte treats a length of 0 as an error.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

namespace {

// With -1 as the length the terminator is counted too: "ab" measures 3 and gives a string of 2
// characters. The second call then writes its zero onto the string's own terminator. A size of 0
// (failure) or 1 (empty text) gives an empty string.
std::wstring FromUtf8(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(size > 0 ? size - 1 : 0, L'\0');
    if (size > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    return wide;
}

// Numbers and flags become bare JSON values and wide text a quoted string. What remains is the
// byte alternative, written as hex, so ANSI text appears as hex too: "AB" is shown as "4142".
std::string ValueJson(const TValue& value) {
    if (const auto* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    if (const auto* text = std::get_if<std::wstring>(&value)) return Quote(Utf8(*text));
    std::string hex;
    for (const char byte : std::get<std::string>(value)) {
        // Two digits and the terminator. Without the cast to unsigned char, a byte such as 0xFF
        // could be sign-extended and print as eight digits, which would be cut to fit.
        char pair[3];
        snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(byte));
        hex += pair;
    }
    return Quote(hex);
}

}  // namespace

// The map is ordered by tag, so equal properties give equal text whatever the order in which they
// were set.
std::string PropsJson(const TProps& props) {
    std::string json = "{";
    for (const auto& [tag, value] : props) {
        char name[16];
        snprintf(name, sizeof name, "0x%08lX", tag);
        // A size above 1 means that something already follows the opening brace, so commas stand
        // only between members.
        if (json.size() > 1) json += ',';
        json += Quote(name) + ":" + ValueJson(value);
    }
    return json + "}";
}

std::string RecipientsJson(const std::vector<TRecipient>& recipients) {
    std::string json = "[";
    for (const TRecipient& recipient : recipients) {
        if (json.size() > 1) json += ',';
        json += "{\"kind\":" + std::to_string(recipient.Kind) + ",\"name\":" + Quote(Utf8(recipient.Name)) +
                ",\"type\":" + Quote(Utf8(recipient.Type)) + ",\"address\":" + Quote(Utf8(recipient.Address)) +
                ",\"entryId\":" + (recipient.HasEntryId ? "true" : "false") + "}";
    }
    return json + "]";
}

// Gives a zeroed block and registers it as a root with no children. A size of 0 still allocates
// one byte, so that success comes with a real pointer that can be registered and freed.
SCODE Allocate(ULONG size, void** buffer) {
    if (!buffer) return MAPI_E_INVALID_PARAMETER;
    *buffer = calloc(1, size ? size : 1);
    if (!*buffer) return MAPI_E_NOT_ENOUGH_MEMORY;
    const std::scoped_lock lock(Client().Lock);
    // The subscript alone creates the entry with its empty child list; this is what makes the
    // block known to IsBuffer, AllocateMore and FreeBuffer.
    Client().Buffers[*buffer];
    return S_OK;
}

// The new block is only listed under its root and gets no entry of its own. A child therefore
// cannot serve as parent for another block, nor be freed separately; both are noted as violations.
SCODE AllocateMore(ULONG size, void* parent, void** buffer) {
    if (!buffer) return MAPI_E_INVALID_PARAMETER;
    const std::scoped_lock lock(Client().Lock);
    const auto found = Client().Buffers.find(parent);
    if (found == Client().Buffers.end()) {
        Violation("MAPIAllocateMore with a parent that MAPIAllocateBuffer did not give");
        return MAPI_E_INVALID_PARAMETER;
    }
    *buffer = calloc(1, size ? size : 1);
    if (!*buffer) return MAPI_E_NOT_ENOUGH_MEMORY;
    found->second.push_back(*buffer);
    return S_OK;
}

// True for root blocks only; a block from AllocateMore answers false.
bool IsBuffer(void* buffer) {
    const std::scoped_lock lock(Client().Lock);
    return Client().Buffers.contains(buffer);
}

// Frees a root together with its children. Null is accepted silently, before Touched, so it leaves
// no line in the watch file. The result is S_OK even for an unknown block; the journal is where
// the breach shows.
ULONG FreeBuffer(void* buffer) {
    if (!buffer) return S_OK;
    Touched("MAPIFreeBuffer");
    const std::scoped_lock lock(Client().Lock);
    // The lookup comes before any free, so a second free of a block whose entry is gone ends as a
    // journal entry instead of reaching the heap.
    const auto found = Client().Buffers.find(buffer);
    if (found == Client().Buffers.end()) {
        Violation("MAPIFreeBuffer of a block that is no allocation of its own (freed twice, or a child)");
        return S_OK;
    }
    // The entry holds both the child list and the root's address, so it can be erased only after
    // both have been used.
    for (void* child : found->second) free(child);
    free(found->first);
    Client().Buffers.erase(found);
    return S_OK;
}

// The block is a root of its own, so the receiver frees it with FreeBuffer, and until then it
// counts as a held buffer. The size is the exact number of bytes, without a terminator.
void HandOutEntryId(const std::string& bytes, ULONG* size, LPENTRYID* id) {
    void* block = nullptr;
    Allocate(static_cast<ULONG>(bytes.size()), &block);
    memcpy(block, bytes.data(), bytes.size());
    *size = static_cast<ULONG>(bytes.size());
    *id = static_cast<LPENTRYID>(block);
}

// Every text and byte block hangs on the array's root, so one FreeBuffer of the array releases
// everything. The result keeps the order and number of the input. An empty list still gets room
// for one entry, so that the caller has a block to free.
SPropValue* ToPropArray(const std::vector<std::pair<ULONG, const TValue*>>& values) {
    void* block = nullptr;
    if (Allocate(static_cast<ULONG>(sizeof(SPropValue) * (values.size() ? values.size() : 1)), &block) != S_OK)
        return nullptr;
    auto* props = static_cast<SPropValue*>(block);
    for (size_t index = 0; index < values.size(); ++index) {
        const auto& [tag, value] = values[index];
        SPropValue& prop = props[index];
        // A null value stands for a property that was not found. Its entry keeps the id but takes
        // the error type: 0x0037001F becomes 0x0037000A, with the reason in Value.err.
        if (!value) {
            prop.ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
            prop.Value.err = MAPI_E_NOT_FOUND;
            continue;
        }
        prop.ulPropTag = tag;
        void* copy = nullptr;
        // The tag decides which alternative is read, so the stored value must match the type in
        // its tag; std::get throws on a mismatch.
        switch (PROP_TYPE(tag)) {
            case PT_LONG:
                prop.Value.l = std::get<int32_t>(*value);
                break;
            case PT_BOOLEAN:
                prop.Value.b = std::get<bool>(*value);
                break;
            case PT_UNICODE: {
                const auto& text = std::get<std::wstring>(*value);
                // Two bytes for each wide character, terminator included: "ab" takes 6 bytes.
                AllocateMore(static_cast<ULONG>((text.size() + 1) * 2), block, &copy);
                memcpy(copy, text.c_str(), (text.size() + 1) * 2);
                prop.Value.lpszW = static_cast<wchar_t*>(copy);
                break;
            }
            case PT_STRING8: {
                const auto& text = std::get<std::string>(*value);
                AllocateMore(static_cast<ULONG>(text.size() + 1), block, &copy);
                memcpy(copy, text.c_str(), text.size() + 1);
                prop.Value.lpszA = static_cast<char*>(copy);
                break;
            }
            case PT_SYSTIME: {
                // Kept as the eight bytes of the FILETIME.
                const auto& bytes = std::get<std::string>(*value);
                // At most eight bytes are copied. A shorter value leaves the rest at zero, since
                // the array was allocated zeroed.
                memcpy(&prop.Value.ft, bytes.data(), std::min<size_t>(bytes.size(), sizeof prop.Value.ft));
                break;
            }
            case PT_BINARY: {
                const auto& bytes = std::get<std::string>(*value);
                // The extra byte only pads the block; cb below counts the real bytes, so an empty
                // value has a valid pointer and a length of 0.
                AllocateMore(static_cast<ULONG>(bytes.size() + 1), block, &copy);
                memcpy(copy, bytes.data(), bytes.size());
                prop.Value.bin.cb = static_cast<ULONG>(bytes.size());
                prop.Value.bin.lpb = static_cast<LPBYTE>(copy);
                break;
            }
            // A type that has no case above is reported like a missing property, and the rest of
            // the array stays usable.
            default:
                prop.ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
                prop.Value.err = MAPI_E_NOT_FOUND;
        }
    }
    return props;
}

// The counterpart of ToPropArray: texts and bytes are copied, so the value outlives the caller's
// array. A null text pointer reads as empty text, and a type without a case leaves the value
// unchanged. A FILETIME is kept as its raw eight bytes, the form ToPropArray writes back.
bool FromProp(const SPropValue& prop, TValue& value) {
    switch (PROP_TYPE(prop.ulPropTag)) {
        case PT_LONG:
            value = static_cast<int32_t>(prop.Value.l);
            return true;
        case PT_BOOLEAN:
            value = prop.Value.b != 0;
            return true;
        case PT_UNICODE:
            value = std::wstring(prop.Value.lpszW ? prop.Value.lpszW : L"");
            return true;
        case PT_STRING8:
            value = std::string(prop.Value.lpszA ? prop.Value.lpszA : "");
            return true;
        case PT_BINARY:
            value = std::string(reinterpret_cast<const char*>(prop.Value.bin.lpb), prop.Value.bin.cb);
            return true;
        case PT_SYSTIME:
            value = std::string(reinterpret_cast<const char*>(&prop.Value.ft), sizeof prop.Value.ft);
            return true;
        default:
            return false;
    }
}

}  // namespace standin

using namespace standin;

// Replaces the configuration and empties the journal. Answers false for JSON it cannot read.
extern "C" __declspec(dllexport) BOOL WINAPI StandInConfigure(const char* json) {
    // Builds the new configuration aside and installs it at the end, so unreadable JSON leaves the
    // old configuration and journal in place. Null text counts as an empty object, and members
    // that are absent keep the defaults of TConfig. Live objects, buffers and sessions are not
    // reset.
    rapidjson::Document document;
    document.Parse(json ? json : "{}");
    if (document.HasParseError() || !document.IsObject()) return FALSE;
    TConfig config;
    if (document.HasMember("profiles")) {
        // A given list replaces the default profile instead of adding to it.
        config.Profiles.clear();
        for (const auto& profile : document["profiles"].GetArray()) {
            config.Profiles.emplace_back(profile["name"].GetString(),
                                         profile.HasMember("default") && profile["default"].GetBool());
        }
    }
    if (document.HasMember("accounts")) {
        for (const auto& account : document["accounts"].GetArray()) {
            TAccount entry;
            for (const auto& member : account.GetObject()) {
                // Member names are property tags in hex, with or without 0x. An integer is stored
                // as a number; otherwise the type in the tag decides between raw bytes and wide
                // text, so "0x0002001F" with a string value becomes wide text.
                const ULONG tag = strtoul(member.name.GetString(), nullptr, 16);
                if (member.value.IsInt()) {
                    entry.Props[tag] = member.value.GetInt();
                } else if (PROP_TYPE(tag) == PT_BINARY) {
                    entry.Props[tag] = std::string(member.value.GetString());
                } else {
                    entry.Props[tag] = FromUtf8(member.value.GetString());
                }
            }
            config.Accounts.push_back(std::move(entry));
        }
    }
    if (document.HasMember("order")) {
        for (const auto& id : document["order"].GetArray()) config.Order.push_back(id.GetUint());
    }
    if (document.HasMember("fail")) {
        for (const auto& member : document["fail"].GetObject()) {
            // Read as 64 bits because an error code written as a positive number does not fit an
            // int: 2147500037 is 0x80004005, and the cast makes it the negative HRESULT.
            config.Failures[member.name.GetString()] = static_cast<HRESULT>(member.value.GetInt64());
        }
    }
    if (document.HasMember("showFormResult"))
        config.ShowFormResult = static_cast<HRESULT>(document["showFormResult"].GetInt64());
    if (document.HasMember("simpleDialogResult")) config.SimpleDialogResult = document["simpleDialogResult"].GetUint();
    if (document.HasMember("wideSend")) config.WideSend = document["wideSend"].GetBool();
    if (document.HasMember("getNextFailsAt")) config.GetNextFailsAt = document["getNextFailsAt"].GetUint();
    if (document.HasMember("storePassword")) config.StorePassword = document["storePassword"].GetBool();
    // Held until the return, so a reader that takes the lock sees the new configuration and the
    // emptied journal together.
    const std::scoped_lock lock(Client().Lock);
    Client().Config = std::move(config);
    Client().Journal.clear();
    return TRUE;
}

namespace standin {
namespace {

// The invalid handle means that nobody watches; Touched then writes nothing.
HANDLE GWatchFile = INVALID_HANDLE_VALUE;
std::atomic<bool> GUnloading = false;

}  // namespace

// The violation is noted first, and so also without a watch file. Note does not call back into
// this function, so the two cannot recurse.
void Touched(const char* call) {
    // Under the loader lock, MAPI may wait for threads of its own that wait for that lock.
    if (GUnloading) Violation(std::string(call) + " while the library was being unloaded");
    if (GWatchFile == INVALID_HANDLE_VALUE) return;
    const std::string line = std::string(call) + "\n";
    DWORD written = 0;
    WriteFile(GWatchFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace standin

// From now on writes every release, freed buffer, logoff and uninitialisation to the file, one line each.
extern "C" __declspec(dllexport) BOOL WINAPI StandInWatch(const wchar_t* path) {
    // CREATE_ALWAYS empties a file left by an earlier run, and FILE_SHARE_READ lets the test read
    // while the handle is still open.
    GWatchFile =
        CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return GWatchFile != INVALID_HANDLE_VALUE;
}

// Between the two calls a host unloads the library that uses the stand-in: every call that reaches the stand-in
// meanwhile is a violation.
extern "C" __declspec(dllexport) void WINAPI StandInUnloading(BOOL unloading) { GUnloading = unloading != FALSE; }

// Writes a line of the test's own to the watch file.
extern "C" __declspec(dllexport) void WINAPI StandInMark(const char* text) { Touched(text); }

// The journal as a JSON array, by the two-call protocol: the length without a buffer, else the text.
extern "C" __declspec(dllexport) int WINAPI StandInJournal(char* buffer, int length) {
    // The measured length leaves out the terminator, so the caller must add one: an empty journal
    // "[]" answers 2 and needs a buffer of 3. The lock covers a single call, so entries added
    // between the two calls can cut the text short.
    const std::scoped_lock lock(Client().Lock);
    std::string json = "[";
    for (const std::string& entry : Client().Journal) json += (json.size() > 1 ? "," : "") + entry;
    json += "]";
    if (!buffer || length <= 0) return static_cast<int>(json.size());
    // One place is kept for the terminator; a buffer that is too small gets the beginning of the
    // text.
    const size_t copied = json.copy(buffer, static_cast<size_t>(length) - 1);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}

// What is still held: objects, buffers, initialisations and Simple MAPI sessions. Empty when nothing leaked.
extern "C" __declspec(dllexport) int WINAPI StandInLeaks(char* buffer, int length) {
    const std::scoped_lock lock(Client().Lock);
    std::string text;
    // Counts of zero are left out, which is what makes the text empty when nothing is held.
    const auto add = [&](const char* what, size_t count) {
        if (count) text += std::string(what) + ": " + std::to_string(count) + "\n";
    };
    // Memory handed out by the accounts and the account manager raises this count too.
    add("objects", static_cast<size_t>(Client().LiveObjects.load()));
    // Counts root blocks; children are not counted apart from their root.
    add("buffers", Client().Buffers.size());
    add("initializations", static_cast<size_t>(Client().Initialized));
    add("simple sessions", Client().SimpleSessions.size());
    if (!buffer || length <= 0) return static_cast<int>(text.size());
    const size_t copied = text.copy(buffer, static_cast<size_t>(length) - 1);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}
