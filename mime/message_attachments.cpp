#include "mime/message.h"

#include <climits>
#include <cstdio>
#include <vector>

#include "mime/header_text.h"
#include "platform/runtime/file.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"
#include "platform/security/internet_date.h"
#include "platform/security/random.h"

namespace orn {

void TMimeMessage::BecomeMultipart() {
    auto list = std::make_unique<TMimeMultipart>(this, nullptr);
    std::unique_ptr<TMimePart> former = std::move(fMainPart);
    if (former) {
        // The message-level fields go with the list; the former main part keeps only its own type.
        std::swap(list->fHeader, former->fHeader);
        TMimeHeaderField* listType = list->HeaderContentTypeField();
        TMimeHeaderField* formerType = former->HeaderContentTypeField();
        if (listType && formerType) {
            const std::u16string value = listType->Value();
            listType->SetValue(formerType->Value());
            formerType->SetValue(value);
            // Each field keeps its own parameters, but the list needs no charset of a text.
        } else if (!listType) {
            list->Header()->AddField(u"Content-Type", u"multipart/mixed");
        }
        // The other Content-* fields describe the content, not the message: a list labelled with the former part's
        // transfer encoding or file name would be misread, and the part would lose them.
        TMimeHeader* header = list->Header();
        std::vector<std::unique_ptr<TMimeHeaderField>> moved;
        for (int32_t i = header->FieldsCount() - 1; i >= 0; --i) {
            const std::u16string& name = header->GetField(i)->Name();
            if (name.size() > 8 && SameTextWide(name.substr(0, 8), u"Content-") &&
                !SameTextWide(name, u"Content-Type")) {
                moved.push_back(header->GetField(i)->Clone());
                header->DeleteField(i);
            }
        }
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) former->Header()->ReplaceField(std::move(*it));
        fMainPart = std::move(list);
        fMainPart->AddPart(std::move(former));
    } else {
        fMainPart = std::move(list);
        InitMessageDefaults(u"");
    }
}

void TMimeMessage::DecorateAttachment(TMimePart* Part, std::u16string_view ContentType, std::u16string_view FileName) {
    if (!ContentType.empty()) {
        Part->SetContentType(GetContentMainType(ContentType), true);
        Part->SetContentSubtype(GetContentSubType(ContentType), true);
    } else {
        Part->SetContentType(u"application", true);
        Part->SetContentSubtype(u"octet-stream", true);
    }
    Part->SetContentDisposition(u"attachment", true);
    Part->HeaderContentTypeField()->SetParamValue(u"name", FileName);
    Part->HeaderContentDispositionField()->SetParamValue(u"filename", FileName);
}

template <class Add>
TMimePart* TMimeMessage::Attach(std::u16string_view ContentType, std::u16string_view FileName, Add&& add) {
    if (!fMainPart || !fMainPart->IsMultipart()) BecomeMultipart();
    const int32_t before = fMainPart->PartsCount();
    add(fMainPart.get());
    if (fMainPart->PartsCount() <= before) return nullptr;
    TMimePart* part = fMainPart->GetPart(fMainPart->PartsCount() - 1);
    DecorateAttachment(part, ContentType, FileName);
    return part;
}

TMimePart* TMimeMessage::AttachData(std::u16string_view ContentType, std::u16string_view FileName,
                                    std::shared_ptr<TStream> Stream, int32_t DataSize, bool bMakeCopy) {
    return Attach(ContentType, FileName,
                  [&](TMimePart* main) { main->SetData(std::move(Stream), DataSize, bMakeCopy); });
}

TMimePart* TMimeMessage::AttachData(std::u16string_view ContentType, std::u16string_view FileName,
                                    std::u16string_view wsData) {
    return Attach(ContentType, FileName, [&](TMimePart* main) { main->SetData(wsData); });
}

TMimePart* TMimeMessage::AttachData(std::u16string_view ContentType, std::u16string_view FileName, TSharedBytes Buffer,
                                    int32_t Offset, int32_t Count) {
    return Attach(ContentType, FileName, [&](TMimePart* main) { main->SetData(Buffer, Offset, Count); });
}

TMimePart* TMimeMessage::AttachFile(std::u16string_view ContentType, std::u16string_view FileName) {
    if (FileName.empty()) return nullptr;
    const TSharedBytes content = LoadFile(std::u16string(FileName));
    if (content.empty()) return nullptr;
    return AttachData(ContentType, ExtractFileName(FileName), content, 0, static_cast<int32_t>(content.size()));
}

}  // namespace orn
