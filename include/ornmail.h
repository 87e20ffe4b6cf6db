/* The binary interface of ornmail.dll (32-bit Windows), for C and C++ hosts.
 *
 * Requests and answers
 *   A request is NUL-terminated Base64 text of a UTF-8 JSON object; characters outside the Base64 alphabet are
 *   skipped. An answer has the same form, with CR LF after every 76 characters. docs/exports.md lists the members.
 *
 * The two-call protocol of exports that take (ABuffer, ABufferLen)
 *   1. Call with a null buffer or a length of 0. The result is the answer's length L, or ORN_FAILED.
 *   2. Call with a buffer of L + 1 bytes and ABufferLen = L. The result is ORN_OK and the buffer holds the text.
 *   The NUL goes behind the ABufferLen characters, so the buffer must be one byte longer than ABufferLen says.
 *   A shorter ABufferLen gets a cut text and still ORN_OK. Each call does the whole work again.
 *
 * The library runs on the caller's thread and must be called from one thread at a time.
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

/* Answers {"sBVersion", "version", "rWVersion"}; "version" is the library's own. Ordinal 25. */
int32_t ORN_CALL GetDLLInfo(char* ABuffer, int32_t ABufferLen);

/* Answers the list of logged errors and warnings, oldest first. They stay until they are deleted. Ordinal 24. */
int32_t ORN_CALL GetDLLMessages(char* ABuffer, int32_t ABufferLen);

/* Each removes its kind of message from the log and returns how many there were. Ordinals 23, 22, 21, 20. */
int32_t ORN_CALL DeleteErrorDLLMessages(void);
int32_t ORN_CALL DeleteWarningDLLMessages(void);
int32_t ORN_CALL DeleteRegularDLLMessages(void);
int32_t ORN_CALL DeleteDLLMessages(void);

/* Start and stop the detailed log of OrnCodeSite.dll, which is looked for once, in the folder of the host's
 * executable. ORN_OK also when there is no such module. Ordinals 19, 18. */
int32_t ORN_CALL ActivateDeveloperMode(void);
int32_t ORN_CALL DeactivateDeveloperMode(void);

/* Writes a separator and an ANSI text (null counts as empty) to the detailed log. Always true. Ordinal 17. */
bool ORN_CALL AddCodeSiteLineSplitter(const char* AText);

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

#ifdef __cplusplus
}
#endif

#endif
