// A host that sends one mail through ornmail.dll, as an integrator would: it writes the mail as MIME text, builds
// the request with the account and its enciphered password, calls SendSMTPMail and reads and empties the DLL message
// log.
//
//     example_host HOST PORT USER PASSWORD
//
// The password key and vector are the library's settings ORNMAIL_PASSWORD_KEY and ORNMAIL_PASSWORD_IV, 16 characters
// each; the host enciphers with the same ones.
#include <windows.h>

#include <bcrypt.h>
#include <shellapi.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "ornmail.h"

namespace {

std::string Base64(const std::string& bytes) {
    DWORD size = 0;
    const auto data = reinterpret_cast<const BYTE*>(bytes.data());
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    CryptBinaryToStringA(data, bytes.size(), flags, nullptr, &size);
    std::string text(size, '\0');
    CryptBinaryToStringA(data, bytes.size(), flags, text.data(), &size);
    text.resize(size);
    return text;
}

std::string FromBase64(const std::string& text) {
    DWORD size = text.size();
    std::string bytes(size, '\0');
    CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(bytes.data()), &size, nullptr,
                         nullptr);
    bytes.resize(size);
    return bytes;
}

std::string Convert(const std::string& text, UINT from, UINT to) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(MultiByteToWideChar(from, 0, text.data(), text.size(), wide.data(), wide.size()));
    std::string out(4 * wide.size(), '\0');
    out.resize(WideCharToMultiByte(to, 0, wide.data(), wide.size(), out.data(), out.size(), nullptr, nullptr));
    return out;
}

// The arguments in UTF-8, as the requests carry texts. The ANSI arguments of main would lose what the code page lacks,
// and their bytes are no UTF-8: a password with umlauts would reach the library with U+FFFD in their place.
std::vector<std::string> Utf8Arguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 0; arguments && i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(size > 0 ? size : 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, argument.data(), size, nullptr, nullptr);
        argument.resize(argument.size() - 1);
        result.push_back(std::move(argument));
    }
    LocalFree(arguments);
    return result;
}

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    if (!value || std::string(value).size() != 16) throw std::runtime_error(std::string(name) + " needs 16 characters");
    return value;
}

// AES-128-CBC with PKCS#7 padding over the Base64 of the UTF-8 password; the cipher bytes travel as ANSI text.
std::string EncipherPassword(const std::string& utf8Password) {
    std::string plain = Base64(utf8Password), key = Setting("ORNMAIL_PASSWORD_KEY"),
                iv = Setting("ORNMAIL_PASSWORD_IV");
    BCRYPT_ALG_HANDLE aes = nullptr;
    BCRYPT_KEY_HANDLE handle = nullptr;
    std::string cipher(plain.size() + 16, '\0');
    ULONG size = 0;
    const auto bytes = [](std::string& s) { return reinterpret_cast<PUCHAR>(s.data()); };
    const bool failed = BCryptOpenAlgorithmProvider(&aes, BCRYPT_AES_ALGORITHM, nullptr, 0) ||
                        BCryptGenerateSymmetricKey(aes, &handle, nullptr, 0, bytes(key), key.size(), 0) ||
                        BCryptEncrypt(handle, bytes(plain), plain.size(), nullptr, bytes(iv), iv.size(), bytes(cipher),
                                      cipher.size(), &size, BCRYPT_BLOCK_PADDING);
    BCryptDestroyKey(handle);
    BCryptCloseAlgorithmProvider(aes, 0);
    if (failed) throw std::runtime_error("cannot encipher the password");
    cipher.resize(size);
    return Convert(cipher, CP_ACP, CP_UTF8);
}

std::string JsonString(const std::string& utf8) {
    std::string json = "\"";
    for (const unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + '"';
}

// The mail as the host's mail component would write it: "Grüße aus Köln" as an encoded word, a body in
// quoted-printable UTF-8, and an attachment in Base64.
std::string MimeText() {
    const std::string attachment = "Artikel;Preis\r\nKaffee;4,20\r\nTee;3,10\r\n";
    return "From: Anna Beispiel <anna@example.org>\r\n"
           "To: Bert Muster <bert@example.com>\r\n"
           "Subject: =?UTF-8?B?" +
           Base64(
               "Gr\xC3\xBC\xC3\x9F"
               "e aus K\xC3\xB6ln") +
           "?=\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"demo-boundary\"\r\n"
           "\r\n"
           "--demo-boundary\r\n"
           "Content-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "\r\n"
           "Hallo Bert,\r\n"
           "anbei die Preisliste. Sch=C3=B6ne Gr=C3=BC=C3=9Fe, Anna\r\n"
           "--demo-boundary\r\n"
           "Content-Type: text/csv; name=\"preise.csv\"\r\n"
           "Content-Disposition: attachment; filename=\"preise.csv\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n" +
           Base64(attachment) +
           "\r\n"
           "--demo-boundary--\r\n";
}

template <class Function>
Function Export(HMODULE library, const char* name) {
    const auto address = reinterpret_cast<void*>(GetProcAddress(library, name));
    if (!address) throw std::runtime_error(std::string("ornmail.dll lacks ") + name);
    return reinterpret_cast<Function>(address);
}

}  // namespace

int main() {
    const std::vector<std::string> argv = Utf8Arguments();
    if (argv.size() != 5) {
        std::fputs("usage: example_host HOST PORT USER PASSWORD\n", stderr);
        return 2;
    }
    const HMODULE library = LoadLibraryW(L"ornmail.dll");
    if (!library) return 1;
    try {
        const auto sendSmtpMail = Export<decltype(&SendSMTPMail)>(library, "SendSMTPMail");
        const auto getMessages = Export<decltype(&GetDLLMessages)>(library, "GetDLLMessages");
        const auto deleteMessages = Export<decltype(&DeleteDLLMessages)>(library, "DeleteDLLMessages");

        const std::string json = "{\"mailAccount\":{\"host\":" + JsonString(argv[1]) + ",\"port\":" + argv[2] +
                                 ",\"mailAdress\":\"anna@example.org\",\"protocolKind\":\"ums_SMTP\","
                                 "\"tLSMode\":\"mtmStartTLS\",\"sASL_Authentification\":true,\"username\":" +
                                 JsonString(argv[3]) + ",\"password\":" + JsonString(EncipherPassword(argv[4])) +
                                 "},\"mailMessageText\":" + JsonString(MimeText()) + "}";
        const std::string request = Base64(json);
        const int32_t result = sendSmtpMail(request.c_str(), static_cast<int32_t>(request.size()));
        std::printf("SendSMTPMail: %d\n", result);

        // The DLL message log, by the two-call protocol.
        const int32_t length = getMessages(nullptr, 0);
        if (length > 0) {
            std::string answer(length + 1, '\0');
            getMessages(answer.data(), length);
            std::printf("DLL message log: %s\n", FromBase64(answer.c_str()).c_str());
        }
        // The log keeps every entry until the host deletes it. It holds that a send failed, not why: the reason goes
        // to the logging module of the developer mode.
        deleteMessages();
        FreeLibrary(library);
        return result == ORN_OK ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        FreeLibrary(library);
        return 1;
    }
}
