/* What the C host's checks share: the failure count, the stand-in mail client, and the host's side of the library's
 * values. */
#pragma once

#include <windows.h>

#include <oleauto.h>
#include <stdio.h>

#include "ornmail.h"

/* The checks that failed so far; the host's exit status. */
extern int gFailures;

#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            ++gFailures;                                                                  \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
        }                                                                                 \
    } while (0)

/* ---- The stand-in, registered as Outlook ---- */

extern HMODULE gStandIn;

void SetMachineText(const wchar_t* key, const wchar_t* name, const wchar_t* value);
/* Registers the stand-in as the machine's Outlook and loads it; ends the process when that fails. */
void RegisterStandIn(void);
/* Hands the JSON to the stand-in's export of that name; ends the process when it is refused. */
void Configure(const char* name, const char* json);
/* The text of a stand-in export that answers in two calls. The caller frees the text. */
char* TwoCalls(const char* name);
/* Whether the stand-in holds nothing any more; what it holds is printed with `when`. */
int LeakFree(const char* when);
/* The number after "buffers: " in the leak report, 0 when none are held. */
int HeldBuffers(void);
int JournalHas(const char* part);

/* ---- Values of the library ---- */

/* An object that only counts its releases. A result variable that holds one when a method is called must come back
 * with the answer and the object released. */
typedef struct Placeholder {
    const void* lpVtbl;
    int Released;
} Placeholder;
extern Placeholder gPlaceholder;
#define PLACEHOLDER(Type) ((Type*)&gPlaceholder)

/* Whether the placeholder was released exactly once since the last question. */
int PlaceholderReleased(void);
/* Whether an object answers QueryInterface for the identifier with itself; the reference it gives is dropped. */
int Answers(void* object, OrnGuid iid);

/* A constant text of the host, as its run-time library lays one out: the header, then the units. */
typedef struct HostText {
    OrnTextHeader Header;
    char16_t Units[64];
} HostText;

OrnText MakeText(HostText* storage, const char16_t* units);
/* A text handed out is released by dropping the host's reference; the library keeps one of its own. */
void DropText(OrnText text);
/* Whether memory lies in an allocated block of one of the process's heaps. */
int InAllocatedMemory(const void* address);
/* A text that the host holds: its header and units are still allocated. */
int TextHeld(OrnText text);
int TextIs(OrnText text, const char16_t* expected);
int BytesAre(const OrnVariant* value, const char* expected);
int SubjectIs(OrnMapiContent* content, const char16_t* expected);

/* The first folder of a table whose name is `name`; null when there is none. */
OrnMapiFolder* FindFolder(OrnMapiMessageTable* table, const char16_t* name);
OrnMapiMessageTable* TableOf(OrnMapiFolder* folder);
OrnMapiContentTable* ContentsOf(OrnMapiFolder* folder);
/* The browse store's root folder, found by its name, from a logged-on session. */
OrnMapiFolder* ArchiveRoot(OrnMapiSession* session);
