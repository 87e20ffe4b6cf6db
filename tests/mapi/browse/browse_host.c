/* A host written in C against ornmail.h alone: it loads the built DLL beside the stand-in mail client, walks the
 * stores, folders and messages, downloads, changes a date and saves, deletes, and releases in several orders. The
 * stand-in counts what is still held; at the end nothing may be. */
#include <stdio.h>
#include <string.h>

#include "browse_host_support.h"

static const char kStore[] =
    "{\"folders\":["
    "{\"id\":\"inbox\",\"name\":\"Posteingang\",\"messages\":["
    "{\"id\":\"m1\",\"mime\":\"%s\",\"props\":{"
    "\"0x001A001F\":\"IPM.Note\",\"0x0037001F\":\"Älter\",\"0x0E060040\":\"2024-03-01T08:00:00\","
    "\"0x0E070003\":5,\"0x00170003\":2,\"0x0065001F\":\"a@example.org\",\"0x0E04001F\":\"Bob\","
    "\"0x0E03001F\":\"Carl\",\"0x0E080003\":0,\"0x1035001F\":\"<m1@example.org>\",\"0x8601001F\":\"Konto A\"}},"
    "{\"id\":\"m2\",\"props\":{\"0x001A001F\":\"ipm.note\",\"0x0037001F\":\"Neu\","
    "\"0x0E060040\":\"2024-03-02T09:30:00\",\"0x0E070003\":8,\"0x0065001F\":\"/o=Org/cn=jdoe\","
    "\"0x0C190102\":\"EX:jdoe\",\"0x0E080003\":1234}},"
    "{\"id\":\"m3\",\"props\":{\"0x001A001F\":\"REPORT.IPM.Note.NDR\",\"0x0037001F\":\"Unzustellbar\","
    "\"0x0E060040\":\"2024-02-01T00:00:00\",\"0x00170003\":0}},"
    "{\"id\":\"m4\",\"props\":{\"0x001A001F\":\"IPM.Schedule.Meeting.Request\",\"0x0037001F\":\"Termin\","
    "\"0x0E060040\":\"2024-01-15T00:00:00\",\"0x0E070003\":1}}]},"
    "{\"id\":\"projects\",\"parent\":\"inbox\",\"name\":\"Projekte\",\"messages\":[{\"props\":{}}]},"
    "{\"id\":\"rss\",\"name\":\"rss-feeds\",\"messages\":[{\"props\":{}}]},"
    "{\"id\":\"settings\",\"name\":\"Einstellungen für Konten\",\"messages\":[{\"props\":{}}]},"
    "{\"id\":\"calendar\",\"name\":\"Kalender\",\"messages\":[{\"props\":{}}]},"
    "{\"id\":\"bulk\",\"name\":\"Archiv 2023\",\"generated\":%d}],"
    "\"recipients\":{\"EX:jdoe\":{\"0x39FE001F\":\"jdoe@example.org\"}}}";

/* The backslashes are doubled so that the JSON receives the escapes \r\n and the parsed text holds
   real line ends. ReadMessages and SessionReleasedFirst compare the download with the same text
   written with plain line ends, so the two spellings have to stay in step. */
static const char kLongMime[] = "Subject: Aelter\\r\\n\\r\\nlang lang lang lang lang\\r\\n";
static const char kShortMime[] = "Subject: A\\r\\n\\r\\nkurz\\r\\n";

/* Can be called again while objects of the library are alive: ReadMessages swaps the MIME text
   under a held message this way. The expanded JSON has to fit 4096 bytes with its terminator, as
   snprintf cuts off a longer one. */
static void ConfigureStore(int generated, const char* mime) {
    char json[4096];
    snprintf(json, sizeof json, kStore, mime, generated);
    Configure("StandInConfigureBrowse", json);
}

/* ---- The exports ---- */

/* Typed by ornmail.h's own declaration. */
typedef __typeof__(&GetMapiInterface) GetMapiInterfaceFunc;

/* All 23 exports, each by its name at its ordinal, and no others. */
static void ExportsAtTheirOrdinals(HMODULE dll) {
    /* The ordinals run from 3 to 25 without a gap; the directory check at the end relies on that. */
    static const struct {
        int Ordinal;
        const char* Name;
    } exports[] = {{3, "SendSMTPMail"},
                   {4, "ConvertOLEOutlookObject"},
                   {5, "IsOutlookObject"},
                   {6, "GetMapiInterface"},
                   {7, "GetRWEasyMapiRequirements"},
                   {8, "RegisterRWEasyMAPI"},
                   {9, "SystemSupportesExtendedMapi"},
                   {10, "SendMapiMail"},
                   {11, "GetMapiProfiles"},
                   {12, "GetMapiAccounts"},
                   {13, "GetMapiInfoVersion"},
                   {14, "GetMapiOutlookExchangeVersion"},
                   {15, "FixClickToRunRegKeys"},
                   {16, "GetMapiClients"},
                   {17, "AddCodeSiteLineSplitter"},
                   {18, "DeactivateDeveloperMode"},
                   {19, "ActivateDeveloperMode"},
                   {20, "DeleteDLLMessages"},
                   {21, "DeleteRegularDLLMessages"},
                   {22, "DeleteWarningDLLMessages"},
                   {23, "DeleteErrorDLLMessages"},
                   {24, "GetDLLMessages"},
                   {25, "GetDLLInfo"}};
    /* Looks each function up twice, by name and by ordinal, and wants the same address from both.
       A mismatch is counted and the loop goes on, so one run reports all the exports that moved. */
    for (size_t index = 0; index < sizeof exports / sizeof exports[0]; ++index) {
        FARPROC byName = GetProcAddress(dll, exports[index].Name);
        if (!byName || byName != GetProcAddress(dll, MAKEINTRESOURCEA(exports[index].Ordinal))) {
            fprintf(stderr, "%s is not export %d\n", exports[index].Name, exports[index].Ordinal);
            ++gFailures;
        }
    }
    /* The handle of a loaded module is the address its image is mapped at, so the offsets in its
       headers can be added to it directly. The 32-bit header type ties this test to a 32-bit
       build. */
    const BYTE* image = (const BYTE*)dll;
    const IMAGE_NT_HEADERS32* headers = (const IMAGE_NT_HEADERS32*)(image + ((const IMAGE_DOS_HEADER*)dll)->e_lfanew);
    const IMAGE_EXPORT_DIRECTORY* directory =
        (const IMAGE_EXPORT_DIRECTORY*)(image + headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT]
                                                    .VirtualAddress);
    /* The loop above would not notice an additional export. Base 3 with 23 functions covers the
       ordinals 3 to 25, and 23 names leave no room for another name. */
    CHECK(directory->NumberOfNames == 23 && directory->NumberOfFunctions == 23 && directory->Base == 3);
}

/* ---- The walk ---- */

static void EntryObject(HMODULE dll) {
    GetMapiInterfaceFunc getInterface = (GetMapiInterfaceFunc)(void*)GetProcAddress(dll, "GetMapiInterface");
    OrnMapiInterface* first = NULL;
    OrnMapiInterface* second = NULL;
    /* Results come back through a slot passed as the first argument, and the call returns the
       address of that slot. Method calls follow the same pattern with the object second, which is
       why many checks here put a star before the call. */
    CHECK(getInterface(&first) == &first && first);
    getInterface(&second);
    /* Each call creates an entry object of its own, so both have to be released. */
    CHECK(second && second != first);

    uint16_t* version = NULL;
    first->lpVtbl->GetRWVersion(&version, first);
    CHECK(version && SysStringLen((BSTR)version) == 8 && memcmp(version, u"8.1.1.36", 16) == 0);
    SysFreeString((BSTR)version);

    /* An entry object hands out the same session on each request, with a new reference each time.
       Releasing again therefore leaves session usable. */
    OrnMapiSession* session = NULL;
    OrnMapiSession* again = NULL;
    first->lpVtbl->GetSession(&session, first);
    first->lpVtbl->GetSession(&again, first);
    CHECK(session && session == again);
    again->lpVtbl->Release(again);
    /* Sessions belong to their entry object: the second one gives a different session. */
    OrnMapiSession* other = NULL;
    second->lpVtbl->GetSession(&other, second);
    CHECK(other && other != session);
    other->lpVtbl->Release(other);

    /* The refused ID matters as much as the accepted one, as an object that agreed to any
       interface would pass the first half. */
    CHECK(Answers(first, (OrnGuid)ORN_IID_IOrnMAPIInterface) &&
          !Answers(first, (OrnGuid)ORN_IID_IOrnMAPIFolderInterface));
    CHECK(Answers(session, (OrnGuid)ORN_IID_IOrnMAPISessionInterface));

    /* The session outlives the entry object that gave it. */
    first->lpVtbl->Release(first);
    second->lpVtbl->Release(second);
    /* Getting a session does not log it on; the checks down to the first Logon run against an
       inactive one. */
    CHECK(session->lpVtbl->GetActive(session) == 0);
    /* The slot goes in already filled. A call with nothing to give has to write null and also
       release what the slot held, or the host would leak the old object. */
    OrnMapiMessageTable* table = PLACEHOLDER(OrnMapiMessageTable);
    CHECK(*session->lpVtbl->GetMessageTable(&table, session) == NULL && PlaceholderReleased());
    /* The property ID travels as a VARIANT, an integer here and a string in SavedDateReadBack. It
       is copied byte by byte into the header's own variant type, so both types need the same size
       and layout. */
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = 0x8580;
    OrnVariant propId;
    memcpy(&propId, &id, sizeof propId);
    OrnGuid common = {0x00062008, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    HostText konto;
    /* Without a logon there is no store to ask, and the key is 0. SavedDateReadBack makes the same
       kind of call on a logged-on session and gets a key that is not 0. */
    CHECK(session->lpVtbl->RegisterProp(session, MakeText(&konto, u"Konto"), propId, 0x1F, 1, common) == 0);
    /* Each logon setting has a getter and a setter of its own: changing one leaves the others as they were. */
    struct {
        /* The Default column holds the values of a fresh session. The first round proves them for
           the settings it does not change, since nothing has set those yet. */
        OrnBool(ORN_CALL* Get)(OrnMapiSession*);
        void(ORN_CALL* Set)(OrnMapiSession*, OrnBool);
        OrnBool Default;
    } settings[] = {
        {session->lpVtbl->GetUseExtended, session->lpVtbl->SetUseExtended, 1},
        {session->lpVtbl->GetLogonInfo_ShowPasswordDialog, session->lpVtbl->SetLogonInfo_ShowPasswordDialog, 0},
        {session->lpVtbl->GetLogonInfo_ShowLogonDialog, session->lpVtbl->SetLogonInfo_ShowLogonDialog, 1},
        {session->lpVtbl->GetLogonInfo_ProfileRequired, session->lpVtbl->SetLogonInfo_ProfileRequired, 0}};
    const int settingCount = (int)(sizeof settings / sizeof settings[0]);
    /* Changes one setting per round and reads all four back. With changed at 2, for example,
       ShowLogonDialog must read 0 while the others read 1, 0 and 0. A setter that wrote to a
       neighbour's field would show up in that round. */
    for (int changed = 0; changed < settingCount; ++changed) {
        settings[changed].Set(session, !settings[changed].Default);
        for (int read = 0; read < settingCount; ++read) {
            const OrnBool expected = read == changed ? !settings[read].Default : settings[read].Default;
            CHECK(settings[read].Get(session) == expected);
        }
        /* Back to the default, as the next round expects it and the logons below depend on these
           settings. */
        settings[changed].Set(session, settings[changed].Default);
    }
    HostText otherClient;
    session->lpVtbl->SetClientName(session, MakeText(&otherClient, u"Anderer Client"));
    /* One slot serves both getters: the second call replaces the text of the first, so a single
       DropText at the end is enough. */
    OrnText setting = NULL;
    CHECK(TextIs(*session->lpVtbl->GetClientName(&setting, session), u"Anderer Client"));
    CHECK(TextIs(*session->lpVtbl->GetProfileName(&setting, session), u""));
    /* Null is a valid text and clears the name; the read after the logon below gets an empty one. */
    session->lpVtbl->SetClientName(session, NULL);
    DropText(setting);
    /* A logon on a session that is already active succeeds and leaves it active. */
    CHECK(session->lpVtbl->Logon(session) == 1);
    CHECK(session->lpVtbl->Logon(session) == 1);
    CHECK(session->lpVtbl->GetActive(session) == 1);
    OrnText client = NULL;
    CHECK(TextIs(*session->lpVtbl->GetClientName(&client, session), u""));
    /* A changed setting logs the session off first. */
    session->lpVtbl->SetLogonInfo_ShowLogonDialog(session, 0);
    CHECK(session->lpVtbl->GetActive(session) == 0);
    /* The logoff caused by the setter does not lose the new value. */
    CHECK(session->lpVtbl->GetLogonInfo_ShowLogonDialog(session) == 0);
    /* Logoff on a session that is already logged off still reports success. */
    CHECK(session->lpVtbl->Logoff(session) == 1);
    /* A required profile is not taken from the default: without a name and without the dialog there is no logon. */
    session->lpVtbl->SetLogonInfo_ProfileRequired(session, 1);
    CHECK(session->lpVtbl->GetLogonInfo_ProfileRequired(session) == 1);
    CHECK(session->lpVtbl->Logon(session) == 0 && session->lpVtbl->GetActive(session) == 0);
    HostText profile;
    /* The requirement stays on and only the name is added, so the logon that follows succeeds
       because of the name alone. */
    session->lpVtbl->SetProfileName(session, MakeText(&profile, u"Outlook"));
    OrnText profileName = NULL;
    CHECK(TextIs(*session->lpVtbl->GetProfileName(&profileName, session), u"Outlook"));
    DropText(profileName);
    CHECK(session->lpVtbl->Logon(session) == 1);
    /* Dropping the requirement is a changed setting too and logs the session off again. */
    session->lpVtbl->SetLogonInfo_ProfileRequired(session, 0);
    CHECK(session->lpVtbl->GetActive(session) == 0);
    /* A null input object gives a null result, and the slot is emptied as for the other calls with
       nothing to give. */
    OrnMapiContent* nothing = PLACEHOLDER(OrnMapiContent);
    CHECK(*session->lpVtbl->ConvertOLEOutlookObject(&nothing, session, NULL) == NULL && PlaceholderReleased());
    session->lpVtbl->Release(session);
}

/* Needs a logged-on session and the store configured with 3 generated messages, since the unread
   count of the bulk folder depends on that number. Checks the cursors of the tables first, then
   what the folders answer, and at the end releases parents while their children are still held. */
static void WalkStores(OrnMapiSession* session) {
    OrnMapiMessageTable* stores = NULL;
    session->lpVtbl->GetMessageTable(&stores, session);
    CHECK(stores != NULL);
    if (!stores) return;
    CHECK(stores->lpVtbl->GetRowCount(stores) == 2);
    /* A table starts before its first row, so nothing is selected until the first GetNextFolder. */
    OrnMapiFolder* selected = PLACEHOLDER(OrnMapiFolder);
    CHECK(*stores->lpVtbl->GetSelectedFolder(&selected, stores) == NULL && PlaceholderReleased());
    OrnMapiFolder* first = NULL;
    OrnMapiFolder* second = NULL;
    /* Two rows mean that the third call runs past the end, which is answered with null and not
       with the last row again. */
    OrnMapiFolder* end = PLACEHOLDER(OrnMapiFolder);
    stores->lpVtbl->GetNextFolder(&first, stores);
    stores->lpVtbl->GetNextFolder(&second, stores);
    CHECK(first && second);
    CHECK(*stores->lpVtbl->GetNextFolder(&end, stores) == NULL && PlaceholderReleased());
    /* Running past the end keeps the selection on the last row. The call returns the very object
       handed out for it, with a reference of its own to release. */
    stores->lpVtbl->GetSelectedFolder(&selected, stores);
    CHECK(selected == second);
    selected->lpVtbl->Release(selected);
    /* A second table has a cursor of its own. */
    OrnMapiMessageTable* other = NULL;
    session->lpVtbl->GetMessageTable(&other, session);
    OrnMapiFolder* otherFirst = NULL;
    CHECK(other && other != stores && *other->lpVtbl->GetNextFolder(&otherFirst, other) != NULL);
    if (otherFirst) otherFirst->lpVtbl->Release(otherFirst);
    if (other) other->lpVtbl->Release(other);
    /* After Reset the first row gives a new object. */
    stores->lpVtbl->Reset(stores);
    /* first is still held here, so its address cannot have been reused and the comparison of
       pointers proves a new object. */
    OrnMapiFolder* renewed = NULL;
    stores->lpVtbl->GetNextFolder(&renewed, stores);
    CHECK(renewed && renewed != first);
    renewed->lpVtbl->Release(renewed);

    CHECK(Answers(stores, (OrnGuid)ORN_IID_IOrnMAPIMessageTableInterface));
    CHECK(Answers(second, (OrnGuid)ORN_IID_IOrnMAPIFolderInterface));
    CHECK(second->lpVtbl->GetFolderType(second) == ORN_FOLDER_IPM_SUBTREE);
    CHECK(second->lpVtbl->GetUnreadMails(second) == 0);
    /* This folder has a table of subfolders but no contents table, and the call gives null instead
       of an empty table. */
    OrnMapiContentTable* none = PLACEHOLDER(OrnMapiContentTable);
    CHECK(*second->lpVtbl->GetContentInterface(&none, second) == NULL && PlaceholderReleased());
    OrnVariant folderId = {0};
    second->lpVtbl->GetFolderID(&folderId, second);
    CHECK(BytesAre(&folderId, "BF:ipm"));
    /* A folder's ID given where a message's is wanted is refused with 0. */
    CHECK(second->lpVtbl->DeleteMessage(second, folderId) == 0);
    OrnVariant otherId = {0};
    first->lpVtbl->GetFolderID(&otherId, first);
    CHECK(session->lpVtbl->CompareEntryIDs(session, folderId, folderId) == 1);
    CHECK(session->lpVtbl->CompareEntryIDs(session, folderId, otherId) == 0);
    /* The variants own the bytes of their IDs, and the host frees them with VariantClear after the
       last use. */
    VariantClear((VARIANT*)&folderId);
    VariantClear((VARIANT*)&otherId);
    /* The setters change only what the object answers. */
    HostText anders;
    second->lpVtbl->SetDisplayName(second, MakeText(&anders, u"Anders"));
    OrnText name = NULL;
    CHECK(TextIs(*second->lpVtbl->GetDisplayName(&name, second), u"Anders"));
    DropText(name);

    /* The folders below the root, one level at a time. */
    OrnMapiMessageTable* level = TableOf(second);
    /* The store lists six folders, but "Projekte" has the inbox as its parent and appears one
       level further down. */
    CHECK(level && level->lpVtbl->GetRowCount(level) == 5);
    OrnMapiFolder* inbox = FindFolder(level, u"Posteingang");
    OrnMapiFolder* rss = FindFolder(level, u"rss-feeds");
    OrnMapiFolder* settings = FindFolder(level, u"Einstellungen für Konten");
    OrnMapiFolder* calendar = FindFolder(level, u"Kalender");
    OrnMapiFolder* bulk = FindFolder(level, u"Archiv 2023");
    CHECK(inbox && rss && settings && calendar && bulk);
    if (inbox && rss && settings && calendar && bulk) {
        CHECK(inbox->lpVtbl->GetFolderType(inbox) == ORN_FOLDER_INBOX);
        /* Two of the four messages are unread: m2, whose 0x0E070003 is 8, and m3, which has no
           such value. For m1 and m4 it is 5 and 1, and both count as read. */
        CHECK(inbox->lpVtbl->GetUnreadMails(inbox) == 2);
        /* The feeds folder holds a message without any properties, the kind that counts as unread
           in the inbox, and still answers 0. The same goes for the settings folder and the
           calendar below. */
        CHECK(rss->lpVtbl->GetFolderType(rss) == ORN_FOLDER_ORDINARY && rss->lpVtbl->GetUnreadMails(rss) == 0);
        CHECK(settings->lpVtbl->GetUnreadMails(settings) == 0);
        CHECK(calendar->lpVtbl->GetFolderType(calendar) == ORN_FOLDER_CALENDAR);
        CHECK(calendar->lpVtbl->GetUnreadMails(calendar) == 0);
        /* Follows from the 3 generated messages that main configures; another number there changes
           this result. */
        CHECK(bulk->lpVtbl->GetUnreadMails(bulk) == 2);
        OrnMapiMessageTable* below = TableOf(inbox);
        CHECK(below && below->lpVtbl->GetRowCount(below) == 1);
        OrnMapiFolder* projects = below ? FindFolder(below, u"Projekte") : NULL;
        CHECK(projects != NULL);
        if (projects) {
            /* A folder without children gives a table with no rows, not a null table, so a host
               can walk it without a special case. */
            OrnMapiMessageTable* leaf = TableOf(projects);
            OrnMapiFolder* nothing = PLACEHOLDER(OrnMapiFolder);
            CHECK(leaf && leaf->lpVtbl->GetRowCount(leaf) == 0 &&
                  *leaf->lpVtbl->GetNextFolder(&nothing, leaf) == NULL && PlaceholderReleased());
            if (leaf) leaf->lpVtbl->Release(leaf);
            projects->lpVtbl->Release(projects);
        }
        if (below) below->lpVtbl->Release(below);
        /* Two contents tables of one folder have cursors of their own. */
        OrnMapiContentTable* one = ContentsOf(rss);
        OrnMapiContentTable* two = ContentsOf(rss);
        CHECK(one && two && one != two);
        OrnMapiContent* a = NULL;
        OrnMapiContent* b = NULL;
        one->lpVtbl->GetNextContent(&a, one);
        two->lpVtbl->GetNextContent(&b, two);
        /* Both cursors start at the first row, so the two calls reach the one message in this
           folder and wrap it in two separate objects. */
        CHECK(a && b && a != b);
        a->lpVtbl->Release(a);
        b->lpVtbl->Release(b);
        one->lpVtbl->Release(one);
        two->lpVtbl->Release(two);
    }
    /* Released in the order found, parents before children. */
    stores->lpVtbl->Release(stores);
    first->lpVtbl->Release(first);
    second->lpVtbl->Release(second);
    level->lpVtbl->Release(level);
    /* The null checks let the remaining folders be released even when FindFolder missed one. */
    if (inbox) inbox->lpVtbl->Release(inbox);
    if (rss) rss->lpVtbl->Release(rss);
    if (settings) settings->lpVtbl->Release(settings);
    if (calendar) calendar->lpVtbl->Release(calendar);
    if (bulk) bulk->lpVtbl->Release(bulk);
}

/* Opens the folder anew on each call and passes its reference to the caller. The table and the
   root are released before returning, so the folder has to work without them. Null means that
   there is no archive root or no such folder. */
static OrnMapiFolder* Inbox(OrnMapiSession* session) {
    OrnMapiFolder* root = ArchiveRoot(session);
    if (!root) return NULL;
    OrnMapiMessageTable* level = TableOf(root);
    OrnMapiFolder* inbox = FindFolder(level, u"Posteingang");
    level->lpVtbl->Release(level);
    root->lpVtbl->Release(root);
    return inbox;
}

/* The order of the steps matters. The checks that nothing was converted or saved have to come
   before the first download and save, and m1 is deleted at the end, so later steps see three
   messages until the store is configured again. */
static void ReadMessages(OrnMapiSession* session) {
    OrnMapiFolder* inbox = Inbox(session);
    CHECK(inbox != NULL);
    if (!inbox) return;
    OrnMapiContentTable* contents = ContentsOf(inbox);
    CHECK(contents && contents->lpVtbl->GetRowCount(contents) == 4);
    CHECK(Answers(contents, (OrnGuid)ORN_IID_IOrnMAPIMessageContentTableInterface));
    OrnMapiContent* messages[4] = {0};
    for (int i = 0; i < 4; ++i) contents->lpVtbl->GetNextContent(&messages[i], contents);
    OrnMapiContent* end = PLACEHOLDER(OrnMapiContent);
    CHECK(*contents->lpVtbl->GetNextContent(&end, contents) == NULL && PlaceholderReleased());
    OrnMapiContent* selected = NULL;
    /* The call past the end just above leaves the last message selected, as with the table of
       stores. */
    CHECK(*contents->lpVtbl->GetSelectedContent(&selected, contents) == messages[3]);
    selected->lpVtbl->Release(selected);
    /* The rows come sorted by date and not in the store's order: m2 of 2 March, m1 of 1 March, m3
       of 1 February, m4 of 15 January. The names below depend on that. */
    OrnMapiContent *newest = messages[0], *older = messages[1], *report = messages[2], *meeting = messages[3];
    CHECK(newest && older && report && meeting);
    if (!(newest && older && report && meeting)) return;
    CHECK(Answers(older, (OrnGuid)ORN_IID_IOrnMAPIContentInterface) &&
          !Answers(older, (OrnGuid)ORN_IID_IOrnMAPIFolderInterface));

    /* Newest first; the facts come from the rows, and no message is opened for them. */
    OrnText text = NULL;
    CHECK(SubjectIs(newest, u"Neu") && SubjectIs(older, u"Älter"));
    CHECK(newest->lpVtbl->GetDeliveryDate(newest) > older->lpVtbl->GetDeliveryDate(older));
    CHECK(older->lpVtbl->GetDeliveryDate(older) > report->lpVtbl->GetDeliveryDate(report));
    CHECK(report->lpVtbl->GetDeliveryDate(report) > meeting->lpVtbl->GetDeliveryDate(meeting));
    /* Both answers come from the bits of 0x0E070003. The value 5 of m1 holds bits 1 and 4, so it
       is read and in the send directory; the 8 of m2 holds neither; the 1 of m4 makes it read
       only. */
    CHECK(older->lpVtbl->GetHasBeenRead(older) == 1 && older->lpVtbl->GetInSendDirectory(older) == 1);
    CHECK(newest->lpVtbl->GetHasBeenRead(newest) == 0 && newest->lpVtbl->GetInSendDirectory(newest) == 0);
    CHECK(meeting->lpVtbl->GetHasBeenRead(meeting) == 1 && meeting->lpVtbl->GetInSendDirectory(meeting) == 0);
    /* The answer is the stored 0x00170003 less one, and 0 where it is missing: 2 becomes 1 for m1,
       0 becomes -1 for m3, and m2 without a value gives 0. */
    CHECK(older->lpVtbl->GetImportance(older) == 1 && newest->lpVtbl->GetImportance(newest) == 0 &&
          report->lpVtbl->GetImportance(report) == -1);
    CHECK(TextIs(*older->lpVtbl->GetSender(&text, older), u"a@example.org"));
    /* The row of m2 holds only "/o=Org/cn=jdoe". The mail address comes from the store's recipient
       entry for "EX:jdoe", the ID that the row carries next to it. */
    CHECK(TextIs(*newest->lpVtbl->GetSender(&text, newest), u"jdoe@example.org"));
    CHECK(TextIs(*older->lpVtbl->GetReceiver(&text, older), u"Bob"));
    CHECK(TextIs(*older->lpVtbl->GetCarbonCopy(&text, older), u"Carl"));
    CHECK(TextIs(*older->lpVtbl->GetMailAccount(&text, older), u"Konto A"));
    /* Despite the method's name the answer is the text stored under 0x1035001F, unchanged. */
    CHECK(TextIs(*older->lpVtbl->GetMD5HashValue(&text, older), u"<m1@example.org>"));
    /* A text stays valid after its object is gone; it is dropped here below. */
    OrnText kept = NULL;
    meeting->lpVtbl->GetSubject(&kept, meeting);
    DropText(text);
    OrnVariant entryId = {0};
    older->lpVtbl->GetEntryID(&entryId, older);
    CHECK(BytesAre(&entryId, "BM:inbox:m1"));
    /* The row already carries the message class, yet the kind stays unset until Download has run. */
    CHECK(older->lpVtbl->GetContentKind(older) == ORN_MCK_NONE);
    /* The stream belongs to the message and is not released here. This pointer is used across all
       the downloads below, so each of them has to refill the same object and not replace it. */
    OrnMemoryStream* stream = older->lpVtbl->GetMimeStream(older);
    CHECK(stream && stream->Size == 0);
    /* Proves that reading the facts and asking for the stream did not convert the message in
       passing. */
    CHECK(!JournalHas("MAPIToMIMEStm"));
    /* Before a download there is nothing to change or save. */
    const double date = 45500.5; /* 30 July 2024, noon, local time */
    older->lpVtbl->SetProperty(older, ORN_PR_MESSAGE_DELIVERY_TIME, date, 1);
    older->lpVtbl->SaveChanges(older, ORN_KEEP_OPEN_READWRITE);
    CHECK(!JournalHas("\"SaveChanges\""));

    /* Download: the mail as MIME text, the others classified with an empty stream. */
    const char* mime = "Subject: Aelter\r\n\r\nlang lang lang lang lang\r\n";
    CHECK(older->lpVtbl->Download(older) == 1);
    CHECK(older->lpVtbl->GetContentKind(older) == ORN_MCK_MAIL);
    /* Size and Memory are read as plain fields and again through the methods, since a host may use
       either. */
    CHECK(stream->Size == (int32_t)strlen(mime) && memcmp(stream->Memory, mime, strlen(mime)) == 0);
    CHECK(older->lpVtbl->GetSize(older) == (int32_t)strlen(mime));
    CHECK(stream->lpVtbl->GetSize(stream) == (int64_t)strlen(mime));
    /* The 64-bit seek takes the origin directly after the object and the offset last, while Seek32
       takes the offset first and the origin second. "Subject: " is 9 characters long, so the read
       that follows starts at "Aelter". */
    CHECK(stream->lpVtbl->Seek64(stream, 0, 0, 9) == 9);
    char part[8] = {0};
    CHECK(stream->lpVtbl->Read(stream, part, 5) == 5 && memcmp(part, "Aelte", 5) == 0);
    CHECK(stream->lpVtbl->Seek32(stream, -3, 2) == (int32_t)strlen(mime) - 3);
    /* The methods with arguments on the stack, byte arrays being the hosts' dynamic arrays: a reference count and a
     * length before the first byte. */
    struct {
        /* The calls get the address of Data alone, and the library finds the length in the four
           bytes before it. The order of these fields is therefore fixed. */
        int32_t RefCount;
        int32_t Length;
        uint8_t Data[16];
    } array = {-1, 16, {0}};
    const int32_t length = (int32_t)strlen(mime);
    /* The seek from the end above left the position three bytes before it, so the reads need a
       rewind. */
    stream->lpVtbl->Seek32(stream, 0, 0);
    /* Here the index into the array comes before the count, while the 64-bit form below ends with
       the count and then the index. The first read puts 7 bytes at index 2, the second 3 bytes at
       index 9, which leaves the position at 10. */
    CHECK(stream->lpVtbl->ReadBytes32(stream, array.Data, 2, 7) == 7 && memcmp(array.Data + 2, "Subject", 7) == 0);
    CHECK(stream->lpVtbl->ReadBytes64(stream, array.Data, 0, 3, 9) == 3 && memcmp(array.Data + 9, ": A", 3) == 0);
    CHECK(stream->Position == 10);
    /* From index 14 an array of 16 has room for 2 of the 5 bytes asked for. Without that limit the
       read would write past Data. */
    CHECK(stream->lpVtbl->ReadBytes32(stream, array.Data, 14, 5) == 2); /* no further than the array's end */
    /* Moves to the end so that the two writes append; at the current position they would overwrite
       the mail text. */
    CHECK(stream->lpVtbl->Seek64(stream, 2, 0, 0) == length);
    memcpy(array.Data, "ENDE", 4);
    CHECK(stream->lpVtbl->WriteBytes64(stream, array.Data, 0, 4, 0) == 4 && stream->Size == length + 4);
    /* Starts at index 1 and takes two bytes, "ND", so the stream ends in "ENDEND". */
    CHECK(stream->lpVtbl->WriteBytes32(stream, array.Data, 1, 2) == 2 && stream->Size == length + 6);
    CHECK(memcmp((const char*)stream->Memory + length, "ENDEND", 6) == 0);
    stream->lpVtbl->SetSize64(stream, 0, 0, 5);
    /* The position stood behind the appended bytes and is pulled back to the new end when the
       stream shrinks. */
    CHECK(stream->Size == 5 && stream->lpVtbl->GetSize(stream) == 5 && stream->Position == 5);
    stream->lpVtbl->SetSize32(stream, 3);
    CHECK(stream->Size == 3 && stream->Position == 3 && stream->Capacity >= 3);
    /* Writing at position 3 grows the stream again and keeps the three bytes that survived the
       cuts: "Sub" and "xy" give "Subxy". */
    CHECK(stream->lpVtbl->Write(stream, "xy", 2) == 2 && stream->Size == 5 && memcmp(stream->Memory, "Subxy", 5) == 0);
    /* The size is the 1234 stored with m2. For m1 the stored size is 0, and GetSize answered with
       the length of the MIME text instead. */
    CHECK(newest->lpVtbl->Download(newest) == 1 && newest->lpVtbl->GetSize(newest) == 1234);
    CHECK(report->lpVtbl->Download(report) == 1 && report->lpVtbl->GetContentKind(report) == ORN_MCK_REPORT);
    CHECK(report->lpVtbl->GetMimeStream(report)->Size == 0);

    /* A second download after the text became shorter holds the shorter text alone. */
    const char* shorter = "Subject: A\r\n\r\nkurz\r\n";
    /* Replaces the store under the held message, which has to find its entry again by ID. The new
       text is shorter than the first, so bytes left over from the earlier download would show. */
    ConfigureStore(3, kShortMime);
    CHECK(older->lpVtbl->Download(older) == 1);
    CHECK(stream->Size == (int32_t)strlen(shorter) && memcmp(stream->Memory, shorter, strlen(shorter)) == 0);
    ConfigureStore(3, kLongMime);
    /* A partial or failed conversion is no download: the host could take it for the whole mail. */
    Configure("StandInConfigure", "{\"fail\":{\"MAPIToMIMEStm\":263808}}");
    /* The first code is positive and the second negative. A test for negative codes alone would
       accept the partial conversion, so both have to be tried. */
    CHECK(older->lpVtbl->Download(older) == 0);
    Configure("StandInConfigure", "{\"fail\":{\"MAPIToMIMEStm\":-2147467259}}");
    CHECK(older->lpVtbl->Download(older) == 0);
    /* Takes the injected failure away. The same message then downloads in full, so a failed
       attempt does not spoil the object or its stream. */
    Configure("StandInConfigure", "{}");
    CHECK(older->lpVtbl->Download(older) == 1 && stream->Size == (int32_t)strlen(mime));

    /* A date overwritten and saved; an unknown mode saves nothing. */
    older->lpVtbl->SetProperty(older, ORN_PR_MESSAGE_DELIVERY_TIME, date, 1);
    /* This time the message is downloaded and has a changed date, so only the unknown mode can be
       what stops the save. */
    older->lpVtbl->SaveChanges(older, 3);
    CHECK(!JournalHas("\"SaveChanges\""));
    older->lpVtbl->SaveChanges(older, ORN_KEEP_OPEN_READWRITE);
    CHECK(JournalHas("\"SaveChanges\",\"message\":\"BM:inbox:m1\",\"flags\":2"));

    /* Deleting a message leaves the cached unread count as it was. */
    int unread = inbox->lpVtbl->GetUnreadMails(inbox);
    CHECK(inbox->lpVtbl->DeleteMessage(inbox, entryId) == 1);
    /* The second attempt finds no such message and reports 0. */
    CHECK(inbox->lpVtbl->DeleteMessage(inbox, entryId) == 0);
    CHECK(inbox->lpVtbl->GetUnreadMails(inbox) == unread);
    VariantClear((VARIANT*)&entryId);
    /* A contents table opened after the deletion shows the three messages that remain. */
    OrnMapiContentTable* after = ContentsOf(inbox);
    CHECK(after && after->lpVtbl->GetRowCount(after) == 3);
    if (after) after->lpVtbl->Release(after);

    /* Released children first this time; the message outlives its table and folder and can still download. */
    contents->lpVtbl->Release(contents);
    inbox->lpVtbl->Release(inbox);
    CHECK(meeting->lpVtbl->Download(meeting) == 1 && meeting->lpVtbl->GetContentKind(meeting) == ORN_MCK_MEETINGS);
    /* The stream goes with its message, so its pointer must not be used after this loop. */
    for (int i = 0; i < 4; ++i) messages[i]->lpVtbl->Release(messages[i]);
    CHECK(TextIs(kept, u"Termin") && TextHeld(kept));
    DropText(kept);
}

/* A changed date shows in the next walk: saved through the message, read back from the row. */
static void SavedDateReadBack(OrnMapiSession* session) {
    OrnMapiFolder* inbox = Inbox(session);
    CHECK(inbox != NULL);
    if (!inbox) return;
    OrnMapiContentTable* contents = ContentsOf(inbox);
    OrnMapiContent* message = NULL;
    contents->lpVtbl->GetNextContent(&message, contents);
    CHECK(message && SubjectIs(message, u"Neu"));
    if (message) {
        /* This is 7 November 2024, 06:00, later than the dates of the other messages. The message
           therefore stays the newest and is again the first row when the folder is reopened. */
        const double date = 45600.25;
        /* Changes are taken only after a download, as ReadMessages shows, so this call has to come
           first. */
        CHECK(message->lpVtbl->Download(message) == 1);
        message->lpVtbl->SetProperty(message, ORN_PR_MESSAGE_DELIVERY_TIME, date, 1);
        /* A named date property, registered by its name: the key names it in every store. */
        VARIANT name;
        VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = SysAllocString(L"OrnArchivDatum");
        OrnVariant propId;
        /* A copy of the bytes, so propId and name point to the same string. Only name is cleared,
           and propId is overwritten before it is used again; clearing both would free the string
           twice. */
        memcpy(&propId, &name, sizeof propId);
        OrnGuid common = {0x00062008, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
        HostText propName;
        const OrnPropKey key =
            session->lpVtbl->RegisterProp(session, MakeText(&propName, u"Archiv"), propId, 0x40, 1, common);
        /* The key of a named property has its upper 32 bits set and the type 0x40 in the lower
           ones. A plain property's key is just its 32-bit tag, which is how the two can be told
           apart. */
        CHECK((key >> 32) != 0 && (uint32_t)key == 0x40);
        /* Registering the same name again gives the same key and no second entry. */
        CHECK(session->lpVtbl->RegisterProp(session, MakeText(&propName, u"Archiv"), propId, 0x40, 1, common) == key);
        VariantClear(&name);
        message->lpVtbl->SetProperty(message, key, date, 0);
        /* A plain property is its tag. */
        VARIANT number;
        VariantInit(&number);
        number.vt = VT_I4;
        number.lVal = 0x3007;
        memcpy(&propId, &number, sizeof propId);
        /* The ID fills the upper half of the tag and the type the lower: 0x3007 and 0x40 give
           0x30070040. */
        CHECK(session->lpVtbl->RegisterProp(session, MakeText(&propName, u"Erstellt"), propId, 0x40, 0, common) ==
              ORN_PR_CREATION_TIME);
        number.lVal = 0x10000; /* no property ID */
        memcpy(&propId, &number, sizeof propId);
        /* An ID has 16 bits in the tag. 0x10000 needs 17, and the answer is 0 rather than a tag
           with the ID cut down to zero. */
        CHECK(session->lpVtbl->RegisterProp(session, MakeText(&propName, u"Zu groß"), propId, 0x40, 0, common) == 0);
        message->lpVtbl->SaveChanges(message, ORN_FORCE_SAVE);
        CHECK(JournalHas("\"SaveChanges\",\"message\":\"BM:inbox:m2\",\"flags\":4"));
        /* The named date reaches the store under a tag of the store's own, not under the key; its
           lower half is still the type 0x40. */
        CHECK(JournalHas("\"0x87000040\""));
        /* Let go before the folder is read again, so that the date below comes from a fresh row
           and not from this object. */
        message->lpVtbl->Release(message);
        OrnMapiContentTable* again = ContentsOf(inbox);
        OrnMapiContent* first = NULL;
        again->lpVtbl->GetNextContent(&first, again);
        CHECK(first && SubjectIs(first, u"Neu"));
        if (first) {
            const double read = first->lpVtbl->GetDeliveryDate(first);
            /* The date is converted on its way to the store and back, so it may differ by a
               rounding. One millionth of a day is about 0.09 seconds. */
            CHECK(read > date - 1e-6 && read < date + 1e-6);
            first->lpVtbl->Release(first);
        }
        again->lpVtbl->Release(again);
    }
    contents->lpVtbl->Release(contents);
    inbox->lpVtbl->Release(inbox);
}

/* A large folder: rows come in batches, only the current batch is held, and no message is opened. */
static void LargeFolder(OrnMapiSession* session, int count) {
    /* The store has to be configured with the same count beforehand, as the row count and the walk
       are both compared with it. */
    OrnMapiFolder* root = ArchiveRoot(session);
    OrnMapiMessageTable* level = TableOf(root);
    OrnMapiFolder* bulk = FindFolder(level, u"Archiv 2023");
    OrnMapiContentTable* contents = ContentsOf(bulk);
    CHECK(contents && contents->lpVtbl->GetRowCount(contents) == count);
    int walked = 0;
    int mostBuffers = 0;
    OrnMapiContent* message = NULL;
    OrnText first = NULL;
    /* One unit longer than the copy loop can fill, so the zeros keep the text terminated. */
    char16_t firstCopy[64] = {0};
    /* The same slot is used throughout. Each call releases the message of the round before, and
       the last one leaves null behind, so the loop needs no Release. */
    while (*contents->lpVtbl->GetNextContent(&message, contents)) {
        ++walked;
        /* Texts that the host has let go of are reclaimed as it goes; the one it holds stays. */
        if (walked == 1 && *message->lpVtbl->GetSubject(&first, message)) {
            for (int unit = 0; unit < 63 && first[unit]; ++unit) firstCopy[unit] = first[unit];
        }
        /* Fetches and drops a text for the first 5000 messages only, enough for texts that are not
           reclaimed to pile up. */
        if (walked > 1 && walked <= 5000) {
            OrnText subject = NULL;
            DropText(*message->lpVtbl->GetSubject(&subject, message));
        }
        /* Samples the held buffers about a hundred times over 100000 messages, at a step that does
           not line up with round batch sizes. */
        if (walked % 997 == 0) {
            int held = HeldBuffers();
            if (held > mostBuffers) mostBuffers = held;
        }
    }
    CHECK(walked == count);
    /* Keeping the rows of earlier batches would push this far beyond the limit, since a batch has
       at most 64 rows. */
    CHECK(mostBuffers < 100);
    /* The first text was held through the whole walk. The copy made at the start shows whether its
       memory was reused meanwhile. */
    CHECK(firstCopy[0] && TextIs(first, firstCopy) && TextHeld(first));
    DropText(first);
    char* counters = TwoCalls("StandInBrowseCounters");
    CHECK(strstr(counters, "\"openedMessages\":0") != NULL);
    /* The key with its quotes and colon is 15 characters long, so the number starts right behind
       it. */
    int batch = atoi(strstr(counters, "\"largestBatch\":") + 15);
    /* More than one row excludes fetching them singly, and the upper limit excludes loading the
       folder at once. */
    CHECK(batch > 1 && batch <= 64);
    free(counters);
    contents->lpVtbl->Release(contents);
    bulk->lpVtbl->Release(bulk);
    level->lpVtbl->Release(level);
    root->lpVtbl->Release(root);
}

/* The session and its entry object released before the message they led to: the message still downloads, and what
 * it holds goes with it. */
static void SessionReleasedFirst(HMODULE dll) {
    GetMapiInterfaceFunc getInterface = (GetMapiInterfaceFunc)(void*)GetProcAddress(dll, "GetMapiInterface");
    OrnMapiInterface* entry = NULL;
    OrnMapiSession* session = NULL;
    getInterface(&entry);
    entry->lpVtbl->GetSession(&session, entry);
    CHECK(session->lpVtbl->Logon(session) == 1);
    OrnMapiFolder* inbox = Inbox(session);
    CHECK(inbox != NULL);
    if (!inbox) return;
    OrnMapiContentTable* contents = ContentsOf(inbox);
    OrnMapiContent* message = NULL;
    contents->lpVtbl->GetNextContent(&message, contents);
    contents->lpVtbl->GetNextContent(&message, contents); /* the older one has MIME text of its own */
    /* From here on the message has to keep alive whatever it needs for a download, as the host
       gives back everything else. */
    session->lpVtbl->Release(session);
    entry->lpVtbl->Release(entry);
    inbox->lpVtbl->Release(inbox);
    contents->lpVtbl->Release(contents);
    CHECK(message && message->lpVtbl->Download(message) == 1);
    const char* mime = "Subject: Aelter\r\n\r\nlang lang lang lang lang\r\n";
    CHECK(message && message->lpVtbl->GetMimeStream(message)->Size == (int32_t)strlen(mime));
    if (message) message->lpVtbl->Release(message);
    /* With the message gone nothing may be left, which also covers the session that it kept alive. */
    CHECK(LeakFree("after the message that outlived its session"));
}

/* The child of ExitingHost: logs on, walks a little, and ends the process with the session still logged on. The
 * stand-in writes every release, freed buffer, logoff and uninitialisation to the watch file. */
static int ExitWhileLoggedOn(HMODULE dll, const wchar_t* watchFile) {
    typedef BOOL(WINAPI * WatchFunc)(const wchar_t*);
    typedef void(WINAPI * MarkFunc)(const char*);
    GetMapiInterfaceFunc getInterface = (GetMapiInterfaceFunc)(void*)GetProcAddress(dll, "GetMapiInterface");
    WatchFunc watch = (WatchFunc)(void*)GetProcAddress(gStandIn, "StandInWatch");
    MarkFunc mark = (MarkFunc)(void*)GetProcAddress(gStandIn, "StandInMark");
    OrnMapiInterface* entry = NULL;
    OrnMapiSession* session = NULL;
    getInterface(&entry);
    entry->lpVtbl->GetSession(&session, entry);
    /* The codes 3 and 4 mark the step that failed; ExitingHost accepts only 0. */
    if (session->lpVtbl->Logon(session) != 1) return 3;
    OrnMapiFolder* root = ArchiveRoot(session);
    OrnMapiMessageTable* level = root ? TableOf(root) : NULL;
    /* The watch starts after the walk, so the file holds nothing from before the two releases that
       follow. */
    if (!level || !watch(watchFile)) return 4;
    /* What the watch sees of an ordinary release. */
    level->lpVtbl->Release(level);
    root->lpVtbl->Release(root);
    /* Separates the ordinary releases from what happens during the exit. The session and the entry
       object are still held at this point. */
    mark("exit");
    ExitProcess(0);
}

/* Ending the process while a session is logged on: other libraries may be gone by then, so the library must call
 * none of them. */
static void ExitingHost(void) {
    wchar_t program[MAX_PATH], folder[MAX_PATH], watchFile[MAX_PATH], command[3 * MAX_PATH];
    GetModuleFileNameW(NULL, program, MAX_PATH);
    GetTempPathW(MAX_PATH, folder);
    /* GetTempPathW ends its result with a backslash, so the file name follows directly. */
    swprintf(watchFile, MAX_PATH, L"%lsorn_browse_exit.txt", folder);
    /* Starts this same program in its child mode. The quotes keep paths with spaces together, and
       the buffer has to be writable because CreateProcessW may change the command line. */
    swprintf(command, 3 * MAX_PATH, L"\"%ls\" exit \"%ls\"", program, watchFile);
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    CHECK(CreateProcessW(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process));
    /* A child that hangs is given up after a minute. Its exit code then reads as still active,
       which is not 0, so the check below fails. */
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CHECK(code == 0);
    /* Filled with zeros and read one byte short, so the contents end in a terminator for the
       string functions. */
    char lines[4096] = {0};
    FILE* file = _wfopen(watchFile, L"rb");
    CHECK(file != NULL);
    if (!file) return;
    fread(lines, 1, sizeof lines - 1, file);
    fclose(file);
    DeleteFileW(watchFile);
    const char* exit = strstr(lines, "exit\n");
    /* The first line proves that the watch records releases at all. Without it an empty rest would
       say nothing about the exit. */
    CHECK(strncmp(lines, "Release\n", 8) == 0 && exit != NULL);
    if (exit && exit[5] != '\0') fprintf(stderr, "called while the process exited:\n%s", exit + 5);
    /* "exit" and its newline take 5 characters, so a terminator at index 5 means that nothing was
       called after the mark. */
    CHECK(exit && exit[5] == '\0');
}

int main(int argc, char** argv) {
    RegisterStandIn();
    ConfigureStore(3, kLongMime);
    HMODULE dll = LoadLibraryW(ORNMAIL_DLL);
    if (!dll) {
        fprintf(stderr, "ornmail.dll does not load\n");
        return 2;
    }
    GetMapiInterfaceFunc getInterface = (GetMapiInterfaceFunc)(void*)GetProcAddress(dll, "GetMapiInterface");
    if (argc == 3 && strcmp(argv[1], "exit") == 0) {
        wchar_t watchFile[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, argv[2], -1, watchFile, MAX_PATH);
        return ExitWhileLoggedOn(dll, watchFile);
    }

    ExportsAtTheirOrdinals(dll);

    /* The probe for held texts tells a block in use from one that was freed. */
    void* probe = HeapAlloc(GetProcessHeap(), 0, 40);
    CHECK(InAllocatedMemory(probe));
    HeapFree(GetProcessHeap(), 0, probe);
    CHECK(!InAllocatedMemory(probe));

    EntryObject(dll);
    /* Checked before the long walk begins, so a leak found later cannot stem from the entry
       objects. */
    CHECK(LeakFree("after the entry objects"));

    OrnMapiInterface* entry = NULL;
    getInterface(&entry);
    OrnMapiSession* session = NULL;
    entry->lpVtbl->GetSession(&session, entry);
    /* The session has to carry the whole walk without its entry object. */
    entry->lpVtbl->Release(entry);
    CHECK(session->lpVtbl->Logon(session) == 1);
    WalkStores(session);
    ReadMessages(session);
    SavedDateReadBack(session);
    /* Switches the store under the logged-on session; LargeFolder opens its folder afterwards and
       finds the new rows. */
    ConfigureStore(100000, kLongMime);
    LargeFolder(session, 100000);
    /* Releasing the last reference of a logged-on session logs it off. */
    session->lpVtbl->Release(session);
    CHECK(LeakFree("after the walk"));
    /* Brings back m1, which ReadMessages deleted and the next function downloads. */
    ConfigureStore(3, kLongMime);
    SessionReleasedFirst(dll);

    /* Unloading with a session still logged on, which the host keeps (and never calls again). */
    entry = NULL;
    session = NULL;
    getInterface(&entry);
    entry->lpVtbl->GetSession(&session, entry);
    entry->lpVtbl->Release(entry);
    CHECK(session->lpVtbl->Logon(session) == 1);
    /* Fetched while the library is loaded and still held after the unload, to be checked at the
       end. */
    OrnText storeName = NULL;
    OrnMapiFolder* root = ArchiveRoot(session);
    CHECK(root != NULL);
    if (root) {
        root->lpVtbl->GetDisplayName(&storeName, root);
        root->lpVtbl->Release(root);
    }
    /* The unload runs under the loader lock, where MAPI must not be called: the session is given up as it stands,
     * with what it holds. */
    typedef void(WINAPI * UnloadingFunc)(BOOL);
    UnloadingFunc unloading = (UnloadingFunc)(void*)GetProcAddress(gStandIn, "StandInUnloading");
    /* Records what is held before the unload. It must not be empty, or the comparison afterwards
       would hold even if there had been nothing to release. */
    char* held = TwoCalls("StandInLeaks");
    CHECK(held[0] != '\0');
    unloading(TRUE);
    FreeLibrary(dll);
    unloading(FALSE);
    if (JournalHas("while the library was being unloaded")) {
        char* journal = TwoCalls("StandInJournal");
        fprintf(stderr, "called while the library was unloaded: %s\n", journal);
        free(journal);
        ++gFailures;
    }
    char* kept = TwoCalls("StandInLeaks");
    /* The same list before and after means that the unload released nothing. */
    CHECK(strcmp(held, kept) == 0);
    free(kept);
    free(held);
    /* A text that the host holds outlives the library. */
    CHECK(TextIs(storeName, u"Oberste Ebene des Informationsspeichers") && TextHeld(storeName));
    /* Runs after FreeLibrary, so freeing a text cannot depend on code in the library. */
    DropText(storeName);

    /* The child process loads a library of its own, so the unload above does not affect it. */
    ExitingHost();

    if (gFailures) fprintf(stderr, "%d checks failed\n", gFailures);
    return gFailures ? 1 : 0;
}
