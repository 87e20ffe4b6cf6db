#include <string>

#include "mime/encodings.h"
#include "platform/runtime/base64.h"

namespace orn {

// ---- Encoded words ----

void SplitEncodedWord(std::string_view Word, std::u16string& Charset, std::string& Text) {
    Charset.clear();
    Text.clear();
    if (Word.size() < 2) return;
    const size_t charsetEnd = Word.find('?', 2);
    if (charsetEnd == Word.npos) return;
    for (char c : Word.substr(2, charsetEnd - 2)) Charset += static_cast<unsigned char>(c);
    const size_t textStart = Word.find('?', charsetEnd + 1);
    if (textStart == Word.npos) return;
    const size_t textEnd = Word.find("?=", textStart + 1);
    if (textEnd == Word.npos) return;
    Text = Word.substr(textStart + 1, textEnd - textStart - 1);
}

void QDecodeText(std::string_view Text, std::string& Bytes) {
    Bytes.clear();
    Bytes.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '_') {
            Bytes += ' ';
        } else if (c == '=' && i + 2 < Text.size()) {
            Bytes += static_cast<char>(HexPairToByte(Text[i + 1], Text[i + 2]));
            i += 2;
        } else if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
            ++i;
        } else {
            Bytes += c;
        }
    }
}

void BDecodeText(std::string_view Text, std::string& Bytes) {
    Bytes.clear();
    uint32_t group = 0;
    int count = 0;
    for (char c : Text) {
        if (c == '=') break;
        const int value = Base64Value(c);
        if (value < 0) continue;
        group = group << 6 | value;
        if (++count == 4) {
            Bytes += static_cast<char>(group >> 16);
            Bytes += static_cast<char>(group >> 8);
            Bytes += static_cast<char>(group);
            group = 0;
            count = 0;
        }
    }
    if (count == 2) Bytes += static_cast<char>(group >> 4);
    if (count == 3) {
        Bytes += static_cast<char>(group >> 10);
        Bytes += static_cast<char>(group >> 2);
    }
}

void DecodeQEncodedWord(std::string_view Word, std::u16string& Charset, std::string& Bytes) {
    std::string text;
    SplitEncodedWord(Word, Charset, text);
    QDecodeText(text, Bytes);
}

void DecodeBEncodedWord(std::string_view Word, std::u16string& Charset, std::string& Bytes) {
    std::string text;
    SplitEncodedWord(Word, Charset, text);
    BDecodeText(text, Bytes);
}

void DecodeEncodedWordByKind(std::string_view Word, TEncodedWordKind Kind, std::u16string& Charset,
                             std::string& Bytes) {
    if (Kind == TEncodedWordKind::Q)
        DecodeQEncodedWord(Word, Charset, Bytes);
    else
        DecodeBEncodedWord(Word, Charset, Bytes);
}

namespace {

bool QPlain(unsigned c) {
    return (c >= 0x21 && c <= 0x3C) || c == 0x3E || (c >= 0x40 && c <= 0x5E) || (c >= 0x60 && c <= 0x7E);
}

}  // namespace

void QEncodeText(std::string_view S, size_t& Position, size_t Limit, std::string& Output) {
    const size_t most = Limit > 3 ? Limit - 2 : 1;
    for (size_t n = 0; Position < S.size() && n < most; ++Position, ++n) {
        const auto c = static_cast<unsigned char>(S[Position]);
        if (QPlain(c)) {
            Output += static_cast<char>(c);
        } else {
            Output += '=';
            Output += ByteToHex(c);
        }
    }
}

void QEncodeWideText(std::u16string_view S, size_t& Position, size_t Limit, std::u16string& Output) {
    const size_t most = Limit > 3 ? Limit - 2 : 1;
    for (size_t n = 0; Position < S.size() && n < most; ++Position, ++n) {
        const char16_t c = S[Position];
        if (QPlain(c)) {
            Output += c;
        } else {
            Output += u'=';
            for (char h : ByteToHex(static_cast<uint8_t>(c & 0xFF))) Output += static_cast<char16_t>(h);
        }
    }
}

std::string BEncodeText(std::string_view Bytes, int L) {
    std::string text = Base64Encode(Bytes);
    if (L <= 0 || static_cast<int>(text.size()) < L) return text;
    std::string lines;
    for (size_t i = 0; i < text.size(); i += L) {
        lines.append(text, i, L);
        if (i + L <= text.size()) lines += "\r\n";
    }
    return lines;
}

std::string ByteToHex(uint8_t Byte) { return {kHexDigits[Byte >> 4], kHexDigits[Byte & 15]}; }

uint8_t HexPairToByte(char A, char B) {
    const int high = HexDigitValue(A), low = HexDigitValue(B);
    return high < 0 || low < 0 ? '?' : static_cast<uint8_t>(high << 4 | low);
}

}  // namespace orn
