#include "mime/part_handler.h"

#include <algorithm>

#include "mime/part.h"

namespace orn {

void TMimePartHandler::ResetError() {
    fIsError = false;
    fResultCode = 0;
    fErrorText.clear();
}

TMimeResult TMimePartHandler::OnAssembleEvent(TStream*, std::u16string_view, THeaderEncoding, std::u16string_view,
                                              std::u16string_view, int32_t, int32_t, std::u16string_view, bool& Skip,
                                              bool& Handled) {
    if (!Handled) Skip = false;
    return 0;
}

TMimeResult TMimePartHandler::OnParseEvent(TStream*, std::u16string_view, std::u16string_view, std::u16string_view,
                                           TMimeParsingOptions, bool, bool, bool, int32_t, int32_t, bool& WantData,
                                           bool& Handled) {
    if (!Handled) WantData = false;
    return 0;
}

void TMimePartHandler::SetInternalError() {
    const std::u16string description = GetDescription();
    const std::u16string name = !description.empty() && description != u"Unknown" ? description : ClassName();
    fErrorText = u"MessagePartHandler \"" + name + u"\" internal error";
}

void TMimePartHandler::SetDecodedPart(std::unique_ptr<TMimePart> Value) { fDecodedPart = std::move(Value); }

bool TMimePartHandler::IsDecoderActivated() const {
    return fMessagePart && fMessagePart->IsActivatedMessagePartHandler();
}

TMimeResult TMimePartHandler::DispatchParseEvent(TStream* Stream, std::u16string_view Boundary, int32_t Event,
                                                 int32_t Index, bool bActivatePartHandlers, bool& WantData,
                                                 bool& Handled) {
    if (!fMessagePart) {
        fErrorText = u"Message part for message part handler was not specified";
        return 9;
    }
    if (fMessagePart->IsActivatedMessagePartHandler() || (fIsError && Event != 15)) return fResultCode;
    try {
        const TMimeResult answer = OnParseEvent(
            Stream, Boundary, fMessagePart->HeaderCharSet(), fMessagePart->BodyCharSet(), fMessagePart->Options(),
            fMessagePart->IgnoreHeaderNativeCharset(), fMessagePart->IgnoreBodyNativeCharset(), bActivatePartHandlers,
            Event, Index, WantData, Handled);
        fResultCode = answer;
        if (answer > 0) {
            fIsError = answer > 1;
            if (fErrorText.empty()) SetInternalError();
        }
        return answer;
    } catch (const Exception& error) {
        fIsError = true;
        fErrorText = error.Message();
        if (fMessagePart->Options() & mpoRaiseError) throw;
        return 9;
    }
}

TMimeResult TMimePartHandler::Decode(bool bActivatePartHandlers) {
    bool wantData = false, handled = false;
    return DispatchParseEvent(fMessagePart ? fMessagePart->Stream() : nullptr, u"", 15, -1, bActivatePartHandlers,
                              wantData, handled);
}

TMimeResult TMimePartHandler::Activate(bool Deep) {
    if (!fMessagePart || fMessagePart->IsActivatedMessagePartHandler()) return 1;
    fIsError = false;
    fResultCode = 0;
    const TMimeResult answer = Decode(Deep);
    if (answer >= 2) return answer;
    fMessagePart->SetActivatedMessagePartHandler(true);
    if (Deep && fDecodedPart && fDecodedPart->MessagePartHandler())
        return fDecodedPart->MessagePartHandler()->Activate(true);
    return answer;
}

const TMimePartHandlerClass* TMimePartHandlerRegistry::GetHandlerClass(int32_t Index) const {
    return Index >= 0 && Index < GetHandlersCount() ? fList[Index] : nullptr;
}

void TMimePartHandlerRegistry::RemoveHandler(const TMimePartHandlerClass* hc) {
    const auto it = std::find(fList.begin(), fList.end(), hc);
    if (it != fList.end()) fList.erase(it);
}

TMimePartHandlerRegistry& MimePartHandlers() {
    static TMimePartHandlerRegistry registry;
    return registry;
}

TMimeResult AskAssembleHandler(TMimePartHandler* Handler, const TAssembleContext& Context, int32_t Event, int32_t Index,
                               bool& Skip, bool& Handled) {
    Skip = false;
    Handled = false;
    if (!Handler) return 0;
    return Handler->OnAssembleEvent(Context.Stream, Context.Charset, Context.HeaderEncoding, Context.BodyEncoding,
                                    Context.AttachEncoding, Event, Index, Context.Boundary, Skip, Handled);
}

}  // namespace orn
