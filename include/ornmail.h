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
 * mtmStartTLS), username, password (AES-128-CBC under the settings ORNMAIL_PASSWORD_KEY and ORNMAIL_PASSWORD_IV, as
 * examples/example_host.cpp enciphers it), sASL_Authentification (false: no login is tried at all), sASL_Digest_MD5,
 * sASL_Cram_MD5 and sASL_NTLM. The MIME text becomes bytes through the system's ANSI code page: keep it ASCII, with
 * encoded words and transfer encodings. The envelope comes from the mail's Sender or From and its To, Cc and Bcc;
 * Bcc fields do not go out. The server's certificate must be trusted by Windows and name the host. ORN_OK only
 * once the server has accepted the mail. Ordinal 3. */
int32_t ORN_CALL SendSMTPMail(const char* AData, int32_t ADataLen);

/* ---- MAPI: sending ---- */

/* Hands one mail to the MAPI mail client. The request:
 *   {"mailAccount":{...},"mailMessageText":"...complete MIME text..."}
 * ("autoDispose" and "messageType" may travel too; they change nothing). The account's members:
 *   protocolKind   "ums_Simple": Simple MAPI, the mail rebuilt field by field from the parsed MIME text: To, Cc and
 *                  Bcc, subject, read receipt request, the plain-text body and the attachments that are not embedded
 *                  (no HTML or RTF body, no delivery report);
 *                  "ums_Extended": Outlook through Extended MAPI, the MIME text imported whole;
 *                  any other kind is refused.
 *   mAPIClient     the client, as GetMapiClients names it ("Microsoft Outlook"); empty: the default client.
 *   mAPIProfil     the MAPI profile; empty: the default profile.
 *   mAPIDialog     true: show the client's compose window instead of sending.
 *   sMTPModus      ums_Extended only. true: recipients (Bcc too), subject and receipt requests come from the MIME
 *                  headers; false: they come from the parsed mail, and only body and attachments from the MIME text.
 *   mailAdress     ums_Extended only: the Outlook account to send through, given as the account's name (the
 *                  "eMailAdress" of GetMapiAccounts, usually the bare address). When the address of the message's
 *                  current sending account differs from it (ignoring case and anything outside "<...>"), the
 *                  account whose name equals mailAdress exactly is taken; when there is none, nothing is sent.
 *   mAPITempPath   ums_Simple only: each send writes the attachments to a new folder named by a GUID below this
 *                  folder and leaves them there (empty: below the root of the current drive).
 * The other members of a MAPI account are not used. Outlook receives the MIME text in the system's ANSI code page,
 * so characters outside it are lost: keep the text ASCII, with encoded words and transfer encodings.
 * ORN_OK when the client took the mail: sent, or shown in the compose window (also when the user then closes the
 * window without sending). Without the compose window nothing is handed over when a recipient or an attachment
 * could not be taken. Ordinal 10. */
int32_t ORN_CALL SendMapiMail(const char* AData, int32_t ADataLen);

/* ---- MAPI: installation, bridge servers, repair ---- */

/* Those with (ABuffer, ABufferLen) answer by the two-call protocol; ADataLen is not read. A request that cannot be
 * decoded gives ORN_FAILED, except for GetRWEasyMapiRequirements, which then answers its defaults. Without a mail
 * client the lists come back empty; where a query could not ask the client, the reason is in the DLL message log. */

/* Whether MAPI needs a bridge server in another process: the request {"clientBitness":"mapi_x86"} gives the host's
 * bitness ("mapi_x86" for a 32-bit host, "mapi_x64"); its other members are not read. The answer
 *   {"serverBitness","clientBitness","comServerRequired","rWEasyServerVersion","comServerInstalled",
 *    "rWEasyClientVersion","rWEasyServerUpdateRequired"}
 * has comServerRequired true when the default client's MAPI has the other bitness; serverBitness is then that
 * bitness, rWEasyServerVersion the installed server's version as the machine's registry records it ("0.0.0.0" when
 * none is), comServerInstalled whether one is, rWEasyClientVersion "8.1.1.36", the version this library needs, and
 * rWEasyServerUpdateRequired whether the two differ (also true when none is installed). When MAPI loads into the
 * host, serverBitness is the host's, the flags are false and both versions "0.0.0.0". Ordinal 7. */
int32_t ORN_CALL GetRWEasyMapiRequirements(const char* AData, int32_t ADataLen, char* ABuffer, int32_t ABufferLen);

/* Registers the bridge servers. Request {"bitness":32,"filepath":"C:\\Folder","validateAdminRights":true}:
 * bitness 32 or 64 (a number; default 32) names the server that must be found, RwEasyMAPI32.exe or
 * RwEasyMAPI64.exe, in version 8.1.1.36; filepath is the folder that holds the servers; validateAdminRights (default
 * true) refuses the request when the host does not run with administrator rights. The servers of the folder itself
 * that carry that version are run by their full path, first with /unregserver, then with /regserver; one found in a
 * subfolder only is not run, and the request fails. ORN_OK when they were registered. Ordinal 8. */
int32_t ORN_CALL RegisterRWEasyMAPI(const char* AData, int32_t ADataLen);

/* 0 when Extended MAPI can be used from this process (the default client has an Extended MAPI library of the
 * host's bitness), 1 when not. Ordinal 9. */
int32_t ORN_CALL SystemSupportesExtendedMapi(void);

/* Answers the names of the MAPI profiles as a list of texts: {"listHelper":[2],"items":["Outlook","Privat"]}.
 * Ordinal 11. */
int32_t ORN_CALL GetMapiProfiles(char* ABuffer, int32_t ABufferLen);

/* Answers the Outlook accounts of a profile. Request {"profileName":"Outlook"} (empty: the default profile; the
 * request's other members are not read). The answer is a list of
 *   {"accountType","displayName","eMailAdress","standard","isExchange","profileName"}:
 * eMailAdress is the account's name, else its address, else its POP3 user name; accounts with none of them are left
 * out. standard is true for the account that Outlook lists first, when it is listed. accountType and profileName
 * are the texts that the account itself holds (often empty). Ordinal 12. */
int32_t ORN_CALL GetMapiAccounts(const char* AData, int32_t ADataLen, char* ABuffer, int32_t ABufferLen);

/* Answers {"bitness","mAPI_DLL","mode","version","versionNr","isExtendedMapi"} for the client named in the
 * request's "clientName" (empty: the default client): bitness "32bit" or "64bit" of the default client's MAPI,
 * mAPI_DLL the full path of the named client's MAPI library ("" when it has none). The other members are always
 * "Regular", "Not Supported!", "Not Supported!" and false. Ordinal 13. */
int32_t ORN_CALL GetMapiInfoVersion(const char* AData, int32_t ADataLen, char* ABuffer, int32_t ABufferLen);

/* Answers the same members for the installed Outlook: bitness "32bit" or "64bit"; mAPI_DLL Outlook's MAPI library;
 * mode "Regular", "IMO", "CW", "ClickToRun", or "" for Outlook from the Store; version one of "NoOutlookInstalled",
 * "OL97", "OL98", "OL2000", "OL2002", "OL2003", "OL2007", "OL2010", "OL2013", "OL2016", "OL2019"; versionNr the
 * four dotted numbers of Outlook's program ("" without Outlook); isExtendedMapi always true. Ordinal 14. */
int32_t ORN_CALL GetMapiOutlookExchangeVersion(char* ABuffer, int32_t ABufferLen);

/* Copies the class keys of a Click-to-Run Outlook into the machine's registry (administrator rights). ORN_OK when the
 * repair ran, also when there was nothing to copy. Ordinal 15. */
int32_t ORN_CALL FixClickToRunRegKeys(void);

/* Answers the installed MAPI clients as a list of texts, their names as the registry holds them. Request
 * {"protocolKind":"ums_Extended"} lists the Extended MAPI clients ("Microsoft Outlook", "ExchangeMAPI"); any other
 * protocol kind lists the others. The request's other members are not read. Ordinal 16. */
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

/* The methods of the hosts' objects take the object in EAX and the next two arguments in EDX and ECX, 64-bit values
 * on the stack, and remove what they took from the stack. */
#if defined(__GNUC__) && defined(__i386__)
#define ORN_REGISTER __attribute__((regparm(3), stdcall))
#else
#define ORN_REGISTER
#endif

typedef struct OrnException OrnException;

/* The lists and exception objects lent to the logging module are objects of the hosts' 32-bit run time, laid out as
 * that run time lays out its own. An object's first word points to the virtual table of its class, and the address
 * of that table stands for the class. An OrnClass lies directly before the table (ORN_CLASS_OF); the virtual methods
 * that a class adds follow it. In an OrnClass:
 *   SelfPointer   the class itself.
 *   ClassName     a short string: a length byte, then that many ASCII characters.
 *   InstanceSize  the object's size in bytes, its first word included, and its last word too: there the hosts' run
 *                 time keeps an object's lock, which is null in each of these objects.
 *   Parent        the address of a word that holds the parent class, whose OrnClass lies before it in turn; null for
 *                 the base object class "TObject" (InstanceSize 8), where every chain ends.
 *   the tables    null: no interfaces, no published, managed or automated members, no dynamic methods.
 *   the methods   those of the base object class, which a module may call on any of these objects: Equals is true
 *                 for the object itself only; GetHashCode answers the object's address; ToString stores the class
 *                 name (an exception's message) in *result as a text that the caller then holds, and releases what
 *                 *result held; SafeCallException answers 0x8000FFFF (E_UNEXPECTED); NewInstance answers null;
 *                 AfterConstruction, BeforeDestruction, Dispatch, DefaultHandler, FreeInstance and Destroy do
 *                 nothing, since the module owns none of these objects.
 * No method changes an object. The objects live for the call only; the classes until the library is unloaded. */
typedef struct OrnClass {
    const void* SelfPointer; /* -88 from the virtual table */
    const void* InterfaceTable;
    const void* AutoTable;
    const void* InitTable;
    const void* TypeInfo;
    const void* FieldTable;
    const void* MethodTable;
    const void* DynamicTable;
    const uint8_t* ClassName; /* -56 */
    int32_t InstanceSize;     /* -52 */
    const void* const* Parent;
    uint8_t(ORN_REGISTER* Equals)(const void* self, const void* other); /* -44 */
    int32_t(ORN_REGISTER* GetHashCode)(const void* self);
    void(ORN_REGISTER* ToString)(const void* self, OrnText* result); /* -36 */
    int32_t(ORN_REGISTER* SafeCallException)(const void* self, const void* exceptObject, const void* exceptAddress);
    void(ORN_REGISTER* AfterConstruction)(const void* self);
    void(ORN_REGISTER* BeforeDestruction)(const void* self);
    void(ORN_REGISTER* Dispatch)(const void* self, void* message);
    void(ORN_REGISTER* DefaultHandler)(const void* self, void* message);
    void*(ORN_REGISTER* NewInstance)(const void* cls); /* a class method: the class comes in EAX */
    void(ORN_REGISTER* FreeInstance)(const void* self);
    void(ORN_REGISTER* Destroy)(const void* self, int8_t outermost); /* -4 */
} OrnClass;

#define ORN_CLASS_OF(object) ((const OrnClass*)*(const void* const*)(object)-1)

/* A generic list of texts or of interfaces: its count and its items, a dynamic array whose reference count and length
 * lie in the two words before its first element. Readers use Count and Items only, and never change or free the
 * list. Its class is "TList<System.string>" < "TEnumerable<System.string>" < "TObject", for the items of a queue
 * "TList<IOrnCodeSiteMessageQueueItemInterface>" < "TEnumerable<IOrnCodeSiteMessageQueueItemInterface>" < "TObject";
 * InstanceSize 16, the lock word after Items. A list class adds no virtual methods. */
typedef struct OrnList {
    const void* VirtualTable;
    int32_t Count;
    const void* const* Items;
} OrnList;

/* An exception object: its message and the further fields of the base exception class, which are empty. The class is
 * the error's own, and "Exception" for any other failure:
 *   "ESmtpError" < "ECommandClientError" < "ESecurityPackError" < "Exception" < "TObject";
 *   "EMimeError", "EMimeStreamError", "EMimePartHandlerError", "ESocketError", "ESaslError" < "ESecurityPackError";
 *   "EMapiError" (the MAPI layer), "EConvertError", "EOSError", "EStreamError" < "Exception".
 * "ESecurityPackError" and the classes below it (the errors of the security layer, the MIME engine and the SMTP
 * client) carry ErrorCode and SupplErrorCode, and their InstanceSize is 36, the lock word after SupplErrorCode; that of
 * the others is 28, the lock word where ErrorCode would be. */
struct OrnException {
    const void* VirtualTable;
    OrnText Message;
    int32_t HelpContext;                /* 0 */
    const OrnException* InnerException; /* null */
    const void* StackInfo;              /* null */
    uint8_t AcquireInnerException;      /* 0 */
    int32_t ErrorCode;                  /* from here on only when InstanceSize is 36 */
    int32_t SupplErrorCode;             /* a further code, such as the reply code of a refusing server */
};

/* The class of an exception adds two virtual methods: RaisingException does nothing, GetBaseException answers the
 * object itself, since there is no inner exception. */
typedef struct OrnExceptionClass {
    OrnClass Base;
    void(ORN_REGISTER* RaisingException)(const OrnException* self, void* exceptionRecord); /* 0 */
    const OrnException*(ORN_REGISTER* GetBaseException)(const OrnException* self);         /* 4 */
} OrnExceptionClass;

/* ---- The logging module OrnCodeSite.dll ----
 *
 * An optional module in the folder of the host's executable. Its export "GetCodeSiteInterface" (of the type
 * OrnGetCodeSiteInterfaceProc) hands out the module's logger. The library forwards its detailed log to that logger
 * when its GetVersion answers 1 or more, and tells it nothing otherwise. The interfaces are reference-counted, their
 * methods __stdcall with the interface first. A method whose result is a text takes the address of the caller's
 * text variable as its first argument, ahead of the interface; callers ignore what it returns. Booleans are one
 * byte. Texts passed in are borrowed for the call, or kept by their reference count; lists, format arguments and
 * exception objects live for the call only. Neither side frees memory of the other. So the library releases the text
 * that GetModuleName hands out once it has read it, but never frees it: a module keeps a reference of its own to the
 * name it hands out (a constant text, or one it holds while it is loaded), or each call leaves a block behind.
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

/* ---- Browsing Outlook's stores and converting dropped items ----
 *
 * Calling form of every method below: stdcall, the interface pointer first. A method whose result is a text, an
 * interface or a variant takes the address of the caller's result variable ahead of the interface pointer, replaces
 * what the variable held (releasing it) and returns that address. An old text is released but never freed, since
 * the library never frees memory of the host's allocator: when the variable held the host's only reference, that
 * text's block stays allocated. A host that calls such methods often clears the variable before the call, or reads
 * into an empty one. Booleans are one byte (an argument fills a 32-bit
 * slot); variants and GUIDs pass by value as 16 bytes, except SetFolderID, which takes its variant by address.
 * Texts handed out stay valid as long as the host holds them, also after their object is released.
 * Interface results carry one reference for the caller. Objects may be released in any order. */

typedef uint8_t OrnBool;
typedef double OrnDateTime; /* days since 30 December 1899, time of day in the fraction */
/* The layout of an OLE VARIANT. Entry IDs come as VT_ARRAY | VT_UI1 (0x2011), a failure as the integer 0 (VT_I4). The
 * host clears what it receives with VariantClear. */
typedef struct OrnVariant {
    uint16_t vt;
    uint16_t Reserved1, Reserved2, Reserved3;
    union {
        int32_t lVal;
        void* parray;
        int64_t llVal;
        double date;
    } Value;
} OrnVariant;

/* Property keys of SetProperty and RegisterProp. A key below 2^32 is a MAPI property tag; a registered named
 * property has its registration number above the low 32 bits, which hold its type. A key holds for every session and
 * store until the library is unloaded; the same property registered again keeps its key. */
typedef uint64_t OrnPropKey;
#define ORN_PROP_KEY(tag) ((OrnPropKey)(uint32_t)(tag))
#define ORN_PR_MESSAGE_DELIVERY_TIME ORN_PROP_KEY(0x0E060040)
#define ORN_PR_CLIENT_SUBMIT_TIME ORN_PROP_KEY(0x00390040)
#define ORN_PR_CREATION_TIME ORN_PROP_KEY(0x30070040)
#define ORN_PR_LAST_MODIFICATION_TIME ORN_PROP_KEY(0x30080040)

/* Kind of a message once downloaded. */
enum { ORN_MCK_NONE = 0, ORN_MCK_MAIL = 1, ORN_MCK_REPORT = 2, ORN_MCK_MEETINGS = 3 };
typedef uint8_t OrnContentKind;

/* Modes of SaveChanges. */
enum { ORN_KEEP_OPEN_READONLY = 1, ORN_KEEP_OPEN_READWRITE = 2, ORN_FORCE_SAVE = 4 };

/* Folder types: a bit for each special folder, 1 for the others. */
enum {
    ORN_FOLDER_ORDINARY = 1,
    ORN_FOLDER_INBOX = 2,
    ORN_FOLDER_OUTBOX = 4,
    ORN_FOLDER_DELETED = 8,
    ORN_FOLDER_SENT = 16,
    ORN_FOLDER_IPM_SUBTREE = 32,
    ORN_FOLDER_CONTACTS = 512,
    ORN_FOLDER_CALENDAR = 1024,
    ORN_FOLDER_JOURNAL = 2048,
    ORN_FOLDER_NOTES = 4096,
    ORN_FOLDER_TASKS = 8192,
    ORN_FOLDER_DRAFTS = 16384,
    ORN_FOLDER_JUNK = 65536
};

/* The MIME text of a downloaded message, in the host's memory stream object. It belongs to the message and goes with
 * it. Memory holds Size bytes. The methods are of the form ORN_REGISTER; the Unused arguments stand for registers that
 * a 64-bit value skips. */
typedef struct OrnMemoryStream OrnMemoryStream;
typedef struct OrnMemoryStreamVtbl {
    int64_t(ORN_REGISTER* GetSize)(OrnMemoryStream* self);
    void(ORN_REGISTER* SetSize32)(OrnMemoryStream* self, int32_t size);
    void(ORN_REGISTER* SetSize64)(OrnMemoryStream* self, int32_t UnusedEdx, int32_t UnusedEcx, int64_t size);
    int32_t(ORN_REGISTER* Read)(OrnMemoryStream* self, void* buffer, int32_t count);
    int32_t(ORN_REGISTER* Write)(OrnMemoryStream* self, const void* buffer, int32_t count);
    /* Byte arrays are the host's dynamic arrays; the 32-bit forms take the count from the stack, and the 64-bit forms
     * take offset and count from the stack, the count nearest the return address. */
    int32_t(ORN_REGISTER* ReadBytes32)(OrnMemoryStream* self, uint8_t* bytes, int32_t offset, int32_t count);
    int32_t(ORN_REGISTER* WriteBytes32)(OrnMemoryStream* self, const uint8_t* bytes, int32_t offset, int32_t count);
    int64_t(ORN_REGISTER* ReadBytes64)(OrnMemoryStream* self, uint8_t* bytes, int32_t UnusedEcx, int64_t count,
                                       int64_t offset);
    int64_t(ORN_REGISTER* WriteBytes64)(OrnMemoryStream* self, const uint8_t* bytes, int32_t UnusedEcx, int64_t count,
                                        int64_t offset);
    int32_t(ORN_REGISTER* Seek32)(OrnMemoryStream* self, int32_t offset, uint16_t origin);
    int64_t(ORN_REGISTER* Seek64)(OrnMemoryStream* self, uint32_t origin, int32_t UnusedEcx, int64_t offset);
} OrnMemoryStreamVtbl;
struct OrnMemoryStream {
    const OrnMemoryStreamVtbl* lpVtbl;
    void* Memory;
    int32_t Size;
    int32_t Position;
    int32_t Capacity;
};

/* The interface identifiers, as initializers of an OrnGuid. */
/* clang-format off */
#define ORN_IID_IOrnMAPIInterface                     {0x505C0DA7, 0xA2BB, 0x4216, {0xBC, 0x14, 0xA9, 0x59, 0x1B, 0xEE, 0x35, 0x1C}}
#define ORN_IID_IOrnMAPISessionInterface              {0x77573778, 0x79EE, 0x49D7, {0xA7, 0xC8, 0xD1, 0x0B, 0x68, 0x95, 0xE1, 0x17}}
#define ORN_IID_IOrnMAPIMessageTableInterface         {0xB898D8EA, 0x558C, 0x4395, {0x8A, 0x51, 0x4D, 0x5F, 0x37, 0x1D, 0x5D, 0xC7}}
#define ORN_IID_IOrnMAPIFolderInterface               {0x2756FFF2, 0xBF33, 0x4CA7, {0x8E, 0xCF, 0xA6, 0x5C, 0xA7, 0x23, 0xE6, 0x2D}}
#define ORN_IID_IOrnMAPIMessageContentTableInterface  {0x19677F14, 0x1AA9, 0x4164, {0x9E, 0x9C, 0x0B, 0xA9, 0x30, 0x6F, 0x24, 0x9E}}
#define ORN_IID_IOrnMAPIContentInterface              {0x0B7EDCA7, 0x06F2, 0x4682, {0x89, 0x1E, 0xA5, 0x46, 0xFC, 0xFD, 0x4F, 0x29}}
/* clang-format on */

typedef struct OrnMapiInterface OrnMapiInterface;
typedef struct OrnMapiSession OrnMapiSession;
typedef struct OrnMapiMessageTable OrnMapiMessageTable;
typedef struct OrnMapiFolder OrnMapiFolder;
typedef struct OrnMapiContentTable OrnMapiContentTable;
typedef struct OrnMapiContent OrnMapiContent;

/* {505C0DA7-A2BB-4216-BC14-A9591BEE351C}. GetRWVersion answers a COM string (BSTR). */
typedef struct OrnMapiInterfaceVtbl {
    ORN_UNKNOWN_METHODS(OrnMapiInterface)
    uint16_t**(ORN_CALL* GetRWVersion)(uint16_t** result, OrnMapiInterface* self);
    OrnMapiSession**(ORN_CALL* GetSession)(OrnMapiSession** result, OrnMapiInterface* self);
} OrnMapiInterfaceVtbl;
struct OrnMapiInterface {
    const OrnMapiInterfaceVtbl* lpVtbl;
};

/* {77573778-79EE-49D7-A7C8-D10B6895E117}. Changing a logon setting logs an active session off first. */
typedef struct OrnMapiSessionVtbl {
    ORN_UNKNOWN_METHODS(OrnMapiSession)
    OrnBool(ORN_CALL* GetActive)(OrnMapiSession* self);
    OrnText*(ORN_CALL* GetClientName)(OrnText* result, OrnMapiSession* self);
    OrnText*(ORN_CALL* GetProfileName)(OrnText* result, OrnMapiSession* self);
    OrnBool(ORN_CALL* GetUseExtended)(OrnMapiSession* self);
    OrnBool(ORN_CALL* Logoff)(OrnMapiSession* self);
    OrnBool(ORN_CALL* Logon)(OrnMapiSession* self);
    /* 0 when the session is not logged on. APropID is an integer (a number) or a text (a name) when ANamed. */
    OrnPropKey(ORN_CALL* RegisterProp)(OrnMapiSession* self, OrnText APropName, OrnVariant APropID, uint32_t APropType,
                                       OrnBool ANamed, OrnGuid APropSet);
    void(ORN_CALL* SetClientName)(OrnMapiSession* self, OrnText value);
    void(ORN_CALL* SetProfileName)(OrnMapiSession* self, OrnText value);
    void(ORN_CALL* SetUseExtended)(OrnMapiSession* self, OrnBool value);
    OrnBool(ORN_CALL* CompareEntryIDs)(OrnMapiSession* self, OrnVariant AEntryID1, OrnVariant AEntryID2);
    OrnBool(ORN_CALL* GetLogonInfo_ShowPasswordDialog)(OrnMapiSession* self);
    OrnBool(ORN_CALL* GetLogonInfo_ShowLogonDialog)(OrnMapiSession* self);
    OrnBool(ORN_CALL* GetLogonInfo_ProfileRequired)(OrnMapiSession* self);
    /* Null unless the session is logged on. A new table on every call. */
    OrnMapiMessageTable**(ORN_CALL* GetMessageTable)(OrnMapiMessageTable** result, OrnMapiSession* self);
    void(ORN_CALL* SetLogonInfo_ShowPasswordDialog)(OrnMapiSession* self, OrnBool value);
    void(ORN_CALL* SetLogonInfo_ShowLogonDialog)(OrnMapiSession* self, OrnBool value);
    void(ORN_CALL* SetLogonInfo_ProfileRequired)(OrnMapiSession* self, OrnBool value);
    /* Always null; dropped items go through the export ConvertOLEOutlookObject. */
    OrnMapiContent**(ORN_CALL* ConvertOLEOutlookObject)(OrnMapiContent** result, OrnMapiSession* self, void* AObj);
} OrnMapiSessionVtbl;
struct OrnMapiSession {
    const OrnMapiSessionVtbl* lpVtbl;
};

/* {B898D8EA-558C-4395-8A51-4D5F371D5DC7}: the stores of the session, or the subfolders of a folder. */
typedef struct OrnMapiMessageTableVtbl {
    ORN_UNKNOWN_METHODS(OrnMapiMessageTable)
    int32_t(ORN_CALL* GetRowCount)(OrnMapiMessageTable* self);
    void(ORN_CALL* Reset)(OrnMapiMessageTable* self);
    /* The folder of the current row, then the cursor moves on; null at the end. A new object on every call. */
    OrnMapiFolder**(ORN_CALL* GetNextFolder)(OrnMapiFolder** result, OrnMapiMessageTable* self);
    OrnMapiFolder**(ORN_CALL* GetSelectedFolder)(OrnMapiFolder** result, OrnMapiMessageTable* self);
} OrnMapiMessageTableVtbl;
struct OrnMapiMessageTable {
    const OrnMapiMessageTableVtbl* lpVtbl;
};

/* {2756FFF2-BF33-4CA7-8ECF-A65CA723E62D}. The folder of a store's row is the top of its personal folders; it has no
 * contents, no unread count and deletes nothing. The setters change only what the object answers. */
typedef struct OrnMapiFolderVtbl {
    ORN_UNKNOWN_METHODS(OrnMapiFolder)
    OrnText*(ORN_CALL* GetDisplayName)(OrnText* result, OrnMapiFolder* self);
    OrnVariant*(ORN_CALL* GetFolderID)(OrnVariant* result, OrnMapiFolder* self);
    uint32_t(ORN_CALL* GetFolderType)(OrnMapiFolder* self);
    OrnMapiMessageTable**(ORN_CALL* GetTable)(OrnMapiMessageTable** result, OrnMapiFolder* self);
    int32_t(ORN_CALL* GetUnreadMails)(OrnMapiFolder* self);
    OrnMapiContentTable**(ORN_CALL* GetContentInterface)(OrnMapiContentTable** result, OrnMapiFolder* self);
    void(ORN_CALL* SetDisplayName)(OrnMapiFolder* self, OrnText value);
    void(ORN_CALL* SetFolderID)(OrnMapiFolder* self, const OrnVariant* value);
    void(ORN_CALL* SetFolderType)(OrnMapiFolder* self, uint32_t value);
    void(ORN_CALL* SetTable)(OrnMapiFolder* self, OrnMapiMessageTable* value);
    OrnBool(ORN_CALL* DeleteMessage)(OrnMapiFolder* self, OrnVariant MessageEntryID);
} OrnMapiFolderVtbl;
struct OrnMapiFolder {
    const OrnMapiFolderVtbl* lpVtbl;
};

/* {19677F14-1AA9-4164-9E9C-0BA9306F249E}: a folder's messages, newest first. Rows are fetched in batches. */
typedef struct OrnMapiContentTableVtbl {
    ORN_UNKNOWN_METHODS(OrnMapiContentTable)
    int32_t(ORN_CALL* GetRowCount)(OrnMapiContentTable* self);
    void(ORN_CALL* Reset)(OrnMapiContentTable* self);
    OrnMapiContent**(ORN_CALL* GetNextContent)(OrnMapiContent** result, OrnMapiContentTable* self);
    OrnMapiContent**(ORN_CALL* GetSelectedContent)(OrnMapiContent** result, OrnMapiContentTable* self);
} OrnMapiContentTableVtbl;
struct OrnMapiContentTable {
    const OrnMapiContentTableVtbl* lpVtbl;
};

/* {0B7EDCA7-06F2-4682-891E-A546FCFD4F29}: one message. Its facts come from the table row; Download opens the message
 * and, for a mail, writes its MIME text into the stream (from the start, the old content gone). Download answers
 * false when the message cannot be opened or converted. */
typedef struct OrnMapiContentVtbl {
    ORN_UNKNOWN_METHODS(OrnMapiContent)
    OrnText*(ORN_CALL* GetCarbonCopy)(OrnText* result, OrnMapiContent* self);
    OrnDateTime(ORN_CALL* GetDeliveryDate)(OrnMapiContent* self); /* local time */
    OrnVariant*(ORN_CALL* GetEntryID)(OrnVariant* result, OrnMapiContent* self);
    OrnBool(ORN_CALL* GetHasBeenRead)(OrnMapiContent* self);
    int32_t(ORN_CALL* GetImportance)(OrnMapiContent* self); /* -1 low, 0 normal, 1 high */
    OrnText*(ORN_CALL* GetMailAccount)(OrnText* result, OrnMapiContent* self);
    OrnText*(ORN_CALL* GetMD5HashValue)(OrnText* result, OrnMapiContent* self); /* the Internet message ID */
    OrnText*(ORN_CALL* GetReceiver)(OrnText* result, OrnMapiContent* self);
    OrnText*(ORN_CALL* GetSender)(OrnText* result, OrnMapiContent* self);
    int32_t(ORN_CALL* GetSize)(OrnMapiContent* self);
    OrnText*(ORN_CALL* GetSubject)(OrnText* result, OrnMapiContent* self);
    OrnBool(ORN_CALL* Download)(OrnMapiContent* self);
    OrnContentKind(ORN_CALL* GetContentKind)(OrnMapiContent* self);
    OrnBool(ORN_CALL* GetInSendDirectory)(OrnMapiContent* self);
    OrnMemoryStream*(ORN_CALL* GetMimeStream)(OrnMapiContent* self);
    /* Overwrites a date of the downloaded message, converted from local time to UTC when RWUTCConvert. A date before
     * 1601 or after 9999 changes nothing, nor does the key of a property whose type is not PT_SYSTIME (0x40) or
     * unspecified (0). */
    void(ORN_CALL* SetProperty)(OrnMapiContent* self, OrnPropKey APropID, OrnDateTime AValue, OrnBool RWUTCConvert);
    void(ORN_CALL* SaveChanges)(OrnMapiContent* self, uint32_t AMode);
} OrnMapiContentVtbl;
struct OrnMapiContent {
    const OrnMapiContentVtbl* lpVtbl;
};

/* A new browsing entry object with a session of its own. Ordinal 6. */
OrnMapiInterface** ORN_CALL GetMapiInterface(OrnMapiInterface** result);

/* Whether an OLE data object (IDataObject*) carries Outlook items; looks at the first item only. Ordinal 5. */
OrnBool ORN_CALL IsOutlookObject(void* AObj);

/* The dropped Outlook items of an OLE data object as a COM string (BSTR): Base64 of the JSON list of message records
 * {"mailAccount","inSendDirectory","hasBeenRead","deliveryDate","subject","importance","mD5HashValue","carbonCopy",
 * "size","sender","receiver","contentKind","mimeStreamText","entryID"}; mails carry their MIME text, reports and
 * meetings none. The Base64 text has CR LF after every 76 characters, the host frees it with SysFreeString, and a
 * drop without Outlook items gives the empty list. Items that are no Outlook message are skipped; an item that the
 * mail client cannot read ends the list there, with the reason in the DLL message log. Ordinal 4. */
uint16_t** ORN_CALL ConvertOLEOutlookObject(uint16_t** result, void* AObj);

#ifdef __cplusplus
}
#endif

#endif
