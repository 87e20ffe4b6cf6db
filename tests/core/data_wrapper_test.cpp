#include "core/data_wrapper.h"

#include "platform/runtime/base64.h"
#include "tests/support/logged_messages.h"
#include "tests/support/printers.h"

namespace orn::test {
namespace {

using testing::ElementsAre;

const std::string kFailed = "DLLM_ERROR Funktion wurde fehlerhaft durchgeführt.";
const std::string kBadParameters = "DLLM_ERROR Fehler - Parametrsierung der Schnittstellenfunktion ist fehlerhaft.";

struct TRecord {
    static void Members(auto& self, auto&& member) { member("FText", self.FText); }
    std::u16string FText;
};

bool SaysHello(TRecord* request) { return request && request->FText == u"hello"; }

TEST(DataWrapper, CommandSkipsForeignCharactersAndIgnoresTheLength) {
    EXPECT_EQ(TOrnMailDataWrapper::SetData<TRecord>("eyJ0 ZX\r\nh0Ijo=iaGV\xFFsbG8ifQ", 1, SaysHello), 0);
    EXPECT_EQ(TOrnMailDataWrapper::SetData<TRecord>("e30=", 4, SaysHello), -1);
    EXPECT_THAT(TakeLoggedMessages(), ElementsAre());
}

TEST(DataWrapper, BadRequestsFailWithTheirReason) {
    EXPECT_EQ(TOrnMailDataWrapper::SetData<TRecord>(nullptr, 4, SaysHello), -1);
    EXPECT_EQ(TOrnMailDataWrapper::SetData<TRecord>("e30=", 0, SaysHello), -1);
    EXPECT_THAT(TakeLoggedMessages(), ElementsAre(kBadParameters, kFailed, kBadParameters, kFailed));

    for (const char* data : {"W10=", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(TOrnMailDataWrapper::ConvertData<TRecord>(data), nullptr);
        EXPECT_THAT(TakeLoggedMessages(), ElementsAre("DLLM_ERROR The input value is not a valid Object", kFailed));
    }
}

TEST(DataWrapper, MissingOrFailingAnswerGivesMinusOne) {
    EXPECT_EQ(TOrnMailDataWrapper::GetData(nullptr, 0, [] { return std::optional<TRecord>(); }), -1);
    EXPECT_EQ(TOrnMailDataWrapper::GetData(nullptr, 0, []() -> TRecord* { throw std::bad_alloc(); }), -1);
    EXPECT_THAT(TakeLoggedMessages(), ElementsAre(kBadParameters, kFailed, "DLLM_ERROR Out of memory", kFailed));
}

TEST(DataWrapper, OnlyAFullLineOfWholeGroupsEndsInALineBreak) {
    const std::pair<size_t, size_t> jsonAndAnswerLengths[] = {{56, 76}, {57, 78}, {58, 82}, {114, 156}};
    for (const auto& [jsonLength, answerLength] : jsonAndAnswerLengths) {
        const TRecord answer{std::u16string(jsonLength - ToJson(TRecord{}).size(), u'x')};
        char buffer[200];
        ASSERT_EQ(TOrnMailDataWrapper::GetData(buffer, 199, [&] { return &answer; }), 0);
        const std::string_view text = buffer;
        EXPECT_EQ(text.size(), answerLength);
        EXPECT_EQ(text.find("\r\n"), jsonLength < 57 ? text.npos : 76);
        EXPECT_EQ(Base64Decode(text), ToJson(answer));
    }
}

}  // namespace
}  // namespace orn::test
