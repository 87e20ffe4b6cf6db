#include "core/data_wrapper.h"

#include "ornmail.h"
#include "platform/runtime/base64.h"

namespace orn {
namespace {

constexpr std::u16string_view kClassName = u"TOrnMailDataWrapper";

// The chapters of the incoming side are opened under this name and closed under the class name.
constexpr std::u16string_view kLibraryName = u"OrnMail";

void LogBadParameters(TChapter& chapter) {
    chapter.OmitEndLine();
    Log(lmtError, u"Fehler - Parametrsierung der Schnittstellenfunktion ist fehlerhaft.");
    LogFailed();
}

// The JSON is decoded once more because parsing has overwritten it; that costs only while the module listens.
void LogRequest(std::string_view buffer) {
    if (!DLLCodeSite().CodeSiteMode()) return;
    const std::string json = Base64Decode(buffer);
    const std::string masked = MaskJsonMembers(json, {"password", "mapiPassword"});
    Log(lmtResult, u"Eingehende Daten sind wie folgt: \r\nBuffer: %0:s\r\nDaten: %1:s",
        {masked == json ? AnsiDecode(buffer) : Widen(Base64EncodeLines(masked)), Utf8Decode(masked)});
}

void LogAnswer(std::string_view buffer, std::string_view json) {
    if (!DLLCodeSite().CodeSiteMode()) return;
    Log(lmtResult, u"Ausgehende Daten sind wie folgt: \r\nBuffer: %0:s\r\nDaten: %1:s", {Widen(buffer), Widen(json)});
}

}  // namespace

void TOrnMailDataWrapper::Decode(const char* data, const std::function<void(const TJsonValue&)>& read) {
    Logged(kLibraryName, u"ConvertData", [&](TChapter& chapter) {
        chapter.CloseAs(kClassName, u"ConvertData");
        Log(lmtResult, u"API-Parameter werden dekodiert.");
        const std::string_view buffer = data ? data : "";
        {
            std::string json = Base64Decode(buffer);
            read(ParseJsonObject(json));
        }
        LogRequest(buffer);
    });
}

int32_t TOrnMailDataWrapper::Answer(char* buffer, int32_t bufferLen,
                                    const std::function<std::optional<std::string>()>& json) {
    return Logged<int32_t>(kClassName, u"GetData<T>", ORN_FAILED, [&](TChapter& chapter) -> int32_t {
        const auto answer = json();
        if (!answer) {
            LogBadParameters(chapter);
            return ORN_FAILED;
        }
        const std::string text = Base64EncodeLines(*answer);
        LogAnswer(text, *answer);
        if (!buffer || bufferLen < 1) return static_cast<int32_t>(text.size());
        buffer[text.copy(buffer, bufferLen)] = '\0';
        return ORN_OK;
    });
}

int32_t TOrnMailDataWrapper::Command(const char* data, int32_t dataLen, const std::function<bool()>& work) {
    const bool succeeded = Logged(kLibraryName, u"SetData<T>", false, [&](TChapter& chapter) {
        chapter.CloseAs(kClassName, u"SetData<T>");
        if (!data || dataLen < 1) {
            LogBadParameters(chapter);
            return false;
        }
        if (!work) chapter.OmitEndLine();
        return work && work();
    });
    return succeeded ? ORN_OK : ORN_FAILED;
}

}  // namespace orn
