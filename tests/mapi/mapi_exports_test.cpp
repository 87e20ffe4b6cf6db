// The MAPI exports of the built DLL, as a host calls them, against the stand-in mail client.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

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

// Three bytes for each UTF-16 unit are enough: a unit of its own needs at most three, and a
// surrogate pair needs four for two units. With an explicit length the function writes no
// terminator and returns the bytes written, which trims the text. An empty path yields 0 and thus
// an empty text.
std::string Utf8Path(const std::wstring& path) {
    std::string text(path.size() * 3, '\0');
    text.resize(WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), text.data(),
                                    static_cast<int>(text.size()), nullptr, nullptr));
    return text;
}

// As the answers write it: every slash escaped.
std::string JsonPath(const std::wstring& path) {
    std::string text;
    for (const wchar_t c : path) {
        // "C:/x/y.dll" becomes "C:\/x\/y.dll". Other characters pass unchanged, a backslash too,
        // so the path is expected in ASCII and with forward slashes.
        if (c == L'/') text += '\\';
        text += static_cast<char>(c);
    }
    return text;
}

// Returns the folder with a closing backslash, so that callers append a file name directly. One
// level is created per call: for "a\b" the folder "a" must exist already. A folder left from an
// earlier run is accepted with its contents, so a test that depends on a file being absent has to
// delete it first.
std::wstring TempFolder(const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + name + L"\\";
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

// A file that cannot be opened gives the same empty text as an empty file. The bridge server tests
// rely on this: no calls.txt means that no server was run. Binary mode keeps the line ends as they
// were written.
std::string ReadFile(const std::wstring& path) {
    std::string text;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        char buffer[1024];
        size_t read;
        while ((read = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, read);
        fclose(file);
    }
    return text;
}

bool AnyMessageContains(const std::vector<std::string>& messages, const std::string& part) {
    for (const auto& message : messages) {
        if (message.find(part) != std::string::npos) return true;
    }
    return false;
}

// Three accounts, each for one rule of the listing. The first is complete. The second has a blank
// text under 0x0002001F, so its address must come from 0x000C001F. The third has no address at all
// and must be left out, which makes the expected count 2. As in the dispatcher tests, further
// members are inserted behind the opening brace.
const std::string kAccounts = R"({"profiles":[{"name":"Büro","default":true},{"name":"Privat"}],"accounts":[
    {"0x00010003":7,"0x0002001F":"anna@example.org","0x000B001F":"Anna","0x0004001F":"POP3","0x00140003":0,
     "0x0007001F":"Büro","0x000E001F":"s7"},
    {"0x00010003":8,"0x0002001F":" ","0x000C001F":"chef@example.org","0x000B001F":"Chef","0x0004001F":"MAPI",
     "0x00140003":1},
    {"0x00010003":9,"0x000B001F":"ohne Adresse"}]})";

// One To and one Cc recipient, with a display name for the first alone. The Outlook test compares
// the imported MIME text with this byte for byte, so a change here changes that expectation as
// well.
const char kMail[] =
    "From: anna@example.org\r\nTo: Bert <bert@example.org>\r\nCc: carl@example.org\r\nSubject: Hallo Welt\r\n"
    "\r\nDer Text\r\n";

// Builds the request as a host writes it. The mail passes through JsonString because it contains
// line breaks and quotes. The client's name must occur once and literally, since a test cuts it
// out of the finished text.
std::string SendRequest(const std::string& protocolKind, bool smtpMode, bool autoDispose = true,
                        const std::string& mail = kMail) {
    return std::string(R"({"autoDispose":)") + (autoDispose ? "true" : "false") +
           R"(,"mailAccount":{"protocolKind":")" + protocolKind +
           R"(","mailAdress":"anna@example.org","mAPIClient":"Microsoft Outlook","mAPIProfil":"Outlook","sMTPModus":)" +
           (smtpMode ? "true" : "false") + R"(},"mailMessageText":)" + JsonString(mail) +
           R"(,"messageType":"mmt_Plain"})";
}

TEST(MapiExportsWithoutClient, AnswerTruthfully) {
    const TLoadedDll dll;
    // The export answers 0 for yes and 1 for no, as the test with a registered client shows, so 1
    // means here that Extended MAPI is not available.
    EXPECT_EQ(ORN_EXPORT(dll, SystemSupportesExtendedMapi)(), 1);
    EXPECT_THAT(dll.Ask("GetMapiClients", R"({"protocolKind":"ums_Extended"})"), HasSubstr(R"("listHelper":[0])"));
    // A missing client is not an error of the query: the answer is a valid empty list, and the
    // reason stands in the messages.
    EXPECT_EQ(dll.Ask("GetMapiProfiles"), R"({"listHelper":[0],"items":[]})");
    EXPECT_TRUE(AnyMessageContains(dll.Messages(), "MAPI-Client"));
    EXPECT_THAT(dll.Ask("GetMapiOutlookExchangeVersion"), HasSubstr(R"("version":"NoOutlookInstalled")"));
    EXPECT_EQ(dll.Command("SendMapiMail", SendRequest("ums_Extended", true)), ORN_FAILED);
    EXPECT_TRUE(AnyMessageContains(dll.Messages(), "Microsoft Outlook"));
}

TEST(MapiExportsWithoutClient, WithNoClientRegisteredAtAll) {
    // This prefix is the tests' own; its system client goes for good.
    DeleteMachineTree(L"Software\\Clients\\Mail");
    const TLoadedDll dll;
    EXPECT_EQ(dll.Ask("GetMapiClients", R"({"protocolKind":"ums_Simple"})"), R"({"listHelper":[0],"items":[]})");
    EXPECT_EQ(ORN_EXPORT(dll, SystemSupportesExtendedMapi)(), 1);
    std::string request = SendRequest("ums_Simple", false);
    // Takes out the 17 characters of "Microsoft Outlook", so that the request names no client and
    // the default one is wanted. If the text were not found, replace would throw because of the
    // position.
    request.replace(request.find("Microsoft Outlook"), 17, "");
    EXPECT_EQ(dll.Command("SendMapiMail", request), ORN_FAILED);
    EXPECT_TRUE(AnyMessageContains(dll.Messages(), "Es ist kein MAPI-Client installiert"));
}

// A client that the other tests do not use: the ANSI send only, undecorated names, and no Extended MAPI.
TEST(MapiExportsWithAPlainClient, HandOverTheMailInAnsi) {
    const TStandInClient client(TStandInClient::TAnsiOnly{}, L"Schlichter Client");
    const TLoadedDll dll;
    // A multipart mail with one text part and one base64 attachment, whose content must reach the
    // client decoded, as "Inhalt". The closing line "--b--" ends the last part.
    const std::string mail =
        "From: anna@example.org\r\nTo: bert@example.org\r\nSubject: Bericht\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
        "Der Text\r\n--b\r\nContent-Type: application/octet-stream; name=\"a.txt\"\r\n"
        "Content-Disposition: attachment; filename=\"a.txt\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "SW5oYWx0\r\n--b--\r\n";
    // Names no client and no profile, so the library has to use the client registered as the
    // default.
    const std::string request =
        R"({"mailAccount":{"protocolKind":"ums_Simple","mailAdress":"anna@example.org","mAPITempPath":)" +
        JsonString(Utf8Path(TempFolder(L"orn_plain_client"))) + R"(},"mailMessageText":)" + JsonString(mail) + "}";
    EXPECT_EQ(dll.Command("SendMapiMail", request), ORN_OK);
    EXPECT_EQ(ORN_EXPORT(dll, SystemSupportesExtendedMapi)(), 1);

    const TJournal journal(client.Journal());
    EXPECT_EQ(journal.Calls("MAPILogon").size(), 1u);
    // The send without the W at its end: the client does not offer the wide form, so the library
    // has to fall back to the ANSI one.
    const auto sends = journal.Calls("MAPISendMail");
    ASSERT_EQ(sends.size(), 1u);
    const auto& send = *sends[0];
    EXPECT_EQ(Text(send, "subject"), "Bericht");
    EXPECT_FALSE(send["messageType"].GetBool());
    ASSERT_EQ(send["recipients"].Size(), 1u);
    // The To header has no display name, so the address takes its place. The address field itself
    // carries the "SMTP:" type prefix.
    EXPECT_EQ(Text(send["recipients"][0], "name"), "bert@example.org");
    EXPECT_EQ(Text(send["recipients"][0], "address"), "SMTP:bert@example.org");
    ASSERT_EQ(send["files"].Size(), 1u);
    EXPECT_EQ(Text(send["files"][0], "name"), "a.txt");
    EXPECT_EQ(Text(send["files"][0], "content"), "Inhalt");
    EXPECT_THAT(journal.Violations(), IsEmpty());
    EXPECT_EQ(client.Leaks(), "");
}

// A mail with one attachment for each name (UTF-8, in RFC 2231 form), the N-th holding "Inhalt N".
std::string MailWithFiles(const std::vector<std::string>& names) {
    std::string mail =
        "From: anna@example.org\r\nTo: bert@example.org\r\nSubject: Anlagen\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nText\r\n";
    for (size_t index = 0; index < names.size(); ++index) {
        std::string encoded;
        // The bytes have to be unsigned: isalnum is undefined for negative values, and a negative
        // value would be printed with more than two hex digits.
        for (const unsigned char c : names[index]) {
            // Room for "%", two digits and the terminator. An "ö", the bytes C3 B6 in UTF-8,
            // becomes "%C3%B6", while ASCII letters, digits and dots stay readable.
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            encoded += isalnum(c) || c == '.' ? std::string(1, static_cast<char>(c)) : std::string(hex);
        }
        // The content carries the index, counted from 0, so that a test can tell which attachment
        // ended up under which name even when names were replaced.
        mail += "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename*=utf-8''" +
                encoded + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                ToBase64("Inhalt " + std::to_string(index)) + "\r\n";
    }
    return mail + "--b--\r\n";
}

// A smaller request than that of SendRequest, with a temporary folder chosen by the test. Client
// and profile are left out, so the default client gets the mail.
std::string SimpleRequest(const std::wstring& tempPath, const std::string& mail) {
    return R"({"mailAccount":{"protocolKind":"ums_Simple","mailAdress":"anna@example.org","mAPITempPath":)" +
           JsonString(Utf8Path(tempPath)) + R"(},"mailMessageText":)" + JsonString(mail) + "}";
}

// A client of the ANSI form opens each path through its code page, so every file must have a name that the page
// holds: the nearest one by Windows' best fit, with "_" for what the page lacks and for what the best fit would turn
// into a folder delimiter or a forbidden character, and neither a device name nor an end that Windows drops.
TEST(MapiExportsWithAPlainClient, FileNamesBeyondTheAnsiCodePageGetTheNearestNamesThatItHolds) {
    // AnsiName is what the client shows, FileName the last part of the path on disk. FileName
    // takes over AnsiName unless a case gives its own; this works because members are initialised
    // in the order of their declaration, so AnsiName is set by then.
    struct TCase {
        std::string Name;      // in the mail
        std::string AnsiName;  // for the client
        std::string FileName = AnsiName;
    };
    // The expectations assume a Western ANSI code page, which holds "ö", "ß" and "ó" but neither
    // "Ł" nor "ź": "Łódź.txt" therefore becomes "Lódz.txt". Each of the four Cyrillic letters
    // becomes one "_". The last two cases differ on disk: "CON.txt" is a device name and gets a
    // "_" in front, and "Bericht." loses the dot that Windows would drop.
    const std::vector<TCase> cases = {
        {"\u0424\u043E\u0442\u043E.pdf", "____.pdf"},
        {"\u8BF7\u67E5\u6536.txt", "___.txt"},
        {"Gr\u00F6\u00DFe.txt", "Gr\u00F6\u00DFe.txt"},
        {"\u0141\u00F3d\u017A.txt", "L\u00F3dz.txt"},
        {"a\uFF0Fb\uFF3Cc\uFF1Ad\uFF0Ae\uFF02f\uFF1Cg\uFF1Eh\uFF5Ci.txt", "a_b_c_d_e_f_g_h_i.txt"},
        {"\uFF23\uFF2F\uFF2E.txt", "CON.txt", "_CON.txt"},
        {"Bericht\uFF0E", "Bericht.", "Bericht"},
    };
    std::vector<std::string> names;
    for (const TCase& c : cases) names.push_back(c.Name);
    const TStandInClient client(TStandInClient::TAnsiOnly{}, L"Schlichter Client");
    const TLoadedDll dll;
    const std::wstring folder = TempFolder(L"orn_ansi_names");
    EXPECT_EQ(dll.Command("SendMapiMail", SimpleRequest(folder, MailWithFiles(names))), ORN_OK);

    const TJournal journal(client.Journal());
    // Reports every path that the client failed to open before an ASSERT below can end the test,
    // so that the names at fault are listed together.
    for (const auto* unopened : journal.Calls("unopened file"))
        ADD_FAILURE() << "not opened: " << Text(*unopened, "path");
    const auto sends = journal.Calls("MAPISendMail");
    ASSERT_EQ(sends.size(), 1u);
    const auto& files = (*sends[0])["files"];
    // Has to hold before the loop, which uses the index for both the files and the cases.
    ASSERT_EQ(files.Size(), cases.size());
    for (size_t index = 0; index < cases.size(); ++index) {
        const TCase& c = cases[index];
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Text(files[index], "content"), "Inhalt " + std::to_string(index));
        EXPECT_EQ(Text(files[index], "name"), c.AnsiName);
        const std::string path = Text(files[index], "path");
        EXPECT_EQ(path.rfind(Utf8Path(folder), 0), 0u) << path;
        // Each file lies in a numbered folder of its own, counted from 1, so the first path ends
        // in "\1\____.pdf". Two names that become equal in the code page thus do not overwrite
        // each other.
        EXPECT_TRUE(path.ends_with("\\" + std::to_string(index + 1) + "\\" + c.FileName)) << path;
    }
    EXPECT_THAT(journal.Violations(), IsEmpty());
    EXPECT_EQ(client.Leaks(), "");
}

// In a folder whose path the ANSI code page cannot hold, no file has a path that the client could open.
TEST(MapiExportsWithAPlainClient, ATemporaryPathBeyondTheAnsiCodePageHandsNothingOver) {
    const TStandInClient client(TStandInClient::TAnsiOnly{}, L"Schlichter Client");
    const TLoadedDll dll;
    const std::wstring folder = TempFolder(L"orn_\u041F\u0430\u043F\u043A\u0430");
    const std::string mail = MailWithFiles({"Bericht.txt"});
    EXPECT_EQ(dll.Command("SendMapiMail", SimpleRequest(folder, mail)), ORN_FAILED);
    const TJournal journal(client.Journal());
    // No file may even have been offered to the client: the refusal comes before the send and not
    // from a client that could not open the path.
    EXPECT_THAT(journal.Calls("unopened file"), IsEmpty());
    EXPECT_THAT(journal.Calls("MAPISendMail"), IsEmpty());
    const std::vector<std::string> messages = dll.Messages();
    // Both parts must stand in the same message, so that it names the attachment together with the
    // reason. Two separate searches could be met by two unrelated messages.
    EXPECT_TRUE(std::ranges::any_of(messages, [](const std::string& message) {
        return message.find("\"Bericht.txt\"") != message.npos && message.find("ANSI") != message.npos;
    })) << testing::PrintToString(messages);
    EXPECT_EQ(client.Leaks(), "");
}

// Pairs a registered client with a loaded DLL. The order of the members matters: the client is
// registered before the DLL is loaded, and the DLL is unloaded before the client goes. TearDown
// runs while both still exist, so it can ask the client for its journal and its leaks.
class MapiExports : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_THAT(TJournal(FClient.Journal()).Violations(), IsEmpty());
        EXPECT_EQ(FClient.Leaks(), "");
    }

    TStandInClient FClient;
    TLoadedDll FDll;
};

TEST_F(MapiExports, ListClientsByKindOfMapi) {
    // A second client without Extended MAPI, registered beside the first. Each of the two must
    // show up in one list and be absent from the other, so the lists are checked in both
    // directions.
    const TStandInClient other(L"Anderer Client", false);
    const std::string extended = FDll.Ask("GetMapiClients", R"({"protocolKind":"ums_Extended"})");
    EXPECT_THAT(extended, HasSubstr(R"("Microsoft Outlook")"));
    EXPECT_THAT(extended, Not(HasSubstr("Anderer Client")));
    const std::string simple = FDll.Ask("GetMapiClients", R"({"protocolKind":"ums_Simple"})");
    EXPECT_THAT(simple, HasSubstr(R"("Anderer Client")"));
    EXPECT_THAT(simple, Not(HasSubstr("Microsoft Outlook")));
    EXPECT_EQ(ORN_EXPORT(FDll, SystemSupportesExtendedMapi)(), 0);
    // A request that cannot be parsed gives an empty text and not an empty list, which would look
    // like a true answer.
    EXPECT_EQ(FDll.Ask("GetMapiClients", "nonsense{"), "");
}

TEST_F(MapiExports, SendAMailThroughSimpleMapi) {
    for (const bool autoDispose : {true, false}) {
        // Comes first in each round because exactly one send is expected in the journal after it.
        FClient.Configure("{}");
        // The result must not depend on autoDispose. The SMTP mode is requested too, and the mail
        // still goes out as a normal Simple MAPI send with its recipients one by one.
        EXPECT_EQ(FDll.Command("SendMapiMail", SendRequest("ums_Simple", true, autoDispose)), ORN_OK);
        const auto sends = TJournal(FClient.Journal()).Calls("MAPISendMailW");
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(Text(*sends[0], "subject"), "Hallo Welt");
        ASSERT_EQ((*sends[0])["recipients"].Size(), 2u);
        EXPECT_EQ(Text((*sends[0])["recipients"][0], "name"), "Bert");
        EXPECT_EQ(Text((*sends[0])["recipients"][1], "address"), "SMTP:carl@example.org");
    }
}

// Mails as senders write them, by the wide send and by the ANSI one: 8-bit text without a charset in the ANSI code
// page, "=" before a blank in quoted-printable, file names in a charset that Windows lacks, and addresses in raw UTF-8,
// which the ANSI send takes only where its code page holds them. The host's text passes the ANSI code page; a mail in
// UTF-8 bytes is passed through AnsiToUtf8.
TEST_F(MapiExports, SimpleMapiGetsTextNamesAndAddressesAsTheSenderWroteThem) {
    // The defaults describe one ordinary recipient without attachments. To, Address and
    // RecipientName belong together: a case that replaces the header must also give the address
    // and the name expected from it.
    struct TCase {
        std::string Name;
        std::string Mail;  // after From and To
        std::string Subject, Text;
        std::vector<std::string> Files = {};
        std::string To = "Bert <bert@example.org>";
        std::string Address = "SMTP:bert@example.org";
        std::string RecipientName = "Bert";
        bool AnsiCarries = true;
    };
    const std::string ansi = "Gr\u00FC\u00DFe aus K\u00F6ln, 5 \u20AC pro St\u00FCck";
    // Text in an unknown charset must arrive as it was written, not half decoded: the encoded
    // words stay in subject and names, and the RFC 2231 name keeps its charset prefix. For raw
    // UTF-8 the bytes C3 BC of "ü" are written as the two ANSI characters "Ã" and "¼"; the
    // library's step back to ANSI restores C3 BC, which it must then recognise as "ü".
    const std::vector<TCase> cases = {
        {"8-bit text without MIME labels", "Subject: Rechnung 5 \u20AC\r\n\r\n" + ansi + "\r\n", "Rechnung 5 \u20AC",
         ansi + "\r\n"},
        {"text/plain without charset",
         "Subject: Rechnung\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\n" + ansi + "\r\n", "Rechnung",
         ansi + "\r\n"},
        {"an equals sign before a blank in quoted-printable",
         "Subject: Summe\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n\r\nSumme = 100 EUR\r\n",
         "Summe", "Summe = 100 EUR\r\n"},
        {"a subject, a name and file names in a charset that Windows lacks",
         "Subject: Re: Oferta =?iso-8859-16?q?Cas=E3?= nr. 5\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
         "--b\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nText\r\n"
         "--b\r\nContent-Type: application/pdf; name=\"=?iso-8859-16?q?Ofert=E3?=.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n"
         "--b\r\nContent-Type: application/pdf\r\n"
         "Content-Disposition: attachment; filename*=iso-8859-16''Anex%E3.pdf\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n--b--\r\n",
         "Re: Oferta =?iso-8859-16?q?Cas=E3?= nr. 5",
         "Text",
         {"=?iso-8859-16?q?Ofert=E3?=.pdf", "iso-8859-16''Anex%E3.pdf"},
         "=?iso-8859-16?q?Cas=E3?= Ion <bert@example.org>",
         "SMTP:bert@example.org",
         "=?iso-8859-16?q?Cas=E3?= Ion"},
        {"an address in raw UTF-8",
         "Subject: Adresse\r\n\r\nText\r\n",
         "Adresse",
         "Text\r\n",
         {},
         AnsiToUtf8("M\xC3\xBCller <info@m\xC3\xBCller.example>"),
         "SMTP:info@m\u00FCller.example",
         "M\u00FCller"},
        {"an address in raw UTF-8 that the ANSI code page lacks",
         "Subject: Adresse\r\n\r\nText\r\n",
         "Adresse",
         "Text\r\n",
         {},
         AnsiToUtf8("info@\xD0\xBC\xD0\xB8\xD1\x80.example"),
         "SMTP:info@\u043C\u0438\u0440.example",
         "info@\u043C\u0438\u0440.example",
         false},
    };
    for (const TCase& c : cases) {
        for (const bool wide : {true, false}) {
            SCOPED_TRACE(c.Name + (wide ? " (wide)" : " (ANSI)"));
            // Without the wide send the client is left with MAPISendMail, so each case is tried on
            // both ways with the same mail.
            FClient.Configure(wide ? "{}" : R"({"wideSend":false})");
            const std::string mail = "From: anna@example.org\r\nTo: " + c.To + "\r\n" + c.Mail;
            const int result = FDll.Command("SendMapiMail", SendRequest("ums_Simple", false, true, mail));
            const TJournal journal(FClient.Journal());
            const auto sends = journal.Calls(wide ? "MAPISendMailW" : "MAPISendMail");
            // An address must not be replaced by a nearest match, as that could name another
            // mailbox. The mail is therefore refused as a whole, while the wide send of the same
            // case has to succeed.
            if (!wide && !c.AnsiCarries) {
                EXPECT_EQ(result, ORN_FAILED);
                EXPECT_TRUE(sends.empty());
                continue;
            }
            EXPECT_EQ(result, ORN_OK);
            ASSERT_EQ(sends.size(), 1u);
            const auto& send = *sends[0];
            EXPECT_EQ(Text(send, "subject"), c.Subject);
            EXPECT_EQ(Text(send, "text"), c.Text);
            ASSERT_EQ(send["recipients"].Size(), 1u);
            EXPECT_EQ(Text(send["recipients"][0], "address"), c.Address);
            EXPECT_EQ(Text(send["recipients"][0], "name"), c.RecipientName);
            std::vector<std::string> files;
            for (const auto& file : send["files"].GetArray()) files.push_back(Text(file, "name"));
            // Compares the whole list, so a case that names no files also checks that none were
            // handed over.
            EXPECT_EQ(files, c.Files);
        }
    }
}

// The detailed log of the built DLL, through a recording logging module, with the stand-in registered.
class MapiExportsLog : public testing::Test {
protected:
    // The developer mode switches the detailed lines on. Take then drops what loading and
    // switching wrote, so that a test sees the lines of its own calls.
    MapiExportsLog() {
        EXPECT_EQ(ORN_EXPORT(FDll, ActivateDeveloperMode)(), ORN_OK);
        FLog.Take();
    }

    const TStandInClient FClient;
    TRecordedLog FLog;  // made before the library first logs
    const TLoadedDll FDll;
};

TEST_F(MapiExportsLog, SimpleMapiSendWritesItsSteps) {
    ASSERT_EQ(FDll.Command("SendMapiMail", SendRequest("ums_Simple", false)), ORN_OK);
    const std::vector<std::string> lines = FLog.Take();
    // Each line holds the logging call, a number and the text, separated by bars. A format keeps
    // its placeholders, and the arguments follow: "%0:s" in the first line stands for "OrnMail"
    // and "%1:s" for "SendMapiMail". Values are thus compared apart from the wording.
    const std::vector<std::string> expected{
        "SendFormat|3|DLL-EntryPoint %0:s.%1:s|OrnMail|SendMapiMail",
        "EnterChapter|TOrnSimpleMAPIDispatcher|Create",
        "SendMessage|28|Neues Mapi-Session Interface wird erzeugt.",
        "SendMessage|28|Mapi-Message Interface wird zugeordnet.",
        "EnterChapter|TOrnSimpleMAPIDispatcher|DispatchMessage",
        "SendMessage|27|Neues Mapi-Session Interface wird erzeugt.",
        "SendMessage|28|Mapi-Session Login wird durchgeführt.",
        "SendMessage|28|Mapi-Message Interface wird erzeugt.",
        "SendFormat|28|%0:s wird zugeordnet.|Empfänger",
        "SendFormat|27|%0:s wird der Wert \"%1:s\" kopiert.|Sender|Bert <bert@example.org>",
        "SendFormat|28|%0:s wird zugeordnet.|Dateianhänge",
        "SendMessage|28|E-Mail wird an den Mapi-Client übergeben.",
        "SendMessage|28|Mapi-Session Logout wird durchgeführt.",
        "SendMessage|27|Funktion wurde vollständig durchgeführt."};
    // The expected lines come in this order, with others between them.
    auto next = lines.begin();
    for (const std::string& line : expected) {
        // The search goes on from the last hit, which enforces the order. The position stays on
        // the hit itself, which is enough because no two expected lines are equal; a repeated line
        // would need a step forward first.
        next = std::find(next, lines.end(), line);
        ASSERT_NE(next, lines.end()) << "missing or out of order: " << line;
    }
}

TEST_F(MapiExportsLog, RegistrationWithoutAServerOfTheVersionNamesTheFileSearched) {
    const std::wstring folder = TempFolder(L"orn_bridge_log");
    // An existing server file in an older version than the one required, so the search finds a
    // candidate by name and still has to reject it.
    CopyFileW(FAKE_BRIDGE_SERVER_OLD, (folder + L"RwEasyMAPI32.exe").c_str(), FALSE);
    FLog.Take();
    EXPECT_EQ(FDll.Command("RegisterRWEasyMAPI", R"({"bitness":32,"validateAdminRights":false,"filepath":)" +
                                                     JsonString(Utf8Path(folder)) + "}"),
              ORN_FAILED);
    // Contains without a matcher compares the whole line, so the placeholder in the format and the
    // file name as its argument must both be right.
    EXPECT_THAT(FLog.Take(), Contains("SendFormat|2|Es konnte keine passender Com-Server ermittelt werden "
                                      "(Filesuche \"%0:s\")|RwEasyMAPI32.exe"));
}

TEST_F(MapiExportsLog, AccountPropertiesAreListedWithTheManagersUnsignedNumbers) {
    // The identifier is given as -1, whose 32 bits read as an unsigned number are 4294967295. This
    // is the value that the log must show.
    FClient.Configure(R"({"accounts":[{"0x00010003":-1,"0x0002001F":"anna@example.org","0x02090003":60}]})");
    ASSERT_THAT(FDll.Ask("GetMapiAccounts", R"({"profileName":"Outlook"})"), HasSubstr("anna@example.org"));
    const std::vector<std::string> lines = FLog.Take();
    // Takes the first list line by its beginning, since the properties behind it depend on the
    // account.
    const auto list = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("SendList|27|Folgende MAPI-Eigenschaften wurden erkannt:|");
    });
    ASSERT_NE(list, lines.end());
    EXPECT_THAT(*list, HasSubstr("|• PROP_ACCT_ID: 4294967295 |• PROP_ACCT_NAME: anna@example.org|"));
    EXPECT_THAT(*list, HasSubstr("|• PROP_ACCT_TIMEOUT: 60|"));
}

// The caller and the log tell two different things here: the result is ORN_OK because the client
// has taken the mail, while the log ends the dispatch as failed because the flush did not work.
TEST_F(MapiExportsLog, AFailedFlushEndsTheOutlookDispatchAsFailedThoughTheMailWasHandedOver) {
    FClient.Configure(R"({"fail":{"FlushQueues":-2147467259},"accounts":[{"0x00010003":1,)"
                      R"("0x0002001F":"anna@example.org","0x000E001F":"s1"}]})");
    EXPECT_EQ(FDll.Command("SendMapiMail", SendRequest("ums_Extended", true)), ORN_OK);
    const std::vector<std::string> lines = FLog.Take();
    const auto handedOver = std::find(lines.begin(), lines.end(), "SendMessage|28|E-Mail wurde erfolgreich versendet.");
    // Searches from the hand-over onwards. If that line is missing, the search starts at the end
    // and returns the end as well, so the one check below covers both lines and makes the step
    // past handedOver valid.
    const auto end = std::find(handedOver, lines.end(), "LeaveChapter|TOrnMapiOutlookSMTPDispatcher|DispatchMessage");
    ASSERT_NE(end, lines.end());
    const std::vector<std::string> tail(handedOver + 1, end);
    // Exactly three lines may lie between hand-over and the end of the method: the exception, the
    // failure notice and the logout. The logout comes last, so the session is closed after the
    // failure too.
    ASSERT_EQ(tail.size(), 3u);
    EXPECT_THAT(tail[0], testing::StartsWith("SendException|"));
    EXPECT_THAT(tail[0], HasSubstr("IMAPIStatus.FlushQueues"));
    EXPECT_EQ(tail[1], "SendMessage|2|Funktion wurde fehlerhaft durchgeführt.");
    EXPECT_EQ(tail[2], "SendMessage|28|Mapi-Session Logout wird durchgeführt.");
}

TEST_F(MapiExports, SendAMailThroughOutlookWithItsHeaders) {
    FClient.Configure(R"({"accounts":[{"0x00010003":1,"0x0002001F":"anna@example.org","0x000E001F":"s1"}]})");
    EXPECT_EQ(FDll.Command("SendMapiMail", SendRequest("ums_Extended", true)), ORN_OK);
    const auto submits = TJournal(FClient.Journal()).Calls("SubmitMessage");
    ASSERT_EQ(submits.size(), 1u);
    // The client gets the MIME text unchanged, with all its headers, and not a mail put together
    // again from parsed fields.
    EXPECT_EQ(Text(*submits[0], "mime"), kMail);
    EXPECT_EQ((*submits[0])["mimeFlags"].GetUint(), 0x22u);
}

// Programs that join strings write a field twice, and every reader shows both: each field counts, on both roads
// that give the client the recipients one by one. So does each address after an angle address that nothing closes.
TEST_F(MapiExports, EveryFieldOfANameGivesRecipients) {
    // Field names count regardless of case, so "Cc", "CC" and "cc" give three recipients of kind
    // 2. In the second case the angle bracket is never closed; the comma must still separate the
    // two addresses, so that the second one is not lost.
    const struct {
        std::string Fields;
        std::vector<std::string> Expected;
    } cases[] = {
        {"To: one@x.example\r\nTo: two@x.example\r\nCc: c1@x.example\r\nCC: c2@x.example\r\ncc: c3@x.example\r\n"
         "Bcc: b1@x.example\r\nBcc: b2@x.example\r\n",
         {"1 one@x.example", "1 two@x.example", "2 c1@x.example", "2 c2@x.example", "2 c3@x.example", "3 b1@x.example",
          "3 b2@x.example"}},
        {"To: <a@x.example, b@x.example\r\n", {"1 a@x.example", "1 b@x.example"}},
    };
    for (const auto& c : cases) {
        const std::string mail = "From: anna@example.org\r\n" + c.Fields + "Subject: Zweimal\r\n\r\nDer Text\r\n";
        for (const std::string kind : {"ums_Simple", "ums_Extended"}) {
            SCOPED_TRACE(kind + " " + c.Fields);
            FClient.Configure(R"({"accounts":[{"0x00010003":1,"0x0002001F":"anna@example.org","0x000E001F":"s1"}]})");
            EXPECT_EQ(FDll.Command("SendMapiMail", SendRequest(kind, false, true, mail)), ORN_OK);
            const TJournal journal(FClient.Journal());
            // The two kinds leave the recipients in different calls of the journal, but in the
            // same form.
            const auto calls = journal.Calls(kind == "ums_Simple" ? "MAPISendMailW" : "SubmitMessage");
            ASSERT_EQ(calls.size(), 1u);
            std::vector<std::string> recipients;
            for (const auto& recipient : (*calls[0])["recipients"].GetArray()) {
                std::string address = Text(recipient, "address");
                if (address.starts_with("SMTP:")) address.erase(0, 5);
                recipients.push_back(std::to_string(recipient["kind"].GetUint()) + " " + address);
            }
            EXPECT_EQ(recipients, c.Expected);
        }
    }
}

TEST_F(MapiExports, SendRefusesWhatMapiCannotTake) {
    EXPECT_EQ(FDll.Command("SendMapiMail", SendRequest("ums_SMTP", false)), ORN_FAILED);
    EXPECT_THAT(FDll.Messages(), Contains("Ungültige Parametrisierung des MAPI-Dispatchers!"));
    // A request without an account fails like one that cannot be parsed: there is no default
    // protocol to fall back on.
    EXPECT_EQ(FDll.Command("SendMapiMail", R"({"mailMessageText":"Subject: x\r\n\r\n"})"), ORN_FAILED);
    EXPECT_EQ(FDll.Command("SendMapiMail", "{"), ORN_FAILED);
    // Covers the three calls above together: each was refused before it reached the client.
    EXPECT_TRUE(TJournal(FClient.Journal()).Calls("MAPISendMailW").empty());
}

TEST_F(MapiExports, ListProfiles) {
    FClient.Configure(kAccounts);
    EXPECT_EQ(FDll.Ask("GetMapiProfiles"), R"({"listHelper":[2],"items":["B\u00FCro","Privat"]})");
}

TEST_F(MapiExports, ListTheAccountsOfAProfile) {
    FClient.Configure(kAccounts);
    // The profile name goes in as UTF-8 and comes back escaped. The account without an address is
    // missing from the list, the blank name of the second is replaced by its other address text,
    // and the profile name stays empty where the account has none. "standard" marks the first
    // account.
    EXPECT_EQ(FDll.Ask("GetMapiAccounts", R"({"profileName":"Büro"})"),
              R"({"listHelper":[2],"items":[)"
              R"({"accountType":"POP3","displayName":"Anna","eMailAdress":"anna@example.org","standard":true,)"
              R"("isExchange":false,"profileName":"B\u00FCro"},)"
              R"({"accountType":"MAPI","displayName":"Chef","eMailAdress":"chef@example.org","standard":false,)"
              R"("isExchange":true,"profileName":""}]})");
    const auto logons = TJournal(FClient.Journal()).Calls("MAPILogonEx");
    ASSERT_EQ(logons.size(), 2u);  // the length, then the text
    EXPECT_EQ(Text(*logons[0], "profile"), "Büro");

    // The first account has no address: it is not listed, and no other becomes the standard.
    FClient.Configure(
        R"({"accounts":[{"0x00010003":1,"0x000B001F":"leer"},{"0x00010003":2,"0x0002001F":"b@example.org"}]})");
    EXPECT_THAT(FDll.Ask("GetMapiAccounts", R"({"profileName":"Outlook"})"),
                HasSubstr(R"("eMailAdress":"b@example.org","standard":false)"));
}

TEST_F(MapiExports, AccountsOfAFailingManagerAreAnEmptyListWithTheReason) {
    std::string config = kAccounts;
    // Position 1 is right behind the opening brace, and the trailing comma joins the piece to the
    // members that follow. The text is copied first because kAccounts is constant and shared.
    config.insert(1, R"("fail":{"EnumerateAccounts":-2147467259},)");
    FClient.Configure(config);
    EXPECT_EQ(FDll.Ask("GetMapiAccounts", R"({"profileName":"Büro"})"), R"({"listHelper":[0],"items":[]})");
    EXPECT_TRUE(AnyMessageContains(FDll.Messages(), "IOlkAccountManager.EnumerateAccounts"));
    // A manager that fails after the first account leaves that account in the answer.
    config = kAccounts;
    // The position is counted from 0: the first account is delivered and the fetch of the second
    // one fails, so one entry is expected together with the reason in the messages.
    config.insert(1, R"("fail":{"GetNext":-2147467259},"getNextFailsAt":1,)");
    FClient.Configure(config);
    EXPECT_THAT(FDll.Ask("GetMapiAccounts", R"({"profileName":"Büro"})"),
                HasSubstr(R"("listHelper":[1],"items":[{"accountType":"POP3","displayName":"Anna")"));
    EXPECT_TRUE(AnyMessageContains(FDll.Messages(), "IOlkEnum.GetNext"));
    // A profile that the client does not know gives an empty list, without even the one account of
    // the call before.
    EXPECT_EQ(FDll.Ask("GetMapiAccounts", R"({"profileName":"Unbekannt"})"), R"({"listHelper":[0],"items":[]})");
}

TEST_F(MapiExports, TellTheVersionsOfClientAndOutlook) {
    const std::string library = JsonPath(TStandInClient::Path());
    // Asked before any Outlook entry is written, so version and number are reported as not
    // supported, while the path of the client's library is already known.
    EXPECT_EQ(
        FDll.Ask("GetMapiInfoVersion", R"({"clientName":"Microsoft Outlook"})"),
        R"({"bitness":"32bit","mAPI_DLL":")" + library +
            R"(","mode":"Regular","version":"Not Supported!","versionNr":"Not Supported!","isExtendedMapi":false})");

    // An Outlook program folder, found by the registry, with a program of a known version.
    const std::wstring folder = TempFolder(L"orn_outlook_root");
    CopyFileW(FAKE_BRIDGE_SERVER_CURRENT, (folder + L"OUTLOOK.EXE").c_str(), FALSE);
    SetMachineText(L"SOFTWARE\\Microsoft\\Office\\16.0\\Outlook\\InstallRoot", L"Path", folder);
    // With this value in place the mode is reported as "ClickToRun"; without it the answer above
    // said "Regular".
    SetMachineText(L"SOFTWARE\\Microsoft\\Office\\ClickToRun\\Configuration", L"InstallationPath", L"C:\\Office");
    const std::string version = FDll.Ask("GetMapiOutlookExchangeVersion");
    // An Outlook of the Store has no mode text.
    const std::wstring store = TempFolder(L"orn_outlook_root\\WindowsApps");
    CopyFileW(FAKE_BRIDGE_SERVER_CURRENT, (store + L"OUTLOOK.EXE").c_str(), FALSE);
    SetMachineText(L"SOFTWARE\\Microsoft\\Office\\16.0\\Outlook\\InstallRoot", L"Path", store);
    const std::string storeVersion = FDll.Ask("GetMapiOutlookExchangeVersion");
    // The answers are collected first and compared afterwards, so the Office keys are gone from
    // the registry before the checks and cannot influence later tests.
    DeleteMachineTree(L"SOFTWARE\\Microsoft\\Office");
    EXPECT_THAT(storeVersion, HasSubstr(R"("mode":"","version":"OL2016")"));
    EXPECT_EQ(version, R"({"bitness":"32bit","mAPI_DLL":")" + library +
                           R"(","mode":"ClickToRun","version":"OL2016","versionNr":"8.1.1.36","isExtendedMapi":true})");
}

TEST_F(MapiExports, RepairCopiesTheConverterClassFromTheVirtualRegistry) {
    const std::wstring virtualKey =
        L"SOFTWARE\\Microsoft\\Office\\ClickToRun\\REGISTRY\\MACHINE\\Software\\Classes\\CLSID\\"
        L"{9EADBD1A-447B-4240-A9DD-73FE7C53A981}\\InprocServer32";
    // An empty value name writes the default value of the key, where COM looks for the path of a
    // server in the process.
    SetMachineText(virtualKey, L"", L"C:\\Office\\OUTLMIME.DLL");
    EXPECT_EQ(ORN_EXPORT(FDll, FixClickToRunRegKeys)(), ORN_OK);
    // Filled with zeros, so the comparison at the end has a terminated text even if the read
    // fails. The size is in bytes, not in characters, as the registry function expects.
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof value;
    const LONG found = RegGetValueW(HKEY_LOCAL_MACHINE,
                                    L"SOFTWARE\\Classes\\CLSID\\{9EADBD1A-447B-4240-A9DD-73FE7C53A981}\\InprocServer32",
                                    nullptr, RRF_RT_REG_SZ, nullptr, value, &size);
    // Both trees are removed before the checks: the source that this test wrote and the copy that
    // the repair made.
    DeleteMachineTree(L"SOFTWARE\\Microsoft\\Office");
    DeleteMachineTree(L"SOFTWARE\\Classes\\CLSID\\{9EADBD1A-447B-4240-A9DD-73FE7C53A981}");
    EXPECT_EQ(found, ERROR_SUCCESS);
    EXPECT_STREQ(value, L"C:\\Office\\OUTLMIME.DLL");
}

TEST_F(MapiExports, BridgeServerIsNotNeededInProcess) {
    // The client's library has the bitness of this process, so MAPI can be loaded directly. No
    // server is required then, and both versions stay at 0.0.0.0.
    EXPECT_EQ(FDll.Ask("GetRWEasyMapiRequirements", R"({"clientBitness":"mapi_x86"})"),
              R"({"serverBitness":"mapi_x86","clientBitness":"mapi_x86","comServerRequired":false,)"
              R"("rWEasyServerVersion":"0.0.0.0","comServerInstalled":false,"rWEasyClientVersion":"0.0.0.0",)"
              R"("rWEasyServerUpdateRequired":false})");
    // Unlike the client list, this export answers an unreadable request as well, with the same
    // text as for mapi_x86.
    EXPECT_EQ(FDll.Ask("GetRWEasyMapiRequirements", "{"),
              R"({"serverBitness":"mapi_x86","clientBitness":"mapi_x86","comServerRequired":false,)"
              R"("rWEasyServerVersion":"0.0.0.0","comServerInstalled":false,"rWEasyClientVersion":"0.0.0.0",)"
              R"("rWEasyServerUpdateRequired":false})");
}

// A client whose Extended MAPI library is a 64-bit file: MAPI cannot come into this process.
class MapiOfTheOtherBitness : public testing::Test {
protected:
    // FDll is a member, so the DLL is loaded before this body writes the registry. The tests
    // therefore rely on the library reading the client's entry when it is asked and not while it
    // is loaded. DLLPathEx names the Extended MAPI library, and the default value of the Mail key
    // selects the client.
    MapiOfTheOtherBitness() {
        const std::wstring library = TempFolder(L"orn_mapi64") + L"olmapi32.dll";
        WriteLibraryOfTheOtherBitness(library);
        SetMachineText(L"Software\\Clients\\Mail\\Microsoft Outlook", L"DLLPathEx", library);
        SetMachineText(L"Software\\Clients\\Mail", L"", L"Microsoft Outlook");
    }
    ~MapiOfTheOtherBitness() override { DeleteMachineTree(L"Software\\Clients\\Mail\\Microsoft Outlook"); }

    TLoadedDll FDll;
};

TEST_F(MapiOfTheOtherBitness, NeedsABridgeServerOfTheInstalledVersion) {
    const std::wstring key = L"SOFTWARE\\RAPWare\\Easy MAPI";
    for (const auto& [installed, version, isInstalled, update] :
         {std::tuple{L"8.1.1.36", "8.1.1.36", true, false}, std::tuple{L" 8.1.1.36 ", " 8.1.1.36 ", true, false},
          std::tuple{L"8.1.0.9", "8.1.0.9", true, true}, std::tuple{L"", "0.0.0.0", false, true}}) {
        // The value for the 64-bit server is the one that counts, because the server must match
        // the bitness of the MAPI library and not that of the host.
        SetMachineText(key, L"RwEasyMAPI64", installed);
        EXPECT_EQ(FDll.Ask("GetRWEasyMapiRequirements", R"({"clientBitness":"mapi_x86"})"),
                  std::string(R"({"serverBitness":"mapi_x64","clientBitness":"mapi_x86","comServerRequired":true,)") +
                      R"("rWEasyServerVersion":")" + version + R"(","comServerInstalled":)" +
                      (isInstalled ? "true" : "false") + R"(,"rWEasyClientVersion":"8.1.1.36",)" +
                      R"("rWEasyServerUpdateRequired":)" + (update ? "true" : "false") + "}");
    }
    DeleteMachineTree(L"SOFTWARE\\RAPWare");
}

TEST_F(MapiOfTheOtherBitness, ExtendedMapiSaysWhyItCannotBeUsed) {
    EXPECT_EQ(ORN_EXPORT(FDll, SystemSupportesExtendedMapi)(), 1);
    EXPECT_EQ(FDll.Ask("GetMapiProfiles"), R"({"listHelper":[0],"items":[]})");
    // The empty list alone would look like a client without profiles, so the message has to give
    // the bitness as the reason.
    EXPECT_TRUE(AnyMessageContains(FDll.Messages(), "64-Bit-Installation"));
}

class RegisterBridgeServer : public testing::Test {
protected:
    // The folder outlasts a test, so the call records of earlier tests are deleted here; otherwise
    // they would count as a server run by the current one. Server files may remain, as each test
    // copies its own over them. FFolder is declared before FDll and is ready when the body uses
    // it.
    RegisterBridgeServer() : FFolder(TempFolder(L"orn_bridge")) {
        CreateDirectoryW((FFolder + L"neu").c_str(), nullptr);
        DeleteFileW((FFolder + L"calls.txt").c_str());
        DeleteFileW((FFolder + L"neu\\calls.txt").c_str());
    }

    int Register(const std::string& request) const { return FDll.Command("RegisterRWEasyMAPI", request); }
    // The folder ends in a backslash, which JsonString has to escape for the request to stay valid
    // JSON.
    std::string Request(int bitness, bool validate = false) const {
        return R"({"bitness":)" + std::to_string(bitness) + R"(,"filepath":)" + JsonString(Utf8Path(FFolder)) +
               R"(,"validateAdminRights":)" + (validate ? "true" : "false") + "}";
    }

    std::wstring FFolder;
    TLoadedDll FDll;
};

TEST_F(RegisterBridgeServer, RunsTheServerOfTheRightVersionByItsPath) {
    CopyFileW(FAKE_BRIDGE_SERVER_CURRENT, (FFolder + L"RwEasyMAPI32.exe").c_str(), FALSE);
    // Beside it, a server of the other bitness in an older version, which is not run.
    CopyFileW(FAKE_BRIDGE_SERVER_OLD, (FFolder + L"RwEasyMAPI64.exe").c_str(), FALSE);
    // Asks for the check of administrator rights as well, so the tests need an account that passes
    // it.
    EXPECT_EQ(Register(Request(32, true)), ORN_OK);
    // Removed so that the folder, which later tests use again, does not keep the 64-bit server.
    DeleteFileW((FFolder + L"RwEasyMAPI64.exe").c_str());
    // The server notes its arguments beside itself. One removal followed by one registration is
    // expected, so an older registration is cleared before the new one is written.
    EXPECT_EQ(ReadFile(FFolder + L"calls.txt"), "/unregserver\n/regserver\n");
}

TEST_F(RegisterBridgeServer, RunsNothingWhoseVersionWasNotChecked) {
    // The right version lies in a subfolder only: the folder's own server is older and is not run.
    CopyFileW(FAKE_BRIDGE_SERVER_OLD, (FFolder + L"RwEasyMAPI32.exe").c_str(), FALSE);
    // The required version does exist below the folder, which makes a search in subfolders
    // succeed. The call must fail all the same: finding the right version in one place does not
    // permit running the file in another.
    CopyFileW(FAKE_BRIDGE_SERVER_CURRENT, (FFolder + L"neu\\RwEasyMAPI32.exe").c_str(), FALSE);
    EXPECT_EQ(Register(Request(32)), ORN_FAILED);
    EXPECT_EQ(ReadFile(FFolder + L"calls.txt"), "");
    // Neither server may have run, so both records are checked: the older one in the folder and
    // the right one below it.
    EXPECT_EQ(ReadFile(FFolder + L"neu\\calls.txt"), "");
    EXPECT_TRUE(AnyMessageContains(FDll.Messages(), "nicht die Version 8.1.1.36"));
}

TEST_F(RegisterBridgeServer, RefusesBadRequests) {
    CopyFileW(FAKE_BRIDGE_SERVER_OLD, (FFolder + L"RwEasyMAPI32.exe").c_str(), FALSE);
    EXPECT_EQ(Register(Request(32)), ORN_FAILED);  // no server of the required version
    // Only 32 and 64 name a server file, so any other bitness is refused.
    EXPECT_EQ(Register(Request(48)), ORN_FAILED);
    // A path of blanks is treated as missing, and the folder in the next request does not exist.
    // Both must lead to the message about the file path that is checked at the end.
    EXPECT_EQ(Register(R"({"bitness":32,"filepath":"  "})"), ORN_FAILED);
    EXPECT_EQ(Register(R"({"bitness":32,"filepath":"C:\\gibt\\es\\nicht"})"), ORN_FAILED);
    EXPECT_EQ(ReadFile(FFolder + L"calls.txt"), "");
    EXPECT_THAT(FDll.Messages(), Contains("Es muss ein gültiger Dateipfad zu den RWEasyMAPI.exe-Files existieren"));
}

}  // namespace
}  // namespace orn::test
