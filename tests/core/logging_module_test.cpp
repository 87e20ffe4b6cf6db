// What a logging module is told, and what it may do with what it is handed.
#include "platform/runtime/win32.h"

#include "core/data_wrapper.h"
#include "core/log/message_queue.h"
#include "platform/runtime/file.h"
#include "platform/runtime/system.h"
#include "tests/support/loaded_dll.h"
#include "tests/support/printers.h"
#include "tests/support/recorded_log.h"

namespace orn::test {
namespace {

using testing::ElementsAre;

class LoggingModule : public testing::Test {
protected:
    LoggingModule() { ReleaseDLLCodeSite(); }
    ~LoggingModule() override { ReleaseDLLCodeSite(); }

    TRecordedLog FLog;
};

TEST_F(LoggingModule, IsLookedForInTheFolderGivenAndUnloadedWithItsController) {
    const std::u16string program = ExecutablePath();
    const std::u16string folder(ExtractFilePath(program));
    {
        const TOrnCodeSiteController withoutDelimiter(folder.substr(0, folder.size() - 1));
        EXPECT_TRUE(withoutDelimiter.CodeSiteMode());
        EXPECT_TRUE(withoutDelimiter.GetInstalled());
        EXPECT_EQ(FLog.References(), 1);
    }
    EXPECT_EQ(FLog.References(), 0);

    const TOrnCodeSiteController elsewhere(folder + u"missing");
    EXPECT_FALSE(elsewhere.CodeSiteMode());
    EXPECT_FALSE(elsewhere.GetActive() || elsewhere.GetInstalled());
    EXPECT_EQ(elsewhere.GetModuleName(), u"");
    EXPECT_EQ(elsewhere.GetVersion(), 1);
}

TEST_F(LoggingModule, BelongsToOneLibraryLoggerUntilThatIsReleased) {
    EXPECT_EQ(&DLLCodeSite(), &DLLCodeSite());
    EXPECT_EQ(FLog.References(), 1);
    ReleaseDLLCodeSite();
    EXPECT_EQ(FLog.References(), 0);
    DLLCodeSite();
    EXPECT_EQ(FLog.References(), 1);
}

TEST_F(LoggingModule, EveryOperationReachesItsSlot) {
    auto& logger = DLLCodeSite();
    TTextList items;
    items.AddRange(std::array{u"ä", u"", u"c"});
    logger.SendMessage(lmtDetail, u"%s %d", {u"text", -5});
    logger.SendException(Exception(u"one"));
    logger.SendList(lmtResult, u"intro", items);
    logger.SendList(lmtResult, u"intro", u"-", {});
    logger.EnterChapter(u"a");
    logger.EnterChapter(u"%d", {1});
    logger.LeaveChapter(u"a");
    logger.LeaveChapter(u"%d", {1});
    logger.SendException(Exception(u"two"), false);
    logger.SendException(u"three", true);
    logger.SendException(u"%d", {4}, true);
    logger.SendMessageQueue(lmtDetail, *TOrnCodeSiteMessageQueue::Create(u"TClass", u"Method"));
    EXPECT_THAT(FLog.Take(),
                ElementsAre("SendFormat|30|%s %d|text|-5", "SendException|one", "SendList|27|intro|ä||c",
                            "SendList|27|intro|-", "EnterChapter|a", "EnterChapterFormat|%d|1", "LeaveChapter|a",
                            "LeaveChapterFormat|%d|1", "SendException|two|0", "SendExceptionText|three|1",
                            "SendExceptionFormat|%d|4|1", "SendMessageQueue|30|TClass.Method"));
    EXPECT_TRUE(logger.GetInstalled());
}

TEST_F(LoggingModule, StartIsAnnouncedOnce) {
    DLLCodeSite().Stop();
    DLLCodeSite().Start(u"Name");
    DLLCodeSite().Start(u"Name");
    EXPECT_THAT(FLog.Take(), ElementsAre("Start|Name", "SendMessage|11|",
                                         "SendMessageQueue|Name.ActivateDeveloperMode|0|Codelogger wurde aktivert."));
}

TEST_F(LoggingModule, MayFillAQueueThroughItsInterface) {
    const auto queue = TOrnCodeSiteMessageQueue::Create();
    const auto& slots = *queue->lpVtbl;
    const THostList* items = slots.GetItems(queue.get());
    const uint8_t* className = ORN_CLASS_OF(items)->ClassName;
    EXPECT_EQ(std::string(className + 1, className + 1 + className[0]), "TList<IOrnCodeSiteMessageQueueItemInterface>");
    const THostFormatArgs args({u"a", 2});
    slots.SendMessageFormat(queue.get(), lmtError, THostText(u"%s%d"), args.First(), args.High());
    slots.SendMessageFormat(queue.get(), lmtError, THostText(u"%d"), args.First(), args.High());
    const THostException error(Exception(u"b"));
    slots.SendException(queue.get(), error.Object());
    slots.SetName(queue.get(), THostText(u"Name"));
    EXPECT_EQ(items->Count, 2);
    DLLCodeSite().SendMessageQueue(*queue);
    EXPECT_THAT(FLog.Take(), ElementsAre("SendMessageQueue|Name|2|a2|2|Message: b"));
    slots.Clear(queue.get());
    EXPECT_EQ(items->Count, 0);
}

struct TRequest {
    static void Members(auto& self, auto&& member) { member("FPassword", self.FPassword); }
    std::u16string FPassword;
};

TEST_F(LoggingModule, SeesRequestsWithoutTheirPasswords) {
    const std::string request = ToBase64(R"({"Password":"one","account":{"mapiPassword":"two"}})");
    EXPECT_EQ(
        TOrnMailDataWrapper::SetData<TRequest>(request.c_str(), 1, [](auto* r) { return r->FPassword == u"one"; }), 0);
    const std::string masked = R"({"Password":"***","account":{"mapiPassword":"***"}})";
    const std::string completed = "SendMessage|27|Funktion wurde vollständig durchgeführt.";
    EXPECT_THAT(FLog.Take(),
                ElementsAre("EnterChapter|OrnMail|SetData<T>", "EnterChapter|OrnMail|ConvertData",
                            "SendMessage|27|API-Parameter werden dekodiert.",
                            "SendFormat|27|Eingehende Daten sind wie folgt: \r\nBuffer: %0:s\r\nDaten: %1:s|"
                            "eyJQYXNzd29yZCI6IioqKiIsImFjY291bnQiOnsibWFwaVBhc3N3b3JkIjoiKioqIn19|" +
                                masked,
                            completed, "LeaveChapter|TOrnMailDataWrapper|ConvertData", completed,
                            "LeaveChapter|TOrnMailDataWrapper|SetData<T>"));
}

struct TAnswer {
    static void Members(auto& self, auto&& member) { member("FText", self.FText); }
    std::u16string FText;
};

TEST_F(LoggingModule, SeesAnswersAndRefusedCallsInTheFramesChapters) {
    const TAnswer answer{u"hi"};
    char buffer[32];
    EXPECT_EQ(TOrnMailDataWrapper::GetData(buffer, 31, [&] { return &answer; }), 0);
    EXPECT_EQ(TOrnMailDataWrapper::GetData(nullptr, 0, [] { return std::optional<TAnswer>(); }), -1);
    EXPECT_EQ(TOrnMailDataWrapper::SetData<TAnswer>("e30=", 0, [](auto*) { return true; }), -1);
    const std::string badParameters =
        "SendMessage|2|Fehler - Parametrsierung der Schnittstellenfunktion ist fehlerhaft.";
    const std::string failed = "SendMessage|2|Funktion wurde fehlerhaft durchgeführt.";
    EXPECT_THAT(FLog.Take(),
                ElementsAre("EnterChapter|TOrnMailDataWrapper|GetData<T>",
                            "SendFormat|27|Ausgehende Daten sind wie folgt: \r\nBuffer: %0:s\r\nDaten: %1:s|"
                            "eyJ0ZXh0IjoiaGkifQ==|{\"text\":\"hi\"}",
                            "SendMessage|27|Funktion wurde vollständig durchgeführt.",
                            "LeaveChapter|TOrnMailDataWrapper|GetData<T>",
                            "EnterChapter|TOrnMailDataWrapper|GetData<T>", badParameters, failed,
                            "LeaveChapter|TOrnMailDataWrapper|GetData<T>", "EnterChapter|OrnMail|SetData<T>",
                            badParameters, failed, "LeaveChapter|TOrnMailDataWrapper|SetData<T>"));
}

}  // namespace
}  // namespace orn::test
