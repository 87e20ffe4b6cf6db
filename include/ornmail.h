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
 *   The library records every error and warning it logs, and the text of every failure it catches, in a log in
 *   memory, oldest first and without limit, until the host deletes them. A failure usually leaves two entries: its
 *   reason and "Funktion wurde fehlerhaft durchgeführt.".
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
