#include "core/log/logging.h"
#include "core/log/message_queue.h"
#include "platform/runtime/exception.h"
#include "tests/support/logged_messages.h"
#include "tests/support/printers.h"

namespace orn::test {
namespace {

using testing::ElementsAre;

TEST(MessageLog, RecordsOnlyPlainErrorsAndWarnings) {
    Log(lmtError, u"error");
    Log(lmtResult, u"progress");
    Log(lmtError, u"formatted %d", {1});
    Log(lmtWarning, u"warning");
    DLLCodeSite().SendException(Exception(u"for the module only"));
    DLLCodeSite().SendException(u"formatted %d", {2}, false);
    DLLCodeSite().SendException(u"text", false);
    EXPECT_THAT(Utf8Encode(DLLMessageList()[1]->ToString()), testing::EndsWith(" | Art: Warnung | Nachricht: warning"));
    TOrnDLLMessage unknown;
    unknown.FMessageKind = static_cast<TOrnDLLMessageKind>(3);
    EXPECT_THAT(Utf8Encode(unknown.ToString()), testing::EndsWith(" | Art: Unbekannt | Nachricht: "));
    EXPECT_THAT(TakeLoggedMessages(), ElementsAre("DLLM_ERROR error", "DLLM_WARNING warning", "DLLM_ERROR text"));
}

TEST(MessageLog, RecordsQueuesByTheirOwnOrTheGivenType) {
    TTextList items;
    items.AddRange(std::array{u"a", u"b"});
    const auto queue = TOrnCodeSiteMessageQueue::Create();
    queue->SendList(lmtMessage, u"Intro", u"-", items);
    queue->SendList(lmtWarning, u" ", items);
    queue->SendException(Exception(u"failed", u" here"));
    DLLCodeSite().SendMessageQueue(*queue);
    EXPECT_THAT(TakeLoggedMessages(),
                ElementsAre("DLLM_WARNING  a\r\nb\r\n", "DLLM_ERROR Message: failed \r\n Stacktrace:  here"));
    DLLCodeSite().SendMessageQueue(lmtError, *queue);
    EXPECT_THAT(TakeLoggedMessages(), ElementsAre("DLLM_ERROR Intro\r\n- a\r\n- b\r\n", testing::_, testing::_));
}

}  // namespace
}  // namespace orn::test
