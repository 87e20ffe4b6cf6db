/* The binary interface of ornmail.dll (32-bit Windows), for C and C++ hosts.
 *
 * Calling form
 *   Every export is __stdcall, undecorated, at the ordinal named with it; it can be found by name or by ordinal.
 *   The library runs on the caller's thread, starts no thread of its own and must be called from one thread at a
 *   time. No exception leaves an export: failures become the result codes below.
 *
 * Requests (host to library)
 *   A NUL-terminated 8-bit text: Base64 (standard alphabet) of a UTF-8 JSON object. Every character outside the
 *   alphabet is skipped (CR, LF, blanks, "=" padding), so line breaks and missing padding do no harm. The length
 *   argument that goes with it is not used for reading. Members are found ignoring case; unknown members are
 *   ignored; missing ones keep their defaults. A null request, or one that is no JSON object, cannot be decoded.
 *
 * Answers (library to host)
 *   Base64 of UTF-8 JSON, plain ASCII, with CR LF after every 76 characters (also at the very end when the last
 *   whole group of four fills the line). The JSON has no white space; in strings, quote, backslash and slash are
 *   escaped, as are \b \t \n \f \r, and every other character below 32 or above 127 as \u followed by four
 *   upper-case hexadecimal digits. Members keep the order shown at each export. Enumerations travel as their names,
 *   times as "yyyy-mm-ddThh:nn:ss.zzzZ" of the local time (the Z notwithstanding).
 *   A list travels as {"listHelper":[COUNT],"items":[...]}: "items" holds the entries and then one null (or "" in a
 *   list of texts) for each unused place of the list's capacity. Only COUNT tells how many entries there are.
 *
 * The two-call protocol of exports that take (ABuffer, ABufferLen)
 *   1. Call with a null buffer or a length of 0 or less. The result is the answer's length L, NUL not counted, or
 *      ORN_FAILED when there is no answer.
 *   2. Call with a buffer of L + 1 bytes and ABufferLen = L. The result is ORN_OK and the buffer holds the text.
 *   At most ABufferLen characters are copied and the NUL goes behind them, so the buffer must be one byte longer
 *   than ABufferLen says. A shorter ABufferLen gets a cut text and still ORN_OK. Each call does the whole work
 *   again (decodes the request again, asks again, logs again); nothing is kept between the two calls.
 *
 * Command exports that take (AData, ADataLen) answer ORN_OK when the work was done, ORN_FAILED when it was not
 * (also for a null AData or an ADataLen below 1).
 *
 * The DLL message log
 *   The library keeps the errors and warnings it logs in memory, oldest first and without limit, until the host
 *   deletes them; formatted detail lines are not kept. A failure usually leaves two entries: its reason and
 *   "Funktion wurde fehlerhaft durchgeführt.".
 */
#ifndef ORNMAIL_H
#define ORNMAIL_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#include <uchar.h>
#endif

#ifdef _WIN32
#define ORN_CALL __stdcall
#else
#define ORN_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { ORN_OK = 0, ORN_FAILED = -1 };

/* ---- Versions, message log, developer mode ---- */

/* Answers the versions: {"sBVersion":"16.0.327.0","version":"1.1.3.21","rWVersion":"8.1.1.36"}, where "version"
 * is the file version of the library itself and the other two those of the layers it is built on. ORN_FAILED
 * when the library's own version cannot be read. Ordinal 25. */
int32_t ORN_CALL GetDLLInfo(char* ABuffer, int32_t ABufferLen);

/* Answers the DLL message log as a list of copies, oldest first:
 * {"listHelper":[2],"items":[{"messageText":"...","timestamp":"2021-01-14T09:15:02.118Z","messageKind":"DLLM_ERROR"},
 * {...}]}. "messageKind" is DLLM_REGULAR, DLLM_ERROR or DLLM_WARNING. The log stays as it was. Ordinal 24. */
int32_t ORN_CALL GetDLLMessages(char* ABuffer, int32_t ABufferLen);

/* Each removes its kind of message from the log (DLLM_ERROR, DLLM_WARNING, DLLM_REGULAR, or all) and returns how
 * many it removed; the others keep their order. Ordinals 23, 22, 21, 20. */
int32_t ORN_CALL DeleteErrorDLLMessages(void);
int32_t ORN_CALL DeleteWarningDLLMessages(void);
int32_t ORN_CALL DeleteRegularDLLMessages(void);
int32_t ORN_CALL DeleteDLLMessages(void);

/* Developer mode: a detailed log written by the optional module OrnCodeSite.dll, which the loaded library looks
 * for once, in the folder of the host's executable, when it first logs. ActivateDeveloperMode starts the module with
 * the folder "Orn LOGS\" under the user's Documents; DeactivateDeveloperMode stops it. Without the module both do
 * nothing and answer ORN_OK; ORN_FAILED only on an unexpected failure. Ordinals 19, 18. */
int32_t ORN_CALL ActivateDeveloperMode(void);
int32_t ORN_CALL DeactivateDeveloperMode(void);

/* Writes a separator and then the text (ANSI code page; null counts as empty) as a check point to the detailed
 * log, as it stands, with no format processing. Returns true; only the low byte of the result is defined. Ordinal
 * 17. */
bool ORN_CALL AddCodeSiteLineSplitter(const char* AText);

/* ---- Sending by SMTP ---- */

/* Sends one mail. The request: {"mailAccount":{...},"mailMessageText":"...complete MIME text..."}; the account's
 * members are host, port (0: 465 for mtmImplicit, 587 for mtmStartTLS, 25 for mtmNone), mailAdress (the text after
 * its "@" is sent with EHLO), protocolKind (ums_SMTP, ums_POP3 or ums_IMAP4), tLSMode (mtmNone, mtmImplicit,
 * mtmStartTLS), username, password (enciphered as for every account), sASL_Authentification (allows any login),
 * sASL_Digest_MD5, sASL_Cram_MD5 and sASL_NTLM. The envelope comes from the mail's Sender or From and its To, Cc and
 * Bcc; Bcc fields do not go out. The server's certificate must be trusted by Windows and name the host. ORN_OK only
 * once the server has accepted the mail. Ordinal 3. */
int32_t ORN_CALL SendSMTPMail(const char* AData, int32_t ADataLen);

/* ---- MAPI: sending ---- */

/* Request {"autoDispose","mailAccount","mailMessageText","messageType"} with a MAPI account: hands the mail to the
 * MAPI client, through Simple MAPI for "ums_Simple" and through Outlook for "ums_Extended" (the MIME text with its
 * headers when "sMTPModus" is true). Submits it, or shows the client's compose window when "mAPIDialog" is true.
 * ORN_OK when the client took the mail. Ordinal 10. */
int32_t ORN_CALL SendMapiMail(const char* AData, int32_t ADataLen);

/* ---- MAPI: installation, bridge servers, repair ---- */

/* Each takes a request and answers by the two-call protocol; ADataLen is not read. A request that cannot be decoded
 * gives ORN_FAILED, except for GetRWEasyMapiRequirements, which then answers its defaults. */

/* Request and answer {"serverBitness","clientBitness","comServerRequired","rWEasyServerVersion","comServerInstalled",
 * "rWEasyClientVersion","rWEasyServerUpdateRequired"}: whether a bridge server is needed and installed. Ordinal 7. */
int32_t ORN_CALL GetRWEasyMapiRequirements(const char* AData, int32_t ADataLen, char* ABuffer, int32_t ABufferLen);

/* Request {"bitness","filepath","validateAdminRights"}: registers the bridge server of that bitness from the folder,
 * running only an executable of the required version. ORN_OK or ORN_FAILED. Ordinal 8. */
int32_t ORN_CALL RegisterRWEasyMAPI(const char* AData, int32_t ADataLen);

/* 0 when Extended MAPI can be used from this process, 1 when not. Ordinal 9. */
int32_t ORN_CALL SystemSupportesExtendedMapi(void);

/* Answers the list of MAPI profile names. Ordinal 11. */
int32_t ORN_CALL GetMapiProfiles(char* ABuffer, int32_t ABufferLen);

/* Request {"clientName","protocolKind","profileName"}; answers the list of the profile's Outlook accounts
 * {"accountType","displayName","eMailAdress","standard","isExchange","profileName"}. Ordinal 12. */
int32_t ORN_CALL GetMapiAccounts(const char* AData, int32_t ADataLen, char* ABuffer, int32_t ABufferLen);

/* Request as above; answers {"bitness","mAPI_DLL","mode","version","versionNr","isExtendedMapi"} of the client named
 * in "clientName". Ordinal 13. */
int32_t ORN_CALL GetMapiInfoVersion(const char* AData, int32_t ADataLen, char* ABuffer, int32_t ABufferLen);

/* Answers the same members for the installed Outlook. Ordinal 14. */
int32_t ORN_CALL GetMapiOutlookExchangeVersion(char* ABuffer, int32_t ABufferLen);

/* Copies the class keys of a Click-to-Run Outlook into the machine's registry (administrator rights). ORN_OK when the
 * repair ran, also when there was nothing to copy. Ordinal 15. */
int32_t ORN_CALL FixClickToRunRegKeys(void);

/* Request as above; answers the list of installed MAPI clients: the Extended MAPI clients for "ums_Extended", the
 * others for any other protocol kind. Ordinal 16. */
int32_t ORN_CALL GetMapiClients(const char* AData, int32_t ADataLen, char* ABuffer, int32_t ABufferLen);

/* ---- Shared texts ---- */

/* A reference-counted UTF-16 text: a pointer to its first unit, NUL-terminated, null when empty. An OrnTextHeader
 * lies directly before it. Holders change RefCount atomically. The library keeps a reference to every text it hands
 * out, so the count never reaches 0 in the host's hands, and it never frees a text of the host. */
typedef const char16_t* OrnText;

typedef struct OrnTextHeader {
    uint16_t CodePage;    /* 1200 */
    uint16_t ElementSize; /* 2 */
    int32_t RefCount;     /* -1 marks a constant */
    int32_t Length;       /* in units */
} OrnTextHeader;

/* ---- Values of the hosts' run-time library ---- */

typedef struct OrnGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} OrnGuid;

/* One element of an open array of format arguments. The array travels as two arguments: the address of its first
 * element and the index of its last (-1 when it is empty). */
typedef struct OrnFormatArg {
    union {
        int32_t Integer; /* Type ORN_ARG_INTEGER */
        OrnText Text;    /* Type ORN_ARG_TEXT */
    };
    uint8_t Type;
} OrnFormatArg;

enum { ORN_ARG_INTEGER = 0, ORN_ARG_TEXT = 17 };

/* A generic list of texts or of interfaces, an object: its virtual table, its count, and its items, a dynamic array
 * whose reference count and length lie in the two words before its first element. Readers use Count and Items
 * only, and never change or free the list. */
typedef struct OrnList {
    const void* VirtualTable;
    int32_t Count;
    const void* const* Items;
} OrnList;

/* An exception object: its virtual table, then its message. The further fields read as empty. */
typedef struct OrnException {
    const void* VirtualTable;
    OrnText Message;
    const void* Reserved[4];
} OrnException;

/* ---- The logging module OrnCodeSite.dll ----
 *
 * An optional module in the folder of the host's executable. Its export "GetCodeSiteInterface" (of the type
 * OrnGetCodeSiteInterfaceProc) hands out the module's logger. The library forwards its detailed log to that logger
 * when its GetVersion answers 1 or more, and tells it nothing otherwise. The interfaces are reference-counted, their
 * methods __stdcall with the interface first. A method whose result is a text takes the address of the caller's
 * text variable as its first argument, ahead of the interface; callers ignore what it returns. Booleans are one
 * byte. Texts passed in are borrowed for the call, or kept by their reference count; lists, format arguments and
 * exception objects live for the call only. Neither side frees memory of the other.
 */

/* The message types of AType. */
enum {
    ORN_LOG_MESSAGE = 0,
    ORN_LOG_WARNING = 1,
    ORN_LOG_ERROR = 2,
    ORN_LOG_CHECK_POINT = 3,
    ORN_LOG_SEPARATOR = 11,
    ORN_LOG_RESULT = 27,
    ORN_LOG_PROGRESS = 28,
    ORN_LOG_DETAIL = 30
};

/* The interface identifiers, as initializers of an OrnGuid. */
/* clang-format off */
#define ORN_IID_IOrnCodeSiteMessageMethodsInterface   {0xB8F1169C, 0xF752, 0x41F4, {0xB0, 0xC9, 0x12, 0x9C, 0xDC, 0xD3, 0xA9, 0x6F}}
#define ORN_IID_IOrnCodeSiteMessageQueueItemInterface {0x9EDFFC82, 0x797F, 0x4509, {0x82, 0x61, 0x5D, 0xD7, 0xB1, 0xCC, 0xD1, 0xC9}}
#define ORN_IID_IOrnCodeSiteMessageQueueInterface     {0x4FE9C0E9, 0x3C73, 0x4F8A, {0xBF, 0x5B, 0x3D, 0x59, 0xBD, 0x36, 0x09, 0xCD}}
#define ORN_IID_IOrnCodeSiteInterface                 {0x6093A1A0, 0xEA8D, 0x4834, {0x80, 0x81, 0x12, 0x92, 0xF6, 0xA6, 0x9F, 0xAF}}
/* clang-format on */

typedef struct IOrnCodeSiteMessageQueueItemInterface IOrnCodeSiteMessageQueueItemInterface;
typedef struct IOrnCodeSiteMessageQueueInterface IOrnCodeSiteMessageQueueInterface;
typedef struct IOrnCodeSiteInterface IOrnCodeSiteInterface;

/* IUnknown's methods, first in every interface. */
#define ORN_UNKNOWN_METHODS(Self)                                                       \
    int32_t(ORN_CALL* QueryInterface)(Self * This, const OrnGuid* AId, void** AObject); \
    uint32_t(ORN_CALL* AddRef)(Self * This);                                            \
    uint32_t(ORN_CALL* Release)(Self * This);

/* IOrnCodeSiteMessageMethodsInterface: the methods that the logger and a queue share, in this order. */
#define ORN_CODE_SITE_MESSAGE_METHODS(Self)                                                                  \
    ORN_UNKNOWN_METHODS(Self)                                                                                \
    void(ORN_CALL * SendMessage)(Self * This, int32_t AType, OrnText AText);                                 \
    void(ORN_CALL * SendMessageFormat)(Self * This, int32_t AType, OrnText AText, const OrnFormatArg* AArgs, \
                                       int32_t AArgsHigh);                                                   \
    void(ORN_CALL * SendException)(Self * This, const OrnException* AException);                             \
    void(ORN_CALL * SendList)(Self * This, int32_t AType, OrnText AIntroText, const OrnList* AItems);        \
    void(ORN_CALL * SendListNumbered)(Self * This, int32_t AType, OrnText AIntroText, OrnText ANumerator,    \
                                      const OrnList* AItems);                                                \
    int32_t(ORN_CALL* GetVersion)(Self * This);

/* One line of a queue. */
typedef struct IOrnCodeSiteMessageQueueItemInterfaceVtbl {
    ORN_UNKNOWN_METHODS(IOrnCodeSiteMessageQueueItemInterface)
    int32_t(ORN_CALL* GetMessageType)(IOrnCodeSiteMessageQueueItemInterface* This);
    OrnText*(ORN_CALL* GetText)(OrnText* Result, IOrnCodeSiteMessageQueueItemInterface* This);
} IOrnCodeSiteMessageQueueItemInterfaceVtbl;
struct IOrnCodeSiteMessageQueueItemInterface {
    const IOrnCodeSiteMessageQueueItemInterfaceVtbl* lpVtbl;
};

/* A named batch of lines, filled first and handed to the logger as a whole. GetItems answers the queue's own list of
 * IOrnCodeSiteMessageQueueItemInterface, in the order of sending. */
typedef struct IOrnCodeSiteMessageQueueInterfaceVtbl {
    ORN_CODE_SITE_MESSAGE_METHODS(IOrnCodeSiteMessageQueueInterface)
    const OrnList*(ORN_CALL* GetItems)(IOrnCodeSiteMessageQueueInterface* This);
    OrnText*(ORN_CALL* GetName)(OrnText* Result, IOrnCodeSiteMessageQueueInterface* This);
    void(ORN_CALL* SetName)(IOrnCodeSiteMessageQueueInterface* This, OrnText AName);
    void(ORN_CALL* Clear)(IOrnCodeSiteMessageQueueInterface* This);
} IOrnCodeSiteMessageQueueInterfaceVtbl;
struct IOrnCodeSiteMessageQueueInterface {
    const IOrnCodeSiteMessageQueueInterfaceVtbl* lpVtbl;
};

/* The module's logger. The library passes false as ARaiseException. */
typedef struct IOrnCodeSiteInterfaceVtbl {
    ORN_CODE_SITE_MESSAGE_METHODS(IOrnCodeSiteInterface)
    uint8_t(ORN_CALL* GetActive)(IOrnCodeSiteInterface* This);
    uint8_t(ORN_CALL* GetInstalled)(IOrnCodeSiteInterface* This);
    OrnText*(ORN_CALL* GetModuleName)(OrnText* Result, IOrnCodeSiteInterface* This);
    void(ORN_CALL* EnterChapter)(IOrnCodeSiteInterface* This, OrnText AChapterName);
    void(ORN_CALL* EnterChapterMethod)(IOrnCodeSiteInterface* This, OrnText AClassName, OrnText AMethodName);
    void(ORN_CALL* EnterChapterFormat)(IOrnCodeSiteInterface* This, OrnText AText, const OrnFormatArg* AArgs,
                                       int32_t AArgsHigh);
    void(ORN_CALL* LeaveChapter)(IOrnCodeSiteInterface* This, OrnText AChapterName);
    void(ORN_CALL* LeaveChapterMethod)(IOrnCodeSiteInterface* This, OrnText AClassName, OrnText AMethodName);
    void(ORN_CALL* LeaveChapterFormat)(IOrnCodeSiteInterface* This, OrnText AText, const OrnFormatArg* AArgs,
                                       int32_t AArgsHigh);
    void(ORN_CALL* SendExceptionObject)(IOrnCodeSiteInterface* This, const OrnException* AException,
                                        bool ARaiseException);
    void(ORN_CALL* SendExceptionText)(IOrnCodeSiteInterface* This, OrnText AText, bool ARaiseException);
    void(ORN_CALL* SendExceptionFormat)(IOrnCodeSiteInterface* This, OrnText AText, const OrnFormatArg* AArgs,
                                        int32_t AArgsHigh, bool ARaiseException);
    void(ORN_CALL* SendMessageQueueTyped)(IOrnCodeSiteInterface* This, int32_t AType,
                                          IOrnCodeSiteMessageQueueInterface* AQueue);
    void(ORN_CALL* SendMessageQueue)(IOrnCodeSiteInterface* This, IOrnCodeSiteMessageQueueInterface* AQueue);
    void(ORN_CALL* StartInFolder)(IOrnCodeSiteInterface* This, OrnText AFilePath, OrnText AModuleName);
    void(ORN_CALL* Start)(IOrnCodeSiteInterface* This, OrnText AModuleName);
    void(ORN_CALL* Stop)(IOrnCodeSiteInterface* This);
} IOrnCodeSiteInterfaceVtbl;
struct IOrnCodeSiteInterface {
    const IOrnCodeSiteInterfaceVtbl* lpVtbl;
};

/* The module's export "GetCodeSiteInterface": stores a counted reference to its logger in *Result. */
typedef void(ORN_CALL* OrnGetCodeSiteInterfaceProc)(IOrnCodeSiteInterface** Result);

#ifdef __cplusplus
}
#endif

#endif
