/* A host written in C that knows only ornmail.h: it loads the library, asks for its versions by the two-call
 * protocol, uses the message log and developer mode, and unloads the library again. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "ornmail.h"

static int GFailures = 0;

static void Check(int condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "failed: %s\n", what);
    ++GFailures;
}

static FARPROC Find(HMODULE library, const char* name) {
    FARPROC address = GetProcAddress(library, name);
    Check(address != NULL, name);
    return address;
}

/* Typed through ornmail.h's own declarations, so that a mismatch does not compile. */
#define FIND(library, name) ((__typeof__(&name))(void*)Find(library, #name))

static void AskForVersions(HMODULE library) {
    __typeof__(&GetDLLInfo) getInfo = FIND(library, GetDLLInfo);
    if (!getInfo) return;
    int32_t length = getInfo(NULL, 0);
    Check(length > 0 && length < 200, "GetDLLInfo answers a length");
    Check(getInfo(NULL, 10) == length, "a null buffer asks for the length");
    char answer[201];
    memset(answer, '#', sizeof answer);
    Check(getInfo(answer, 0) == length, "a length of 0 asks for the length");
    Check(answer[0] == '#', "asking for the length writes nothing");
    Check(getInfo(answer, length) == ORN_OK, "GetDLLInfo fills the buffer");
    Check(strlen(answer) == (size_t)length, "the NUL follows the text");
    /* {"sBVersion":"16.0.327.0","version":"1.1.3.21","rWVersion":"8.1.1.36"}, with its line break after 76. */
    Check(strcmp(answer,
                 "eyJzQlZlcnNpb24iOiIxNi4wLjMyNy4wIiwidmVyc2lvbiI6IjEuMS4zLjIxIiwicldWZXJzaW9u\r\n"
                 "IjoiOC4xLjEuMzYifQ==") == 0,
          "GetDLLInfo answers the versions");

    memset(answer, '#', sizeof answer);
    Check(getInfo(answer, 3) == ORN_OK && strcmp(answer, "eyJ") == 0 && answer[4] == '#', "a short buffer is cut");
}

static void UseTheMessageLog(HMODULE library) {
    __typeof__(&GetDLLMessages) getMessages = FIND(library, GetDLLMessages);
    __typeof__(&DeleteDLLMessages) deleteAll = FIND(library, DeleteDLLMessages);
    __typeof__(&DeleteErrorDLLMessages) deleteErrors = FIND(library, DeleteErrorDLLMessages);
    __typeof__(&DeleteWarningDLLMessages) deleteWarnings = FIND(library, DeleteWarningDLLMessages);
    __typeof__(&DeleteRegularDLLMessages) deleteRegular = FIND(library, DeleteRegularDLLMessages);
    if (!getMessages || !deleteAll || !deleteErrors || !deleteWarnings || !deleteRegular) return;
    char answer[64];
    /* {"listHelper":[0],"items":[]} */
    const char* empty = "eyJsaXN0SGVscGVyIjpbMF0sIml0ZW1zIjpbXX0=";
    Check(getMessages(NULL, 0) == (int32_t)strlen(empty), "GetDLLMessages answers a length");
    Check(getMessages(answer, sizeof answer - 1) == ORN_OK && strcmp(answer, empty) == 0, "the log is empty");
    Check(deleteErrors() == 0 && deleteWarnings() == 0 && deleteRegular() == 0 && deleteAll() == 0,
          "an empty log has nothing to delete");
}

static void SwitchDeveloperMode(HMODULE library) {
    __typeof__(&ActivateDeveloperMode) activate = FIND(library, ActivateDeveloperMode);
    __typeof__(&DeactivateDeveloperMode) deactivate = FIND(library, DeactivateDeveloperMode);
    __typeof__(&AddCodeSiteLineSplitter) splitter = FIND(library, AddCodeSiteLineSplitter);
    if (!activate || !deactivate || !splitter) return;
    Check(activate() == ORN_OK, "developer mode starts without the module");
    Check(splitter("line") && splitter(NULL), "AddCodeSiteLineSplitter answers true");
    Check(deactivate() == ORN_OK, "developer mode stops without the module");
}

int main(void) {
    for (int round = 0; round < 3; ++round) {
        HMODULE library = LoadLibraryW(ORNMAIL_DLL);
        Check(library != NULL, "ornmail.dll loads");
        if (!library) break;
        AskForVersions(library);
        UseTheMessageLog(library);
        SwitchDeveloperMode(library);
        FreeLibrary(library);
        Check(GetModuleHandleW(L"ornmail.dll") == NULL, "ornmail.dll is gone after FreeLibrary");
    }
    return GFailures == 0 ? 0 : 1;
}
