// Hooks through which outside code may take part in parsing and writing a part, and the registry of handler classes.
// The library registers none, so in its own use every hook is inert.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mime/header_encoding.h"
#include "platform/security/error.h"

namespace orn {

using TMimeResult = int32_t;
class TMimePart;
class TMimeHeader;
class TMimeHeaderField;
class TStream;

struct EMimePartHandlerError : ESecurityPackError {
    using ESecurityPackError::ESecurityPackError;
    ORN_HOST_EXCEPTION_CLASS(EMimePartHandlerError, ESecurityPackError)
};

// Parsing options; bits as hosts know them.
enum TMimeParsingOption : uint32_t {
    mpoStoreStream = 1,
    mpoLoadData = 2,
    mpoCalcDataSize = 4,
    mpoRaiseError = 8,
    mpoDelayDataDecode = 16,
};
using TMimeParsingOptions = uint32_t;

class TMimePartHandler {
public:
    TMimePartHandler() = default;
    virtual ~TMimePartHandler() = default;

    // The questions asked of a class before a handler exists are static in the registry's class records below; these
    // are asked of a handler object.
    virtual std::u16string GetDescription() const { return u"Unknown"; }
    virtual std::u16string ClassName() const { return u"TMimePartHandler"; }
    virtual bool IsTextContent(std::u16string_view, TMimeHeaderField*, TMimeHeader*) { return false; }
    virtual bool IsTextPartContent(std::u16string_view, TMimeHeaderField*, TMimeHeader*) { return false; }
    virtual bool IsMultipartContent(std::u16string_view, TMimeHeaderField*, TMimeHeader*) { return false; }
    virtual void ResetError();
    virtual std::unique_ptr<TMimePartHandler> CloneHandler() const { return std::make_unique<TMimePartHandler>(); }
    virtual bool NeedsOwnStream() { return false; }
    virtual TMimeResult OnAssembleEvent(TStream* Stream, std::u16string_view Charset, THeaderEncoding HeaderEncoding,
                                        std::u16string_view BodyEncoding, std::u16string_view AttachEncoding,
                                        int32_t Event, int32_t Index, std::u16string_view Boundary, bool& Skip,
                                        bool& Handled);
    virtual TMimeResult OnParseEvent(TStream* Stream, std::u16string_view Boundary, std::u16string_view HeaderCharset,
                                     std::u16string_view BodyCharset, TMimeParsingOptions Options,
                                     bool IgnoreHeaderNativeCharset, bool IgnoreBodyNativeCharset,
                                     bool bActivatePartHandlers, int32_t Event, int32_t Index, bool& WantData,
                                     bool& Handled);
    virtual void SetInternalError();

    TMimePart* MessagePart() const { return fMessagePart; }
    void SetMessagePart(TMimePart* Value) { fMessagePart = Value; }
    TMimePart* DecodedPart() const { return fDecodedPart.get(); }
    void SetDecodedPart(std::unique_ptr<TMimePart> Value);
    bool IsError() const { return fIsError; }
    const std::u16string& ErrorText() const { return fErrorText; }
    TMimeResult ResultCode() const { return fResultCode; }
    bool IsDecoderActivated() const;

    // Parse event 15 with the served part's switches.
    TMimeResult Decode(bool bActivatePartHandlers);
    // The dispatch of a parse event, with its error handling.
    TMimeResult DispatchParseEvent(TStream* Stream, std::u16string_view Boundary, int32_t Event, int32_t Index,
                                   bool bActivatePartHandlers, bool& WantData, bool& Handled);
    // Activation after parsing; with Deep the handler of DecodedPart follows.
    TMimeResult Activate(bool Deep);

protected:
    TMimePart* fMessagePart = nullptr;
    std::shared_ptr<TMimePart> fDecodedPart;
    bool fIsError = false;
    std::u16string fErrorText;
    TMimeResult fResultCode = 0;
};

// A handler class as the registry holds it: its class questions and its constructor.
struct TMimePartHandlerClass {
    std::u16string Name;
    std::u16string Description = u"Unknown";
    bool (*CanHandleHeader)(std::u16string_view ContentTypeValue, TMimeHeaderField* Field,
                            TMimeHeader* Header) = nullptr;
    bool (*CanHandleBody)(TMimePart* Part, std::shared_ptr<void>& Params) = nullptr;
    std::unique_ptr<TMimePartHandler> (*Create)(std::shared_ptr<void> Params) = nullptr;
};

class TMimePartHandlerRegistry {
public:
    virtual ~TMimePartHandlerRegistry() = default;
    virtual void AddHandler(const TMimePartHandlerClass* hc) { fList.push_back(hc); }
    virtual int32_t GetHandlersCount() const { return static_cast<int32_t>(fList.size()); }
    virtual const TMimePartHandlerClass* GetHandlerClass(int32_t Index) const;
    virtual void RemoveHandler(const TMimePartHandlerClass* hc);

private:
    std::vector<const TMimePartHandlerClass*> fList;
};

// The library-wide registry.
TMimePartHandlerRegistry& MimePartHandlers();

// The preamble of a top-level multipart.
inline constexpr const char* kMimePreamble = "This is a multi-part message in MIME format.";

// What a writer hands its handler at every event.
struct TAssembleContext {
    TStream* Stream = nullptr;
    std::u16string_view Charset;
    THeaderEncoding HeaderEncoding = heAutoDetect;
    std::u16string_view BodyEncoding;
    std::u16string_view AttachEncoding;
    std::u16string_view Boundary;
};

// Asks a part's handler at an assembly event; answers its result. Without handler: 0, nothing skipped.
TMimeResult AskAssembleHandler(TMimePartHandler* Handler, const TAssembleContext& Context, int32_t Event, int32_t Index,
                               bool& Skip, bool& Handled);

}  // namespace orn
