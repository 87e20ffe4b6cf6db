#include <algorithm>

#include "mime/encodings.h"
#include "mime/header_text.h"
#include "mime/message.h"
#include "mime/part.h"
#include "platform/runtime/file.h"
#include "platform/runtime/text.h"

namespace orn {

// ---- Data ----

std::unique_ptr<TTransferEncodingStream> TMimePart::GetEncodingStreamClass(std::u16string_view CTE) {
    const std::u16string_view value = Trim(CTE);
    if (SameTextWide(value, u"base64")) return std::make_unique<TBase64Stream>();
    if (SameTextWide(value, u"quoted-printable")) return std::make_unique<TQuotedPrintableStream>();
    if (SameTextWide(value, u"7bit")) return std::make_unique<TSevenBitStream>();
    if (SameTextWide(value, u"binary")) return std::make_unique<TBinaryStream>();
    return std::make_unique<TEightBitStream>();
}

TSharedBytes TMimePart::DecodeBody(bool raw) {
    TSharedBytes body;
    std::u16string encoding;
    if (!fSourceBody.empty() || fBodyLen == 0) {
        body = fSourceBody;
        encoding = ContentTransferEncoding();
    } else if (fStream && fStreamPosBegin >= 0 && fBodyLen > 0) {
        fStream->SetPosition(fStreamPosBegin);
        std::string bytes(fBodyLen, '\0');
        bytes.resize(std::max<int64_t>(fStream->Read(bytes.data(), fBodyLen), 0));
        body = std::move(bytes);
        encoding = ContentTransferEncoding();
    } else {
        body = FData;
        if (fDelayedData) encoding = ContentTransferEncoding();
    }
    fDataEncoding = encoding;
    fDelayedData = false;
    if (raw || body.empty()) return body;
    const std::u16string_view cte = Trim(encoding);
    const bool masked = SameTextWide(cte, u"7bit") && !Ignore7bit() && !IsAscii(body.View());
    if (!SameTextWide(cte, u"base64") && !SameTextWide(cte, u"quoted-printable") && !masked) return body;
    // Decoded in blocks from a stream that shares the body.
    TMemoryStream source(body);
    std::unique_ptr<TTransferEncodingStream> decoder = GetEncodingStreamClass(cte);
    decoder->ReInit(&source, static_cast<int32_t>(body.size()), 0);
    TAnsiStringMIMEStream out;
    out.SetMemoryDelta(static_cast<int32_t>(std::min<size_t>(body.size(), 1024000)));
    // Room for the most the body can give, so that the decoded data are never moved: a Base64 body gives three bytes
    // for four characters, the others no more bytes than they have.
    const bool base64 = SameTextWide(cte, u"base64");
    out.Reserve(static_cast<int32_t>(base64 ? body.size() / 4 * 3 + 3 : body.size()));
    decoder->_CopyTo(&out, 0);
    return out.Share();
}

TMimeResult TMimePart::GetDataSize(int32_t& Size) {
    if (FDataSize >= 0 && !fDelayedData) {
        Size = FDataSize;
        return fParsingResult;
    }
    if (fDataStream) {
        FDataSize = static_cast<int32_t>(fDataStream->Size());
    } else {
        const bool delayed = fDelayedData;
        FDataSize = static_cast<int32_t>(DecodeBody(false).size());
        fDelayedData = delayed;
    }
    Size = FDataSize;
    return fParsingResult;
}

int32_t TMimePart::DataSize() {
    int32_t size = -1;
    GetDataSize(size);
    return size;
}

TMimeResult TMimePart::GetData(TSharedBytes& Buffer, int32_t& BufferSize) {
    Buffer = {};
    BufferSize = 0;
    if (FDataSize == 0) return fParsingResult;
    if ((!fHasData || fDelayedData) && !fDataStream) {
        FData = DecodeBody(false);
        fHasData = true;
        FDataSize = static_cast<int32_t>(FData.size());
        Buffer = FData;
    } else if (fDataStream) {
        if (auto* memory = dynamic_cast<TCustomMemoryMIMEStream*>(fDataStream.get())) {
            Buffer = memory->Share();
        } else {
            const int64_t position = fDataStream->Position();
            fDataStream->SetPosition(0);
            Buffer = fDataStream->ReadToEnd();
            fDataStream->SetPosition(position);
        }
    } else {
        Buffer = FData;
    }
    BufferSize = static_cast<int32_t>(Buffer.size());
    if (!(fOptions & mpoLoadData)) {
        FData = {};
        fHasData = false;
    }
    return fParsingResult;
}

TSharedBytes TMimePart::Data() {
    TSharedBytes buffer;
    int32_t size = 0;
    GetData(buffer, size);
    return buffer;
}

TMimeResult TMimePart::GetData(std::u16string& wsData) {
    TSharedBytes buffer;
    int32_t size = 0;
    const TMimeResult result = GetData(buffer, size);
    wsData = size % 2 ? u"" : FromUtf16Bytes(buffer);
    return result;
}

TMimeResult TMimePart::SaveDataToStream(TStream* Stream) {
    if (!Stream) return 3;
    const bool loaded = fOptions & mpoLoadData;
    fOptions |= mpoLoadData;
    TSharedBytes buffer;
    int32_t size = 0;
    TMimeResult result = GetData(buffer, size);
    if (result == 0 && size > 0 && Stream->Write(buffer.View().data(), size) < size) result = 1;
    if (!loaded) {
        fOptions &= ~mpoLoadData;
        FData = {};
        fHasData = false;
    }
    return result;
}

TMimeResult TMimePart::SaveDataToFile(const std::u16string& wsFileName) {
    if (wsFileName.empty()) return 4;
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(wsFileName, fmCreate);
    } catch (const Exception&) {
        if (fOptions & mpoRaiseError) throw;
        return 4;
    }
    return SaveDataToStream(file.get());
}

void TMimePart::ClearData() {
    fOptions |= mpoLoadData;
    FData = {};
    fHasData = false;
    FDataSize = 0;
    fUnreadableText = {};
}

void TMimePart::TakeStream(std::shared_ptr<TStream> Stream, int32_t ADataSize, bool bMakeCopy) {
    if (bMakeCopy) {
        if (ADataSize > 0) {
            std::string bytes(ADataSize, '\0');
            bytes.resize(std::max<int64_t>(Stream->Read(bytes.data(), ADataSize), 0));
            FDataSize = static_cast<int32_t>(bytes.size());
            FData = std::move(bytes);
            fHasData = true;
        }
    } else {
        fDataStream = std::move(Stream);
        FDataSize = ADataSize;
    }
}

void TMimePart::SetData(std::shared_ptr<TStream> Stream, int32_t ADataSize, bool bMakeCopy) {
    ClearData();
    fDelayedData = false;
    if (!Stream) return;
    if (ADataSize < 0) ADataSize = static_cast<int32_t>(Stream->Size() - Stream->Position());
    TakeStream(std::move(Stream), ADataSize, bMakeCopy);
}

void TMimePart::SetData(std::u16string_view wsData) {
    fOptions |= mpoLoadData;
    FData = ToUtf16Bytes(wsData);
    fHasData = true;
    FDataSize = static_cast<int32_t>(FData.size());
    fDelayedData = false;
    fUnreadableText = {};
}

void TMimePart::SetData(TSharedBytes Buffer, int32_t Offset, int32_t Count) {
    ClearData();
    fDelayedData = false;
    if (Count <= 0 || Offset < 0 || static_cast<int64_t>(Buffer.size()) < static_cast<int64_t>(Offset) + Count) return;
    FData = Buffer.Slice(Offset, Count);
    fHasData = true;
    FDataSize = Count;
}

TMimeResult TMimePart::GetText(std::u16string& AText) {
    AText.clear();
    return 0;
}

std::u16string TMimePart::BodyTextCharset() {
    std::u16string charset;
    if (!fIgnoreBodyNativeCharset) {
        if (const TMimeHeaderField* field = HeaderContentTypeField()) charset = Trim(field->GetParamValue(u"charset"));
    }
    if (charset.empty()) charset = fBodyCharset.empty() ? u"us-ascii" : fBodyCharset;
    return charset;
}

}  // namespace orn
