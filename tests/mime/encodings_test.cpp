/*
 * Checks the transfer encodings over streams held in memory. Encode pushes bytes through an
 * encoder into a string, Decode pulls text through a decoder, and tables pair inputs with the
 * exact output. RoundTripInPieces then cuts generated data at varying places, which reaches the
 * state a codec carries from one call to the next. The last tests cover the codecs of header words
 * and the choice of an encoding for given data.
 */
#include <gtest/gtest.h>

#include "mime/encodings.h"
#include "mime/header_text.h"

namespace orn {
namespace {

// Works with a temporary encoder, which lives to the end of the caller's statement while out dies
// on return; SetStream(nullptr) therefore unbinds it first. Flush has to come before AnsiData,
// since padding such as the == after ZA can be written only once the end is known.
std::string Encode(TTransferEncodingStream&& encoder, std::string_view data) {
    TAnsiStringMIMEStream out;
    encoder.ReInit(&out, -1, 0);
    encoder.Write(data.data(), data.size());
    encoder.Flush();
    encoder.SetStream(nullptr);
    return out.AnsiData();
}

template <class Decoder>
std::string Decode(std::string_view data, int32_t length) {
    TAnsiStringMIMEStream source{std::string(data)};
    Decoder decoder(&source, length, 0);
    TAnsiStringMIMEStream out;
    decoder._CopyTo(&out, 0);
    return out.AnsiData();
}

struct TCodecCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(QuotedPrintable, EncodesSoThatReadersGetTheBytesBack) {
    // A line takes 70 characters, and the = of the soft break is the 71st. After 69 a's an escape
    // would reach 72, so the break goes in front of =FF. Only the pair CR LF passes as a line
    // break; blanks before it or at the end are escaped because mail transport may strip them.
    const TCodecCase cases[] = {
        {"long line", std::string(100, 'a'), std::string(70, 'a') + "=\r\n" + std::string(30, 'a')},
        {"equals sign", "a=b", "a=3Db"},
        {"eight-bit byte", "\xE9", "=E9"},
        {"line break stays", "a\r\nb", "a\r\nb"},
        {"lone CR", "a\rb", "a=0Db"},
        {"lone LF", "a\nb", "a=0Ab"},
        {"blank before a line break", "a \r\nb\t\r\n", "a=20\r\nb=09\r\n"},
        {"blank at the end", "a ", "a=20"},
        {"blank in the line", "a b", "a b"},
        {"escape is never split", std::string(69, 'a') + "\xFF", std::string(69, 'a') + "=\r\n=FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(Encode(TQuotedPrintableStream(), c.input), c.expected) << c.name;
}

TEST(QuotedPrintable, DecodesSoftBreaksPaddingAndKeepsBadEscapes) {
    // After an = the decoder must look past blanks: if a line end or the end of the data follows,
    // they are padding and vanish, otherwise the = and the blanks stay as text.
    const TCodecCase cases[] = {
        {"soft break", "a=\r\nb", "ab"},
        {"soft break after LF alone", "a=\nb", "ab"},
        {"transport padding", "a=  \r\nb", "ab"},
        {"lower-case digits", "=4a", "J"},
        {"not an escape", "=G1", "=G1"},
        {"a soft break at the very end", "a=", "a"},
        {"a soft break and a CR at the very end", "a=\r", "a"},
        {"hard break and blanks", "a  \r\nb", "a  \r\nb"},
        {"padding up to the end of the body", "a=  ", "a"},
        {"an equals sign before a blank in the line stays", "Summe = 100 EUR", "Summe = 100 EUR"},
        {"and so do the blanks after it", "a=\t b\r\n", "a=\t b\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode<TQuotedPrintableStream>(c.input, c.input.size()), c.expected) << c.name;
    TAnsiStringMIMEStream source{std::string("=4a")};
    TQuotedPrintableStream decoder(&source, 3, 0);
    char out[4];
    EXPECT_EQ(decoder.Read(out, 4), 1);
    // Lower-case digits decode to 0x4A, which is J, yet count as an error, since the standard
    // allows only upper case.
    EXPECT_TRUE(decoder.IsErrorOccured());
}

TEST(Base64, EncodesInLinesOf64WithoutFinalBreak) {
    EXPECT_EQ(Encode(TBase64Stream(), "abcd"), "YWJjZA==");
    const std::string lines = Encode(TBase64Stream(), std::string(100, 'x'));
    // 100 bytes make 33 full groups and one byte over, so 34 groups or 136 characters: two lines
    // of 64 with their breaks and a last line of 8 without.
    ASSERT_EQ(lines.size(), 64 + 2 + 64 + 2 + 8u);
    EXPECT_EQ(lines.substr(64, 2), "\r\n");
    EXPECT_EQ(lines.substr(lines.size() - 2), "==");
    // Writes in pieces continue the line and the group.
    TAnsiStringMIMEStream out;
    TBase64Stream encoder(&out, -1, 0);
    encoder.Write("a", 1);
    encoder.Write("bcd", 3);
    encoder.Flush();
    EXPECT_EQ(out.AnsiData(), "YWJjZA==");
}

TEST(Base64, DecodesUnpaddedGroupsAndGoesOnAfterPadding) {
    const TCodecCase cases[] = {
        {"padded", "YWJjZA==", "abcd"},
        {"unpadded last group", "YWJjZA", "abcd"},
        {"two characters", "YQ", "a"},
        {"padding in mid-body", "YQ==\r\nYWJj", "aabc"},
        {"foreign characters skipped", "YW Jj\r\nZA==", "abcd"},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode<TBase64Stream>(c.input, c.input.size()), c.expected) << c.name;
    EXPECT_EQ(Decode<TBase64Stream>("YWJj", -1), "");
    // A body longer than one read block.
    std::string big(10000, 'Q');
    EXPECT_EQ(Decode<TBase64Stream>(big, big.size()).size(), 7500u);
}

// Data written in pieces of any size and read back in pieces of any size come back whole; the encoded lines keep
// the limits of each encoding.
template <class Codec>
void RoundTripInPieces(size_t lineLimit) {
    // A fixed seed and unsigned wrap-around repeat the same data on each run. The shift drops the
    // low bits, which repeat after few steps in such a generator.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245 + 12345, seed >> 8; };
    // The length 8 is needed because the second text begins with NUL; it also takes in the
    // literal's terminator, so NUL is drawn twice as often.
    const std::string alphabets[] = {"ab =\r\n\t", std::string("\x00\xFF\r\n =.", 8), "abcdefghij"};
    for (int round = 0; round < 60; ++round) {
        const std::string& alphabet = alphabets[round % 3];
        std::string data(next() % 5000, '\0');
        for (char& c : data) c = alphabet[next() % alphabet.size()];
        TAnsiStringMIMEStream encoded;
        {
            Codec encoder(&encoded, -1, 0);
            for (size_t at = 0; at < data.size();) {
                const size_t piece = std::min<size_t>(data.size() - at, 1 + next() % 300);
                encoder.Write(data.data() + at, piece);
                at += piece;
            }
            encoder.Flush();
        }
        const std::string text = encoded.AnsiData();
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            ASSERT_LE(end - start, lineLimit) << round;
        TAnsiStringMIMEStream source(text);
        Codec decoder(&source, static_cast<int32_t>(text.size()), 0);
        std::string back;
        char buffer[400];
        for (int64_t got; (got = decoder.Read(buffer, 1 + next() % sizeof buffer)) > 0;) back.append(buffer, got);
        ASSERT_EQ(back, data) << round;
    }
}

TEST(TransferEncodings, DataComeBackWholeWhateverThePieces) {
    RoundTripInPieces<TQuotedPrintableStream>(71);
    RoundTripInPieces<TBase64Stream>(64);
}

TEST(SevenBit, ClearsTheHighBitUnlessPassingThrough) {
    // 0xE4 without its top bit is 0x64, the letter d.
    EXPECT_EQ(Encode(TSevenBitStream(), "\xE4"), "d");
    TAnsiStringMIMEStream out;
    TSevenBitStream encoder(&out, -1, 0);
    encoder.SetPassthrough(true);
    encoder.Write("\xE4", 1);
    EXPECT_EQ(out.AnsiData(), "\xE4");
}

TEST(EncodedWords, CodecsOfTheirText) {
    std::string bytes;
    QDecodeText("a_b=3F", bytes);
    EXPECT_EQ(bytes, "a b?");
    BDecodeText("YW Jj\r\nZA", bytes);
    EXPECT_EQ(bytes, "abcd");
    std::u16string charset;
    std::string text;
    SplitEncodedWord("=?utf-8?Q?a?=", charset, text);
    EXPECT_EQ(charset, u"utf-8");
    EXPECT_EQ(text, "a");
    std::string q;
    size_t position = 0;
    QEncodeText("a b?c_d=e", position, 1000, q);
    EXPECT_EQ(q, "a=20b=3Fc=5Fd=3De");
    q.clear();
    position = 0;
    // With a limit of 5 the call stops after abc and leaves position at 3, where a further call
    // can go on.
    QEncodeText("abcdef", position, 5, q);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(BEncodeText("abcd", 1000), "YWJjZA==");
}

TEST(TransferEncodingChoice, SevenBitOnlyForCleanLines) {
    EXPECT_EQ(ChooseTransferEncoding("Hello\r\nWorld"), TTransferEncodingKind::SevenBit);
    // The literal is cut after \xDF because a hex escape swallows each hex digit that follows, and
    // e is one.
    EXPECT_EQ(ChooseTransferEncoding("Gr\xFC\xDF"
                                     "e aus einem langen Text"),
              TTransferEncodingKind::QuotedPrintable);
    EXPECT_EQ(ChooseTransferEncoding(std::string("\x01\x02\xFF\xFE\x80\x90", 6)), TTransferEncodingKind::Base64);
    EXPECT_NE(ChooseTransferEncoding(std::string("a\0b", 3)), TTransferEncodingKind::SevenBit);
    EXPECT_NE(ChooseTransferEncoding("a\nb"), TTransferEncodingKind::SevenBit);
    EXPECT_NE(ChooseTransferEncoding("a\rb"), TTransferEncodingKind::SevenBit);
    // 999 is one more than the 998 characters a mail line may hold.
    EXPECT_NE(ChooseTransferEncoding(std::string(999, 'a')), TTransferEncodingKind::SevenBit);
}

}  // namespace
}  // namespace orn
