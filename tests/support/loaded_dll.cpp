/*
 * Loads the built DLL, finds its exports by name and talks to them as a host does. Requests go in
 * as Base64 of JSON; answers come back as Base64 through two calls, the first for the length and
 * the second for the text. A missing DLL or export throws, while a query that the library refuses
 * gives an empty string. The converters at the end prepare the bytes and JSON for such calls.
 */
#include "tests/support/loaded_dll.h"

#include <rapidjson/reader.h>
#include <wincrypt.h>

#include <stdexcept>

namespace orn::test {
namespace {

// A negative length from the first call is the library's refusal and gives "". Once a length has
// been promised, a failing second call is an error and throws.
std::string TwoCalls(auto&& call) {
    const int length = call(nullptr, 0);
    if (length < 0) return "";
    // One character more than the length, filled with '#', so that the check below can tell
    // whether the library wrote the terminating zero. For a length of 4 the fifth character must
    // have changed to zero.
    std::string text(length + 1, '#');
    if (call(text.data(), length) != ORN_OK || text.back() != '\0') throw std::runtime_error("The second call failed");
    text.pop_back();
    return FromBase64(text);
}

// Remembers the latest key and collects each string that follows a "messageText" key, at any
// depth. The handlers return true because false would stop the parser.
struct TMessageTexts : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TMessageTexts> {
    bool Key(const char* text, size_t size, bool) { return Name.assign(text, size), true; }

    bool String(const char* text, size_t size, bool) {
        if (Name == "messageText") Texts.emplace_back(text, size);
        return true;
    }

    std::string Name;
    std::vector<std::string> Texts;
};

}  // namespace

TLoadedDll::TLoadedDll() : TLoadedDll(ORNMAIL_DLL) {}

TLoadedDll::TLoadedDll(const wchar_t* path) : FHandle(LoadLibraryW(path)) {
    // A throwing constructor leaves no object behind, so the destructor does not run with a null
    // handle.
    if (!FHandle) throw std::runtime_error("ornmail.dll does not load: error " + std::to_string(GetLastError()));
}

// Function pointers from Find must not be used after this, as the code behind them may be
// unloaded.
TLoadedDll::~TLoadedDll() { FreeLibrary(FHandle); }

void* TLoadedDll::Address(const char* name) const {
    const FARPROC address = GetProcAddress(FHandle, name);
    if (!address) throw std::runtime_error(std::string("No export ") + name);
    return reinterpret_cast<void*>(address);
}

// Returns the export's own result unchanged, so that tests can check error codes too.
int TLoadedDll::Command(const char* name, std::string_view json) const {
    const std::string request = ToBase64(json);
    return Find<int32_t(ORN_CALL*)(const char*, int32_t)>(name)(request.c_str(), request.size());
}

std::string TLoadedDll::Ask(const char* name) const { return TwoCalls(Find<int32_t(ORN_CALL*)(char*, int32_t)>(name)); }

std::string TLoadedDll::Ask(const char* name, std::string_view requestJson) const {
    const std::string request = ToBase64(requestJson);
    const auto query = Find<int32_t(ORN_CALL*)(const char*, int32_t, char*, int32_t)>(name);
    return TwoCalls([&](char* buffer, int length) { return query(request.c_str(), request.size(), buffer, length); });
}

std::vector<std::string> TLoadedDll::Messages() const {
    const std::string json = Ask("GetDLLMessages");
    rapidjson::StringStream input(json.c_str());
    TMessageTexts messages;
    // A refused query gives empty text, which is no JSON either and also ends here.
    if (!rapidjson::Reader().Parse(input, messages)) throw std::runtime_error("The message log is no JSON: " + json);
    return messages.Texts;
}

std::string ToBase64(std::string_view bytes) {
    if (bytes.empty()) return "";
    // Windows breaks the text into lines of 64 characters, so 48 bytes become 66 characters with
    // the CRLF. Half as much again, plus 16 for short input, also holds the last line end and the
    // terminator.
    std::string text(bytes.size() * 3 / 2 + 16, '\0');
    DWORD size = text.size();
    if (!CryptBinaryToStringA(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), CRYPT_STRING_BASE64,
                              text.data(), &size)) {
        throw std::runtime_error("Base64 encoding failed");
    }
    // On success the size no longer counts the terminating zero.
    text.resize(size);
    return text;
}

std::string FromBase64(std::string_view text) {
    // Has to be caught here, since a length of 0 would make Windows look for a terminator instead.
    if (text.empty()) return "";
    std::string bytes(text.size(), '\0');
    DWORD size = bytes.size();
    if (!CryptStringToBinaryA(text.data(), text.size(), CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(bytes.data()),
                              &size, nullptr, nullptr)) {
        throw std::runtime_error("Not Base64: " + std::string(text.substr(0, 200)));
    }
    bytes.resize(size);
    return bytes;
}

std::string AnsiToUtf8(std::string_view bytes) {
    std::wstring wide(bytes.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, bytes.data(), bytes.size(), wide.data(), wide.size()));
    // One UTF-16 unit takes at most three bytes in UTF-8, so the buffer is large enough before it
    // is cut to size.
    std::string text(3 * wide.size(), '\0');
    text.resize(WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide.size(), text.data(), text.size(), nullptr, nullptr));
    return text;
}

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += {'\\', c};
        } else if (c == '\r' || c == '\n') {
            json += c == '\r' ? "\\r" : "\\n";
        } else if (c >= 0 && c < ' ') {
            json += {'\\', 'u', '0', '0', static_cast<char>('0' + c / 16), "0123456789ABCDEF"[c % 16]};
        } else {
            json += c;
        }
    }
    return json += '"';
}

}  // namespace orn::test
