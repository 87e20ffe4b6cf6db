// The Simple MAPI entry points of the stand-in. A send is written to the journal with the content of each file,
// which the client has to read before it returns. Built with STANDIN_ANSI_ONLY, it is a plainer client that offers
// only the ANSI send, under undecorated names.
#include "tests/support/mail_client/client.h"

#include <mapi.h>

namespace standin {
namespace {

// One form for recipients from both sends. The texts are already UTF-8, so Send need not know
// which character set its caller used.
struct TSimpleRecipient {
    ULONG Kind;
    std::string Name;
    std::string Address;
};

// Name is empty when the caller gave no file name; Send writes it as it is and does not derive one
// from the path.
struct TSimpleFile {
    std::string Path;
    std::string Name;
};

// Exclusive access proves that the caller closed the file.
bool ReadClosedFile(const std::string& pathUtf8, std::string& content, ULONG& error) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, pathUtf8.c_str(), -1, nullptr, 0);
    // If the path cannot be converted, size is 0 and the path stays empty. Opening it then fails,
    // and the file is reported as not found.
    std::wstring path(size > 0 ? size - 1 : 0, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, pathUtf8.c_str(), -1, path.data(), size);
    // Share mode 0 makes the open fail while another handle still has the file open for reading,
    // writing or deletion.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A sharing violation has its own error, which tells a file still in use from one that is
        // missing. Other causes, such as denied access, count as not found.
        error =
            GetLastError() == ERROR_SHARING_VIOLATION ? MAPI_E_ATTACHMENT_OPEN_FAILURE : MAPI_E_ATTACHMENT_NOT_FOUND;
        return false;
    }
    // The content is gathered in pieces of up to 4096 bytes: a file of 10000 bytes arrives as
    // 4096, 4096 and 1808, and the read of 0 bytes ends the loop. Lengths are passed along, so
    // zero bytes in the file are kept.
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) content.append(buffer, read);
    CloseHandle(file);
    return true;
}

// What the documentation leaves to the caller: reserved words zero, flags of the call's own set only.
bool Allowed(const char* call, const char* what, ULONG value, ULONG allowed) {
    // Passes if no bit lies outside the allowed set: 0x9 against 0x1 leaves 0x8 and is refused.
    // With an allowed set of 0 the value itself must be 0, which is how reserved words are
    // checked.
    if ((value & ~allowed) == 0) return true;
    Violation(std::string(call) + " with " + what + " " + std::to_string(value));
    return false;
}

// The sets that WellFormed passes to Allowed. A bit missing here makes both sends answer
// MAPI_E_FAILURE, so a newly accepted flag has to be added first.
constexpr ULONG kSendFlags = MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG | 0x4 | 0x40000;
constexpr ULONG kMessageFlags = MAPI_RECEIPT_REQUESTED | MAPI_SENT | MAPI_UNREAD;
constexpr ULONG kFileFlags = MAPI_OLE | MAPI_OLE_STATIC;

// The fields that both forms of the message share.
template <class Message>
bool WellFormed(const char* call, const Message* message, FLAGS flags, ULONG reserved) {
    // A null message is refused without a violation in the journal.
    if (!message) return false;
    // The chain stops at the first value that is not allowed, so at most one of these is reported.
    bool good = Allowed(call, "flags", flags, kSendFlags) && Allowed(call, "a reserved word", reserved, 0) &&
                Allowed(call, "a reserved word in the message", message->ulReserved, 0) &&
                Allowed(call, "message flags", message->flFlags, kMessageFlags);
    // Has to come before the loops, which index both arrays. It runs even if a check above failed,
    // so one message can report two violations.
    if ((message->nRecipCount && !message->lpRecips) || (message->nFileCount && !message->lpFiles)) {
        Violation(std::string(call) + " with a count but no array");
        return false;
    }
    for (ULONG index = 0; good && index < message->nRecipCount; ++index) {
        good = Allowed(call, "a reserved word in a recipient", message->lpRecips[index].ulReserved, 0);
    }
    for (ULONG index = 0; good && index < message->nFileCount; ++index) {
        good = Allowed(call, "a reserved word in a file", message->lpFiles[index].ulReserved, 0) &&
               Allowed(call, "file flags", message->lpFiles[index].flFlags, kFileFlags);
    }
    return good;
}

// The common end of both sends. The order of the checks decides which error a caller sees:
// session, then recipients, then files, then a failure set for the call. The send itself is noted
// only after all of them have passed.
ULONG Send(const char* call, LHANDLE session, FLAGS flags, const std::string& subject, const std::string& text,
           FLAGS messageFlags, const std::vector<TSimpleRecipient>& recipients, const std::vector<TSimpleFile>& files,
           bool messageType) {
    // Session 0 means that the caller has no session, and is let through. Other handles must come
    // from MAPILogon and not be logged off yet.
    if (session != 0 && !Client().SimpleSessions.contains(session)) return MAPI_E_INVALID_SESSION;
    // Both bits of 0xC must be set for this to apply: 0x8 or 0x4 alone passes, and so does the
    // pair when the session is 0.
    if ((flags & 0xC) == 0xC && session != 0) return MAPI_E_INVALID_SESSION;
    const bool dialog = flags & MAPI_DIALOG;
    // With a dialog the user can still add recipients, so an empty list is an error only without
    // one.
    if (!dialog && recipients.empty()) return MAPI_E_INVALID_RECIPS;
    std::string json = std::string("{\"call\":\"") + call + "\",\"flags\":" + std::to_string(flags) +
                       ",\"subject\":" + Quote(subject) + ",\"text\":" + Quote(text) +
                       ",\"receipt\":" + ((messageFlags & MAPI_RECEIPT_REQUESTED) ? "true" : "false") +
                       ",\"messageType\":" + (messageType ? "true" : "false") + ",\"recipients\":[";
    for (size_t index = 0; index < recipients.size(); ++index) {
        const TSimpleRecipient& recipient = recipients[index];
        // The range runs from 1 to 3, so an originator, class 0, is not accepted as a recipient.
        if (recipient.Kind < MAPI_TO || recipient.Kind > MAPI_BCC) return MAPI_E_BAD_RECIPTYPE;
        // The prefix is required and case-sensitive: an address without it, one starting with
        // "smtp:" and an empty one are all refused.
        if (!recipient.Address.starts_with("SMTP:")) return MAPI_E_UNKNOWN_RECIPIENT;
        json += std::string(index ? "," : "") + "{\"kind\":" + std::to_string(recipient.Kind) +
                ",\"name\":" + Quote(recipient.Name) + ",\"address\":" + Quote(recipient.Address) + "}";
    }
    json += "],\"files\":[";
    // Every path is tried, and each one that does not open is noted, before the send fails with the first error.
    ULONG failed = SUCCESS_SUCCESS;
    for (size_t index = 0; index < files.size(); ++index) {
        std::string content;
        ULONG error = 0;
        if (!ReadClosedFile(files[index].Path, content, error)) {
            Note(std::string("{\"call\":\"unopened file\",\"path\":") + Quote(files[index].Path) +
                 ",\"error\":" + std::to_string(error) + "}");
            // Keeps the error of the first file that failed; later ones are noted but do not
            // replace it.
            if (failed == SUCCESS_SUCCESS) failed = error;
            continue;
        }
        // The comma depends on the index, not on what was written before. That holds because a
        // skipped file makes the send fail below, and this text is then dropped.
        json += std::string(index ? "," : "") + "{\"path\":" + Quote(files[index].Path) +
                ",\"name\":" + Quote(files[index].Name) + ",\"content\":" + Quote(content) + "}";
    }
    if (failed != SUCCESS_SUCCESS) return failed;
    json += "]}";
    // Asked after the files were read, so a send that is made to fail still finds files that are
    // missing or open.
    if (const HRESULT failure = Failure(call)) return static_cast<ULONG>(failure);
    Note(json);
    // With a dialog the configured result is returned, although the send is already in the
    // journal. An entry there does not prove that the caller was told of success.
    return dialog ? Client().Config.SimpleDialogResult : SUCCESS_SUCCESS;
}

// Goes through UTF-16, since Windows has no direct conversion from the ANSI code page to UTF-8. A
// null text becomes an empty one, so the journal does not tell the two apart.
std::string Ansi(const char* text) {
    if (!text) return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(size > 0 ? size - 1 : 0, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
    return Utf8(wide);
}

#ifndef STANDIN_ANSI_ONLY
std::string Wide(const wchar_t* text) { return text ? Utf8(text) : std::string(); }
#endif

// The wide structures: the layout of the ANSI ones with UTF-16 texts.
struct RecipW {
    // Order and types of the fields must stay as they are, because MAPISendMailW reads the
    // caller's memory through them. The names matter too: WellFormed uses them for both forms of
    // the message.
    ULONG ulReserved, ulRecipClass;
    const wchar_t *lpszName, *lpszAddress;
    ULONG ulEIDSize;
    void* lpEntryID;
};
struct FileW {
    ULONG ulReserved, flFlags, nPosition;
    const wchar_t *lpszPathName, *lpszFileName;
    void* lpFileType;
};
struct MessageW {
    ULONG ulReserved;
    const wchar_t *lpszSubject, *lpszNoteText, *lpszMessageType, *lpszDateReceived, *lpszConversationID;
    FLAGS flFlags;
    RecipW* lpOriginator;
    ULONG nRecipCount;
    RecipW* lpRecips;
    ULONG nFileCount;
    FileW* lpFiles;
};

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" {

__declspec(dllexport) ULONG WINAPI
    MAPILogon(ULONG_PTR, LPSTR profile, LPSTR, FLAGS flags, ULONG reserved, LPLHANDLE session) {
    Touched("MAPILogon");
    // Noted before the arguments are checked, so refused logons are in the journal as well.
    Note("{\"call\":\"MAPILogon\",\"profile\":" + Quote(Ansi(profile)) + ",\"flags\":" + std::to_string(flags) + "}");
    constexpr ULONG kLogonFlags = MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_FORCE_DOWNLOAD | MAPI_PASSWORD_UI;
    if (!session || !Allowed("MAPILogon", "flags", flags, kLogonFlags) ||
        !Allowed("MAPILogon", "a reserved word", reserved, 0)) {
        return MAPI_E_FAILURE;
    }
    if (const HRESULT failure = Failure("MAPILogon")) return static_cast<ULONG>(failure);
    *session = Client().NextSimpleSession++;
    // Registers the handle, which Send and MAPILogoff look up. It stays valid until MAPILogoff
    // removes it.
    Client().SimpleSessions.insert(*session);
    return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS flags, ULONG reserved) {
    Touched("MAPILogoff");
    if (!Allowed("MAPILogoff", "flags", flags, 0) || !Allowed("MAPILogoff", "a reserved word", reserved, 0))
        return MAPI_E_FAILURE;
    // erase gives 0 for a handle that is not registered, so a second logoff of the same session is
    // reported.
    if (!Client().SimpleSessions.erase(session)) {
        Violation("MAPILogoff of a session that is not logged on");
        return MAPI_E_INVALID_SESSION;
    }
    return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI
    MAPISendMail(LHANDLE session, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG reserved) {
    Touched("MAPISendMail");
    // Must come first: the loops below trust the counts and read the arrays without further
    // checks.
    if (!WellFormed("MAPISendMail", message, flags, reserved)) return MAPI_E_FAILURE;
    std::vector<TSimpleRecipient> recipients;
    for (ULONG index = 0; index < message->nRecipCount; ++index) {
        const MapiRecipDesc& recipient = message->lpRecips[index];
        recipients.push_back({recipient.ulRecipClass, Ansi(recipient.lpszName), Ansi(recipient.lpszAddress)});
    }
    std::vector<TSimpleFile> files;
    for (ULONG index = 0; index < message->nFileCount; ++index) {
        files.push_back({Ansi(message->lpFiles[index].lpszPathName), Ansi(message->lpFiles[index].lpszFileName)});
    }
    return Send("MAPISendMail", session, flags, Ansi(message->lpszSubject), Ansi(message->lpszNoteText),
                message->flFlags, recipients, files, message->lpszMessageType != nullptr);
}

#ifndef STANDIN_ANSI_ONLY
__declspec(dllexport) ULONG WINAPI MAPISendMailW(LHANDLE session, ULONG_PTR, void* data, FLAGS flags, ULONG reserved) {
    Touched("MAPISendMailW");
    // Answered before the message is looked at, so a client without the wide send gives the same
    // answer for malformed data and reports no violation.
    if (!Client().Config.WideSend) return MAPI_E_NOT_SUPPORTED;
    const auto* message = static_cast<const MessageW*>(data);
    if (!WellFormed("MAPISendMailW", message, flags, reserved)) return MAPI_E_FAILURE;
    std::vector<TSimpleRecipient> recipients;
    for (ULONG index = 0; index < message->nRecipCount; ++index) {
        const RecipW& recipient = message->lpRecips[index];
        recipients.push_back({recipient.ulRecipClass, Wide(recipient.lpszName), Wide(recipient.lpszAddress)});
    }
    std::vector<TSimpleFile> files;
    for (ULONG index = 0; index < message->nFileCount; ++index) {
        files.push_back({Wide(message->lpFiles[index].lpszPathName), Wide(message->lpFiles[index].lpszFileName)});
    }
    // Of the message type only its presence is passed on; the text itself does not reach the
    // journal.
    return Send("MAPISendMailW", session, flags, Wide(message->lpszSubject), Wide(message->lpszNoteText),
                message->flFlags, recipients, files, message->lpszMessageType != nullptr);
}
#endif

}  // extern "C"
