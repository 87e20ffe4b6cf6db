// What a browsing host leaves in the detailed log and in the DLL message log, driven through the built DLL against
// the stand-in mail client.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "tests/support/journal.h"
#include "tests/support/loaded_dll.h"
#include "tests/support/recorded_log.h"
#include "tests/support/standin_client.h"

namespace orn::test {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

const char kStore[] = R"({"folders":[
    {"id":"inbox","name":"Posteingang","messages":[
        {"id":"m1","mime":"Subject: Hallo\r\n\r\nText\r\n","props":{"0x001A001F":"IPM.Note","0x0037001F":"Hallo",
         "0x0065001F":"/o=Org/cn=anna","0x0C190102":"EX:anna","0x0E060040":"2024-03-01T08:00:00"}}]},
    {"id":"rss","name":"RSS-Feeds","messages":[{"props":{}}]},
    {"id":"settings","name":"Einstellungen für Konten"},
    {"id":"blank","name":" ","messages":[{"props":{}}]}],
    "recipients":{"EX:anna":{"0x3003001F":"/o=Org/cn=anna"}}})";

// The expected lines come in this order, with others between them.
void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    auto next = lines.begin();
    for (const std::string& line : expected) {
        next = std::find(next, lines.end(), line);
        ASSERT_NE(next, lines.end()) << "missing or out of order: " << line;
    }
}

// The lines of the chapter with that name that was opened `occurrence` chapters of the name before, from its opening
// line to its closing line.
std::vector<std::string> Chapter(const std::vector<std::string>& lines, const std::string& name, int occurrence = 0) {
    auto begin = std::find(lines.begin(), lines.end(), "EnterChapter|" + name);
    for (; occurrence > 0 && begin != lines.end(); --occurrence) {
        begin = std::find(begin + 1, lines.end(), "EnterChapter|" + name);
    }
    const auto end = std::find(begin, lines.end(), "LeaveChapter|" + name);
    return {begin, end == lines.end() ? end : end + 1};
}

template <class Interface>
struct TReleased {
    void operator()(Interface* object) const { object->lpVtbl->Release(object); }
};
template <class Interface>
using THeld = std::unique_ptr<Interface, TReleased<Interface>>;

class BrowseLog : public testing::Test {
protected:
    void SetUp() override {
        FClient.ConfigureBrowse(kStore);
        ASSERT_EQ(ORN_EXPORT(FDll, ActivateDeveloperMode)(), ORN_OK);
        OrnMapiInterface* entry = nullptr;
        ORN_EXPORT(FDll, GetMapiInterface)(&entry);
        FEntry.reset(entry);
        OrnMapiSession* session = nullptr;
        entry->lpVtbl->GetSession(&session, entry);
        FSession.reset(session);
    }

    void TearDown() override {
        FSession.reset();
        FEntry.reset();
        EXPECT_THAT(TJournal(FClient.Journal()).Violations(), IsEmpty());
    }

    // The folders below the browsable store's root, in one walk.
    std::vector<THeld<OrnMapiFolder>> Level() {
        OrnMapiMessageTable* stores = nullptr;
        FSession->lpVtbl->GetMessageTable(&stores, FSession.get());
        const THeld<OrnMapiMessageTable> storeTable(stores);
        OrnMapiFolder* root = nullptr;
        stores->lpVtbl->GetNextFolder(&root, stores);
        stores->lpVtbl->GetNextFolder(&root, stores);  // the second store is the browsable one
        const THeld<OrnMapiFolder> rootFolder(root);
        OrnMapiMessageTable* level = nullptr;
        root->lpVtbl->GetTable(&level, root);
        const THeld<OrnMapiMessageTable> levelTable(level);
        std::vector<THeld<OrnMapiFolder>> folders;
        for (OrnMapiFolder* folder = nullptr; *level->lpVtbl->GetNextFolder(&folder, level);) {
            folders.emplace_back(std::exchange(folder, nullptr));
        }
        return folders;
    }

    // After a logon: the folders of one walk, the contents table of the first and its first message.
    struct TFirstMessage {
        std::vector<THeld<OrnMapiFolder>> Folders;
        THeld<OrnMapiContentTable> Table;
        THeld<OrnMapiContent> Message;
    };
    void OpenFirstMessage(TFirstMessage& first) {
        ASSERT_EQ(FSession->lpVtbl->Logon(FSession.get()), 1);
        first.Folders = Level();
        ASSERT_FALSE(first.Folders.empty());
        OrnMapiContentTable* contents = nullptr;
        first.Folders[0]->lpVtbl->GetContentInterface(&contents, first.Folders[0].get());
        first.Table.reset(contents);
        ASSERT_TRUE(contents);
        OrnMapiContent* message = nullptr;
        contents->lpVtbl->GetNextContent(&message, contents);
        first.Message.reset(message);
        ASSERT_TRUE(message);
    }

    static std::u16string Name(OrnMapiFolder* folder) {
        OrnText text = nullptr;
        folder->lpVtbl->GetDisplayName(&text, folder);
        std::u16string name = text ? text : u"";
        // The host's reference goes; the library keeps its own.
        if (text) --(reinterpret_cast<OrnTextHeader*>(const_cast<char16_t*>(text)) - 1)->RefCount;
        return name;
    }

    TStandInClient FClient;
    TRecordedLog FLog;
    TLoadedDll FDll;
    THeld<OrnMapiInterface> FEntry;
    THeld<OrnMapiSession> FSession;
};

TEST_F(BrowseLog, TheEntryObjectAndTheSessionWriteTheirChapters) {
    const std::vector<std::string> lines = FLog.Take();
    ExpectInOrder(
        lines,
        {"SendFormat|3|DLL-EntryPoint %0:s.%1:s|OrnMail|GetMapiInterface", "EnterChapter|TOrnMAPIController|Create",
         "SendMessage|30|Neues Mapi-Session-Controller Interface wird erzeugt.",
         "EnterChapter|TOrnMAPISessionController|Create", "SendMessage|30|Neues Mapi-Session Interface wird erzeugt.",
         "LeaveChapter|TOrnMAPISessionController|Create", "SendMessage|27|Funktion wurde vollständig durchgeführt.",
         "LeaveChapter|TOrnMAPIController|Create", "EnterChapter|TOrnMAPIController|GetSessionInterface",
         "SendMessage|30|Mapi-Session Interface wird zugeordnet."});

    // A logon of an active session is done without a second one, and says so in a detail line.
    ASSERT_EQ(FSession->lpVtbl->Logon(FSession.get()), 1);
    FLog.Take();
    ASSERT_EQ(FSession->lpVtbl->Logon(FSession.get()), 1);
    EXPECT_EQ(FLog.Take(), (std::vector<std::string>{"EnterChapter|TOrnMAPISessionController|Logon",
                                                     "EnterChapter|TOrnMAPISessionController|GetActive",
                                                     "SendFormat|30|Feld \"%0:s\" wird geschrieben.|Active",
                                                     "SendMessage|27|Funktion wurde vollständig durchgeführt.",
                                                     "LeaveChapter|TOrnMAPISessionController|GetActive",
                                                     "SendMessage|30|Funktion wurde vollständig durchgeführt.",
                                                     "LeaveChapter|TOrnMAPISessionController|Logon"}));
}

std::string Detail(const std::string& text) { return "SendMessage|30|" + text; }
std::string Read(const std::string& label) { return "SendFormat|30|\"Feld \"%0:s\" wird gelesen.|" + label; }
std::string Schema(const std::string& label) {
    return "SendFormat|30|Feld \"%0:s\" wird dem Datenschema hinzugefügt.|" + label;
}
std::string Assigned(const std::string& field, const std::string& source) {
    return "SendFormat|30|%0:s das Feld \"%1:s\" zugewiesen.|" + field + "|" + source;
}

// What a subfolder table writes while it is made, below a store's root or below a folder.
std::vector<std::string> SubfolderTableLines(bool belowRoot) {
    return {"EnterChapter|TOrnMAPIMessageTableController|Create",
            Detail("Mapi-Session Interface wird zugeordnet."),
            Detail("Mapi-Root-Folder Interface wird zugeordnet."),
            Detail("Mapi-Folder Interface wird zugeordnet."),
            Detail("Mapi-Message-Table Interface wird abgerufen."),
            Detail(belowRoot ? "Abruf erfolgt hierarisch über den Root-Ordner."
                             : "Abruf erfolgt hierarisch über den Ordner."),
            Schema("PR_ENTRYID"),
            Schema("PR_DISPLAY_NAME"),
            Schema("PR_SUBFOLDERS"),
            Schema("PR_CONTENT_UNREAD"),
            "EnterChapter|TOrnMAPIMessageTableController|Reset",
            "LeaveChapter|TOrnMAPIMessageTableController|Create"};
}

TEST_F(BrowseLog, EachObjectOfAWalkWritesItsSteps) {
    ASSERT_EQ(FSession->lpVtbl->Logon(FSession.get()), 1);
    FLog.Take();
    const auto folders = Level();
    ASSERT_FALSE(folders.empty());
    std::vector<std::string> expected = {"EnterChapter|TOrnMapiRootFolder|Create",
                                         Detail("Mapi-Session Interface wird zugeordnet."),
                                         Detail("Mapi-Message-Table Interface wird zugeordnet."),
                                         Detail("Message-Store Interface wird abgerufen."),
                                         Detail("Mapi-Root-Folder Interface wird abgerufen."),
                                         Detail("Mapi-Message-Table Interface wird abgerufen.")};
    for (const std::string& line : SubfolderTableLines(true)) expected.push_back(line);
    for (const std::string& line :
         {Read("PR_DISPLAY_NAME"), std::string("EnterChapter|TOrnMapiRootFolder|SetDisplayName"), Read("FOLDER_TYPE"),
          std::string("EnterChapter|TOrnMapiRootFolder|SetFolderType"), Read("PR_ENTRYID"),
          std::string("EnterChapter|TOrnMapiRootFolder|SetFolderID"),
          std::string("LeaveChapter|TOrnMapiRootFolder|Create")}) {
        expected.push_back(line);
    }
    const std::vector<std::string> lines = FLog.Take();
    // The second store is the browsable one.
    ExpectInOrder(Chapter(lines, "TOrnMapiRootFolder|Create", 1), expected);
    // The first subfolder, the inbox.
    expected = {"EnterChapter|TOrnMapiFolder|Create",
                Detail("Mapi-Message-Table Interface wird zugeordnet."),
                Detail("Mapi-Session Interface wird zugeordnet."),
                Detail("Message-Store Interface wird zugeordnet."),
                Detail("Mapi-Folder Interface wird abgerufen."),
                Assigned("Display-Name", "PR_DISPLAY_NAME"),
                Assigned("Folder-Type", "PR_FOLDER_TYPE"),
                Assigned("Unread-Mails", "PR_CONTENT_UNREAD"),
                Assigned("Folder-Type", "Folder.Folder-Type"),
                Assigned("Folder-ID", "PR_ENTRYID"),
                Detail("Mapi-Message-Table Interface wird erzeugt.")};
    for (const std::string& line : SubfolderTableLines(false)) expected.push_back(line);
    expected.push_back("LeaveChapter|TOrnMapiFolder|Create");
    ExpectInOrder(Chapter(lines, "TOrnMapiFolder|Create"), expected);

    OrnMapiContentTable* contents = nullptr;
    folders[0]->lpVtbl->GetContentInterface(&contents, folders[0].get());
    THeld<OrnMapiContentTable> table(contents);
    OrnMapiContent* message = nullptr;
    contents->lpVtbl->GetNextContent(&message, contents);
    ASSERT_TRUE(message);
    expected = {
        "EnterChapter|TOrnMAPIMessageContentController|Create", Detail("Mapi-Message-Table Interface wird zugeordnet."),
        Detail("Mapi-Message-Table Interface wird abgerufen."), Detail("Mapi-Session Interface wird zugeordnet.")};
    for (const char* column :
         {"PR_ENTRYID", "PR_SENDER_ENTRYID", "PR_SENT_REPRESENTING_EMAIL_ADDRESS", "PR_SENDER_NAME", "PR_SUBJECT",
          "PR_MESSAGE_SIZE", "PR_IMPORTANCE", "PR_PRIORITY", "PR_MESSAGE_DELIVERY_TIME", "PR_MESSAGE_FLAGS",
          "NPR_COMMON_HIDEPAPERCLIP", "PR_DISPLAY_TO", "PR_DISPLAY_CC", "PR_DISPLAY_BCC", "NPR_COMMON_ACCOUNT_DESC",
          "PR_INTERNET_MESSAGE_ID"}) {
        expected.push_back(Schema(column));
    }
    for (const std::string& line :
         {std::string("SendFormat|30|Feld \"%0:s\" wird zur Sortierung im Datenschema verwendet.|"
                      "PR_MESSAGE_DELIVERY_TIME"),
          std::string("EnterChapter|TOrnMAPIMessageContentController|Reset"),
          std::string("LeaveChapter|TOrnMAPIMessageContentController|Create"),
          std::string("EnterChapter|TOrnMAPIMessageContentController|GetNextContent"),
          Detail("Mapi-Message-Content Interface wird erzeugt."),
          std::string("EnterChapter|TOrnMAPIContent|Create"),
          std::string("SendMessage|0|Abruf geschieht via Posteingang."),
          Detail("Mapi-Message-Content Interface wird zugeordnet."),
          Detail("Mapi-Message-Table Interface wird zugeordnet."),
          Detail("Mapi-Session Interface wird zugeordnet."),
          Read("PR_ENTRYID"),
          Read("PR_MESSAGE_DELIVERY_TIME"),
          Read("PR_SUBJECT"),
          Read("PR_IMPORTANCE"),
          std::string("EnterChapter|TOrnMAPIContent|ParseImportance"),
          Read("PR_MESSAGE_FLAGS"),
          std::string("EnterChapter|TOrnMAPIContent|ParseSender"),
          Detail("Message-Store Interface wird zugeordnet."),
          Read("PR_DISPLAY_TO"),
          Read("PR_DISPLAY_CC"),
          Read("PR_MESSAGE_SIZE"),
          Read("PR_INTERNET_MESSAGE_ID"),
          Read("NPR_COMMON_ACCOUNT_DESC"),
          std::string("LeaveChapter|TOrnMAPIContent|Create"),
          Detail("Mapi-Message-Content Interface wird zugeordnet."),
          Detail("Mapi-Message-Table Interface wird auf den nächsten Eintrag gesetzt."),
          std::string("LeaveChapter|TOrnMAPIMessageContentController|GetNextContent")}) {
        expected.push_back(line);
    }
    const std::vector<std::string> walk = FLog.Take();
    // The table's lines in its chapter, the message's in the cursor's step that made it.
    const auto made =
        std::find(expected.begin(), expected.end(), "LeaveChapter|TOrnMAPIMessageContentController|Create");
    ASSERT_NE(made, expected.end());
    ExpectInOrder(Chapter(walk, "TOrnMAPIMessageContentController|Create"), {expected.begin(), made + 1});
    ExpectInOrder(Chapter(walk, "TOrnMAPIMessageContentController|GetNextContent"), {made + 1, expected.end()});

    // A message that was downloaded gives its stream up when it goes, with the table that selected it last.
    ASSERT_EQ(message->lpVtbl->Download(message), 1);
    message->lpVtbl->Release(message);
    FLog.Take();
    table.reset();
    EXPECT_EQ(FLog.Take(),
              (std::vector<std::string>{"EnterChapter|TOrnMAPIContent|Destroy", Detail("Mime-Stream wird freigegeben."),
                                        "SendMessage|27|Funktion wurde vollständig durchgeführt.",
                                        "LeaveChapter|TOrnMAPIContent|Destroy"}));
}

TEST_F(BrowseLog, ARootFolderWhoseLogonFailsIsEmpty) {
    ASSERT_EQ(FSession->lpVtbl->Logon(FSession.get()), 1);
    OrnMapiMessageTable* stores = nullptr;
    FSession->lpVtbl->GetMessageTable(&stores, FSession.get());
    const THeld<OrnMapiMessageTable> storeTable(stores);
    ASSERT_TRUE(stores);
    // The root folder logs the session on again, which fails now.
    ASSERT_EQ(FSession->lpVtbl->Logoff(FSession.get()), 1);
    FClient.Configure(R"({"fail":{"MAPILogonEx":-2147467259}})");
    ORN_EXPORT(FDll, DeleteDLLMessages)();
    FLog.Take();
    OrnMapiFolder* root = nullptr;
    stores->lpVtbl->GetNextFolder(&root, stores);
    const THeld<OrnMapiFolder> rootFolder(root);
    ASSERT_TRUE(root);
    ExpectInOrder(
        FLog.Take(),
        {"EnterChapter|TOrnMapiRootFolder|Create", Detail("Mapi-Session Login wird durchgeführt."),
         "SendMessage|2|Fehler - Mapi-Session Login wurde fehlerhaft durchgeführt.",
         Detail("Mapi-Message-Table Interface wird zugeordnet."), Detail("Message-Store Interface wird abgerufen."),
         "SendMessage|2|Funktion wurde fehlerhaft durchgeführt.", "LeaveChapter|TOrnMapiRootFolder|Create"});
    EXPECT_THAT(FDll.Messages(), Contains("Fehler - Mapi-Session Login wurde fehlerhaft durchgeführt."));
    EXPECT_EQ(Name(root), u"");
    EXPECT_EQ(root->lpVtbl->GetFolderType(root), 0u);
    OrnMapiMessageTable* level = nullptr;
    EXPECT_EQ(*root->lpVtbl->GetTable(&level, root), nullptr);
}

TEST_F(BrowseLog, AProfileQueryLeavesTheBrowsingSessionLoggedOn) {
    ASSERT_EQ(FSession->lpVtbl->Logon(FSession.get()), 1);
    // The browsing session is the oldest of the pool, but the host holds it.
    FDll.Ask("GetMapiProfiles");
    EXPECT_EQ(FSession->lpVtbl->GetActive(FSession.get()), 1);
    OrnMapiMessageTable* stores = nullptr;
    EXPECT_NE(*FSession->lpVtbl->GetMessageTable(&stores, FSession.get()), nullptr);
    if (stores) stores->lpVtbl->Release(stores);
}

TEST_F(BrowseLog, AMessageTableBeforeTheLogonIsAnError) {
    OrnMapiMessageTable* table = nullptr;
    EXPECT_EQ(*FSession->lpVtbl->GetMessageTable(&table, FSession.get()), nullptr);
    EXPECT_THAT(FDll.Messages(), Contains("Funktion wurde fehlerhaft durchgeführt."));
}

TEST_F(BrowseLog, BlacklistedFoldersSayWhyTheyCountNoUnreadMails) {
    ASSERT_EQ(FSession->lpVtbl->Logon(FSession.get()), 1);
    FLog.Take();
    const auto folders = Level();
    ASSERT_EQ(folders.size(), 4u);
    ASSERT_EQ(Name(folders[0].get()), u"Posteingang");
    ASSERT_EQ(Name(folders[1].get()), u"RSS-Feeds");
    const std::vector<std::string> lines = FLog.Take();
    const std::string unread = "SendFormat|30|%0:s das Feld \"%1:s\" zugewiesen.|Unread-Mails|PR_CONTENT_UNREAD";
    // Neither the blacklisted folders nor the one with a blank name.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), unread), 1) << "only the inbox counts its unread mails";
    EXPECT_THAT(lines, Contains("SendFormat|30|\"%0:s\" erkannt, Ordner ist in der Blacklist.|RSS-Feeds"));
    EXPECT_THAT(lines,
                Contains("SendFormat|30|\"%0:s\" erkannt, Ordner ist in der Blacklist.|Einstellungen für Konten"));
    EXPECT_EQ(folders[0]->lpVtbl->GetUnreadMails(folders[0].get()), 1);
    EXPECT_EQ(folders[1]->lpVtbl->GetUnreadMails(folders[1].get()), 0);
    EXPECT_EQ(folders[3]->lpVtbl->GetUnreadMails(folders[3].get()), 0);
}

TEST_F(BrowseLog, AContentsTableThatCouldNotBeHadFailsEveryCall) {
    ASSERT_EQ(FSession->lpVtbl->Logon(FSession.get()), 1);
    const auto folders = Level();
    ASSERT_FALSE(folders.empty());
    FClient.Configure(R"({"fail":{"GetContentsTable":-2147467259}})");
    ORN_EXPORT(FDll, DeleteDLLMessages)();
    OrnMapiContentTable* contents = nullptr;
    folders[0]->lpVtbl->GetContentInterface(&contents, folders[0].get());
    const THeld<OrnMapiContentTable> table(contents);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->lpVtbl->GetRowCount(contents), 0);
    OrnMapiContent* message = nullptr;
    EXPECT_EQ(*contents->lpVtbl->GetNextContent(&message, contents), nullptr);
    EXPECT_EQ(*contents->lpVtbl->GetSelectedContent(&message, contents), nullptr);
    // The table's creation and each of the three calls.
    const auto messages = FDll.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Funktion wurde fehlerhaft durchgeführt."), 4);
}

TEST_F(BrowseLog, ADateThatNoFileTimeHoldsIsRefused) {
    TFirstMessage first;
    ASSERT_NO_FATAL_FAILURE(OpenFirstMessage(first));
    OrnMapiContent* message = first.Message.get();
    ASSERT_EQ(message->lpVtbl->Download(message), 1);
    struct TCase {
        double Date;
        bool Refused;
    };
    const TCase cases[] = {
        {45'500.5, false},   {-109'204.5, false}, {2'958'465.25, false},  // early 1601 and late 9999
        {-109'205.5, false},  // noon of 1 January 1601: before 1899 the time of day counts forward from the day
        {-109'206.0, true},  {2'958'466.0, true}, {1e300, true},         {std::nan(""), true}, {-INFINITY, true},
    };
    for (const TCase& test : cases) {
        for (const OrnBool utc : {OrnBool{0}, OrnBool{1}}) {
            ORN_EXPORT(FDll, DeleteDLLMessages)();
            message->lpVtbl->SetProperty(message, ORN_PR_MESSAGE_DELIVERY_TIME, test.Date, utc);
            EXPECT_EQ(FDll.Messages().empty(), !test.Refused) << test.Date << (utc ? " as local time" : "");
        }
    }
}

TEST_F(BrowseLog, APropertyThatIsNoDateKeepsItsValue) {
    TFirstMessage first;
    ASSERT_NO_FATAL_FAILURE(OpenFirstMessage(first));
    OrnMapiContent* message = first.Message.get();
    ASSERT_EQ(message->lpVtbl->Download(message), 1);
    struct TCase {
        OrnPropKey Key;
        bool Refused;
    };
    const TCase cases[] = {
        {ORN_PROP_KEY(0x0037001F), true},  // the subject
        {ORN_PROP_KEY(0x0E070003), true},  // the flags
        {ORN_PR_CREATION_TIME, false},
        {ORN_PROP_KEY(0x30080000), false},  // a tag without a type
    };
    for (const TCase& test : cases) {
        ORN_EXPORT(FDll, DeleteDLLMessages)();
        message->lpVtbl->SetProperty(message, test.Key, 45'500.5, 0);
        EXPECT_EQ(FDll.Messages().empty(), !test.Refused) << std::hex << test.Key;
    }
    message->lpVtbl->SaveChanges(message, ORN_FORCE_SAVE);
    const auto saves = TJournal(FClient.Journal()).Calls("SaveChanges");
    ASSERT_EQ(saves.size(), 1u);
    const rapidjson::Value& props = (*saves[0])["props"];
    EXPECT_FALSE(props.HasMember("0x00370040"));
    EXPECT_FALSE(props.HasMember("0x0E070040"));
    EXPECT_TRUE(props.HasMember("0x30070040"));
    EXPECT_TRUE(props.HasMember("0x30080040"));
}

TEST_F(BrowseLog, AnOrdinaryDownloadReportsNoInconsistency) {
    TFirstMessage first;
    ASSERT_NO_FATAL_FAILURE(OpenFirstMessage(first));
    OrnMapiContent* message = first.Message.get();
    // The sender's Exchange address is replaced from the address book, which has no SMTP address for it.
    ExpectInOrder(FLog.Take(),
                  {"SendMessage|30|Ungültiger Empfänger wurde entdeckt.",
                   "SendMessage|30|Outlook-Adressbuch Interface wird abgerufen.",
                   "SendFormat|30|%0:s aus dem Feld \"%1:s\" wird ausgelesen.|Empfänger|PR_SENDER_ENTRYID",
                   "SendFormat|30|%0:s aus dem Feld \"%1:s\" wird ausgelesen.|E-Mail-Adresse|PR_EMAIL_ADDRESS"});
    // The first store's root has no subfolder table in the stand-in; that failure is not the download's.
    ORN_EXPORT(FDll, DeleteDLLMessages)();
    ASSERT_EQ(message->lpVtbl->Download(message), 1);
    ASSERT_EQ(message->lpVtbl->Download(message), 1);
    const std::vector<std::string> lines = FLog.Take();
    ExpectInOrder(
        lines,
        {"EnterChapter|TOrnMAPIContent|Download", "SendMessage|0|Abruf geschieht via Posteingang.",
         "EnterChapter|TOrnMAPIContent|DownloadFromMessageStore",
         "SendMessage|30|Nachrichten-Content wird heruntergeladen und abgerufen.",
         "EnterChapter|TOrnMAPIContent|GetEntryID", "SendFormat|30|\"Feld \"%0:s\" wird gelesen.|PR_MESSAGE_CLASS",
         "SendFormat|30|%0:s \"%1:s\" wird zugeordnet.|Message-Type|E-Mail",
         "SendMessage|30|Export zum Mime-Stream wird als Unicode nach Standard RFC1521 durchgeführt.",
         "LeaveChapter|TOrnMAPIContent|DownloadFromMessageStore", "LeaveChapter|TOrnMAPIContent|Download"});
    for (const std::string& line : lines) EXPECT_THAT(line, Not(HasSubstr("Inkonsistenz")));
    EXPECT_THAT(FDll.Messages(), IsEmpty());
}

}  // namespace
}  // namespace orn::test
