// The envelope and the message data of one mail over an open session: DATA with dot-stuffing, or BDAT chunks.
#include "platform/runtime/text.h"
#include "platform/security/random.h"
#include "smtp/message_data.h"
#include "smtp/smtp_client.h"

namespace orn {
namespace {

std::u16string_view NotifyWord(TDsnOption option) {
    static constexpr std::u16string_view kWords[] = {u"SUCCESS", u"FAILURE", u"DELAY"};
    return kWords[option];
}

}  // namespace

std::u16string EncodeXText(std::u16string_view s) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    for (const unsigned char byte : Utf8Encode(s)) {
        if (byte >= 0x21 && byte <= 0x7E && byte != '+' && byte != '=') {
            text += static_cast<char16_t>(byte);
        } else {
            text.append({u'+', kDigits[byte >> 4], kDigits[byte & 15]});
        }
    }
    return text;
}

std::u16string TSmtpProtocolClient::GenerateEnvID(const TStringList& RcptTo) {
    static constexpr std::u16string_view kAlphabet = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::u16string id;
    for (int i = 0; i < 16; ++i) id += kAlphabet[RandomBelow(kAlphabet.size())];
    if (OnDSNEnvIDGenerate) OnDSNEnvIDGenerate(*this, RcptTo, id);
    return id;
}

std::u16string TSmtpProtocolClient::DSNReturnTypeToString() const {
    switch (DSNReturnType) {
        case srtFull:
            return u"FULL";
        case srtHeaders:
            return u"HDRS";
    }
    throw ESmtpError(u"Invalid parameter", kErrorInvalidParameter);
}

std::u16string TSmtpProtocolClient::RcptLine(const std::u16string& recipient) {
    // No blank after the colon, as in MAIL FROM: the grammar allows none, and strict servers refuse one.
    std::u16string line = u"RCPT TO:<" + recipient + u">";
    if (!FExtDSNSupported) return line;
    TDsnOptions options = DSNOptions;
    if (OnDSNOptions) OnDSNOptions(*this, recipient, options);
    if (options.empty()) return line + u" NOTIFY=NEVER";
    std::u16string notify;
    for (const TDsnOption option : options) notify.append(notify.empty() ? u"" : u",").append(NotifyWord(option));
    return line + u" NOTIFY=" + notify + u" ORCPT=rfc822;" + EncodeXText(recipient);
}

void TSmtpProtocolClient::SendEnvelope(std::u16string_view mailFromLine, const TStringList& RcptTo) {
    SendCmd(mailFromLine, {250});
    for (const std::u16string& recipient : RcptTo) SendCmd(RcptLine(recipient), {250, 251});
}

void TSmtpProtocolClient::BufferData(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t room = FSendBufferSize - FSendBuffer.size();
        FSendBuffer.append(bytes.substr(0, room));
        bytes.remove_prefix(std::min(room, bytes.size()));
        if (FSendBuffer.size() >= static_cast<size_t>(FSendBufferSize)) FlushSendBuffer();
    }
}

void TSmtpProtocolClient::FlushSendBuffer() {
    if (FSendBuffer.empty()) return;
    TCommandClient::SendData(FSendBuffer);
    FSendBuffer.clear();
}

bool TSmtpProtocolClient::DoProgress(int64_t Total, int64_t Current) {
    bool cancel = false;
    if (OnProgress) OnProgress(*this, Total, Current, cancel);
    if (cancel) Close(true);
    return cancel;
}

void TSmtpProtocolClient::ResetAfterRefusal() {
    // The refusal stays the last reply, since it says why the mail was not taken.
    const std::u16string refusal = FLastGotString;
    FSendBuffer.clear();
    SendCmd(u"RSET", {250});
    FLastGotString = refusal;
}

void TSmtpProtocolClient::Send(std::u16string_view MailFrom, const TStringList& RcptTo, TStream& Message) {
    if (FExtBinarySupported && FExtChunkingSupported && AllowBinaryMode) return SendBinary(MailFrom, RcptTo, Message);
    FSendBuffer.clear();
    TMessageHeader header;
    if (RemoveBCC) header = ReadHeaderWithoutBcc(Message);
    const int64_t Total = static_cast<int64_t>(header.Bytes.size()) + Message.Size() - Message.Position();

    try {
        // The path follows the colon at once; strict servers refuse a blank between them.
        std::u16string mailFrom = u"MAIL FROM:<" + std::u16string(MailFrom) + u">";
        if (FExtSizeSupported) mailFrom += u" SIZE=" + IntToStr(Total);
        if (FExtDSNSupported) mailFrom += u" RET=" + DSNReturnTypeToString() + u" ENVID=" + GenerateEnvID(RcptTo);
        SendEnvelope(mailFrom, RcptTo);
        SendCmd(u"DATA", {354});

        TDotStuffer data([this](std::string_view bytes) { BufferData(bytes); });
        int64_t Current = 0;
        if (RemoveBCC) {
            if (DoProgress(Total, 0)) return;
            data.Write(header.Bytes);
            Current += header.Bytes.size();
            if (DoProgress(Total, Current)) return;
        }
        if (DoProgress(Total, Current)) return;
        std::string block(FBinaryChunkSize, '\0');
        while (Message.Position() < Message.Size()) {
            const int64_t count = Message.Read(block.data(), block.size());
            if (count <= 0) break;
            data.Write(std::string_view(block).substr(0, count));
            Current += count;
            if (DoProgress(Total, Current)) return;
        }
        BufferData(data.EndMarker());
        FlushSendBuffer();
        if (const int16_t code = ReadReply(); code != 250) throw UnacceptedCode(code);
    } catch (const ECommandClientError&) {
        ResetAfterRefusal();
        throw;
    }
}

void TSmtpProtocolClient::SendBinaryChunk(std::string_view bytes, bool last) {
    FSendBuffer.clear();
    BufferData(Narrow(u"BDAT " + IntToStr(bytes.size()) + (last ? u" LAST" : u"")) + "\r\n");
    BufferData(bytes);
    FlushSendBuffer();
    if (const int16_t code = ReadReply(); code != 250) throw UnacceptedCode(code);
}

void TSmtpProtocolClient::SendBinary(std::u16string_view MailFrom, const TStringList& RcptTo, TStream& Message) {
    FSendBuffer.clear();
    try {
        std::u16string mailFrom = u"MAIL FROM:<" + std::u16string(MailFrom) + u"> BODY=BINARYMIME";
        if (FExtDSNSupported) mailFrom += u" RET=" + DSNReturnTypeToString() + u" ENVID=" + GenerateEnvID(RcptTo);
        SendEnvelope(mailFrom, RcptTo);

        TMessageHeader header;
        if (RemoveBCC) header = ReadHeaderWithoutBcc(Message);
        const int64_t Total = static_cast<int64_t>(header.Bytes.size()) + Message.Size() - Message.Position();
        int64_t Current = 0;
        bool ended = false;
        if (RemoveBCC) {
            if (DoProgress(Total, 0)) return;
            const std::string_view bytes = header.Bytes;
            for (size_t at = 0; at < bytes.size(); at += FBinaryChunkSize) {
                const std::string_view chunk = bytes.substr(at, FBinaryChunkSize);
                ended = at + chunk.size() == bytes.size() && Message.Position() >= Message.Size();
                SendBinaryChunk(chunk, ended);
                Current += chunk.size();
                if (DoProgress(Total, Current)) return;
            }
        }
        if (DoProgress(Total, Current)) return;
        std::string block(FBinaryChunkSize, '\0');
        while (Message.Position() < Message.Size()) {
            const int64_t count = Message.Read(block.data(), block.size());
            if (count <= 0) break;
            ended = Message.Position() >= Message.Size();
            SendBinaryChunk(std::string_view(block).substr(0, count), ended);
            Current += count;
            if (DoProgress(Total, Current)) return;
        }
        // An empty message still needs its last chunk, or the server would wait for more.
        if (!ended) SendBinaryChunk({}, true);
    } catch (const ECommandClientError&) {
        ResetAfterRefusal();
        throw;
    }
}

}  // namespace orn
