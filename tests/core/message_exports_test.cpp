// The exports of the DLL message log, called in the process, where the test can fill the log.
#include "core/data_wrapper.h"
#include "core/log/message_log.h"
#include "ornmail.h"
#include "platform/runtime/json/writer.h"
#include "tests/support/loaded_dll.h"
#include "tests/support/printers.h"

namespace orn::test {
namespace {

class MessageExports : public testing::Test {
protected:
    MessageExports() { Reset(); }
    ~MessageExports() override { Reset(); }

    static void Reset() {
        ReleaseDLLCodeSite();
        FreeDLLMessageList();
    }

    // The answer of one call with a buffer of `length` characters.
    static std::string Answer(int32_t length) {
        std::string buffer(length + 1, '#');
        EXPECT_EQ(GetDLLMessages(buffer.data(), length), ORN_OK);
        return buffer.substr(0, buffer.find('\0'));
    }

    static std::string Entry(const TOrnDLLMessage& message, std::string_view kind) {
        return R"({"messageText":")" + Utf8Encode(message.FMessageText) + R"(","timestamp":)" +
               ToJson(message.FTimestamp) + R"(,"messageKind":")" + std::string(kind) + "\"}";
    }
};

TEST_F(MessageExports, ListCopiesWithAnUnusedPlaceAndLeaveTheLogAlone) {
    Log(lmtError, u"one");
    Log(lmtWarning, u"zwei / \"drei\"");
    Log(lmtError, u"four");
    const auto& log = DLLMessageList();
    const std::string expected = R"({"listHelper":[3],"items":[)" + Entry(*log[0], "DLLM_ERROR") + "," +
                                 R"({"messageText":"zwei \/ \"drei\"","timestamp":)" + ToJson(log[1]->FTimestamp) +
                                 R"(,"messageKind":"DLLM_WARNING"},)" + Entry(*log[2], "DLLM_ERROR") + ",null]}";

    const int32_t length = GetDLLMessages(nullptr, 0);
    const std::string first = Answer(length);
    EXPECT_EQ(first.size(), static_cast<size_t>(length));
    EXPECT_EQ(FromBase64(first), expected);
    EXPECT_EQ(Answer(length), first);
    EXPECT_EQ(DLLMessageList().Count(), 3u);
}

TEST_F(MessageExports, DeleteTheirKindAndKeepTheOrderOfTheRest) {
    for (auto [type, text] : {std::pair(lmtError, u"e1"), {lmtWarning, u"w"}, {lmtError, u"e2"}}) Log(type, text);
    EXPECT_EQ(DeleteRegularDLLMessages(), 0);
    EXPECT_EQ(DeleteWarningDLLMessages(), 1);
    ASSERT_EQ(DLLMessageList().Count(), 2u);
    EXPECT_EQ(DLLMessageList()[0]->FMessageText, u"e1");
    EXPECT_EQ(DLLMessageList()[1]->FMessageText, u"e2");
    EXPECT_EQ(DeleteErrorDLLMessages(), 2);
    Log(lmtWarning, u"w");
    EXPECT_EQ(DeleteDLLMessages(), 1);
    EXPECT_EQ(DeleteDLLMessages(), 0);
    // The capacity that once held three messages shows, since the answer is a new list.
    EXPECT_EQ(FromBase64(Answer(GetDLLMessages(nullptr, 0))), R"({"listHelper":[0],"items":[]})");
}

struct TRequest {
    static void Members(auto& self, auto&& member) { member("FText", self.FText); }
    std::u16string FText;
};

TEST_F(MessageExports, FailedDecodingLeavesItsReasonAndTheFailure) {
    EXPECT_EQ(TOrnMailDataWrapper::ConvertData<TRequest>("WzFd"), nullptr);
    const std::string answer = FromBase64(Answer(GetDLLMessages(nullptr, 0)));
    EXPECT_THAT(answer, testing::StartsWith(
                            R"({"listHelper":[2],"items":[{"messageText":"The input value is not a valid Object",)"));
    EXPECT_THAT(answer, testing::HasSubstr(R"({"messageText":"Funktion wurde fehlerhaft durchgef\u00FChrt.",)"));
}

}  // namespace
}  // namespace orn::test
