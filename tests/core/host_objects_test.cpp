// The exception and list objects of the built DLL, as a logging module written in Object Pascal reads them through the
// hosts' layout: class name, parent chain, size, every virtual method called, message and codes. The module writes one
// line for each object; see tests/support/inspecting_module.pas.
#include <gmock/gmock.h>

#include <algorithm>

#include "tests/support/loaded_dll.h"
#include "tests/support/loopback_smtp_server.h"
#include "tests/support/recorded_log.h"
#include "tests/support/send_request.h"
#include "tests/support/standin_client.h"

namespace orn::test {
namespace {

using testing::Contains;
using testing::Each;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// What every object answers to the base object class's methods that do not depend on its class, and what every
// object shares: an empty lock word at its end, no class tables, and the base object class's size of two words.
const std::string kBaseAnswers =
    "|equals=1,0|hash=address|safeCall=8000FFFF|newInstance=nil|calls=unchanged|lock=nil|tables=nil|baseSize=8";

std::string ExceptionLine(const std::string& chain, int size, const std::string& message) {
    return "Exception|" + chain + "|size=" + std::to_string(size) + "|toString=" + message + kBaseAnswers +
           "|base=self|message=" + message + "|fields=0,nil,nil,0";
}

std::string PackErrorLine(const std::string& chain, const std::string& message, int errorCode, int supplErrorCode) {
    return ExceptionLine(chain, 36, message) + "|codes=" + std::to_string(errorCode) + "," +
           std::to_string(supplErrorCode);
}

std::vector<std::string> Objects(TRecordedLog& log) { return log.Take(); }

class HostObjects : public testing::Test {
protected:
    TRecordedLog FLog{INSPECTING_MODULE, 1};
    TLoadedDll FDll;
};

TEST_F(HostObjects, SmtpFailuresAreTheirClassesWithTheirCodes) {
    struct TCase {
        const char* Name;
        std::map<std::string, std::string> Replies;
        std::string Mail;
        std::string Line;
    };
    const std::string ordinary = TSendRequest().Mail;
    const TCase cases[] = {
        {"a refused recipient",
         {{"RCPT", "550 5.1.1 No such user"}},
         ordinary,
         PackErrorLine("ECommandClientError < ESecurityPackError < Exception < TObject",
                       "Unaccepted server reply for command RCPT TO:<bert@example.com>", 0x28801, 550)},
        {"a mail without recipients",
         {},
         "From: anna@example.org\r\nSubject: Hello\r\n\r\nHello\r\n",
         PackErrorLine("ESmtpError < ECommandClientError < ESecurityPackError < Exception < TObject",
                       "No message recipients found", 0x27801, 0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLoopbackSmtpServer server({.Replies = c.Replies});
        TSendRequest request;
        request.Port = server.Port();
        request.Mail = c.Mail;
        EXPECT_EQ(FDll.Command("SendSMTPMail", request.Json()), ORN_FAILED);
        server.TakeSessions();
        const std::vector<std::string> objects = Objects(FLog);
        EXPECT_THAT(objects, Not(IsEmpty()));
        EXPECT_THAT(objects, Each(c.Line));
        ORN_EXPORT(FDll, DeleteDLLMessages)();
    }
}

TEST_F(HostObjects, AMimeFailureIsAMimeError) {
    TLoopbackSmtpServer server;
    TSendRequest request;
    request.Port = server.Port();
    request.Mail = "From: anna@example.org\r\nTo: j\xC3\xB6rg@example.com\r\nSubject: Hello\r\n\r\nHello\r\n";
    EXPECT_EQ(FDll.Command("SendSMTPMail", request.Json()), ORN_FAILED);
    EXPECT_THAT(Objects(FLog), Contains(PackErrorLine("EMimeError < ESecurityPackError < Exception < TObject",
                                                      "Mail message assembly failed with error 1", 0x27802, 1)));
}

class HostObjectsOfMapi : public HostObjects {
protected:
    TStandInClient FClient;
};

TEST_F(HostObjectsOfMapi, AMapiFailureIsAMapiErrorWithoutCodes) {
    FClient.Configure(R"({"fail":{"EnumerateAccounts":-2147467259},"accounts":[{"0x00010003":1,)"
                      R"("0x0002001F":"anna@example.org"}]})");
    EXPECT_EQ(FDll.Ask("GetMapiAccounts", R"({"profileName":"Outlook"})"), R"({"listHelper":[0],"items":[]})");
    const std::vector<std::string> messages = FDll.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_THAT(Objects(FLog), Contains(ExceptionLine("EMapiError < Exception < TObject", 28, messages[0])));
}

TEST_F(HostObjectsOfMapi, TheAccountListIsAListOfTexts) {
    FClient.Configure(R"({"accounts":[{"0x00010003":1,"0x0002001F":"anna@example.org"}]})");
    EXPECT_THAT(FDll.Ask("GetMapiAccounts", R"({"profileName":"Outlook"})"), HasSubstr("anna@example.org"));
    // Once for each of the two calls that fetch the answer.
    const std::vector<std::string> objects = Objects(FLog);
    ASSERT_EQ(objects.size(), 2u);
    const std::string list = "TList<System.string>";
    EXPECT_THAT(objects,
                Each(StartsWith("List|" + list + " < TEnumerable<System.string> < TObject|size=16|toString=" + list +
                                kBaseAnswers + "|count=26|• PROP_ACCT_ID: 1 |• PROP_ACCT_NAME: anna@example.org|")));
}

}  // namespace
}  // namespace orn::test
