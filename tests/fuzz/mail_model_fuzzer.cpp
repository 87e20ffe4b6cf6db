// The mail model's converters: a text is read into the model, the model is written as MIME text again, and that text
// is read once more. Whatever the input, nothing crashes, the output stays within a multiple of the input, and what
// the converter wrote without complaint is read again with the same attachments.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "mail/converters/mime_to_model.h"
#include "mail/converters/model_to_mime.h"
#include "platform/runtime/text.h"

namespace orn::fuzz {
namespace {

// As for the engine; the converter writes every body and attachment in Base64.
constexpr size_t OutputLimit(size_t size) { return 8 * size + 65536; }

// Ordinary failures give no message; anything else (a standard library error, a lack of memory) is a finding.
std::shared_ptr<TOrnMailMessage> Read(std::string text) {
    try {
        TMemoryStream source{TSharedBytes(std::move(text))};
        const TOrnMailMessageConverter reader(&source, false);
        return reader.BuildStatus() == 0 ? reader.MailMessage() : nullptr;
    } catch (const Exception&) {
        return nullptr;
    }
}

}  // namespace
}  // namespace orn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orn;
    using namespace orn::fuzz;
    const std::shared_ptr<TOrnMailMessage> model = Read(std::string(Bytes(data, size)));
    if (!model) return 0;
    std::string written;
    try {
        const TOrnModelToMimeConverter writer(model, false, false);
        if (writer.BuildStatus() != 0) return 0;
        written = Narrow(writer.MailMessageString());
    } catch (const Exception&) {
        return 0;
    }
    Expect(written.size() <= OutputLimit(size), "the written text stays within a multiple of the input");

    const std::shared_ptr<TOrnMailMessage> again = Read(written);
    Expect(again != nullptr, "a text that the converter wrote is read again");
    if (again->MailAttachments().Count() != model->MailAttachments().Count()) {
        std::fprintf(stderr, "attachments %zu, read again %zu, written:\n%s\n", model->MailAttachments().Count(),
                     again->MailAttachments().Count(), written.c_str());
        Expect(false, "the attachments survive writing");
    }
    Expect(again->MailAttachments().EmbeddedCount() == model->MailAttachments().EmbeddedCount(),
           "the embedded attachments stay embedded");
    return 0;
}
