/* What the C host's checks share: the failure count, the stand-in mail client, and the host's side of the library's
 * values. */
#include "browse_host_support.h"

#include <stdio.h>
#include <string.h>

int gFailures = 0;

HMODULE gStandIn;

typedef BOOL(WINAPI* ConfigureFunc)(const char*);
typedef int(WINAPI* TwoCallFunc)(char*, int);

/* ---- The stand-in, registered as Outlook ---- */

void SetMachineText(const wchar_t* key, const wchar_t* name, const wchar_t* value) {
    HKEY handle;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &handle, NULL) != ERROR_SUCCESS) {
        fprintf(stderr, "cannot write the registry\n");
        exit(2);
    }
    RegSetValueExW(handle, name, 0, REG_SZ, (const BYTE*)value, (DWORD)((wcslen(value) + 1) * 2));
    RegCloseKey(handle);
}

void RegisterStandIn(void) {
    static const wchar_t* const classes[] = {
        L"Software\\Classes\\CLSID\\{4E3A7680-B77A-11D0-9DA5-00C04FD65685}"
        L"\\InprocServer32"};
    SetMachineText(L"Software\\Clients\\Mail\\Microsoft Outlook", L"DLLPath", STANDIN_CLIENT_DLL);
    SetMachineText(L"Software\\Clients\\Mail\\Microsoft Outlook", L"DLLPathEx", STANDIN_CLIENT_DLL);
    SetMachineText(L"Software\\Clients\\Mail", NULL, L"Microsoft Outlook");
    SetMachineText(classes[0], NULL, STANDIN_CLIENT_DLL);
    SetMachineText(classes[0], L"ThreadingModel", L"Both");
    gStandIn = LoadLibraryW(STANDIN_CLIENT_DLL);
    if (!gStandIn) {
        fprintf(stderr, "the stand-in does not load\n");
        exit(2);
    }
}

void Configure(const char* name, const char* json) {
    ConfigureFunc configure = (ConfigureFunc)(void*)GetProcAddress(gStandIn, name);
    if (!configure || !configure(json)) {
        fprintf(stderr, "the stand-in refuses %s\n", json);
        exit(2);
    }
}

char* TwoCalls(const char* name) {
    TwoCallFunc call = (TwoCallFunc)(void*)GetProcAddress(gStandIn, name);
    int length = call(NULL, 0);
    char* text = calloc((size_t)length + 1, 1);
    call(text, length + 1);
    return text;
}

int LeakFree(const char* when) {
    char* leaks = TwoCalls("StandInLeaks");
    int clean = leaks[0] == '\0';
    if (!clean) fprintf(stderr, "%s, the stand-in still holds:\n%s", when, leaks);
    free(leaks);
    return clean;
}

int HeldBuffers(void) {
    char* leaks = TwoCalls("StandInLeaks");
    const char* found = strstr(leaks, "buffers: ");
    int count = found ? atoi(found + 9) : 0;
    free(leaks);
    return count;
}

int JournalHas(const char* part) {
    char* journal = TwoCalls("StandInJournal");
    int found = strstr(journal, part) != NULL;
    free(journal);
    return found;
}

/* ---- Values of the library ---- */

static int32_t ORN_CALL PlaceholderQuery(Placeholder* self, const OrnGuid* iid, void** object) {
    (void)self, (void)iid;
    *object = NULL;
    return (int32_t)0x80004002;
}
static uint32_t ORN_CALL PlaceholderAddRef(Placeholder* self) { return (void)self, 2; }
static uint32_t ORN_CALL PlaceholderRelease(Placeholder* self) { return ++self->Released, 1; }
static const struct {
    void* QueryInterface;
    void* AddRef;
    void* Release;
} kPlaceholderMethods = {(void*)PlaceholderQuery, (void*)PlaceholderAddRef, (void*)PlaceholderRelease};
Placeholder gPlaceholder = {&kPlaceholderMethods, 0};

int PlaceholderReleased(void) {
    int once = gPlaceholder.Released == 1;
    gPlaceholder.Released = 0;
    return once;
}

int Answers(void* object, OrnGuid iid) {
    typedef struct Unknown {
        const struct {
            int32_t(ORN_CALL* QueryInterface)(struct Unknown* self, const OrnGuid* iid, void** object);
            uint32_t(ORN_CALL* AddRef)(struct Unknown* self);
            uint32_t(ORN_CALL* Release)(struct Unknown* self);
        } * lpVtbl;
    } Unknown;
    Unknown* unknown = (Unknown*)object;
    void* answered = NULL;
    if (unknown->lpVtbl->QueryInterface(unknown, &iid, &answered) != 0) return 0;
    unknown->lpVtbl->Release(unknown);
    return answered == object;
}

OrnText MakeText(HostText* storage, const char16_t* units) {
    int32_t length = 0;
    while (units[length] && length < 63) {
        storage->Units[length] = units[length];
        ++length;
    }
    storage->Units[length] = 0;
    storage->Header.CodePage = 1200;
    storage->Header.ElementSize = 2;
    storage->Header.RefCount = -1;
    storage->Header.Length = length;
    return storage->Units;
}

void DropText(OrnText text) {
    if (text) InterlockedDecrement((volatile LONG*)&((OrnTextHeader*)text - 1)->RefCount);
}

/* A text that must outlive its object, and the library, comes from a heap; one freed behind the host's back is no
 * longer an allocated block, even while its bytes still read the same. */
int InAllocatedMemory(const void* address) {
    HANDLE heaps[64];
    DWORD count = GetProcessHeaps(64, heaps);
    int allocated = 0;
    for (DWORD index = 0; index < count && index < 64 && !allocated; ++index) {
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = NULL;
        HeapLock(heaps[index]);
        while (HeapWalk(heaps[index], &entry)) {
            const char* first = (const char*)entry.lpData;
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && (const char*)address >= first &&
                (const char*)address < first + entry.cbData) {
                allocated = 1;
                break;
            }
        }
        HeapUnlock(heaps[index]);
    }
    return allocated;
}

int TextHeld(OrnText text) { return text && InAllocatedMemory((const OrnTextHeader*)text - 1); }

int TextIs(OrnText text, const char16_t* expected) {
    size_t length = 0;
    while (expected[length]) ++length;
    if (!text) return length == 0;
    const OrnTextHeader* header = (const OrnTextHeader*)text - 1;
    return header->CodePage == 1200 && header->ElementSize == 2 && (size_t)header->Length == length &&
           memcmp(text, expected, length * 2) == 0 && text[length] == 0;
}

int BytesAre(const OrnVariant* value, const char* expected) {
    const VARIANT* variant = (const VARIANT*)value;
    if (variant->vt != (VT_ARRAY | VT_UI1)) return 0;
    return variant->parray->rgsabound[0].cElements == strlen(expected) &&
           memcmp(variant->parray->pvData, expected, strlen(expected)) == 0;
}

int SubjectIs(OrnMapiContent* content, const char16_t* expected) {
    OrnText text = NULL;
    int same = TextIs(*content->lpVtbl->GetSubject(&text, content), expected);
    DropText(text);
    return same;
}

OrnMapiFolder* FindFolder(OrnMapiMessageTable* table, const char16_t* name) {
    OrnMapiFolder* folder = NULL;
    table->lpVtbl->Reset(table);
    while (*table->lpVtbl->GetNextFolder(&folder, table)) {
        OrnText text = NULL;
        int same = TextIs(*folder->lpVtbl->GetDisplayName(&text, folder), name);
        DropText(text);
        if (same) return folder;
    }
    return NULL;
}

OrnMapiMessageTable* TableOf(OrnMapiFolder* folder) {
    OrnMapiMessageTable* table = NULL;
    return *folder->lpVtbl->GetTable(&table, folder);
}

OrnMapiContentTable* ContentsOf(OrnMapiFolder* folder) {
    OrnMapiContentTable* contents = NULL;
    return *folder->lpVtbl->GetContentInterface(&contents, folder);
}

OrnMapiFolder* ArchiveRoot(OrnMapiSession* session) {
    OrnMapiMessageTable* stores = NULL;
    session->lpVtbl->GetMessageTable(&stores, session);
    if (!stores) return NULL;
    OrnMapiFolder* root = FindFolder(stores, u"Oberste Ebene des Informationsspeichers");
    stores->lpVtbl->Release(stores);
    return root;
}
